#!/usr/bin/env python3
"""Text in, glyph names and clusters out: morx-subst's text path against
hb-shape on Debian's fonts converted to AAT by FontForge.

    MORX_SUBST=PATH [AAT_FONT_DIR=DIR] [FONTFORGE=PATH] python3 -m pytest test_text_comparison.py

Where test_prose_comparison.py shapes plain prose with the default
features, this table covers what hb-shape does to text before 'morx':
polytonic Greek and Cyrillic, composed and decomposed; pointed Hebrew;
vowelled Arabic with lam-alef and ZWNJ; default-ignorable characters;
mixed-direction text given as one direction; text given no direction; and
OpenType feature tags (smcp, onum, frac, sups, subs, -liga, dlig, -rlig) on the fonts
whose 'morx' has them, and conflicting requests in either order (the
first wins), with AAT's TYPE:SETTING among them. The fonts are those of
scripts/make-aat-fonts.py,
plus KacstBook with its cursive connection on by default (see
test_prose_comparison.py), which brings the Arabic contextual subtables in.

Every case must give hb-shape's glyph names and clusters (code point
indices, in logical order) exactly, except those in KNOWN_TODAY: the
differences of today's tool, each with its reason, run as strict expected
failures. When one starts to agree its case passes unexpectedly and fails
the test, so that its line is taken out of the list.
"""
import os
import shlex
import subprocess
import sys
import tempfile
import unicodedata

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAKE_AAT_FONTS = os.path.join(ROOT, "scripts", "make-aat-fonts.py")
sys.path.insert(0, HERE)
from test_prose_comparison import KACST_CURSIVE, with_cursive_connection  # noqa: E402

# (label, text): short strings and a little prose per script.
LATIN = [
    ("latin", "The official affluent fjord acts first: 1/2 of 0123456789 figures, ffi and ffl."),
    ("latin-marks", "Cafe\u0301 nai\u0308ve re\u0301sume\u0301 A\u030A q\u0307 x\u0323\u0307"),
    ("latin-shy", "co\u00ADoperation"),
    ("latin-zwnj", "of\u200Cfice"),
    ("latin-zwj", "of\u200Dfice"),
    ("latin-wj-bom", "\uFEFFword\u2060joiner"),
]
GREEK = [
    ("greek", "Ἐν ἀρχῇ ἦν ὁ λόγος, καὶ ὁ λόγος ἦν πρὸς τὸν θεόν, καὶ θεὸς ἦν ὁ λόγος (Ἰω. 1:1)."),
    ("greek-nfd", unicodedata.normalize("NFD", "Ἀρχὴ ᾅδου ῥήτωρ ὦ")),
    ("greek-caps", "ἈΡΧῊ Ἀ Ἄ ᾼ"),
]
CYRILLIC = [
    ("cyrillic", "Съешь же ещё этих мягких французских булок, да выпей чаю. Щука, ёж, Ѣ ѣ Ґ ґ, 1/2 и 1917."),
    ("cyrillic-nfd", unicodedata.normalize("NFD", "йод ёлка Й Ё ї")),
]
HEBREW = [
    ("hebrew", "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ"),
    ("hebrew-plain", "שלום עולם (ספר) [דף]"),
]
ARABIC = [
    ("arabic", "بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ"),
    ("arabic-lam-alef", "لا إله إلا الله، السلام عليكم (مرحبا) [كتاب]"),
    ("arabic-shadda", "شَدَّ مُحَمَّدٌ"),
    ("arabic-zwnj", "می\u200Cخواهم ل\u200Cا"),
    ("arabic-plain", "اللغة العربية جميلة"),
]
MIXED = [
    ("mixed", "abc (مرحبا) [שלום] def 123"),
]

# Fonts for each script, by their names in make-aat-fonts.py's output.
LATIN_FONTS = ["LinLibertine_R", "LinBiolinum_R", "FreeSerif", "FreeSerifBold", "FreeSans", "DejaVuSans",
               "DejaVuSerif"]
