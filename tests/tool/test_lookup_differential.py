#!/usr/bin/env python3
"""Compares morx-subst with fontTools' AAT lookup reader on seeded lookups
of every format fontTools reads (0, 2, 4, 6, 8), format 4 written and read
the AAT way (--offsets lookup).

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


def main():
    tool = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    compared = 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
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
    print("compared %d glyphs in %d lookups of formats %s with fontTools" %
          (compared, SEEDS * len(FORMATS), ", ".join(map(str, FORMATS))))
    print("%d passed, %d failed" % (compared - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
