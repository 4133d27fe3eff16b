#!/usr/bin/env bash
# Looks for what a set of checks needs: commands, headers and modules,
# whatever their version or where they came from. Only what is missing is
# installed, from Debian's archive and only when run as root; otherwise
# the missing pieces are named and the script fails.
#   install-deps.sh compile a C++ compiler (CXX, default c++), CMake and make
#   install-deps.sh build   the above, GoogleTest, Python 3, pkg-config, and
#                           the peers the tests compare with: fontTools, hb-shape,
#                           FontForge and the fonts it converts (Linux Libertine,
#                           FreeFont, DejaVu, KACST), pytest for their harnesses,
#                           Chromium for the inspector's browser test;
#                           ICU's headers, which a test includes beside the library's
#   install-deps.sh bench   the above, Google Benchmark, HarfBuzz's library to measure
#                           against, and the fonts the comparison converts (FreeFont,
#                           DejaVu, KACST)
#   install-deps.sh fuzz    the above and a clang whose libFuzzer links
#   install-deps.sh s390x   the above, the s390x cross compiler, qemu-user, GoogleTest's
#                           sources and the archive's s390x package lists (ICU)
#   install-deps.sh coverage the above, clang, llvm-profdata and llvm-cov
set -euo pipefail

missing=()   # Debian packages that would bring what is missing
foreign_arch="" # an architecture whose package lists are wanted
described=() # what is missing, in words

need() { # need DESCRIPTION PACKAGE TEST...
  local what=$1 package=$2
  shift 2
  if ! "$@" >/dev/null 2>&1; then
    missing+=("$package")
    described+=("$what")
  fi
}
has_command() { command -v "$1"; }
has_header() { # a header the compiler finds
  echo "#include <$1>" | "${CXX:-c++}" -x c++ -std=c++17 -fsyntax-only - 2>/dev/null
}
has_file() { [ -e "$1" ]; }
has_pkg_config() { pkg-config --exists "$1"; }
has_python_module() { python3 -c "import $1" || /usr/bin/python3 -c "import $1"; }
links_libfuzzer() {
  local dir
  dir=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$dir/f.cpp"
  clang++ -fsanitize=fuzzer,address "$dir/f.cpp" -o "$dir/f"
  local status=$?
  rm -rf "$dir"
  return $status
}
has_llvm_tools() {
  { command -v llvm-profdata || ls /usr/bin/llvm-profdata-[0-9]*; } && { command -v llvm-cov || ls /usr/bin/llvm-cov-[0-9]*; }
}
compiler_package() { case "$1" in *clang*) echo clang ;; *) echo g++ ;; esac; }

set_name=${1:-build}
cxx=${CXX:-c++}
need "a C++ compiler ($cxx)" "$(compiler_package "$cxx")" has_command "$cxx"
need "CMake" cmake has_command cmake
need "make" make has_command make
if [ "$set_name" != compile ]; then
  need "Python 3" python3 has_command python3
  need "pkg-config" pkgconf has_command pkg-config
  need "fontTools for Python 3" python3-fonttools has_python_module fontTools
  need "pytest for Python 3" python3-pytest has_python_module pytest
  need "hb-shape" libharfbuzz-bin has_command hb-shape
  need "FontForge" fontforge-nox has_command fontforge
  need "Linux Libertine's fonts" fonts-linuxlibertine has_file /usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf
  need "GNU FreeFont" fonts-freefont-ttf has_file /usr/share/fonts/truetype/freefont/FreeSerif.ttf
  need "DejaVu's fonts" fonts-dejavu-core has_file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  need "KACST's Arabic fonts" fonts-kacst has_file /usr/share/fonts/truetype/kacst/KacstBook.ttf
  need "Chromium (the inspector's browser test, headless)" chromium has_command chromium
  if has_command "$cxx" >/dev/null 2>&1; then
    need "GoogleTest headers" libgtest-dev has_header gtest/gtest.h
    need "ICU's headers and uc library (the text layer, the tool, a unit that includes ICU beside the library)" libicu-dev has_header unicode/utypes.h
  fi
fi
case "$set_name" in
  compile | build) ;;
  bench)
    if has_command "$cxx" >/dev/null 2>&1; then need "Google Benchmark headers" libbenchmark-dev has_header benchmark/benchmark.h; fi
    need "HarfBuzz's library (pkg-config harfbuzz)" libharfbuzz-dev has_pkg_config harfbuzz
    need "FreeFont's FreeSerif" fonts-freefont-ttf has_file /usr/share/fonts/truetype/freefont/FreeSerif.ttf
    need "DejaVu Sans" fonts-dejavu-core has_file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    need "KACST's fonts" fonts-kacst has_file /usr/share/fonts/truetype/kacst/KacstBook.ttf ;;
  fuzz)
    need "clang++" clang has_command clang++
    if has_command clang++ >/dev/null 2>&1; then need "clang's libFuzzer runtime" libclang-rt-dev links_libfuzzer; fi ;;
  coverage)
    need "clang++" clang has_command clang++
    need "llvm-profdata and llvm-cov" llvm has_llvm_tools ;;
  s390x)
    need "the s390x cross compiler" g++-s390x-linux-gnu has_command s390x-linux-gnu-g++
    need "qemu-s390x" qemu-user has_command qemu-s390x
    need "GoogleTest's sources" googletest has_file /usr/src/googletest/CMakeLists.txt
    # s390x.sh unpacks ICU's s390x build from the archive's s390x lists
    # (installed, it would want this machine's libc at the s390x version).
    if ! apt-cache show libicu-dev:s390x >/dev/null 2>&1; then
      foreign_arch=s390x
      described+=("Debian's s390x package lists (for ICU's s390x build)")
    fi ;;
  *) echo "install-deps.sh: unknown set '$set_name' (compile, build, bench, fuzz, coverage, s390x)" >&2; exit 2 ;;
esac
[ ${#missing[@]} -eq 0 ] && [ -z "$foreign_arch" ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "missing: $(IFS=,; echo "${described[*]}" | sed 's/,/, /g')" >&2
  if [ -n "$foreign_arch" ]; then echo "on Debian: sudo dpkg --add-architecture $foreign_arch; sudo apt-get update" >&2; fi
  if [ ${#missing[@]} -gt 0 ]; then echo "on Debian: sudo apt-get install ${missing[*]}" >&2; fi
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
if [ -n "$foreign_arch" ]; then
  echo "adding the $foreign_arch package lists" >&2
  dpkg --add-architecture "$foreign_arch"
fi
apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
