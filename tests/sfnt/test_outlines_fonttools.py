#!/usr/bin/env python3
"""Compares every glyph's outline and metrics, as outline_dump prints them
from GlyphOutlines, with fontTools' reading of the same font: what its
DecomposingRecordingPen records (components drawn through the glyph set
with their transforms), the advance and left side bearing in 'hmtx', and
for CFF fonts the width the charstring gives.

    test_outlines_fonttools.py [--fontforge PATH] [--aat-fonts DIR] [--libertine DIR] [--font FONT]...
        -- [EMULATOR...] OUTLINE_DUMP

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
import array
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


# Charstrings that Debian's CFF fonts never use (they hold no
# hhcurveto, vvcurveto, rcurveline, rlinecurve, flex, global subroutine,
# odd-counted hvcurveto or vhcurveto, nor accented endchar), each a glyph
# of a font that
# fontTools compiles: (name, program, local subroutines' programs are
# LOCAL_SUBRS, the global ones GLOBAL_SUBRS; a subroutine number is its
# index less the bias of 107).
OPERATOR_GLYPHS = [
    ("widthOnly", [333, "endchar"]),
    ("noWidth", ["endchar"]),
    ("hhcurveto", [10, 20, "rmoveto", 5, 10, 20, 30, 40, 50, 60, 70, 80, "hhcurveto", "endchar"]),
    ("hhcurvetoEven", [510, 10, 20, "rmoveto", 10, 20, 30, 40, "hhcurveto", "endchar"]),
    ("vvcurveto", [10, 20, "rmoveto", 5, 10, 20, 30, 40, 50, 60, 70, 80, "vvcurveto", "endchar"]),
    ("hvcurvetoOdd", [0, 0, "rmoveto", 10, 20, 30, 40, 50, 60, 70, 80, 9, "hvcurveto", "endchar"]),
    ("hvcurvetoOne", [0, 0, "rmoveto", 10, 20, 30, 40, 9, "hvcurveto", "endchar"]),
    ("vhcurvetoOdd", [0, 0, "rmoveto", 10, 20, 30, 40, 50, 60, 70, 80, 11, 12, 13, 14, 9, "vhcurveto",
                      "endchar"]),
    ("vhcurvetoEven", [0, 0, "rmoveto", 10, 20, 30, 40, 50, 60, 70, 80, "vhcurveto", "endchar"]),
    ("rcurveline", [0, 0, "rmoveto", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "rcurveline", "endchar"]),
    ("rlinecurve", [0, 0, "rmoveto", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, "rlinecurve", "endchar"]),
    ("flex", [0, 0, "rmoveto", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 50, "flex", "endchar"]),
    ("hflex", [0, 0, "rmoveto", 10, 20, 30, 40, 50, 60, 70, "hflex", "endchar"]),
    ("hflex1", [0, 0, "rmoveto", 10, 20, 30, 40, 50, 60, 70, 80, 90, "hflex1", "endchar"]),
    ("flex1Wide", [0, 0, "rmoveto", 10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, "flex1", "endchar"]),
    ("flex1Tall", [0, 0, "rmoveto", 1, 10, 2, 20, 3, 30, 4, 40, 5, 50, 60, "flex1", "endchar"]),
    ("hvlines", [700, 5, 5, "rmoveto", 100, 50, -100, "hlineto", 30, 40, 50, "vlineto", "endchar"]),
    ("fixed", [10.5, -3.25, "rmoveto", 0.125, 100.75, "rlineto", -50.5, 0, "rlineto", "endchar"]),
    ("closingLine", [0, 0, "rmoveto", 100, 0, "rlineto", 0, 100, "rlineto", -100, -100, "rlineto",
                     200, 0, "rmoveto", 50, 50, "rlineto", "endchar"]),
    ("lineFirst", [10, 20, "rlineto", 30, 0, "rlineto", "endchar"]),
    ("hints", [600, 10, 20, 30, 40, "hstemhm", 5, 6, "hintmask", b"\xc0", 0, 0, "rmoveto", 10, 10,
               "rlineto", "cntrmask", b"\xa0", 20, -10, "rlineto", "endchar"]),
    ("stems", [1, 2, 3, 4, "vstemhm", 5, 6, "hstem", 7, 8, "vstem", 0, 0, "rmoveto", 10, 0, "rlineto",
               "endchar"]),
    ("subroutines", [0, 0, "rmoveto", -107, "callsubr", -107, "callgsubr", "endchar"]),
    ("endInSubr", [300, 0, 0, "rmoveto", -106, "callsubr"]),
    # An accented glyph built by endchar from the glyphs of the Standard
    # Encoding's "A" (65) and "acute" (194), found through the charset.
    ("A", [0, 0, "rmoveto", 300, 600, "rlineto", 300, -600, "rlineto", "endchar"]),
    ("acute", [100, 700, "rmoveto", 50, 80, "rlineto", 20, -10, "rlineto", "endchar"]),
    ("Aacute", [620, 180, 40, 65, 194, "endchar"]),
]
LOCAL_SUBRS = [
    [10, 20, "rlineto", -105, "callsubr", "return"],  # calls the third
    [40, 0, "rlineto", 0, 40, "rlineto", "endchar"],
    [1, 2, 3, 4, 5, 6, "rrcurveto", -107, "callgsubr", "return"],
]
GLOBAL_SUBRS = [
    [7, -7, "rlineto", "return"],
]


def operator_font(out_path):
    """A CFF font of OPERATOR_GLYPHS, compiled by fontTools, with nominal
    and default widths of its own."""
    from fontTools.cffLib import GlobalSubrsIndex, SubrsIndex
    from fontTools.fontBuilder import FontBuilder
    from fontTools.misc.psCharStrings import T2CharString
    names = [".notdef"] + [name for name, _ in OPERATOR_GLYPHS]
    builder = FontBuilder(1000, isTTF=False)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({})
    programs = dict(OPERATOR_GLYPHS)
    programs[".notdef"] = [0, 0, "rmoveto", 500, 0, "rlineto", "endchar"]
    char_strings = {name: T2CharString(program=programs[name]) for name in names}
    builder.setupCFF("Operators", {"FullName": "Operators"}, char_strings,
                     {"defaultWidthX": 480, "nominalWidthX": 500})
    cff = builder.font["CFF "].cff
    top = cff.topDictIndex[0]
    local = SubrsIndex()
    for program in LOCAL_SUBRS:
        local.append(T2CharString(program=program, private=top.Private, globalSubrs=cff.GlobalSubrs))
    top.Private.Subrs = local
    for program in GLOBAL_SUBRS:
        cff.GlobalSubrs.append(T2CharString(program=program, private=top.Private, globalSubrs=cff.GlobalSubrs))
    for name in names:
        top.CharStrings[name].private = top.Private
    builder.setupHorizontalMetrics({name: (500 + k, k - 3) for k, name in enumerate(names)})
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Operators", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    builder.save(out_path)


def truetype_font(out_path):
    """A TrueType font, built by fontTools, of the contours and composites
    Debian's fonts may lack: a contour of off-curve points only, one of a
    single point, one that starts off its curve, and composites with a
    scale, an x and y scale, a 2x2 transform and negative byte offsets,
    nested three deep; hmtx with fewer long records than glyphs."""
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen
    from fontTools.ttLib.tables._g_l_y_f import GlyphCoordinates
    names = [".notdef", "offOnly", "single", "offFirst", "scaled", "xyScaled", "twoByTwo", "nested", "deepest"]
    glyphs = {}
    pen = TTGlyphPen(glyphs)

    def take(name):
        glyphs[name] = pen.glyph()

    pen.moveTo((0, 0)); pen.lineTo((500, 0)); pen.lineTo((500, 700)); pen.closePath(); take(".notdef")
    pen.qCurveTo((0, 100), (100, 200), (200, 100), (100, 0), None); pen.closePath(); take("offOnly")
    # TTGlyphPen drops a contour of one point; it is built by hand.
    pen.moveTo((50, 60)); pen.lineTo((51, 60)); pen.closePath(); take("single")
    glyphs["single"].coordinates = GlyphCoordinates([(50, 60)])
    glyphs["single"].flags = array.array("B", [1])
    glyphs["single"].endPtsOfContours = [0]
    pen.moveTo((0, 0)); pen.qCurveTo((0, 50), (50, 100), (100, 100)); pen.lineTo((100, 0)); pen.closePath()
    glyph = pen.glyph()
    # Rotate its points so that the contour begins with an off-curve one.
    coordinates = list(glyph.coordinates)
    flags = list(glyph.flags)
    glyph.coordinates = type(glyph.coordinates)(coordinates[1:] + coordinates[:1])
    glyph.flags = array.array(glyph.flags.typecode, flags[1:] + flags[:1])
    glyphs["offFirst"] = glyph
    pen.addComponent("offOnly", (0.5, 0, 0, 0.5, -20, -30)); pen.addComponent("single", (1, 0, 0, 1, 3, 4))
    take("scaled")
    pen.addComponent("offFirst", (1.5, 0, 0, -0.75, 300, 200)); take("xyScaled")
    pen.addComponent("offOnly", (0.70709, 0.70709, -0.70709, 0.70709, 10, 20)); take("twoByTwo")
    pen.addComponent("twoByTwo", (1, 0, 0, 1, -100, -5)); pen.addComponent("scaled", (0, 1, 1, 0, 600, 0))
    take("nested")
    pen.addComponent("nested", (0.25, 0, 0, 0.5, -7, 9)); take("deepest")
    builder = FontBuilder(1000, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({})
    builder.setupGlyf(glyphs)
    metrics = {}
    for name in names:
        glyph = glyphs[name]
        glyph.recalcBounds(builder.font["glyf"])
        metrics[name] = (600, getattr(glyph, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)  # all of one advance: 'hmtx' keeps one long record
    builder.setupHorizontalHeader(ascent=800, descent=-200)
    builder.setupNameTable({"familyName": "Contours", "styleName": "Regular"})
    builder.setupOS2()
    builder.setupPost()
    builder.save(out_path)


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
        for name, make in (("operators.otf", operator_font), ("contours.ttf", truetype_font)):
            made_path = os.path.join(work.name, name)
            make(made_path)
            fonts.append(made_path)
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
