#!/usr/bin/env python3
"""Compares every glyph's outline and metrics, as outline_dump prints them
from GlyphOutlines, with fontTools' reading of the same font: what its
DecomposingRecordingPen records (components drawn through the glyph set
with their transforms), the advance and left side bearing in 'hmtx', and
for CFF fonts the width the charstring gives.

    test_outlines_fonttools.py [--fontforge PATH] [--aat-fonts DIR] [--libertine DIR] [--font FONT]...
        [EMULATOR...] OUTLINE_DUMP

The fonts are those named with --font or, by default, Debian's fonts converted to AAT by
scripts/make-aat-fonts.py (TrueType outlines; cached in --aat-fonts) and
the TrueType ones among the fonts they were converted from, and Linux
Libertine's OpenType fonts (CFF) as Debian ships them, and one of
them re-keyed by fontTools as a CID-keyed font with two Font DICTs.

The recording is written as SVG commands here: a qCurveTo of n off-curve
points becomes n Q segments, the on-curve points they imply midway
between two off-curve ones (fontTools records them unsplit); a qCurveTo
ending in None (a contour with no on-curve point) begins with an M midway
between its last and first point; curveTo is C, closePath Z. Then both
paths are normalised the same way: a contour's last L back to its first
point, right before its Z, is dropped, since Z draws it (the library never
draws it; fontTools records it where a charstring has it). Nothing else
is: both begin a TrueType contour at its first on-curve point, so the
commands and points must be the same, one for one, coordinates to a
thousandth (how finely the library writes them). SVGPathPen's own output
is not used: it drops lines of no length and writes H and V.

Exit status 0 when every glyph agrees; 1 otherwise; 77 (CTest's skip)
when fontTools is missing, after saying the comparison was left out.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

try:
    from fontTools.ttLib import TTFont
    from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPen
except ImportError:
    print("fontTools is missing (Debian: python3-fonttools): the outline comparison was left out")
    sys.exit(77)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAKE_AAT_FONTS = os.path.join(ROOT, "scripts", "make-aat-fonts.py")

ARGUMENTS = {"M": 2, "L": 2, "H": 1, "V": 1, "Q": 4, "C": 6, "Z": 0}
TOKEN = re.compile(r"[MLHVQCZ]|[-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?")


def normalised(path):
    """The library's SVG path as a list of (command, coordinates), absolute,
    with the line that closes a contour dropped. H and V (written as L) and
    numbers that repeat the command before them (after M, as L) are read
    too, as SVG has them, though the library writes neither."""
    tokens = TOKEN.findall(path)
    if "".join(tokens).replace(" ", "") != re.sub(r"[\s,]", "", path):
        raise ValueError("unparsed path data: %r" % path)
    out = []
    k = 0
    x = y = 0.0
    start = (0.0, 0.0)
    command = None
    while k < len(tokens):
        if tokens[k] in ARGUMENTS:
            command = tokens[k]
            k += 1
        elif command in (None, "Z"):
            raise ValueError("a number where a command should be in %r" % path)
        elif command == "M":
            command = "L"
        count = ARGUMENTS[command]
        words = tokens[k:k + count]
        if len(words) != count or any(v in ARGUMENTS for v in words):
            raise ValueError("short command in %r" % path)
        values = [float(v) for v in words]
        k += count
        if command == "H":
            command, values = "L", [values[0], y]
        elif command == "V":
            command, values = "L", [x, values[0]]
        if command == "Z":
            last = out[-1] if out else None
            if last and last[0] == "L" and close(last[1], start):
                out.pop()
            out.append(("Z", ()))
            x, y = start
            continue
        if command == "M":
            start = (values[0], values[1])
        x, y = values[-2], values[-1]
        out.append((command, tuple(values)))
    return out


def close(a, b, tolerance=1e-3 + 1e-9):
    return len(a) == len(b) and all(math.isclose(p, q, abs_tol=tolerance) for p, q in zip(a, b))


def same_path(mine, theirs):
    return len(mine) == len(theirs) and all(
        c == d and close(u, v) for (c, u), (d, v) in zip(mine, theirs))


def midpoint(a, b):
    return ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)


def recorded_as_svg(value):
    """A RecordingPen's value as normalised (command, coordinates)."""
    out = []
    start = None
    for operator, points in value:
        if operator == "moveTo":
            start = points[0]
            out.append(("M", tuple(points[0])))
        elif operator == "lineTo":
            out.append(("L", tuple(points[0])))
        elif operator == "curveTo":
            if len(points) != 3:
                raise ValueError("curveTo with %d points" % len(points))
            out.append(("C", tuple(c for p in points for c in p)))
        elif operator == "qCurveTo":
            points = list(points)
            if points[-1] is None:
                start = midpoint(points[-2], points[0])
                out.append(("M", tuple(start)))
                points = points[:-1] + [start]
            off, on = points[:-1], points[-1]
            if not off:
                out.append(("L", tuple(on)))
            for k, p in enumerate(off):
                end = midpoint(p, off[k + 1]) if k + 1 < len(off) else on
                out.append(("Q", (p[0], p[1], end[0], end[1])))
        elif operator == "closePath":
            if out and out[-1][0] == "L" and start is not None and close(out[-1][1], start):
                out.pop()
            out.append(("Z", ()))
        elif operator != "endPath":
            raise ValueError("fontTools recorded %s" % operator)
    return out


