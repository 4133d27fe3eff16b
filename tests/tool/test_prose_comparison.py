#!/usr/bin/env python3
"""Paragraphs of prose in Latin, Greek and Arabic script, shaped on Debian's
fonts converted to AAT by FontForge, by hb-shape and by morx-subst: glyph
names and clusters must agree exactly.

    MORX_SUBST=PATH [AAT_FONT_DIR=DIR] [FONTFORGE=PATH] python3 -m pytest test_prose_comparison.py

scripts/make-aat-fonts.py converts the fonts (FontForge, flags 'apple'
and 'opentype') and drops GSUB, GPOS, GDEF, 'kern' and 'kerx', so that
hb-shape shapes them through their 'morx' (ligature, contextual and
non-contextual subtables); it caches them in AAT_FONT_DIR (by default a
folder under the system's temporary directory). The Latin prose is the
GPL's preamble from /usr/share/common-licenses; the Greek and Arabic
prose is in prose/.

Every paragraph is shaped with the default features, the Arabic ones
right to left. FontForge puts KACST's Arabic joining forms under the
cursive-connection feature (type 2, setting 2), off by default and not
reachable through an OpenType feature tag in hb-shape, so the Arabic
paragraphs also run on a copy of KacstBook whose chain has that feature
on by default: that brings its contextual subtables in.

hb-shape prints right-to-left runs in visual order; they are compared in
logical order. The morx-subst comparison is skipped while the tool has
no --clusters; the hb-shape checks run in any case.
"""
import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAKE_AAT_FONTS = os.path.join(ROOT, "scripts", "make-aat-fonts.py")
GPL = "/usr/share/common-licenses/GPL-3"


def paragraphs(path, first=0, count=None):
    """The blank-line separated paragraphs of a file, each on one line."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = [re.sub(r"\s+", " ", p).strip() for p in re.split(r"\n\s*\n", text)]
    found = [p for p in found if p]
    return found[first:first + count if count else None]


# The preamble of the GPL, version 3: its paragraphs after the heading.
LATIN = paragraphs(GPL, 3, 7) if os.path.exists(GPL) else []
GREEK = paragraphs(os.path.join(HERE, "prose", "greek.txt"))
ARABIC = paragraphs(os.path.join(HERE, "prose", "arabic.txt"))

KACST_CURSIVE = "KacstBook-cursive"  # KacstBook with cursive connection on by default
# (font, prose, language, direction): the fonts by their names in
# make-aat-fonts.py's output.
FONT_LANGUAGES = [
    ("LinLibertine_R", "latin"), ("LinBiolinum_R", "latin"), ("FreeSerif", "latin"), ("FreeSerifBold", "latin"),
    ("FreeSans", "latin"), ("DejaVuSans", "latin"), ("DejaVuSerif", "latin"),
    ("LinLibertine_R", "greek"), ("FreeSerif", "greek"), ("FreeSans", "greek"), ("DejaVuSans", "greek"),
    ("DejaVuSerif", "greek"),
    ("KacstBook", "arabic"), ("KacstOffice", "arabic"), ("DejaVuSans", "arabic"), ("FreeSerif", "arabic"),
    (KACST_CURSIVE, "arabic"),
]
PROSE = {"latin": LATIN, "greek": GREEK, "arabic": ARABIC}
DIRECTION = {"latin": "ltr", "greek": "ltr", "arabic": "rtl"}
CASES = [(font, language, k) for font, language in FONT_LANGUAGES for k in range(len(PROSE[language]))]


def with_cursive_connection(data):
    """The font with its first 'morx' chain's default flags joined by the
    enable flags of the cursive-connection setting (type 2, setting 2)."""
    num_tables = struct.unpack(">H", data[4:6])[0]
    for k in range(num_tables):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * k:28 + 16 * k])
        if tag == b"morx":
            chain = offset + 8
            default_flags, _, n_features = struct.unpack(">III", data[chain:chain + 12])
            for f in range(n_features):
                entry = chain + 16 + 12 * f
                ftype, setting, enable = struct.unpack(">HHI", data[entry:entry + 8])
                if (ftype, setting) == (2, 2):
                    patched = struct.pack(">I", default_flags | enable)
                    return data[:chain] + patched + data[chain + 4:]
    raise AssertionError("no cursive-connection feature in the font's 'morx'")


@pytest.fixture(scope="module")
def fonts():
    """{name: path} of the converted fonts."""
    out_dir = os.environ.get("AAT_FONT_DIR") or os.path.join(tempfile.gettempdir(), "zembri-aat-fonts")
    command = [sys.executable, MAKE_AAT_FONTS, out_dir]
    if os.environ.get("FONTFORGE"):
        command += ["--fontforge", os.environ["FONTFORGE"]]
    done = subprocess.run(command, capture_output=True, text=True, timeout=900)
    assert done.returncode == 0, done.stderr
    made = {}
    for line in done.stdout.splitlines():
        _, path, _ = line.split("\t")
        made[os.path.splitext(os.path.basename(path))[0]] = path
    with open(made["KacstBook"], "rb") as f:
        cursive = with_cursive_connection(f.read())
    made[KACST_CURSIVE] = os.path.join(out_dir, KACST_CURSIVE + ".ttf")
    with open(made[KACST_CURSIVE] + ".part", "wb") as f:
        f.write(cursive)
    os.replace(made[KACST_CURSIVE] + ".part", made[KACST_CURSIVE])
    return made


def parse_run(tokens):
    return [(name, int(cluster)) for name, _, cluster in (t.rpartition("=") for t in tokens)]


def hb_shape(path, text, direction):
    done = subprocess.run(["hb-shape", "--no-positions", "--direction=" + direction, path, text],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    run = parse_run(done.stdout.strip().strip("[]").split("|"))
    return run[::-1] if direction == "rtl" else run


def cmap_only(path, text):
    """The run the font's 'cmap' alone gives, one glyph per code point."""
    from fontTools.ttLib import TTFont

    cmap = TTFont(path)["cmap"].getBestCmap()
    return [(cmap.get(ord(ch), ".notdef"), k) for k, ch in enumerate(text)]


