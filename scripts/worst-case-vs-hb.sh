#!/usr/bin/env bash
# Times hb-shape and morx-subst on the worst cases of
# bench/WorstCaseBenchmark.cpp: its hostile 'morx' tables, each wrapped in
# a small font by fontTools, and FreeSerif Bold converted to AAT on a text
# of f-ligatures; prints a table of seconds a run, their ratio, and the
# cases slower than 10 times hb-shape (bench/worst_case_vs_hb.py says how).
#   bash scripts/worst-case-vs-hb.sh [--sizes 1000,10000,100000,1000000] [--limit SECONDS]
# Builds Release with g++ in $BUILD_DIR (default build/worst-case).
# Needs hb-shape, and fontTools (Debian: python3-fonttools); FontForge
# converts FreeSerif Bold (fonts-freefont-ttf), whose rows are skipped
# without it.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v hb-shape >/dev/null; then
  echo "worst-case-vs-hb.sh: hb-shape is not installed (Debian: libharfbuzz-bin)" >&2
  exit 1
fi
python=python3
if ! python3 -c "import fontTools" 2>/dev/null; then
  python=/usr/bin/python3 # Debian's, with python3-fonttools
fi
work=${BUILD_DIR:-build/worst-case}
mkdir -p "$work/tables"
cmake -S . -B "$work" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="${CXX:-g++}" -DZEMBRI_BUILD_BENCHMARKS=ON \
  -DZEMBRI_BUILD_TESTS=OFF -DZEMBRI_BUILD_TOOLS=ON >/dev/null
cmake --build "$work" -j "${JOBS:-4}" --target worst_case_benchmark morx-subst >/dev/null
"$work/bench/worst_case_benchmark" --write-morx "$work/tables" >/dev/null
font=()
source=/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf
if command -v fontforge >/dev/null && [ -f "$source" ]; then
  python3 scripts/make-aat-fonts.py "$work/aat-fonts" "$source" >/dev/null
  font=(--font "$work/aat-fonts/FreeSerifBold.ttf")
fi
"$python" bench/worst_case_vs_hb.py --morx-subst "$work/tools/morx-subst/morx-subst" --tables "$work/tables" \
  --work "$work/fonts" "${font[@]}" "$@"