class GlyfGlyphs:
    """The glyphs of 'glyf' drawn by the table itself. fontTools' glyph set
    moves each TrueType glyph, components too, so that its xMin falls on its
    'hmtx' left side bearing; the library draws the points where the font
    has them, as the table does."""

    class Glyph:
        def __init__(self, glyf, name):
            self.glyf, self.name = glyf, name

        def draw(self, pen):
            self.glyf[self.name].draw(pen, self.glyf)

    def __init__(self, font):
        self.glyf = font["glyf"]

    def __getitem__(self, name):
        return GlyfGlyphs.Glyph(self.glyf, name)

    def __contains__(self, name):
        return name in self.glyf


def fonttools_glyphs(path):
    """[(name, normalised path, advance, lsb, width or None)] in glyph order."""
    font = TTFont(path)
    glyph_set = GlyfGlyphs(font) if "glyf" in font else font.getGlyphSet()
    order = font.getGlyphOrder()
    hmtx = font["hmtx"]
    char_strings = font["CFF "].cff.topDictIndex[0].CharStrings if "CFF " in font else None
    glyphs = []
    for name in order:
        pen = DecomposingRecordingPen(glyph_set)
        glyph_set[name].draw(pen)
        width = None
        if char_strings is not None:
            char_string = char_strings[name]
            char_string.draw(RecordingPen())  # sets its width
            width = char_string.width
        advance, lsb = hmtx[name]
        glyphs.append((name, recorded_as_svg(pen.value), advance, lsb, width))
    return glyphs


