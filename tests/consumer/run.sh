#!/usr/bin/env bash
# Builds the consumer project against the library three ways: installed
# with `cmake --install` and found with find_package, taken in with
# add_subdirectory (whose install must then leave the library out), and
# compiled by hand through pkg-config; each build shapes texts in a fixture
# font and must print expected.txt (hb-shape's glyphs and clusters for the
# font: hb-shape --no-positions --no-glyph-names). A shared library must
# export only the library's own names.
# Usage: run.sh SOURCE_DIR BINARY_DIR WORK_DIR CXX [SANITIZE]
# A cross-build sets CONSUMER_TOOLCHAIN and CONSUMER_EMULATOR, and where
# ICU for the target lies outside its sysroot, CONSUMER_CMAKE_ARGS and
# CONSUMER_LDFLAGS.
set -euo pipefail
source_dir=$1 binary_dir=$2 work=$3 cxx=$4 sanitize=${5:-}
flags=""
if [ -n "$sanitize" ]; then flags="-fsanitize=$sanitize -fno-sanitize-recover=all"; fi
rm -rf "$work"
mkdir -p "$work"
expected=$(cat "$source_dir/tests/consumer/expected.txt")
font=$source_dir/tests/tool/fixtures/state/ligature-three.ttf

cmake --install "$binary_dir" --prefix "$work/prefix" >/dev/null
# Where the library built its text layer, the consumer shapes text too.
text_pc=$(find "$work/prefix" -name zembri_morx_text.pc)
with_text=$(printf '%s\n%s' "$expected" "$(cat "$source_dir/tests/consumer/expected-text.txt")")
for how in package subdirectory; do
  cmake -S "$source_dir/tests/consumer" -B "$work/$how" -DZEMBRI_CONSUME=$how \
    -DZEMBRI_SOURCE_DIR="$source_dir" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" \
    ${CONSUMER_TOOLCHAIN:+-DCMAKE_TOOLCHAIN_FILE="$CONSUMER_TOOLCHAIN"} \
    ${CONSUMER_TOOLCHAIN:+-Dzembri_morx_DIR="$(dirname "$(find "$work/prefix" -name zembri_morxConfig.cmake)")"} \
    ${CONSUMER_CMAKE_ARGS:-} >/dev/null
  cmake --build "$work/$how" --target consumer >/dev/null
  want=$expected
  if grep -qs ZEMBRI_CONSUMER_TEXT "$work/$how/CMakeFiles/consumer.dir/flags.make"; then want=$with_text; fi
  got=$(${CONSUMER_EMULATOR:-} "$work/$how/consumer" "$font")
  if [ "$got" != "$want" ]; then
    printf 'consumer (%s): expected\n%s\ngot\n%s\n' "$how" "$want" "$got" >&2
    exit 1
  fi
  echo "consumer ($how): as expected.txt, $(echo "$got" | wc -l) lines"
done

# Embedded, the library installs nothing of its own.
cmake --install "$work/subdirectory" --prefix "$work/parent-prefix" >/dev/null
if [ -d "$work/parent-prefix" ] && [ -n "$(find "$work/parent-prefix" -type f)" ]; then
  echo "consumer (subdirectory): the parent's install also installed:" >&2
  find "$work/parent-prefix" -type f >&2
  exit 1
fi
echo "consumer (subdirectory): the parent's install installs nothing of the library"

# pkg-config, without CMake.
pc=$(find "$work/prefix" -name zembri_morx.pc)
export PKG_CONFIG_PATH="$(dirname "$pc")"
libdir=$(pkg-config --variable=libdir zembri_morx)
# shellcheck disable=SC2046,SC2086
package=zembri_morx sources=("$source_dir/tests/consumer/main.cpp" "$source_dir/tests/consumer/SegmentArrayExample.cpp")
text_flags=""
if [ -n "$text_pc" ]; then
  package=zembri_morx_text sources+=("$source_dir/tests/consumer/TextExample.cpp") text_flags=-DZEMBRI_CONSUMER_TEXT
fi
"$cxx" -std=c++17 $flags $text_flags -I "$source_dir/tests/consumer/shadow" $(pkg-config --cflags "$package") \
  "${sources[@]}" $(pkg-config --libs "$package") ${CONSUMER_LDFLAGS:-} -Wl,-rpath,"$libdir" -o "$work/pkg-config-consumer"
if [ -n "$text_pc" ]; then expected=$with_text; fi
got=$(${CONSUMER_EMULATOR:-} "$work/pkg-config-consumer" "$font")
if [ "$got" != "$expected" ]; then
  printf 'consumer (pkg-config): expected\n%s\ngot\n%s\n' "$expected" "$got" >&2
  exit 1
