#!/usr/bin/env python3
"""Times hb-shape and morx-subst on the worst cases: the hostile 'morx'
tables that worst_case_benchmark writes, each wrapped in a small font, and
FreeSerif Bold converted to AAT on a text of f-ligatures; prints a table.

    worst_case_vs_hb.py --morx-subst TOOL --tables DIR [--font FREESERIFBOLD]
                        [--sizes 1000,10000,...] [--limit SECONDS] [--work DIR]

scripts/worst-case-vs-hb.sh builds what this needs and runs it.

Each case runs at each length (characters of text), both tools reading the
same text file and writing glyph ids to a pipe; the time is the wall clock
of the whole process (start, font, text, shaping, output), the fastest of
three runs (one for a run over a second). A tool leaves out a length whose
run would take longer than --limit seconds, projected from its shorter
lengths with their own growth (at least linear, at most quadratic), and a
run that passes --limit is stopped and shown as '>LIMIT'; the lengths after
it are not run ('-'). 'same' says whether both gave the same glyphs: the
ligature case does not, as the library keeps the ligature of every store
of one action list where HarfBuzz keeps the last (docs/behaviour.md). The
all-clusters-0 run of the benchmark is not here: neither tool takes
clusters from its caller.

The fonts: glyphs .notdef, space, a, b (the ids the tables name), a 'cmap'
for space, a and b, empty outlines, 'post' names; fontTools writes them.
Exit status: 0, 1 if a tool failed, 2 on a usage error.
"""
import argparse
import math
import os
import subprocess
import sys
import time

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable

GLYPHS = [".notdef", "space", "a", "b"]
LIGATURE_TEXT = "ffi ffl fi fl ff "
# (case, table file or None for the real font, the text repeated)
CASES = [
    ("rearrangement", "rearrangement.morx", "ab"),
    ("ligature", "ligature.morx", "a"),
    ("f-ligs, cluster/char", None, LIGATURE_TEXT),
    ("contextual loop", "contextual-loop.morx", "a"),
]


def hostile_font(morx_path, out_path):
    """A font of GLYPHS whose 'morx' is the bytes of `morx_path`."""
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(GLYPHS)
    fb.setupCharacterMap({0x20: "space", ord("a"): "a", ord("b"): "b"})
    empty = TTGlyphPen(None).glyph()
    fb.setupGlyf({name: empty for name in GLYPHS})
    fb.setupHorizontalMetrics({name: (500, 0) for name in GLYPHS})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Worst Case", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    morx = DefaultTable("morx")
    with open(morx_path, "rb") as f:
        morx.data = f.read()
    fb.font["morx"] = morx
    fb.save(out_path)


def glyphs_of(tool, output):
    text = output.strip()
    if tool == "hb-shape":
        text = text.strip("[]").replace("|", " ")
    return text.split()


def run_once(command, limit):
    """(seconds, stdout), or (None, None) past the limit."""
    start = time.perf_counter()
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=limit or None)
    except subprocess.TimeoutExpired:
        return None, None
    seconds = time.perf_counter() - start
    ok = done.returncode == 0 or (command[0] != "hb-shape" and done.returncode == 1)  # 1: a fault in the font
    if not ok:
        sys.stderr.write("worst_case_vs_hb: %s exited %d: %s\n" % (" ".join(command[:3]), done.returncode,
                                                                 done.stderr.strip()[:500]))
        sys.exit(1)
    return seconds, done.stdout


def timed(command, limit):
    best, output = run_once(command, limit)
    if best is None or best > 1:
        return best, output
    for _ in range(2):
        seconds, _ = run_once(command, limit)
        best = min(best, seconds) if seconds is not None else best
    return best, output


