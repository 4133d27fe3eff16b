#!/usr/bin/env bash
# The unit tests on a big-endian host: cross-built for s390x with Debian's
# g++-s390x-linux-gnu, GoogleTest built from the machine's own sources, run
# under qemu-s390x through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh s390x
if [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
  echo "s390x.sh: GoogleTest sources missing from /usr/src/googletest (Debian package googletest)" >&2
  exit 1
fi
build_dir=${BUILD_DIR:-build/s390x}
jobs=$(nproc); if [ "$jobs" -gt 8 ]; then jobs=8; fi
cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/s390x-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRI_GTEST_SOURCE_DIR=/usr/src/googletest \
  ${WERROR:+-DZEMBRI_WARNINGS_AS_ERRORS=ON} ${EXTRA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "$jobs"
# The tests themselves say which byte order they ran on.
qemu-s390x -L /usr/s390x-linux-gnu "$build_dir/tests/morph_tests" --gtest_filter='HostByteOrder.*' | grep -E 'host byte order|FAILED'
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