def library_glyphs(dump, path):
    done = subprocess.run(dump + [path], capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise AssertionError("outline_dump %s: %s%s" % (path, done.stdout, done.stderr))
    lines = done.stdout.split("\n")
    head = lines[0].split()
    glyphs = []
    for line in lines[1:]:
        if line:
            glyphs.append(line.split("\t"))
    return int(head[1]), head[2], glyphs


def compare(dump, path):
    """(glyphs compared, list of disagreements in words)."""
    theirs = fonttools_glyphs(path)
    count, kind, mine = library_glyphs(dump, path)
    problems = []
    if count != len(theirs) or len(mine) != len(theirs):
        return 0, ["%d glyphs (%d lines) in the library, %d in fontTools" % (count, len(mine), len(theirs))]
    for fields, (name, their_path, advance, lsb, width) in zip(mine, theirs):
        glyph = fields[0]
        if fields[1] in ("fault", "note"):
            problems.append("glyph %s (%s): %s: %s" % (glyph, name, fields[1], fields[2]))
            continue
        my_advance, my_lsb, my_width, my_path = int(fields[1]), int(fields[2]), float(fields[3]), fields[4]
        if (my_advance, my_lsb) != (advance, lsb):
            problems.append("glyph %s (%s): metrics %d %d, fontTools %d %d" % (glyph, name, my_advance, my_lsb,
                                                                                advance, lsb))
        if width is not None and not math.isclose(my_width, width, abs_tol=1e-3):
            problems.append("glyph %s (%s): charstring width %g, fontTools %g" % (glyph, name, my_width, width))
        if not same_path(normalised(my_path), their_path):
            problems.append("glyph %s (%s): path\n  library   %s\n  fontTools %s" % (
                glyph, name, my_path, "".join(c + " ".join("%g" % v for v in p) for c, p in their_path)))
    return len(theirs), problems


def cid_keyed_copy(source, out_path):
    """`source` (a CFF font) re-keyed by fontTools as a CID-keyed font: ROS,
    the charset holding CIDs, an FDArray of two Font DICTs, each with a
    copy of the font's Private DICT and its subroutines, and FDSelect
    (format 3) putting runs of 7 glyphs in each by turns. The second
    DICT's nominal and default widths are moved, so that a glyph read
    with the wrong Private DICT shows in its width. Only the tables the
    outlines and metrics need are kept."""
    import copy
    from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
    font = TTFont(source)
    font.ensureDecompiled()
    order = font.getGlyphOrder()
    names = [".notdef"] + ["cid%05d" % k for k in range(1, len(order))]
    rename = dict(zip(order, names))
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    char_strings = top.CharStrings
    char_strings.charStrings = {rename[n]: v for n, v in char_strings.charStrings.items()}
    top.charset = names
    fd_array = FDArrayIndex()
    for k in range(2):
        fd = FontDict()
        fd.setCFF2(False)
        fd.FontMatrix = [0.001, 0, 0, 0.001, 0, 0]
        fd.FontName = "%s-%d" % (cff.fontNames[0], k)
        fd.Private = copy.deepcopy(top.Private)
        fd_array.append(fd)
    fd_array[1].Private.nominalWidthX += 7
    fd_array[1].Private.defaultWidthX += 3
    top.FDArray = fd_array
    top.FDSelect = FDSelect()
    top.FDSelect.format = 3
    top.FDSelect.gidArray = [(g // 7) % 2 for g in range(len(order))]
    top.ROS = ("Adobe", "Identity", 0)
    top.CIDCount = len(order)
    for g, name in enumerate(names):
        char_strings[name].private = fd_array[top.FDSelect.gidArray[g]].Private
    del top.rawDict["Private"]
    del top.Private
    hmtx = font["hmtx"]
    hmtx.metrics = {rename[n]: v for n, v in hmtx.metrics.items()}
    for tag in list(font.keys()):
        if tag not in ("GlyphOrder", "head", "hhea", "maxp", "hmtx", "CFF ", "OS/2", "name", "post"):
            del font[tag]
    font["post"].formatType = 3.0
    font.setGlyphOrder(names)
    font.save(out_path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fontforge")
    parser.add_argument("--aat-fonts", default=os.path.join(tempfile.gettempdir(), "zembri-aat-fonts"))
    parser.add_argument("--libertine", default="/usr/share/fonts/opentype/linux-libertine")
    parser.add_argument("--font", action="append", default=[])
    parser.add_argument("dump", nargs="+")
    args = parser.parse_args()
    fonts = list(args.font)
    work = tempfile.TemporaryDirectory()
    if not fonts:
        command = [sys.executable, MAKE_AAT_FONTS, args.aat_fonts]
        if args.fontforge:
            command += ["--fontforge", args.fontforge]
        done = subprocess.run(command, capture_output=True, text=True, timeout=1800)
        if done.returncode != 0:
            print(done.stderr)
            return 1
        made = [line.split("\t") for line in done.stdout.splitlines()]
        fonts += [converted for _, converted, _ in made]
        # The TrueType fonts they were converted from, as Debian ships them.
        fonts += [source for _, _, source in made if source.endswith(".ttf")]
        fonts += sorted(os.path.join(args.libertine, f) for f in os.listdir(args.libertine) if f.endswith(".otf"))
        cid = os.path.join(work.name, "LinLibertine_R-cid.otf")
        cid_keyed_copy(os.path.join(args.libertine, "LinLibertine_R.otf"), cid)
        fonts.append(cid)
    failed = 0
    total = 0
    for path in fonts:
        glyphs, problems = compare(args.dump, path)
        total += glyphs
        status = "agrees" if not problems else "%d disagreements" % len(problems)
        print("%s: %d glyphs, %s" % (path, glyphs, status))
        for problem in problems[:10]:
            print("  " + problem)
        failed += 1 if problems else 0
    print("%d glyphs in %d fonts compared" % (total, len(fonts)))
    print("%d passed, %d failed" % (len(fonts) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
