#!/usr/bin/env bash
# Builds the project and runs every test through CTest.
#
# Settings (environment): CXX (compiler), BUILD_DIR (default build/test),
# SANITIZE (e.g. address,undefined), BUILD_TYPE (default RelWithDebInfo),
# WERROR=1 (warnings are errors; CI sets it), JOBS (parallel jobs).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build

build_dir=${BUILD_DIR:-build/test}
jobs=${JOBS:-$(nproc)}
if [ "$jobs" -gt 8 ]; then jobs=8; fi

args=(-S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")
if [ -n "${CXX:-}" ]; then args+=(-DCMAKE_CXX_COMPILER="$CXX"); fi
if [ -n "${SANITIZE:-}" ]; then args+=(-DZEMBRI_SANITIZE="$SANITIZE"); fi
if [ "${WERROR:-0}" = 1 ]; then args+=(-DZEMBRI_WARNINGS_AS_ERRORS=ON); fi

cmake "${args[@]}" ${EXTRA_CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