fi
echo "consumer (pkg-config): as expected.txt, $(echo "$got" | wc -l) lines"

# One version: the header's, and every place it is given out.
header=$(find "$work/prefix" -name ZembriVersion.h)
version=$(sed -n 's/^#define ZEMBRI_MORX_VERSION_STRING "\(.*\)"$/\1/p' "$header")
major=$(sed -n 's/^#define ZEMBRI_MORX_VERSION_MAJOR //p' "$header")
minor=$(sed -n 's/^#define ZEMBRI_MORX_VERSION_MINOR //p' "$header")
patch=$(sed -n 's/^#define ZEMBRI_MORX_VERSION_PATCH //p' "$header")
check_version() { # WHAT GOT
  if [ "$2" != "$version" ]; then
    echo "consumer (version): $1 says '$2', the header $version" >&2
    exit 1
  fi
}
check_version "the header's numbers" "$major.$minor.$patch"
check_version "pkg-config" "$(pkg-config --modversion zembri_morx)"
if [ -x "$work/prefix/bin/morx-subst" ]; then # not built without the text layer
  check_version "morx-subst --version" "$(${CONSUMER_EMULATOR:-} "$work/prefix/bin/morx-subst" --version | sed 's/^morx-subst //')"
fi
check_version "the CHANGELOG's latest version" "$(sed -n 's/^## \[\([0-9][0-9.]*\)\].*/\1/p' "$source_dir/CHANGELOG.md" | head -n 1)"
check_version "the CMake package" "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$(find "$work/prefix" -name zembri_morxConfigVersion.cmake)")"
shared=$(find "$work/prefix" -name 'libzembri_morx.so.*' -type f | head -n 1)
if [ -n "$shared" ]; then
  soname=$(${CONSUMER_READELF:-readelf} -d "$shared" | sed -n 's/.*SONAME.*\[\(.*\)\].*/\1/p')
  if [ "$soname" != "libzembri_morx.so.$major.$minor" ]; then
    echo "consumer (version): SONAME $soname, not libzembri_morx.so.$major.$minor" >&2
    exit 1
  fi
fi
# Before 1.0 a minor version may break the interface: the package takes a
# request for its own major and minor version only.
for request in "$major.$minor" "$major.$((minor - 1))" "$major.$((minor + 1))" "$((major + 1)).$minor"; do
  expect=fail
  if [ "$request" = "$major.$minor" ]; then expect=pass; fi
  if cmake -S "$source_dir/tests/consumer" -B "$work/request-$request" -DZEMBRI_REQUEST_VERSION="$request" \
    -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$cxx" \
    ${CONSUMER_TOOLCHAIN:+-DCMAKE_TOOLCHAIN_FILE="$CONSUMER_TOOLCHAIN"} \
    ${CONSUMER_TOOLCHAIN:+-Dzembri_morx_DIR="$(dirname "$(find "$work/prefix" -name zembri_morxConfig.cmake)")"} \
    ${CONSUMER_CMAKE_ARGS:-} >/dev/null 2>&1; then got=pass; else got=fail; fi
  if [ "$got" != "$expect" ]; then
    echo "consumer (version): find_package(zembri_morx $request) should $expect against $version" >&2
    exit 1
  fi
done
echo "consumer (version): $version everywhere${shared:+, SONAME $soname}; find_package takes $major.$minor only"

# A shared library exports the library's namespace and nothing of its
# internals (a function template's name comes after its return type).
# (Not under the sanitizers, whose instrumentation exports type records of
# its own.)
shared=$(find "$work/prefix" -name 'libzembri_morx.so.*' -type f | head -n 1)
if [ -n "$shared" ] && [ -n "$sanitize" ]; then
  echo "consumer (shared): exported symbols are checked in the build without sanitizers"
elif [ -n "$shared" ]; then
  nm=${CONSUMER_NM:-nm}
  stray=$("$nm" -D --defined-only -C "$shared" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
    grep -v -E '^(typeinfo for |typeinfo name for |vtable for |([A-Za-z_][A-Za-z0-9_]* )+)?zembri_48::' |
    grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' || true)
  internal=$("$nm" -D --defined-only -C "$shared" | grep -E 'anonymous namespace|lookup_search|segment_offsets' || true)
  if [ -n "$stray$internal" ]; then
    echo "consumer (shared): symbols outside the public interface are exported:" >&2
    echo "$stray$internal" >&2
    exit 1
  fi
  echo "consumer (shared): $("$nm" -D --defined-only "$shared" | wc -l) symbols, all in zembri_48"
fi
