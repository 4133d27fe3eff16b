#!/usr/bin/env bash
# The libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# the library itself instrumented for coverage), run from the committed
# corpus. Fails on any finding; findings are written to build/fuzz/findings/
# and belong in fuzz/regressions/.
#   bash scripts/fuzz.sh [SECONDS]        each target for SECONDS (default 60), side by side
#   bash scripts/fuzz.sh --soak MINUTES   each target for MINUTES with several workers (fork mode;
#                                         FUZZ_WORKERS a target, by default the cores shared out)
#   bash scripts/fuzz.sh --merge          minimise the committed corpus together with what the
#                                         last run found (-merge=1), into fuzz/corpus/
# Each run prints, for each target, the executions, the covered points and
# features, and the corpus size.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=run
seconds=60
case "${1:-}" in
  --soak) mode=soak; seconds=$(( ${2:?--soak needs MINUTES} * 60 )) ;;
  --merge) mode=merge ;;
  "") ;;
  *) seconds=$1 ;;
esac
bash scripts/install-deps.sh fuzz

build_dir=build/fuzz
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZEMBRI_BUILD_FUZZERS=ON -DZEMBRI_BUILD_TESTS=OFF -DZEMBRI_SANITIZE=address,undefined \
  ${WERROR:+-DZEMBRI_WARNINGS_AS_ERRORS=ON} \
  ${EXTRA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target processor_fuzzer font_fuzzer statemachine_fuzzer outline_fuzzer >/dev/null
targets=(processor font statemachine outline)
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

if [ "$mode" = merge ]; then
  for target in "${targets[@]}"; do
    merged=$(mktemp -d)
    "$build_dir/fuzz/${target}_fuzzer" -merge=1 -max_len=4096 "$merged" "fuzz/corpus/$target" \
      ${build_dir}/work/"$target" >"$build_dir/$target-merge.log" 2>&1
    rm -rf "fuzz/corpus/$target"
    mv "$merged" "fuzz/corpus/$target"
    echo "fuzz: $target: corpus minimised to $(ls "fuzz/corpus/$target" | wc -l) inputs"
  done
  exit 0
fi

rm -rf "$build_dir/work" "$build_dir/findings"
mkdir -p "$build_dir/findings"
workers=1
if [ "$mode" = soak ]; then
  workers=${FUZZ_WORKERS:-$(( $(nproc) / ${#targets[@]} ))}
  if [ "$workers" -lt 1 ]; then workers=1; fi
fi
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build_dir/work/$target"
  parallel=()
  if [ "$mode" = soak ]; then parallel=(-fork="$workers" -ignore_crashes=0); fi
  "$build_dir/fuzz/${target}_fuzzer" "$build_dir/work/$target" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -dict=fuzz/morx.dict -print_final_stats=1 "${parallel[@]}" \
    -artifact_prefix="$build_dir/findings/$target-" >"$build_dir/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if ! wait "${pids[$i]}"; then
    status=1
    echo "fuzz: $target found a fault:" >&2
    tail -n 60 "$build_dir/$target.log" >&2
  fi
  # libFuzzer's last status line: executions (#N), covered points (cov),
  # features (ft), corpus (corp).
  last=$(grep -E '^#[0-9]+.*cov: ' "$build_dir/$target.log" | tail -n 1 || true)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/$target.log" | grep -o '[0-9]*$' ||
    echo "$last" | grep -o '^#[0-9]*' | tr -d '#' || echo "?")
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || echo "?")
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || echo "?")
  corp=$(echo "$last" | grep -o 'corp: [0-9]*[/0-9a-zA-Z]*' | cut -d' ' -f2 || echo "?")
  echo "fuzz: $target: $runs executions in ${seconds}s (${workers} worker(s)), $cov covered points, $ft features, corpus $corp"
done
if [ $status -ne 0 ]; then
  ls -l "$build_dir/findings" >&2
fi
exit $status
