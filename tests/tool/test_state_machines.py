#!/usr/bin/env python3
"""The state-machine subtables (rearrangement, contextual, ligature,
insertion) on the fixture fonts of fixtures/state/, compared with HarfBuzz's
hb-shape.

    MORX_SUBST=PATH [MORX_SUBST_EMULATOR="qemu-s390x -L ..."] python3 -m pytest test_state_machines.py

Each case is (font, text, direction, features) with the glyphs the fixture
was designed to give. Three kinds of check:
  - the fixtures are current: the TTX beside each font is what
    make_state_fixtures.py writes, fontTools compiles it to the font byte
    for byte, and the font's 'morx' survives a TTX round trip;
  - hb-shape gives the designed glyphs (this checks the fixtures, not our
    engine); where the AAT format and hb-shape part, the case records
    hb-shape's result and why, and hb-shape must still give that;
  - morx-subst gives hb-shape's glyph names and clusters exactly, or, where
    they part, the format's result. This runs once the tool has
    --clusters; until then it is skipped.

Runs are compared in logical order, the order of the text: hb-shape prints
right-to-left runs in visual order, so its output is reversed first.
Clusters are code point indices, hb-shape's default cluster level.
Without MORX_SUBST the hb-shape checks still run.
"""
import io
import os
import shlex
import subprocess
import sys
import tempfile
from collections import namedtuple

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
STATE = os.path.join(HERE, "fixtures", "state")
sys.path.insert(0, os.path.join(HERE, "fixtures"))
import make_state_fixtures as msf  # noqa: E402

# font: a fixture of fixtures/state without '.ttf'. expected: glyph names,
# or NAME=CLUSTER where the clusters are part of the design; None for a
# font that must only terminate. hb: hb-shape's result where it parts from
# the format (why: the reason). ours: morx-subst's --features. fault: the
# words of the fault morx-subst reports (exit status 1) for a font that
# breaks the format, where the run must still be hb-shape's.
Case = namedtuple("Case", "font text expected direction hb_features ours_features hb why fault")


def case(font, text, expected, direction="ltr", hb_features=(), ours_features=(), hb=None, why="", fault=None):
    return Case(font, text, expected, direction, tuple(hb_features), tuple(ours_features), hb, why, fault)


VERBS = {  # the range is A B C D E; the verb's letter follows it
    0: "A B C D E", 1: "B C D E A", 2: "E A B C D", 3: "E B C D A", 4: "C D E A B", 5: "C D E B A",
    6: "D E A B C", 7: "E D A B C", 8: "D E B C A", 9: "E D B C A", 10: "E C D A B", 11: "E C D B A",
    12: "D E C A B", 13: "D E C B A", 14: "E D C A B", 15: "E D C B A",
}
HEBREW_PAIR = "\u05d0\u05d1"  # alef bet, a right-to-left run