def case_id(case):
    font, language, k = case
    return "%s-%s-%d" % (font, language, k)


def test_the_prose_is_there():
    assert len(LATIN) == 7 and len(GREEK) >= 3 and len(ARABIC) >= 3


@pytest.mark.parametrize("font", sorted({f for f, language in FONT_LANGUAGES if language == "latin"}))
def test_hb_shape_forms_latin_ligatures_through_morx(fonts, font):
    """The conversion is what hb-shape shapes with: with GSUB gone, the
    ligatures (fi, ff, ...) in the Latin prose come from the 'morx'."""
    text = " ".join(LATIN)
    run = hb_shape(fonts[font], text, "ltr")
    assert len(run) < len(text), "no ligature formed in %s" % font
    assert [name for name, _ in run] != [name for name, _ in cmap_only(fonts[font], text)]


def test_hb_shape_joins_arabic_through_the_contextual_subtables(fonts):
    text = ARABIC[0]
    plain = [name for name, _ in hb_shape(fonts["KacstBook"], text, "rtl")]
    joined = [name for name, _ in hb_shape(fonts[KACST_CURSIVE], text, "rtl")]
    assert plain == [name for name, _ in cmap_only(fonts["KacstBook"], text)]
    assert sum(a != b for a, b in zip(plain, joined)) > len(text) // 2, "the cursive forms are not applied"


def tool_or_skip():
    path = os.environ.get("MORX_SUBST")
    if not path:
        pytest.skip("MORX_SUBST is not set: only the hb-shape checks run")
    command = shlex.split(os.environ.get("MORX_SUBST_EMULATOR", "")) + [os.path.abspath(path)]
    help_text = subprocess.run([*command, "--help"], capture_output=True, text=True, timeout=60).stdout
    if "--clusters" not in help_text:
        pytest.skip("morx-subst has no --clusters yet: the prose comparison waits for it")
    return command


@pytest.mark.parametrize("font", sorted({f for f, _ in FONT_LANGUAGES}))
def test_deep_check_of_each_converted_font_gives_only_its_summary(fonts, font):
    command = tool_or_skip()
    done = subprocess.run([*command, "--font", fonts[font], "--offsets", "lookup", "--check=deep"],
                          capture_output=True, text=True, timeout=120)
    assert (done.returncode, done.stderr) == (0, ""), done.stdout
    lines = done.stdout.splitlines()
    assert len(lines) == 1 and re.match(r"deep check: 1 chain, \d+ subtables \(\d+ state machines\), \d+ states "
                                        r"reached, \d+ entries taken$", lines[0]), done.stdout


@pytest.mark.parametrize("case", CASES, ids=case_id)
def test_morx_subst_gives_hb_shape_glyphs_and_clusters(fonts, case):
    command = tool_or_skip()
    font, language, k = case
    text, direction = PROSE[language][k], DIRECTION[language]
    done = subprocess.run([*command, "--font", fonts[font], "--offsets", "lookup", "--names", "--clusters",
                           "--direction", direction, "--text", text], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    ours = parse_run(done.stdout.split())
    theirs = hb_shape(fonts[font], text, direction)
    if ours != theirs:
        at = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b), min(len(ours), len(theirs)))
        pytest.fail("%s: first difference at glyph %d: morx-subst %s, hb-shape %s (%d and %d glyphs)" % (
            case_id(case), at, ours[at:at + 4], theirs[at:at + 4], len(ours), len(theirs)))
