#!/usr/bin/env bash
# Builds the benchmarks as a user builds the library (its own CMake,
# Release, no project options) with g++ and with clang++, runs both, and
# prints each table with the two compilers side by side: nanoseconds per
# glyph and the ratios of the pass to its baselines, and the comparison
# with HarfBuzz on Debian fonts converted to AAT.
#   bash scripts/bench.sh           full run (10 interleaved repetitions: the pass tables take
#                                   the fastest, the comparison with HarfBuzz the median)
#   bash scripts/bench.sh --short   a few iterations: builds, runs, checks that all strategies
#                                   agree, and that ours gives HarfBuzz's glyphs where both
#                                   apply the same subtables (CI; not a timing test); the
#                                   worst cases at 100 and 1,000 glyphs only
# Further arguments go to Google Benchmark (e.g. --benchmark_filter=formats).
# The fonts: scripts/make-aat-fonts.py converts Linux Libertine and
# Biolinum, FreeSerif, DejaVu Sans and KacstBook with FontForge into
# $BUILD_DIR/aat-fonts (kept between runs); a font that is not installed
# has no rows, and the benchmarks say so. FreeSerif Bold gives the worst
# case's f-ligature rows. Two fixture fonts built by the benchmark (a
# rearrangement, an insertion) have rows whatever is installed, and every
# state-machine pass of a long row is timed alone beside its walk floor.
# scripts/large-text-vs-hb.sh times morx-subst against hb-shape on 10 MB.
# The worst cases (bench/WorstCaseBenchmark.cpp) run at the lengths of
# ZEMBRI_BENCH_WORST_SIZES, those whose run would take more than
# ZEMBRI_BENCH_WORST_LIMIT seconds left out (0: none), 3 repetitions.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh bench
args=()
worst=()
if [ "${1:-}" = "--short" ]; then
  shift
  args+=(--benchmark_min_time=0.001)
  worst+=(--benchmark_min_time=0.001)
  export ZEMBRI_BENCH_WORST_SIZES=${ZEMBRI_BENCH_WORST_SIZES:-100,1000} ZEMBRI_BENCH_WORST_LIMIT=${ZEMBRI_BENCH_WORST_LIMIT:-0.1}
else
  args+=(--benchmark_min_time=0.05 --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true)
  worst+=(--benchmark_min_time=0.05 --benchmark_repetitions=3)
fi
work=${BUILD_DIR:-build/bench}
mkdir -p "$work"
fonts=(
  /usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf
  /usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf
  /usr/share/fonts/truetype/freefont/FreeSerif.ttf
  /usr/share/fonts/truetype/freefont/FreeSerifBold.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/kacst/KacstBook.ttf
)
installed=()
for font in "${fonts[@]}"; do
  if [ -f "$font" ]; then installed+=("$font"); else echo "bench.sh: $font is not installed: its rows are skipped"; fi
done
if command -v fontforge >/dev/null && [ ${#installed[@]} -gt 0 ]; then
  python3 scripts/make-aat-fonts.py "$work/aat-fonts" "${installed[@]}" >/dev/null
  export ZEMBRI_BENCH_AAT_FONTS="$PWD/$work/aat-fonts"
  if [ -f "$ZEMBRI_BENCH_AAT_FONTS/LinBiolinum_R.ttf" ]; then
    export ZEMBRI_BENCH_FONT="$ZEMBRI_BENCH_AAT_FONTS/LinBiolinum_R.ttf"
  fi
fi
compilers=(${COMPILERS:-g++ clang++})
for cxx in "${compilers[@]}"; do
  dir="$work/$cxx"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" -DZEMBRI_BUILD_BENCHMARKS=ON \
    -DZEMBRI_BUILD_TESTS=OFF -DZEMBRI_BUILD_TOOLS=OFF ${WERROR:+-DZEMBRI_WARNINGS_AS_ERRORS=ON} >/dev/null
  cmake --build "$dir" -j "${JOBS:-4}" --target glyph_pass_benchmark harfbuzz_comparison_benchmark \
    worst_case_benchmark >/dev/null
  rm -f "$dir/table.tsv"
  echo "== $cxx ($("$cxx" --version | head -n 1))"
  ZEMBRI_BENCH_TABLE="$dir/table.tsv" "$dir/bench/glyph_pass_benchmark" "${args[@]}" "$@" >"$dir/output.txt"
  grep '^check: ' "$dir/output.txt" | wc -l | xargs printf 'check: %s configurations, all strategies agree\n'
  ZEMBRI_BENCH_TABLE="$dir/table.tsv" "$dir/bench/harfbuzz_comparison_benchmark" "${args[@]}" "$@" \
    >"$dir/harfbuzz-output.txt"
  grep '^benchmark: \|^HarfBuzz ' "$dir/harfbuzz-output.txt" || true
  grep '^check: ' "$dir/harfbuzz-output.txt" | grep ' = the plan up to it' | wc -l |
    xargs printf 'check: %s state-machine passes of long runs: each alone gives the plan up to it\n'
  grep '^check: ' "$dir/harfbuzz-output.txt" | grep -v ' = the plan up to it' | wc -l |
    xargs printf 'check: %s rows against HarfBuzz: ours gives its glyphs where both apply the same subtables, and the floor'"'"'s where all are non-contextual\n'
  ZEMBRI_BENCH_TABLE="$dir/table.tsv" "$dir/bench/worst_case_benchmark" "${worst[@]}" "$@" >"$dir/worst-case-output.txt"
  grep '^benchmark: ' "$dir/worst-case-output.txt" || true
  grep '^check: ' "$dir/worst-case-output.txt" | wc -l | xargs printf 'check: %s worst-case lengths, driver and plan agree\n'
done
machine=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
python3 - "$machine" "${compilers[@]/#/$work/}" <<'PY'
import sys
machine, dirs = sys.argv[1], sys.argv[2:]
tables = []
for d in dirs:
    current, order = None, []
    per = {}
    for line in open(d + "/table.tsv"):
        line = line.rstrip("\n")
        if line.startswith("# "):
            current = line[2:]
            order.append(current)
            per[current] = []
        else:
            per[current].append(line.split("\t"))
    tables.append((d.rsplit("/", 1)[-1], order, per))
print("\nmachine: %s, %d cores, load average %s; ratios from one run of each compiler" %
      (machine, __import__("os").cpu_count(), open("/proc/loadavg").read().split()[0]))
names = [t[0] for t in tables]
for title in tables[0][1]:
    print("\n" + title + "  (" + " | ".join(names) + ")")
    rows = [t[2][title] for t in tables]
    width = 6 * len(rows) + 3 * (len(rows) - 1) + 2
    header = rows[0][0]
    label = max(28, max(len(r[0]) + 2 for r in rows[0]))
    print(("%-" + str(label) + "s") % header[0] + "".join(("%" + str(max(width, len(h) + 2)) + "s") % h for h in header[1:]))
    for i, first in enumerate(rows[0][1:], start=1):
        cells = [" | ".join(r[i][c] if i < len(r) and c < len(r[i]) else "?" for r in rows) for c in range(1, len(first))]
        print(("%-" + str(label) + "s") % first[0] + "".join(("%" + str(max(width, len(h) + 2)) + "s") % c for h, c in zip(header[1:], cells)))
PY
