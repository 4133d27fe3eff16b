#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60), side
# by side, from the committed seed corpus. Fails on any finding; findings
# are written to build/fuzz/findings/ and belong in fuzz/regressions/.
#   bash scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/install-deps.sh fuzz

build_dir=build/fuzz
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZEMBRI_BUILD_FUZZERS=ON -DZEMBRI_BUILD_TESTS=OFF -DZEMBRI_SANITIZE=address,undefined \
  ${WERROR:+-DZEMBRI_WARNINGS_AS_ERRORS=ON} \
  ${EXTRA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target processor_fuzzer font_fuzzer

rm -rf "$build_dir/work" "$build_dir/findings"
mkdir -p "$build_dir/findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
targets=(processor font)
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build_dir/work/$target"
  "$build_dir/fuzz/${target}_fuzzer" "$build_dir/work/$target" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -dict=fuzz/morx.dict -print_final_stats=1 \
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
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/$target.log" | grep -o '[0-9]*$' || echo "?")
  # libFuzzer's last status line: covered points (cov), features (ft), corpus (corp).
  last=$(grep -E '^#[0-9]+.*cov: ' "$build_dir/$target.log" | tail -n 1 || true)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*' || echo "?")
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*' || echo "?")
  corp=$(echo "$last" | grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' | cut -d' ' -f2 || echo "?")
  echo "fuzz: $target: $runs executions in ${seconds}s, $cov covered points, $ft features, corpus $corp"
done
if [ $status -ne 0 ]; then
  ls -l "$build_dir/findings" >&2
fi
exit $status
