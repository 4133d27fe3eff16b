#!/usr/bin/env python3
"""Compares morx-subst with HarfBuzz's hb-shape on fonts whose 'morx'
holds only non-contextual subtables, reached from text through a 'cmap'.

    test_hb_shape_comparison.py [EMULATOR...] PATH_TO_MORX_SUBST

Each case shapes the same text with the same features and direction on
both sides; format 4 is written the AAT way and read with --offsets lookup.
The glyph ids must agree.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "fixtures"))
import make_fixtures as mf  # noqa: E402
from make_fixtures import u16, u32  # noqa: E402

LOWER_CASE = 37  # AAT feature type; setting 1 is small capitals, 0 its default (HarfBuzz maps 'smcp' to it)
LETTERS = {ord("a") + i: 10 + i for i in range(6)}  # a..f -> glyphs 10..15
HEAD = u32(0x00010000) + u32(0) + u32(0) + u32(0x5F0F3CF5) + u16(0) + u16(1000) + b"\0" * 36


def feat(feature_type, settings):
    """A 'feat' table naming one feature type and its settings: HarfBuzz
    turns on only the features a font's 'feat' exposes."""
    settings_at = 12 + 12
    names = u16(feature_type) + u16(len(settings)) + u32(settings_at) + u16(0x8000) + u16(256)
    return u32(0x00010000) + u16(1) + u16(0) + u32(0) + names + b"".join(u16(s) + u16(257 + s) for s in settings)


def font(chains):
    return mf.sfnt({"cmap": mf.cmap(LETTERS), "feat": feat(LOWER_CASE, [0, 1]), "head": HEAD, "maxp": mf.maxp(200),
                    "morx": mf.morx(chains)})


def feature_chains():
    """Chain 0: 'a'..'e' -> 20..24 always (format 4); small capitals
    (flag 0x2, off by default) 20..24 -> 40..44 (format 6); a vertical-only
    subtable 21 -> 60 (format 8); a horizontal-only one 22 -> 61 (format 2).
    Chain 1: 40..44 -> 50 (format 2) and 13 -> 70 (format 0)."""
    sub = mf.noncontextual_subtable
    chain0 = mf.chain(0x1, [mf.feature(LOWER_CASE, 0, 0x0, 0xFFFFFFFD), mf.feature(LOWER_CASE, 1, 0x2, 0xFFFFFFFD)], [
        sub(mf.lookup(4, {10 + i: 20 + i for i in range(5)}), flags=0x1),
        sub(mf.lookup(6, {20 + i: 40 + i for i in range(5)}), flags=0x2),
        sub(mf.lookup(8, {21: 60}), flags=0x1, coverage_flags=0x80),
        sub(mf.lookup(2, {22: 61}), flags=0x1, coverage_flags=0x00),
    ])
    chain1 = mf.chain(0x1, [], [
        sub(mf.lookup(2, {40 + i: 50 for i in range(5)}), flags=0x1),
        sub(mf.lookup(0, {13: 70}, glyph_count=200), flags=0x1),
    ])
    return [chain0, chain1]


# (name, chains, text, hb-shape arguments, morx-subst arguments)
CASES = [
    ("default features", feature_chains(), "abcdef", [], []),
    ("small capitals on", feature_chains(), "abcdef", ["--features=smcp"], ["--features", "%d:1" % LOWER_CASE]),
    ("vertical text", feature_chains(), "abcdef", ["--direction=ttb"], ["--direction", "v"]),
    ("vertical small capitals", feature_chains(), "fedcba", ["--direction=ttb", "--features=smcp"],
     ["--direction", "v", "--features", "%d:1" % LOWER_CASE]),
]


# By glyph name, from text, on the fixture text-aat.ttf: morx-subst --text
# --names against hb-shape's own names. HarfBuzz removes glyphs that a
# subtable turns into 0xFFFF, the deleted-glyph marker; morx-subst writes
# the marker and leaves deleting to the layout engine, so it is dropped
# from morx-subst's run before the comparison.
NAME_CASES = [
    ("names from text", "abcdef"),
    ("names, other order", "fedcba"),
    ("names, one letter", "d"),
]


def compare_names(tool):
    font = os.path.join(HERE, "fixtures", "text-aat.ttf")
    failures = 0
    for name, text in NAME_CASES:
        hb = subprocess.run(["hb-shape", "--no-positions", "--no-clusters", font, text],
                            capture_output=True, text=True, timeout=60)
        expected = hb.stdout.strip().strip("[]").split("|")
        ours = subprocess.run([*tool, "--font", font, "--offsets", "lookup", "--text", text, "--names"],
                              capture_output=True, text=True, timeout=60)
        got = [g for g in ours.stdout.split() if g != "gid65535"]
        ok = ours.returncode == 0 and got == expected
        failures += 0 if ok else 1
        print("%s: %s: hb-shape %s, morx-subst %s" % ("ok" if ok else "FAIL", name, expected, got))
    return failures


def main():
    tool = sys.argv[1:-1] + [os.path.abspath(sys.argv[-1])]
    failures = compare_names(tool)
    with tempfile.TemporaryDirectory() as work:
        for name, chains, text, hb_args, our_args in CASES:
            path = os.path.join(work, "font.ttf")
            with open(path, "wb") as f:
                f.write(font(chains))
            hb = subprocess.run(["hb-shape", "--no-positions", "--no-clusters", "--no-glyph-names", *hb_args,
                                 path, text], capture_output=True, text=True, timeout=60)
            expected = [int(g) for g in hb.stdout.strip().strip("[]").split("|")]
            glyphs = [LETTERS[ord(c)] for c in text]
            ours = subprocess.run([*tool, "--font", path, "--offsets", "lookup", *our_args, *map(str, glyphs)],
                                  capture_output=True, text=True, timeout=60)
            got = [int(g) for g in ours.stdout.split()]
            ok = ours.returncode == 0 and got == expected
            failures += 0 if ok else 1
            print("%s: %s: hb-shape %s, morx-subst %s%s" % ("ok" if ok else "FAIL", name, expected, got,
                                                            "" if ours.returncode == 0 else " " + ours.stderr))
    total = len(CASES) + len(NAME_CASES)
    print("%d passed, %d failed" % (total - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