def projected(seen, length):
    if not seen:
        return 0
    growth = 2.0
    if len(seen) >= 2 and seen[-2][1] > 0 and seen[-1][1] > 0:
        (n1, t1), (n2, t2) = seen[-2], seen[-1]
        growth = min(2.0, max(1.0, math.log(t2 / t1) / math.log(n2 / n1)))
    return seen[-1][1] * (length / seen[-1][0]) ** growth


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--morx-subst", required=True)
    parser.add_argument("--tables", required=True, help="the directory of worst_case_benchmark --write-morx")
    parser.add_argument("--font", help="FreeSerif Bold converted by scripts/make-aat-fonts.py")
    parser.add_argument("--sizes", default="1000,10000,100000,1000000")
    parser.add_argument("--limit", type=float, default=20, help="seconds a run may take (0: no limit)")
    parser.add_argument("--work", default="build/worst-case/fonts")
    args = parser.parse_args()
    try:
        sizes = sorted(int(s) for s in args.sizes.split(","))
    except ValueError:
        parser.error("--sizes: %r is no list of lengths" % args.sizes)
    os.makedirs(args.work, exist_ok=True)

    fonts = {}
    for case, table, _ in CASES:
        if table is None:
            if args.font and os.path.exists(args.font):
                fonts[case] = args.font
            else:
                print("worst_case_vs_hb: FreeSerif Bold converted to AAT is missing (--font): the %s rows are "
                      "skipped" % case)
            continue
        fonts[case] = os.path.join(args.work, table.replace(".morx", ".ttf"))
        hostile_font(os.path.join(args.tables, table), fonts[case])

    rows = []
    for case, _, cycle in CASES:
        if case not in fonts:
            continue
        font = fonts[case]
        seen = {"hb-shape": [], "morx-subst": []}
        stopped = set()
        for length in sizes:
            text_path = os.path.join(args.work, "text-%d-%s.txt" % (length, case.split()[0].strip(",")))
            with open(text_path, "w", encoding="utf-8") as f:
                f.write((cycle * (length // len(cycle) + 1))[:length])
            commands = {
                "hb-shape": ["hb-shape", "--no-positions", "--no-glyph-names", "--no-clusters",
                             "--text-file=" + text_path, font],
                "morx-subst": [args.morx_subst, "--font", font, "--text-file", text_path],
            }
            cells, outputs = {}, {}
            for tool, command in commands.items():
                guess = projected(seen[tool], length)
                if tool in stopped:
                    cells[tool] = "-"
                    continue
                if args.limit and guess > args.limit:
                    cells[tool] = "(%.0fs?)" % guess
                    stopped.add(tool)
                    continue
                seconds, output = timed(command, args.limit)
                if seconds is None:
                    cells[tool] = ">%gs" % args.limit
                    stopped.add(tool)
                    continue
                seen[tool].append((length, seconds))
                cells[tool] = "%.3f" % seconds
                outputs[tool] = glyphs_of(tool, output)
            ratio = same = "-"
            if len(outputs) == 2:
                ratio = "%.1f" % (seen["morx-subst"][-1][1] / seen["hb-shape"][-1][1])
                same = "yes" if outputs["hb-shape"] == outputs["morx-subst"] else "no"
            elif "hb-shape" in outputs and cells["morx-subst"].startswith(">"):
                ratio = ">%.1f" % (args.limit / seen["hb-shape"][-1][1])
            rows.append((case, str(length), cells["hb-shape"], cells["morx-subst"], ratio, same))
            print("%s %d: hb-shape %s, morx-subst %s" % (case, length, cells["hb-shape"], cells["morx-subst"]),
                  file=sys.stderr)

    header = ("case", "length", "hb-shape s", "morx-subst s", "ratio", "same")
    widths = [max(len(r[i]) for r in rows + [header]) + 2 for i in range(len(header))]
    print("worst cases, hb-shape against morx-subst: seconds a run, whole process ('(Ns?)': left out, "
          "up to about N s projected)")
    for row in [header] + rows:
        print(row[0].ljust(widths[0]) + "".join(c.rjust(w) for c, w in zip(row[1:], widths[1:])))
    over = [r for r in rows if r[4] != "-" and float(r[4].lstrip(">")) > 10]
    print("slower than 10 times hb-shape: " + (", ".join("%s at %s" % (r[0], r[1]) for r in over) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
