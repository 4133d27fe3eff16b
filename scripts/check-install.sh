#!/usr/bin/env bash
# Checks the library as a user builds and installs it with plain CMake:
#   - a configure that cannot find GoogleTest builds the library and tool,
#     with the tests off and a note; asking for the tests then fails in one
#     line that says how to get GoogleTest;
#   - a shared build and `cmake --install` give a library with a SONAME,
#     the tool, a pkg-config file a program compiles against, and a CMake
#     package that find_package takes.
#   bash scripts/check-install.sh [WORK_DIR]     (default build/check-install)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh compile
work=${1:-build/check-install}
jobs=$(nproc); if [ "$jobs" -gt 8 ]; then jobs=8; fi
rm -rf "$work"
mkdir -p "$work"
fail() { echo "check-install: $*" >&2; exit 1; }

log=$(cmake -S . -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1)
echo "$log" | grep -q "GoogleTest not found, so the tests are off" || fail "no note that the tests are off: $log"
cmake --build "$work/no-gtest" -j "$jobs" >/dev/null
[ -x "$work/no-gtest/tools/morx-subst/morx-subst" ] || fail "no morx-subst without GoogleTest"
echo "check-install: without GoogleTest: library and tool built, tests off"

if cmake -S . -B "$work/no-gtest-tests" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DZEMBRI_BUILD_TESTS=ON \
  >"$work/no-gtest-tests.log" 2>&1; then
  fail "tests asked for without GoogleTest, and the configure passed"
fi
grep -q "GoogleTest not found: install it (Debian: libgtest-dev)" "$work/no-gtest-tests.log" ||
  fail "no line saying how to get GoogleTest"
echo "check-install: tests asked for without GoogleTest: $(grep -o 'GoogleTest not found: install it[^,]*' "$work/no-gtest-tests.log" | head -n 1)"

prefix="$PWD/$work/prefix"
cmake -S . -B "$work/shared" -DBUILD_SHARED_LIBS=ON >/dev/null
cmake --build "$work/shared" -j "$jobs" >/dev/null
cmake --install "$work/shared" --prefix "$prefix" >/dev/null
library=$(find "$prefix" -name 'libzembri_morx.so.*.*.*' -type f | head -n 1)
[ -n "$library" ] || fail "no shared library installed"
soname=$(readelf -d "$library" | grep -o 'SONAME.*\[.*\]' | grep -o '\[.*\]')
echo "check-install: installed $(basename "$library"), SONAME $soname"
got=$("$prefix/bin/morx-subst" 10 11 12 13)
[ "$got" = "100 101 102 13" ] || fail "installed morx-subst printed '$got'"
echo "check-install: installed morx-subst: $got"

export PKG_CONFIG_PATH
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name zembri_morx.pc)")
libdir=$(pkg-config --variable=libdir zembri_morx)
font=tests/tool/fixtures/state/ligature-three.ttf
expected=$(cat tests/consumer/expected.txt)
package=zembri_morx sources=(tests/consumer/main.cpp tests/consumer/SegmentArrayExample.cpp) text_flags=""
if pkg-config --exists zembri_morx_text; then
  # The text layer was installed: the consumer shapes text too.
  package=zembri_morx_text sources+=(tests/consumer/TextExample.cpp) text_flags=-DZEMBRI_CONSUMER_TEXT
  expected=$(printf '%s\n%s' "$expected" "$(cat tests/consumer/expected-text.txt)")
fi
# shellcheck disable=SC2046,SC2086
c++ -std=c++17 $text_flags $(pkg-config --cflags "$package") "${sources[@]}" $(pkg-config --libs "$package") \
  -Wl,-rpath,"$libdir" -o "$work/pkg-config-consumer"
for program in "$work/pkg-config-consumer" "$work/find-package/consumer"; do
  if [ "$program" = "$work/find-package/consumer" ]; then
    cmake -S tests/consumer -B "$work/find-package" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
    cmake --build "$work/find-package" >/dev/null
  fi
  got=$("$program" "$font") || fail "$(basename "$program") (installed library) exited with $?"
  [ "$got" = "$expected" ] || fail "$(basename "$program") (installed library) printed '$got'"
done
echo "check-install: pkg-config and find_package programs: as tests/consumer/expected.txt"