CASES = [case("rearrangement-verbs", "ABCDE" + chr(ord("a") + v), VERBS[v] + " " + chr(ord("a") + v))
         for v in range(16)] + [
    # A verb acts again on the range it acted on: b b rotates twice.
    case("rearrangement-verbs", "ABCDbb", "C D A B b b"),
    # markLast without markFirst: the range starts at the first glyph.
    case("rearrangement-verbs", "BCDb", "C D B b"),
    case("rearrangement-verbs", "BCDc", "D B C c"),
    # x empty: the named glyphs are the whole range.
    case("rearrangement-verbs", "ABd", "B A d"),
    case("rearrangement-verbs", "ABCi", "B C A i"),
    case("rearrangement-verbs", "ABCDm", "C D A B m"),
    case("rearrangement-verbs", "ABCDp", "D C B A p"),
    # Ranges shorter than the verb needs, and no range at all: no change.
    case("rearrangement-verbs", "Ad", "A=0 d=1"),
    case("rearrangement-verbs", "ABCm", "A B C m"),
    case("rearrangement-verbs", "ABj", "A B j"),
    case("rearrangement-verbs", "bcd", "b=0 c=1 d=2"),
    # A range of 64 glyphs is rearranged, one cluster with the glyph whose
    # verb moved it; one of 65 is left alone, as HarfBuzz caps it (the
    # format gives no cap).
    case("rearrangement-verbs", "A" + "B" * 63 + "b", " ".join(["B=0"] * 63 + ["A=0", "b=0"])),
    case("rearrangement-verbs", "A" + "B" * 64 + "b", " ".join(["A=0"] + ["B=%d" % i for i in range(1, 65)] + ["b=65"])),
    # The end-of-text step does verb 2 on the range A B C.
    case("rearrangement-end-of-text", "ABC", "C A B"),
    # markLast on end of text: the range runs to the end (A B S C) before verb 2.
    case("rearrangement-end-of-text", "ABSC", "C A B S"),
    # markFirst on end of text empties the range: verb 2 does nothing.
    case("rearrangement-end-of-text", "ABT", "A B T"),
    # dontAdvance on the end-of-text entry: verb 1 runs once, not twice.
    case("rearrangement-end-of-text", "ABCU", "B C A U"),
    # An out-of-bounds glyph (class 1) does verb 1.
    case("rearrangement-end-of-text", "ABZ", "B A Z"),
    # markLast with dontAdvance, then verb 1 on the same glyph in state 2.
    case("rearrangement-dont-advance", "ACB", "C B A"),
    # ... and dontAdvance without a mark, then verb 3 in state 3.
    case("rearrangement-dont-advance", "ACBE", "A B C E"),
    # A dontAdvance loop that rotates the range A B for ever: must end.
    case("rearrangement-dont-advance", "ACBL", None),
    # markFirst with dontAdvance moves the start of the range from A to F:
    # verb 1 then moves F, not A.
    case("rearrangement-dont-advance", "AFCHG", "A C H F G"),
    # The mark (M) and the current glyph (X) through lookups 0 and 1.
    case("contextual", "MX", "m x"),
    case("contextual", "X", "x"),
    # No mark set: the marked glyph is the first one.
    case("contextual", "AY", "a Y"),
    case("contextual", "BAY", "b A Y"),
    # setMark takes effect after the substitutions of its own step: N
    # changes the old mark (A), then Y changes N.
    case("contextual", "ANY", "a n Y"),
    # Marked and current glyph are one: lookup 2 (Q -> R), then lookup 3 on its result (R -> S).
    case("contextual", "Q", "S"),
    # dontAdvance: the glyph goes through lookup 4 until its class changes.
    case("contextual", "P", "P.3"),
    # A dontAdvance cycle K -> K.1 -> K: must end.
    case("contextual", "K", None),
    # End of text with a mark set: the mark (E) through lookup 1 and the
    # last glyph (B) through lookup 0.
    case("contextual", "AEB", "A=0 e=1 b=2"),
    # End of text with no mark set does nothing at all.
    case("contextual", "AF", "A F"),
    # W becomes the deleted glyph, which goes; its cluster joins A's. The
    # next subtable sees it as class 2 and changes the B after it.
    case("contextual", "AWB", "A=0 b=2"),
    case("contextual", "AB", "A B"),
    # Right to left: hb-shape removes deleted glyphs once the run is in
    # visual order, so W's cluster joins the glyph after it in the text.
    case("contextual", "\u05d0WB", "alef=0 B=1", "rtl"),
    # Three-component ligatures.
    case("ligature-three", "AEB", "A_E_B=0"),
    case("ligature-three", "AEC", "A_E_C"),
    case("ligature-three", "AED", "A_E_D"),
    # Glyphs that are not pushed stay between the components; the
    # ligature's cluster takes them in, the glyphs after it keep their own.
    case("ligature-three", "AxEyD", "A_E_D x y"),
    case("ligature-three", "AxEyDyy", "A_E_D=0 x=0 y=0 y=5 y=6"),
    # Components that are never acted on stay as they are.
    case("ligature-three", "AEA", "A=0 E=1 A=2"),
    # Right to left, processed in layout order (the run reversed): B E A
    # is A E B to the machine; the ligature lands on the first component
    # in processing order, the last in the text, and the glyphs between
    # take its cluster.
    case("ligature-three", "BEA", "A_E_B=0", "rtl"),
    case("ligature-three", "DyExA", "y=0 x=0 A_E_D=0", "rtl"),
    case("ligature-three", "yyDyExA", "y=0 y=1 y=2 x=2 A_E_D=2", "rtl"),
    # The feature that controls the subtable, off.
    case("ligature-three", "AEB", "A=0 E=1 B=2", hb_features=["--features=-liga"], ours_features=["--features", "1:3"]),
    case("ligature-stack", "fi", "f_i"),
    case("ligature-stack", "bc", "b_c"),
    # a is never pushed; b c forms b_c after it.
    case("ligature-stack", "abc", "a b_c"),
    # c pops two components from a stack of one: the list stops, nothing changes.
    case("ligature-stack", "cc", "c=0 c=1", fault="an action list wants a component the stack does not hold"),
    # ... and only that list ends: the machine goes on to form f_i.
    case("ligature-stack", "cfi", "c=0 f_i=1", fault="an action list wants a component the stack does not hold"),
    # After b_c the stored ligature is on the stack; its component index is
    # outside the table, so the second c's list stops without a change.
    case("ligature-stack", "abcc", "a b_c c", fault="component 45 (body byte 294) lies outside"),
    # Two stores in one list: s becomes s.lig, p (the last) p_q_s, q is
    # deleted. HarfBuzz deletes every glyph above a store's position on the
    # stack, the earlier s.lig included, so only the last store survives.
    case("ligature-stack", "pqs", "p_q_s s.lig", hb="p_q_s",
         why="several stores in one action list: the format keeps every stored ligature, HarfBuzz only the last"),
    # Insertion at the mark: after it, before it, and before it again
    # without a new mark (the second group lands before the first).
    case("insertion", "Ma", "M=0 I=0 N=0 S=0 a=1"),
    case("insertion", "Mb", "I N S M b"),
    case("insertion", "Mbb", "I N S I N S M b b"),
    # Insertion at the current glyph, after it and before it.
    case("insertion", "c", "c I N S"),
    case("insertion", "d", "I N S d"),
    # setMark on the step of a marked insertion marks the position the
    # current glyph had before it (now N): the next a inserts after N.
    case("insertion", "Aea", "I N I N S S A e a"),
    # A marked insertion before any setMark goes at the first glyph.
    case("insertion", "Aw", "I N S A w"),
    case("insertion", "XYw", "I N S X Y w"),
    # Two counts in one entry: I N after the mark, five S before the current glyph.
    case("insertion", "MAk", "M I N A S S S S S k"),
    # Inserted glyphs are skipped: each H gets one more H, and no more.
    case("insertion", "HH", "H H H H"),
    # dontAdvance after an insertion after the current glyph: the same
    # glyph (T) is processed again, in state 2, where it inserts E.
    case("insertion", "T", "T E B C"),
    # dontAdvance with an insertion before the current glyph: a loop.
    case("insertion", "L", None),
    # End of text: the current insertion goes after the last glyph.
    case("insertion", "Au", "A u E"),
    # An inserted deleted glyph (X, 0xFFFF, Y at end of text) goes.
    case("insertion", "Av", "A v X Y"),
    # A right-to-left run, processed in layout order (reversed): after the
    # current glyph in processing order is before it in the text.
    case("insertion", "\u05d2", "S N I gimel", "rtl"),
    case("insertion", "\u05d2\u05d0", "S=0 N=0 I=0 gimel=0 alef=1", "rtl"),
    # Ten chained subtables, each multiplying the a by ten: must end.
    case("insertion-billion-laughs", "a", None),
    # One subtable of each type in one chain: rearrangement, contextual,
    # ligature, non-contextual, insertion.
    case("every-type", "ABCEFGX", "B=0 A=0 D=2 E_F=3 H=5 X=6 Y=6"),
] + [
    # After A the next B changes and after B the next A, in processing
    # order; the run is compared in logical order.
    case("order-" + order, text, expected, direction)
    for order, ltr, rtl in [("layout", "A B.1", "alef.1 bet"), ("logical", "A B.1", "alef bet.1"),
                            ("reversed-layout", "A.1 B", "alef bet.1"), ("reversed-logical", "A.1 B", "alef.1 bet")]
    for text, expected, direction in [("AB", ltr, "ltr"), (HEBREW_PAIR, rtl, "rtl")]
]


