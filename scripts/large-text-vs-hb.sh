#!/usr/bin/env bash
# Times morx-subst against hb-shape on one large text file and one font,
# each process whole (start, font, reading the text, shaping, writing the
# glyphs to /dev/null): wall time and peak resident memory from
# /usr/bin/time -v, the fastest of a few runs of each, printed side by side.
#   bash scripts/large-text-vs-hb.sh [--font FILE] [--megabytes N] [--runs N]
# The texts: the GPL-3 prose from base-files (/usr/share/common-licenses/GPL-3)
# repeated to N megabytes (default 10), written once into $BUILD_DIR, once
# with its lines (both tools shape the file a line at a time) and once as
# its words on one line (one run of about N million glyphs for both). The
# font: by default Linux Libertine converted to AAT (scripts/make-aat-fonts.py,
# FontForge). Both tools print glyph ids only (hb-shape --no-glyph-names
# --no-positions --no-clusters; morx-subst's plain output, --text-file); on
# both texts their glyphs are compared first, and a difference ends the
# script with status 1.
# Builds morx-subst Release with g++ in $BUILD_DIR (default build/large-text);
# TASKSET (e.g. "taskset -c 14") pins both tools to a core.
set -euo pipefail
cd "$(dirname "$0")/.."
font=""
megabytes=10
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --font) font=$2; shift 2 ;;
    --megabytes) megabytes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "large-text-vs-hb.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
for tool in hb-shape /usr/bin/time; do
  if ! command -v "$tool" >/dev/null; then
    echo "large-text-vs-hb.sh: $tool is not installed (Debian: libharfbuzz-bin, time)" >&2
    exit 1
  fi
done
work=${BUILD_DIR:-build/large-text}
mkdir -p "$work"
cmake -S . -B "$work" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="${CXX:-g++}" -DZEMBRI_BUILD_TESTS=OFF \
  -DZEMBRI_BUILD_TOOLS=ON >/dev/null
cmake --build "$work" -j "${JOBS:-3}" --target morx-subst >/dev/null
morx_subst="$work/tools/morx-subst/morx-subst"
if [ -z "$font" ]; then
  source=/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf
  if ! command -v fontforge >/dev/null || [ ! -f "$source" ]; then
    echo "large-text-vs-hb.sh: no --font, and FontForge or $source is missing to convert one" >&2
    exit 1
  fi
  python3 scripts/make-aat-fonts.py "$work/aat-fonts" "$source" >/dev/null
  font="$work/aat-fonts/LinLibertine_R.ttf"
fi
# Two texts of N megabytes: the GPL-3's lines as they are (hb-shape then
# shapes a line at a time), and its words on one line (one run for both).
python3 - "$work" "$megabytes" <<'PY'
import os, sys
work, megabytes = sys.argv[1], int(sys.argv[2])
prose = open("/usr/share/common-licenses/GPL-3", "rb").read()
target = megabytes * 1000 * 1000
for name, unit in (("lines", prose), ("one-line", b" ".join(prose.split()) + b" ")):
    path = "%s/gpl3-%dmb-%s.txt" % (work, megabytes, name)
    if not os.path.exists(path):
        copies = -(-target // len(unit))
        open(path, "wb").write((unit * copies)[:target])
PY
# The fastest wall time and the largest peak RSS of `runs` runs of a command.
measure() {
  local best="" peak=0 log="$work/time.log"
  for _ in $(seq "$runs"); do
    ${TASKSET:-} /usr/bin/time -v "$@" >/dev/null 2>"$log"
    local wall rss
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log" |
      awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
    if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
  done
  echo "$best $peak"
}

echo "font: $font; fastest wall time and largest peak RSS of $runs runs${TASKSET:+ ($TASKSET)}; glyph ids to /dev/null"
printf '%-10s %-12s %10s %14s %12s\n' text tool "wall (s)" "peak RSS (MB)" glyphs
for name in one-line lines; do
  text="$work/gpl3-${megabytes}mb-$name.txt"
  # How many glyphs each gives, said beside the times.
  "$morx_subst" --font "$font" --text-file "$text" 2>/dev/null | tr ' ' '\n' | grep . >"$work/ours.txt" || true
  hb-shape --no-glyph-names --no-positions --no-clusters --text-file="$text" "$font" |
    tr -d '[]' | tr '|' '\n' | grep . >"$work/theirs.txt" || true
  ours=$(wc -l <"$work/ours.txt")
  theirs=$(wc -l <"$work/theirs.txt")
  # Both shape the same runs (a line at a time): the glyphs must be the same.
  if ! cmp -s "$work/ours.txt" "$work/theirs.txt"; then
    echo "large-text-vs-hb.sh: morx-subst and hb-shape give different glyphs for $text" >&2
    exit 1
  fi
  rm -f "$work/ours.txt" "$work/theirs.txt"
  read -r hb_wall hb_rss <<<"$(measure hb-shape --no-glyph-names --no-positions --no-clusters --text-file="$text" "$font")"
  read -r ms_wall ms_rss <<<"$(measure "$morx_subst" --font "$font" --text-file "$text")"
  awk -v t="$name" -v hw="$hb_wall" -v hr="$hb_rss" -v hg="$theirs" -v mw="$ms_wall" -v mr="$ms_rss" -v mg="$ours" 'BEGIN {
    printf "%-10s %-12s %10.2f %14.0f %12d\n", t, "hb-shape", hw, hr / 1000, hg
    printf "%-10s %-12s %10.2f %14.0f %12d\n", t, "morx-subst", mw, mr / 1000, mg
    printf "%-10s morx-subst / hb-shape: wall %.2f, peak RSS %.2f\n", t, mw / hw, mr / hr
  }'
done
