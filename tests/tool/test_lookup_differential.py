#!/usr/bin/env python3
"""Compares morx-subst with fontTools' AAT lookup reader on seeded lookups
of every format fontTools reads (0, 2, 4, 6, 8), format 4 written and read
the AAT way (--offsets lookup); and its glyph names and cmap with
fontTools' glyph order and best cmap.

    test_lookup_differential.py [EMULATOR...] PATH_TO_MORX_SUBST

For every glyph of each font, covered or not, and a few past the font's
last glyph, the substitute morx-subst prints must be the one fontTools
reads from the same bytes.
"""
import io
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "fixtures"))
import make_fixtures as mf  # noqa: E402
from make_fixtures import u32  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

FORMATS = (0, 2, 4, 6, 8)
SEEDS = 30


def random_mapping(rng, num_glyphs):
    """Runs of covered glyphs with random substitutes, gaps between them."""
    mapping = {}
    g = rng.randrange(0, 20)
    while g < num_glyphs and len(mapping) < 400:
        for k in range(rng.randrange(1, 12)):
            if g + k < num_glyphs:
                # Runs of one value too, so that format 2 has long segments.
                mapping[g + k] = rng.randrange(num_glyphs) if rng.random() < 0.7 else mapping.get(g, 3)
        g += rng.randrange(2, 40)
    return mapping


def fonttools_substitutes(data):
    font = TTFont(io.BytesIO(data))
    subtable = font["morx"].table.MorphChain[0].MorphSubtable[0]
    return {font.getGlyphID(k): font.getGlyphID(v) for k, v in subtable.SubStruct.Substitution.items()}


def compare_names_and_cmap(tool, work):
    """Glyph names ('post' formats 1 and 2) and the cmap, against fontTools'
    glyph order and best cmap. Gives (compared, failures)."""
    compared, failures = 0, []
    fonts = {
        "post format 1": mf.sfnt({"maxp": mf.maxp(258), "post": u32(0x00010000) + b"\0" * 28}),
        "post format 2": mf.sfnt({"maxp": mf.maxp(100), "post": mf.post(mf.glyph_names(100))}),
    }
    for name, data in fonts.items():
        path = os.path.join(work, "names.ttf")
        with open(path, "wb") as f:
            f.write(data)
        order = TTFont(io.BytesIO(data)).getGlyphOrder()
        done = subprocess.run([*tool, "--font", path, "--names", *map(str, range(len(order)))],
                              capture_output=True, text=True, timeout=60)
        got = done.stdout.split()
        compared += len(order)
        if got != order:
            failures.append("%s: names differ from fontTools' glyph order" % name)
    rng = random.Random(7)
    mapping = {cp: rng.randrange(1, 500) for cp in rng.sample(range(0x20, 0x3000), 300)}
    data = mf.sfnt({"maxp": mf.maxp(500), "cmap": mf.cmap(mapping)})
    path = os.path.join(work, "cmap.ttf")
    with open(path, "wb") as f:
        f.write(data)
    best = TTFont(io.BytesIO(data)).getBestCmap()
    font = TTFont(io.BytesIO(data))
    # Each code point after a space, so that no two combining marks meet:
    # the tool puts a run of marks in canonical order, as hb-shape does.
    # The default-ignorable characters are left out: the tool hides them
    # after 'morx', as hb-shape does, whatever the cmap gives them.
    hidden = [(0xAD, 0xAD), (0x34F, 0x34F), (0x61C, 0x61C), (0x17B4, 0x17B5), (0x180B, 0x180F), (0x200B, 0x200F),
              (0x202A, 0x202E), (0x2060, 0x206F)]
    text = "".join(" " + chr(cp) for cp in range(0x20, 0x3000, 7)
                   if not any(first <= cp <= last for first, last in hidden))
    done = subprocess.run([*tool, "--font", path, "--text", text], capture_output=True, text=True, timeout=60)
    got = [int(g) for g in done.stdout.split()][1::2]
    want = [font.getGlyphID(best[ord(c)]) if ord(c) in best else 0 for c in text[1::2]]
    compared += len(want)
    if got != want:
        failures.append("cmap: %d of %d code points differ" % (sum(a != b for a, b in zip(got, want)), len(want)))
    return compared, failures


def main():
    tool = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    compared = 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        compared, failures = compare_names_and_cmap(tool, work)
        for seed in range(SEEDS):
            for fmt in FORMATS:
                rng = random.Random(seed * 100 + fmt)
                num_glyphs = rng.randrange(40, 700)
                mapping = random_mapping(rng, num_glyphs)
                table = mf.lookup(fmt, mapping, glyph_count=num_glyphs)
                data = mf.sfnt({"maxp": mf.maxp(num_glyphs),
                                "morx": mf.morx([mf.chain(0x1, [], [mf.noncontextual_subtable(table)])])})
                expected = fonttools_substitutes(data)
                path = os.path.join(work, "f%d-%d.ttf" % (seed, fmt))
                with open(path, "wb") as f:
                    f.write(data)
                glyphs = list(range(num_glyphs + 3))
                done = subprocess.run([*tool, "--font", path, "--offsets", "lookup"],
                                      input=" ".join(map(str, glyphs)), capture_output=True, text=True, timeout=60)
                if done.returncode != 0:
                    failures.append("seed %d format %d: exit %d: %s" % (seed, fmt, done.returncode, done.stderr))
                    continue
                got = [int(v) for v in done.stdout.split()]
                for g, out in zip(glyphs, got):
                    want = expected.get(g, g)
                    compared += 1
                    if out != want:
                        failures.append("seed %d format %d glyph %d: morx-subst %d, fontTools %d" %
                                        (seed, fmt, g, out, want))
                if len(got) != len(glyphs):
                    failures.append("seed %d format %d: %d glyphs printed, %d given" % (seed, fmt, len(got), len(glyphs)))
    for failure in failures[:20]:
        print(failure)
    print("compared %d glyphs, names and code points: %d lookups of formats %s, 'post' formats 1 and 2, a cmap, "
          "with fontTools" % (compared, SEEDS * len(FORMATS), ", ".join(map(str, FORMATS))))
    print("%d passed, %d failed" % (compared - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