def case_id(c):
    text = c.text.encode("ascii", "backslashreplace").decode()
    extra = "-" + c.direction if c.direction != "ltr" else ""
    extra += "-" + "".join(c.hb_features).replace("--features=", "") if c.hb_features else ""
    return "%s:%s%s" % (c.font, text, extra)


def font_path(name):
    return os.path.join(STATE, name + ".ttf")


def parse_run(tokens):
    """[(name, cluster)] from NAME=CLUSTER tokens (cluster None without =)."""
    run = []
    for token in tokens:
        name, _, cluster = token.rpartition("=") if "=" in token else (token, "", "")
        run.append((name, int(cluster) if cluster else None))
    return run


def hb_shape(c):
    args = ["hb-shape", "--no-positions", "--direction=" + c.direction, *c.hb_features, font_path(c.font), c.text]
    done = subprocess.run(args, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    run = parse_run(done.stdout.strip().strip("[]").split("|"))
    return run[::-1] if c.direction in ("rtl", "btt") else run


def matches(run, expected):
    """The run against expected text: names always, clusters where given."""
    want = parse_run(expected.split())
    return len(run) == len(want) and all(n == wn and (wc is None or c == wc)
                                         for (n, c), (wn, wc) in zip(run, want))


def show(run):
    return " ".join("%s=%s" % g for g in run)


# --- the fixtures are current ----------------------------------------------------

def test_fixtures_are_current():
    with tempfile.TemporaryDirectory() as work:
        msf.main_into(work)
        made = sorted(os.listdir(work))
        assert made == sorted(f for f in os.listdir(STATE) if f.endswith((".ttx", ".ttf"))), \
            "fixtures/state/ differs from what make_state_fixtures.py writes: rerun it"
        for name in made:
            with open(os.path.join(work, name), "rb") as new, open(os.path.join(STATE, name), "rb") as committed:
                assert new.read() == committed.read(), name + " is stale: rerun make_state_fixtures.py"


@pytest.mark.parametrize("name", sorted(msf.FIXTURES))
def test_font_is_compiled_from_its_ttx(name):
    with open(os.path.join(STATE, name + ".ttx")) as f:
        compiled = msf.compile_ttx(f.read())
    with open(font_path(name), "rb") as f:
        assert compiled == f.read()


@pytest.mark.parametrize("name", sorted(msf.FIXTURES))
def test_morx_round_trips_through_ttx(name):
    """What `ttx -t morx` dumps compiles back to the same 'morx' bytes."""
    from fontTools.ttLib import TTFont

    font = TTFont(font_path(name))
    raw = font.reader["morx"]
    dump = io.StringIO()
    font.saveXML(dump, tables=["morx"])
    again = TTFont(font_path(name))
    again.importXML(io.StringIO(dump.getvalue()))
    assert again["morx"].compile(again) == raw


def test_every_fixture_has_cases():
    assert {c.font for c in CASES} == set(msf.FIXTURES)


# --- hb-shape does what each fixture was designed for ---------------------------------

@pytest.mark.parametrize("c", CASES, ids=case_id)
def test_hb_shape_gives_the_designed_glyphs(c):
    run = hb_shape(c)
    if c.expected is None:  # a loop or a run that grows: hb-shape ends with some output
        assert run
        return
    want = c.hb if c.hb is not None else c.expected
    assert matches(run, want), "hb-shape gives %s, the fixture was designed for %s" % (show(run), want)
    if c.hb is not None:
        assert not matches(run, c.expected), "hb-shape now agrees with the format: drop the recorded difference"


# --- morx-subst against hb-shape --------------------------------------------------------

def tool():
    path = os.environ.get("MORX_SUBST")
    if not path:
        return None
    return shlex.split(os.environ.get("MORX_SUBST_EMULATOR", "")) + [os.path.abspath(path)]


_HELP = {}


def tool_or_skip():
    command = tool()
    if command is None:
        pytest.skip("MORX_SUBST is not set: only the hb-shape checks run")
    if "help" not in _HELP:
        _HELP["help"] = subprocess.run([*command, "--help"], capture_output=True, text=True, timeout=60).stdout
    if "--clusters" not in _HELP["help"]:
        pytest.skip("morx-subst has no --clusters yet: the state-machine comparison waits for it")
    return command


def morx_subst(command, c, timeout=120):
    args = [*command, "--font", font_path(c.font), "--offsets", "lookup", "--names", "--clusters",
            "--direction", c.direction, *c.ours_features, "--text", c.text]
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


@pytest.mark.parametrize("c", CASES, ids=case_id)
def test_morx_subst_gives_hb_shape_glyphs_and_clusters(c):
    command = tool_or_skip()
    done = morx_subst(command, c)
    if c.expected is None:
        # Ends (the timeout above), and bounded: a fault or status is
        # allowed, a crash is not.
        assert done.returncode in (0, 1), done.stderr
        assert len(done.stdout.split()) < 1 << 20
        return
    if c.fault is not None:  # reported, with the run as it was when the machine stopped
        assert done.returncode == 1 and c.fault in done.stderr, done.stderr
    else:
        assert done.returncode == 0, done.stderr
    ours = parse_run(done.stdout.split())
    assert all(cluster is not None for _, cluster in ours), "no clusters in " + done.stdout
    if c.hb is not None:  # the format decides; hb-shape's result is recorded in the case
        assert matches(ours, c.expected), "morx-subst %s, the format gives %s (%s)" % (show(ours), c.expected, c.why)
        return
    theirs = hb_shape(c)
    assert ours == theirs, "morx-subst %s, hb-shape %s" % (show(ours), show(theirs))


# --- hb-shape's output format, a batch file a fixture ------------------------------------

def batches():
    """{(font, direction): the texts of its cases where morx-subst gives
    hb-shape's run}, with no features asked for: one batch file each."""
    found = {}
    for c in CASES:
        if c.expected is None or c.hb is not None or c.fault is not None or c.hb_features or c.ours_features:
            continue
        assert "\n" not in c.text
        found.setdefault((c.font, c.direction), []).append(c.text)
    return found


BATCHES = batches()


def test_the_batches_cover_every_kind_of_machine():
    kinds = {font.split("-")[0] for font, _ in BATCHES}
    assert {"rearrangement", "contextual", "ligature", "insertion"} <= kinds, kinds
    assert any(direction == "rtl" for _, direction in BATCHES)


@pytest.mark.parametrize("key", sorted(BATCHES), ids=lambda k: "%s-%s" % k)
def test_a_batch_file_in_hb_shape_format_is_hb_shape_output(key, tmp_path):
    command = tool_or_skip()
    font, direction = key
    path = tmp_path / "batch.txt"
    # Each text twice, with an empty line between: clusters start anew on each line.
    texts = BATCHES[key]
    path.write_text("\n".join(texts + [""] + texts) + "\n", encoding="utf-8")
    theirs = subprocess.run(["hb-shape", "--no-positions", "--direction=" + direction, "--text-file=" + str(path),
                             font_path(font)], capture_output=True, text=True, timeout=120)
    assert theirs.returncode == 0, theirs.stderr
    ours = subprocess.run([*command, "--font", font_path(font), "--hb", "--direction", direction, "--text-file",
                           str(path)], capture_output=True, text=True, timeout=120)
    assert ours.returncode == 0, ours.stderr
    assert len(ours.stdout.split("\n")) == 2 * len(texts) + 2
    for n, (a, b) in enumerate(zip(ours.stdout.split("\n"), theirs.stdout.split("\n"))):
        assert a == b, "line %d:\n  morx-subst %s\n  hb-shape   %s" % (n + 1, a, b)
    assert ours.stdout == theirs.stdout