GREEK_FONTS = ["LinLibertine_R", "FreeSerif", "FreeSans", "DejaVuSans", "DejaVuSerif"]
CYRILLIC_FONTS = ["LinLibertine_R", "FreeSerif", "FreeSans", "DejaVuSans", "DejaVuSerif"]
HEBREW_FONTS = ["LinLibertine_R", "FreeSerif", "FreeSans", "DejaVuSans"]
ARABIC_FONTS = ["KacstBook", "KacstOffice", KACST_CURSIVE, "DejaVuSans", "FreeSerif", "FreeSerifBold"]
MIXED_FONTS = ["FreeSerif", "DejaVuSans"]

# OpenType tags that change hb-shape's glyphs on a text (by its label) in a
# font (test_every_feature_case_changes_the_glyphs keeps it so).
FEATURES = {
    ("LinLibertine_R", "latin"): ["smcp", "onum", "-liga", "frac", "sups", "smcp,onum"],
    ("LinBiolinum_R", "latin"): ["smcp", "onum", "-liga", "frac", "sups"],
    ("FreeSerif", "latin"): ["smcp", "-liga", "frac", "sups", "subs", "smcp,-liga", "sups,subs"],
    ("FreeSerifBold", "latin"): ["smcp", "-liga", "frac", "subs"],
    ("FreeSans", "latin"): ["smcp", "-liga"],
    ("DejaVuSans", "latin"): ["-liga", "dlig"],
    ("DejaVuSerif", "latin"): ["-liga", "dlig"],
    ("LinLibertine_R", "greek"): ["onum", "sups"],
    ("FreeSerif", "greek"): ["sups"],
    ("LinLibertine_R", "cyrillic"): ["onum", "frac"],
    ("FreeSerif", "cyrillic"): ["subs"],
    ("FreeSerif", "arabic"): ["-liga"],
    ("FreeSerifBold", "arabic"): ["-liga"],
    ("DejaVuSans", "arabic"): ["-rlig"],
    (KACST_CURSIVE, "arabic-lam-alef"): ["-liga"],
}

# Conflicting requests, each also asked in the reverse order, which
# hb-shape shapes otherwise (test_every_order_case_is_told_apart_from_its_
# reverse keeps it so): the first request wins, of the whole type where
# 'feat' calls it exclusive (verticalPosition 10, numberCase 21, letterCase
# 3 that smcp falls back to), else of its on/off pair (ligatures 1).
ORDERS = {
    ("LinLibertine_R", "latin"): ["liga,-liga", "-liga,liga", "onum,lnum", "lnum,onum", "onum,-onum", "-onum,onum",
                                  "smcp,-smcp", "-smcp,smcp"],
    ("FreeSerif", "latin"): ["subs,sups", "-sups,sups", "sups,-sups", "sups,-subs", "-subs,sups", "sinf,sups"],
}
# AAT requests in a list with OpenType ones: morx-subst takes the AAT ones
# first, wherever they stand, so each case is shaped by hb-shape as the
# tags that come to the same: {morx-subst's list: (hb-shape's, the tags that
# taking the list in its order would come to)}. hb-shape shapes the two
# otherwise (test_every_aat_case_is_told_apart_from_the_list_order).
AAT_FIRST = {
    ("FreeSerif", "latin"): {"sups,10:2": ("subs", "sups"), "subs,10:1": ("sups", "subs"),
                             "-sups,10:1": ("sups", "-sups")},
}


def cases():
    """(font, label, text, direction or None, features)."""
    found = []

    def add(fonts, texts, direction, with_features=True):
        for font in fonts:
            for label, text in texts:
                found.append((font, label, text, direction, ""))
                if with_features:
                    for table in (FEATURES, ORDERS, AAT_FIRST):
                        found.extend((font, label, text, direction, f) for f in table.get((font, label), []))

    add(LATIN_FONTS, LATIN, "ltr")
    add(GREEK_FONTS, GREEK, "ltr")
    add(CYRILLIC_FONTS, CYRILLIC, "ltr")
    add(HEBREW_FONTS, HEBREW, "rtl")
    add(ARABIC_FONTS, ARABIC, "rtl")
    # Mixed-direction text as one run in either direction, and text given
    # no direction (hb-shape takes it from the script).
    add(MIXED_FONTS, MIXED, "ltr")
    add(MIXED_FONTS, MIXED, "rtl")
    add(["FreeSerif"], LATIN[:1] + HEBREW[:1] + ARABIC[:1], None, with_features=False)
    add(["KacstBook", KACST_CURSIVE], ARABIC[:1] + ARABIC[3:4], None, with_features=False)
    return found


