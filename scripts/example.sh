#!/usr/bin/env bash
# Builds morx-subst (release) and runs it on its built-in example subtable:
#   bash scripts/example.sh [GLYPH...]     (default run: 10 11 12 13)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh compile
build_dir=build/release
log=$(mktemp)
if ! { cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DZEMBRI_BUILD_TESTS=OFF &&
       cmake --build "$build_dir" -j "$(nproc)" --target morx-subst; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "example.sh: the build failed" >&2
  exit 1
fi
rm -f "$log"
if [ $# -eq 0 ]; then set -- 10 11 12 13; fi
exec "$build_dir/tools/morx-subst/morx-subst" "$@"
