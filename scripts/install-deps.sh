#!/usr/bin/env bash
# Installs what a set of checks needs from Debian's archive when run as
# root; otherwise names what is missing and fails.
#   install-deps.sh build   compilers, CMake, GoogleTest, Python
#   install-deps.sh bench   the above and Google Benchmark
#   install-deps.sh fuzz    the above and clang's libFuzzer runtime
#   install-deps.sh s390x   the cross compiler and qemu-user
set -euo pipefail

want=(g++ clang cmake make libgtest-dev python3 python3-fonttools libharfbuzz-bin)
case "${1:-build}" in
  build) ;;
  bench) want+=(libbenchmark-dev) ;;
  fuzz) want+=(libclang-rt-14-dev) ;;
  s390x) want+=(g++-s390x-linux-gnu qemu-user googletest) ;;
  *) echo "install-deps.sh: unknown set '$1' (build, bench, fuzz, s390x)" >&2; exit 2 ;;
esac

missing=()
for pkg in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