def case_id(case):
    font, label, _, direction, features = case
    return "%s-%s-%s%s" % (font, label, direction or "guessed", "-" + features if features else "")


# ---------------------------------------------------------------------------
# KNOWN TODAY: the cases today's tool gets wrong, by case id, with the
# reason. They run as strict expected failures: a case that starts to agree
# fails as an unexpected pass, and its line goes. Each is the tool's fault
# (hb-shape is right on these well-formed fonts). None is known today.
KNOWN_TODAY = {
}
# ---------------------------------------------------------------------------


def parse_run(tokens):
    return [(name, int(cluster)) for name, _, cluster in (t.rpartition("=") for t in tokens)]


def guessed_direction(text):
    """The direction hb-shape takes for text given none: its first strong
    character's, which is its script's on these texts."""
    for ch in text:
        kind = unicodedata.bidirectional(ch)
        if kind in ("R", "AL"):
            return "rtl"
        if kind == "L":
            return "ltr"
    return "ltr"


def hb_shape(path, text, direction, features):
    command = ["hb-shape", "--no-positions"]
    if direction:
        command.append("--direction=" + direction)
    if features:
        command.append("--features=" + features)
    done = subprocess.run([*command, path, "--", text], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    run = parse_run(done.stdout.strip().strip("[]").split("|"))
    # hb-shape prints right-to-left runs in visual order.
    return run[::-1] if (direction or guessed_direction(text)) == "rtl" else run


@pytest.fixture(scope="module")
def tool():
    path = os.environ.get("MORX_SUBST")
    if not path:
        pytest.skip("MORX_SUBST is not set")
    return shlex.split(os.environ.get("MORX_SUBST_EMULATOR", "")) + [os.path.abspath(path)]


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
    if "KacstBook" in made:
        with open(made["KacstBook"], "rb") as f:
            cursive = with_cursive_connection(f.read())
        # The prose comparison writes the same font, perhaps at the same
        # time: a part file of this process's own, renamed whole.
        made[KACST_CURSIVE] = os.path.join(out_dir, KACST_CURSIVE + ".ttf")
        part = "%s.%d.part" % (made[KACST_CURSIVE], os.getpid())
        with open(part, "wb") as f:
            f.write(cursive)
        os.replace(part, made[KACST_CURSIVE])
    return made


CASES = cases()


def hb_features(font, label, features):
    """The tags hb-shape is given for morx-subst's feature list."""
    return AAT_FIRST.get((font, label), {}).get(features, (features,))[0]


def test_every_feature_case_changes_the_glyphs(fonts):
    """A feature row that hb-shape shapes as the default features would
    compare nothing that the default row does not."""
    defaults = {}
    for font, label, text, direction, features in CASES:
        if font not in fonts:
            continue
        if not features:
            defaults[font, label, direction] = hb_shape(fonts[font], text, direction, "")
        elif features in FEATURES.get((font, label), []):
            assert hb_shape(fonts[font], text, direction, features) != defaults[font, label, direction], (
                "%s on %s, %s: hb-shape gives the default glyphs" % (features, font, label))


def test_every_order_case_is_told_apart_from_its_reverse(fonts):
    """An order that hb-shape shapes as its reverse would not show which
    request wins."""
    for (font, label), orders in ORDERS.items():
        if font not in fonts:
            continue
        text = dict(LATIN)[label]
        for features in orders:
            reverse = ",".join(reversed(features.split(",")))
            assert hb_shape(fonts[font], text, "ltr", features) != hb_shape(fonts[font], text, "ltr", reverse), (
                "%s on %s, %s: hb-shape gives the glyphs of %s" % (features, font, label, reverse))


def test_every_aat_case_is_told_apart_from_the_list_order(fonts):
    """A list that would shape the same taken in its order would not show
    that the AAT requests come first."""
    for (font, label), lists in AAT_FIRST.items():
        if font not in fonts:
            continue
        text = dict(LATIN)[label]
        for features, (first, in_order) in lists.items():
            assert hb_shape(fonts[font], text, "ltr", first) != hb_shape(fonts[font], text, "ltr", in_order), (
                "%s on %s, %s: %s and %s shape alike" % (features, font, label, first, in_order))


def test_the_table_names_each_case_once_and_every_known_case_is_in_it():
    ids = [case_id(c) for c in CASES]
    assert len(ids) == len(set(ids))
    assert sorted(set(KNOWN_TODAY) - set(ids)) == []


@pytest.mark.parametrize(
    "case", [pytest.param(c, marks=pytest.mark.xfail(strict=True, reason=KNOWN_TODAY[case_id(c)]))
             if case_id(c) in KNOWN_TODAY else c for c in CASES], ids=case_id)
def test_morx_subst_text_gives_hb_shape_glyphs_and_clusters(tool, fonts, case):
    font, label, text, direction, features = case
    if font not in fonts:
        pytest.skip("%s is not installed, so not converted" % font)
    command = [*tool, "--font", fonts[font], "--names", "--clusters", "--text=" + text]
    if direction:
        command.append("--direction=" + direction)
    if features:
        command.append("--features=" + features)
    done = subprocess.run(command, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    ours = parse_run(done.stdout.split())
    theirs = hb_shape(fonts[font], text, direction, hb_features(font, label, features))
    assert ours == theirs, "%s, text %r, direction %s, features %s:\n  morx-subst %s\n  hb-shape   %s" % (
        font, text, direction or "not given", features or "default", ours, theirs)


# ---------------------------------------------------------------------------
# hb-shape's output format, line for line: a batch file of every text above
# (Latin, Greek, Cyrillic, Hebrew, Arabic, mixed), empty lines among them,
# and the GPL's lines as a font engineer's batch would hold them, shaped a
# line at a time with no direction given (each line takes its own) by
# hb-shape --no-positions and by morx-subst --hb, whose standard outputs
# must be the same bytes.
GPL = "/usr/share/common-licenses/GPL-3"
BATCH_FONTS = sorted(set(LATIN_FONTS + HEBREW_FONTS + ARABIC_FONTS + [KACST_CURSIVE]))
# (morx-subst's options, hb-shape's): each output option of hb-shape's. A
# direction given is given to lines of its own direction only: hb-shape
# shapes a line against its script's direction reversed (see --direction
# in docs/morx-subst.md), which is the text layer's matter, not the format's.
BATCH_FORMATS = [
    (["--hb"], []),
    (["--hb", "--no-glyph-names"], ["--no-glyph-names"]),
    (["--hb", "--no-clusters"], ["--no-clusters"]),
    (["--hb", "--ned"], ["--ned"]),
    (["--hb", "--utf8-clusters"], ["--utf8-clusters"]),
    (["--output-format=json"], ["--output-format=json"]),
    (["--output-format", "json", "--no-glyph-names", "--utf8-clusters"],
     ["--output-format=json", "--no-glyph-names", "--utf8-clusters"]),
    (["--hb", "--direction=rtl"], ["--direction=rtl"]),
    (["--hb", "--direction=ltr"], ["--direction=ltr"]),
    (["--hb", "--script=Arab"], ["--script=Arab"]),
    (["--hb", "--features=-liga,smcp"], ["--features=-liga,smcp"]),
]


def batch_text(direction=None):
    """Many lines: every table text, an empty line after each script, the
    GPL's first 200 lines (blank ones among them) and an empty last line;
    for a `direction`, the texts of that direction only."""
    lines = []
    scripts = {None: (LATIN, GREEK, CYRILLIC, HEBREW, ARABIC, MIXED), "ltr": (LATIN, GREEK, CYRILLIC),
               "rtl": (HEBREW, ARABIC)}[direction]
    for texts in scripts:
        lines.extend(text for _, text in texts)
        lines.append("")
    if os.path.exists(GPL) and direction != "rtl":
        with open(GPL, encoding="utf-8") as f:
            lines.extend(f.read().splitlines()[:200])
    lines.append("")
    return "\n".join(lines) + "\n"


@pytest.fixture(scope="module")
def batch_files(tmp_path_factory):
    """{direction or None: the batch file}."""
    folder = tmp_path_factory.mktemp("batch")
    files = {}
    for direction in (None, "ltr", "rtl"):
        path = folder / ("batch-%s.txt" % (direction or "all"))
        path.write_text(batch_text(direction), encoding="utf-8")
        files[direction] = str(path)
    return files


@pytest.fixture(scope="module")
def batch_file(batch_files):
    return batch_files[None]


def test_the_batch_has_many_lines_of_each_direction(batch_file):
    """A batch that lost its right-to-left or empty lines would compare less."""
    with open(batch_file, encoding="utf-8") as f:
        lines = f.read().split("\n")
    assert len(lines) > 100
    assert sum(guessed_direction(line) == "rtl" for line in lines) >= len(HEBREW) + len(ARABIC)
    assert lines.count("") >= 6


@pytest.mark.parametrize("font", BATCH_FONTS)
@pytest.mark.parametrize("formats", BATCH_FORMATS, ids=lambda f: " ".join(f[0]))
def test_a_batch_file_in_hb_shape_format_is_hb_shape_output_line_for_line(tool, fonts, batch_files, font, formats):
    if font not in fonts:
        pytest.skip("%s is not installed, so not converted" % font)
    ours_options, theirs_options = formats
    given = [o.split("=")[1] for o in theirs_options if o.startswith("--direction=")]
    batch_file = batch_files[given[0] if given else None]
    theirs = subprocess.run(["hb-shape", "--no-positions", *theirs_options, "--text-file=" + batch_file, fonts[font]],
                            capture_output=True, text=True, timeout=300)
    assert theirs.returncode == 0, theirs.stderr
    ours = subprocess.run([*tool, "--font", fonts[font], *ours_options, "--text-file", batch_file],
                          capture_output=True, text=True, timeout=300)
    assert ours.returncode == 0, ours.stderr
    ours_lines, theirs_lines = ours.stdout.split("\n"), theirs.stdout.split("\n")
    assert len(ours_lines) == len(theirs_lines)
    for n, (a, b) in enumerate(zip(ours_lines, theirs_lines)):
        assert a == b, "%s, line %d:\n  morx-subst %s\n  hb-shape   %s" % (font, n + 1, a, b)


@pytest.mark.parametrize("font", ["FreeSerif", KACST_CURSIVE])
def test_standard_input_and_output_file_in_hb_shape_format(tool, fonts, batch_file, font, tmp_path):
    """Text on standard input is a batch too, and --output-file holds what
    standard output would."""
    if font not in fonts:
        pytest.skip("%s is not installed, so not converted" % font)
    with open(batch_file, "rb") as f:
        text = f.read()
    theirs = subprocess.run(["hb-shape", "--no-positions", fonts[font]], input=text, capture_output=True, timeout=300)
    assert theirs.returncode == 0, theirs.stderr
    ours = subprocess.run([*tool, "--font-file", fonts[font], "--hb", "--text-file", "-"], input=text,
                          capture_output=True, timeout=300)
    assert (ours.returncode, ours.stdout) == (0, theirs.stdout), ours.stderr
    out = tmp_path / "out.txt"
    written = subprocess.run([*tool, "--font", fonts[font], "-O", "text", "-o", str(out), "--text-file", batch_file],
                             capture_output=True, timeout=300)
    assert (written.returncode, written.stdout) == (0, b""), written.stderr
    assert out.read_bytes() == theirs.stdout
