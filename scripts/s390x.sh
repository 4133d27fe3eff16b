#!/usr/bin/env bash
# The tests on a big-endian host: cross-built for s390x with Debian's
# g++-s390x-linux-gnu, GoogleTest built from the machine's own sources and
# ICU's s390x build from the archive, run under qemu-s390x through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh s390x
if [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
  echo "s390x.sh: GoogleTest sources missing from /usr/src/googletest (Debian package googletest)" >&2
  exit 1
fi
build_dir=${BUILD_DIR:-build/s390x}
jobs=$(nproc); if [ "$jobs" -gt 8 ]; then jobs=8; fi

# The text layer and the tool need ICU built for s390x: Debian's own,
# unpacked once into the build tree (installing it beside this machine's
# packages would want the same version of every library on both sides).
icu_root=$PWD/build/s390x-icu
icu_lib=$icu_root/usr/lib/s390x-linux-gnu
if [ ! -f "$icu_lib/libicuuc.so" ]; then
  download=$(mktemp -d)
  chmod 777 "$download" # apt's download user writes here
  if (cd "$download" && apt-get download -qq libicu72:s390x libicu-dev:s390x); then
    for deb in "$download"/*.deb; do dpkg -x "$deb" "$icu_root"; done
  fi
  rm -rf "$download"
fi
icu_args=()
if [ -f "$icu_lib/libicuuc.so" ]; then
  # ICU's uc library needs its data library, which the linker must find
  # there too: beside a shared library of ours it is not named on the line.
  icu_args=(-DICU_INCLUDE_DIR="$icu_root/usr/include" -DICU_UC_LIBRARY_RELEASE="$icu_lib/libicuuc.so"
    -DCMAKE_EXE_LINKER_FLAGS="-Wl,-rpath-link,$icu_lib" -DCMAKE_SHARED_LINKER_FLAGS="-Wl,-rpath-link,$icu_lib")
  # The programs find ICU's libraries there under qemu.
  export QEMU_SET_ENV=LD_LIBRARY_PATH=$icu_lib
else
  echo "s390x.sh: ICU for s390x could not be fetched (apt-get download libicu-dev:s390x): the text layer," \
    "the tool and their tests are left out" >&2
fi

cmake -S . -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/s390x-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBRI_GTEST_SOURCE_DIR=/usr/src/googletest \
  ${WERROR:+-DZEMBRI_WARNINGS_AS_ERRORS=ON} "${icu_args[@]}" ${EXTRA_CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j "$jobs"
# The tests themselves say which byte order they ran on.
qemu-s390x -L /usr/s390x-linux-gnu "$build_dir/tests/morph_tests" --gtest_filter='HostByteOrder.*' | grep -E 'host byte order|FAILED'
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
