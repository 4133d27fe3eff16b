#!/usr/bin/env bash
# Builds the glyph-pass benchmark (release, link-time optimisation) and
# runs it; prints nanoseconds per glyph and the ratio table.
#   bash scripts/bench.sh           full run
#   bash scripts/bench.sh --short   a few iterations: builds, runs, checks agreement
# Further arguments go to Google Benchmark (e.g. --benchmark_filter=uniform).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh bench
build_dir=${BUILD_DIR:-build/bench}
# g++ by default: it keeps the search's conditional moves (see the search).
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DZEMBRI_BUILD_BENCHMARKS=ON -DZEMBRI_BUILD_TESTS=OFF \
  -DZEMBRI_BUILD_TOOLS=OFF -DZEMBRI_LTO=ON -DCMAKE_CXX_COMPILER="${CXX:-g++}" ${WERROR:+-DZEMBRI_WARNINGS_AS_ERRORS=ON} >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target glyph_pass_benchmark >/dev/null
args=()
if [ "${1:-}" = "--short" ]; then
  shift
  args+=(--benchmark_min_time=0.001)
else
  args+=(--benchmark_min_time=0.05 --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true)
fi
exec "$build_dir/bench/glyph_pass_benchmark" "${args[@]}" "$@"
