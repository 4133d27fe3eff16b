#!/usr/bin/env bash
# Builds the consumer project against the library both ways: installed
# with `cmake --install` and found with find_package, and taken in with
# add_subdirectory. Usage: run.sh SOURCE_DIR BINARY_DIR WORK_DIR CXX [SANITIZE]
# A cross-build sets CONSUMER_TOOLCHAIN and CONSUMER_EMULATOR.
set -euo pipefail
source_dir=$1 binary_dir=$2 work=$3 cxx=$4 sanitize=${5:-}
flags=""
if [ -n "$sanitize" ]; then flags="-fsanitize=$sanitize -fno-sanitize-recover=all"; fi
rm -rf "$work"
mkdir -p "$work"
expected="100 101 102 13 status 0"

cmake --install "$binary_dir" --prefix "$work/prefix" >/dev/null
for how in package subdirectory; do
  cmake -S "$source_dir/tests/consumer" -B "$work/$how" -DZEMBRI_CONSUME=$how \
    -DZEMBRI_SOURCE_DIR="$source_dir" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" \
    ${CONSUMER_TOOLCHAIN:+-DCMAKE_TOOLCHAIN_FILE="$CONSUMER_TOOLCHAIN"} \
    ${CONSUMER_TOOLCHAIN:+-Dzembri_morx_DIR="$(dirname "$(find "$work/prefix" -name zembri_morxConfig.cmake)")"} \
    >/dev/null
  cmake --build "$work/$how" --target consumer >/dev/null
  got=$(${CONSUMER_EMULATOR:-} "$work/$how/consumer")
  if [ "$got" != "$expected" ]; then
    echo "consumer ($how): expected '$expected', got '$got'" >&2
    exit 1
  fi
  echo "consumer ($how): $got"
done
