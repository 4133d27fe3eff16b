#!/usr/bin/env python3
"""Runs the built morx-subst the way a user does and checks its standard
output, standard error and exit status.

    test_morx_subst.py [EMULATOR...] PATH_TO_MORX_SUBST [-- UNITTEST_ARGUMENT...]

(an emulator such as qemu-s390x runs a cross-built tool). What follows `--`
goes to unittest, to pick cases: `-- Font.test_list` or `-- -k clusters`.
"""
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
TOOL = None

sys.path.insert(0, FIXTURES)
import make_fixtures  # noqa: E402


DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def fixture(name):
    return os.path.join(FIXTURES, name)


def run(*args, stdin=""):
    done = subprocess.run([*TOOL, *args], input=stdin, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


class Case(unittest.TestCase):
    def expect(self, args, code, stdout=None, stderr_has=(), stdin=""):
        got_code, got_out, got_err = run(*args, stdin=stdin)
        self.assertEqual(got_code, code, "exit status of %r\nstderr: %s" % (args, got_err))
        if stdout is not None:
            self.assertEqual(got_out, stdout, "stdout of %r" % (args,))
        for text in stderr_has:
            self.assertIn(text, got_err, "stderr of %r" % (args,))
        if code == 0 and not stderr_has:
            self.assertEqual(got_err, "", "stderr of %r" % (args,))
        return got_out, got_err


class EmbeddedExample(Case):
    def test_substitutes_the_example_run(self):
        self.expect(["10", "11", "12", "13"], 0, "100 101 102 13\n")

    def test_hex_input_and_output_keep_upper_bits(self):
        _, err = self.expect(["--hex", "0x1000A", "0xb", "9"], 0, "0x10064 0x0065 0x0009\n",
                             stderr_has=["input glyph wider than 16 bits: 0x0001000A: the subtables see the low 16 "
                                         "bits, and the upper ones stay on the substitutes"])
        self.assertEqual(len(err.splitlines()), 1, err)

    def test_reads_standard_input_when_no_glyph_is_given(self):
        self.expect([], 0, "100 101 102 13 102\n", stdin="10 11\n12\t13\n  0xC\n")

    def test_empty_standard_input_is_an_empty_run(self):
        self.expect([], 0, "\n", stdin="")

    def test_explain(self):
        out, _ = self.expect(["--explain", "10", "13"], 0)
        self.assertEqual(out.splitlines(), [
            "glyph 0: 10 -> 100 (subtable: segment 10..12, value 28, entry at byte 40)",
            "glyph 1: 13 unchanged (subtable: no segment)",
            "100 13",
        ])


class RawSubtable(Case):
    def test_applies_a_raw_subtable(self):
        self.expect(["--subtable", fixture("example-subtable.bin"), "12", "11", "9"], 0, "102 101 9\n")

    def test_a_raw_subtable_removes_deleted_glyphs_in_the_texts_direction(self):
        # A subtable (every direction) that deletes glyph 5: its cluster
        # goes to the glyph before it in the text, 1 in ltr, 2 in rtl.
        import struct
        records = struct.pack(">6H", 5, 5, 0xFFFF, 0xFFFF, 0xFFFF, 0)
        lookup = struct.pack(">6H", 2, 6, 2, 0, 0, 0) + records
        subtable = struct.pack(">III", 12 + len(lookup), 0x20000004, 1) + lookup
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "delete.bin")
            with open(path, "wb") as f:
                f.write(subtable)
            for direction, out in [("ltr", "1=0 2=2\n"), ("ttb", "1=0 2=2\n"),
                                   ("rtl", "1=0 2=1\n"), ("btt", "1=0 2=1\n")]:
                with self.subTest(direction=direction):
                    self.expect(["--subtable", path, "--direction", direction, "--clusters", "1", "5", "2"], 0, out)
            self.expect(["--subtable", path, "--keep-deleted", "--clusters", "1", "5", "2"], 0,
                        "1=0 65535=1 2=2\n")

    def test_entry_outside_the_subtable_is_a_fault_and_the_run_is_printed(self):
        out, err = self.expect(["--subtable", fixture("entry-outside.bin"), "--explain", "10", "11", "12"], 1,
                               stderr_has=["entry-outside.bin: subtable: the pass reported LE_OUT_OF_BOUNDS_ERROR",
                                           "glyph 2 (12): entry at byte 100 lies outside the subtable's 100 bytes"])
        self.assertEqual(out.splitlines()[-1], "70 71 12")
        self.assertIn("glyph 2: 12 unchanged (subtable: segment 10..12, value 84, entry at byte 100 outside "
                      "the subtable's 100 bytes)", out)

    def test_construction_fault_on_a_short_subtable(self):
        self.expect(["--subtable", fixture("short-subtable.bin"), "10"], 1, "10\n",
                    stderr_has=["short-subtable.bin: subtable: construction failed with LE_OUT_OF_BOUNDS_ERROR: "
                                "its 20 bytes"])

    def test_a_short_subtable_is_one_record_alone_and_inside_a_font(self):
        """--subtable takes the driver's own step: a subtable too short for
        its lookup table gives the same record and fault as in a chain."""
        mf = make_fixtures
        for length, fault in [(12, "12 bytes hold no lookup table"), (13, "13 bytes hold no lookup table"),
                              (14, "construction failed"), (15, "construction failed"), (23, "construction failed")]:
            subtable = (mf.u32(length) + mf.u32(mf.NONCONTEXTUAL) + mf.u32(1) + mf.u16(4) + b"\0" * 12)[:length]
            font = mf.sfnt({"morx": mf.morx([mf.chain(0x1, [], [subtable])])})
            with self.subTest(length=length), tempfile.TemporaryDirectory() as out:
                reports = []
                for option, data in (("--subtable", subtable), ("--font", font)):
                    path = os.path.join(out, "input.bin")
                    with open(path, "wb") as f:
                        f.write(data)
                    code, stdout, _ = run(option, path, "--json", "10")
                    self.assertEqual(code, 1, option)
                    reports.append(json.loads(stdout))
                alone, in_font = reports
                self.assertEqual(len(alone["subtables"]), 1, alone)
                record = dict(alone["subtables"][0], chain=0)
                self.assertEqual(record, in_font["subtables"][0])
                self.assertEqual(record["outcome"], "fault")
                self.assertEqual(record["lookupFormat"], 4 if length >= 14 else -1)
                self.assertEqual([m.split(": ", 2)[2] for m in alone["faults"]],
                                 [m.split(": ", 2)[2] for m in in_font["faults"]])
                self.assertIn(fault, alone["faults"][0])
                self.assertEqual(alone["output"], [10])

    def test_a_value_too_wide_is_one_fault(self):
        # Glyph 10's value does not fit 16 bits; glyph 11 lies just past the array.
        out, err = self.expect(["--subtable", fixture("format-10-too-wide.bin"), "10", "11"], 1, "10 11\n",
                               stderr_has=["glyph 0 (10): value 65536 at byte 20, which does not fit 16 bits"])
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertNotIn("runs past", err)

    def test_dump_stops_at_the_last_glyph_index(self):
        out, _ = self.expect(["--subtable", fixture("format-8-past-0xffff.bin"), "--dump", "10"], 0)
        self.assertEqual(out.splitlines(), ["subtable: lookup format 8", "  65534..65535 -> 1 2", "10"])

    def test_a_font_is_not_a_subtable(self):
        self.expect(["--subtable", fixture("two-chains.ttf"), "10"], 1, "10\n",
                    stderr_has=["two-chains.ttf: subtable type"])

    def test_a_raw_subtable_runs_whatever_its_flags_and_coverage_say(self):
        """There is no chain to leave a raw subtable off: it runs with
        sub-feature flags 0 and against its coverage, with a note saying
        what a chain would have done; only a --direction given keeps to
        the coverage. Its record shows its header as it is."""
        flags_off = "sub-feature flags 0x00000000 would leave it off in a chain: it runs all the same"

        def against(coverage, says, run):
            return ("coverage 0x%08X says %s text only: a chain would leave it off on this %s run; it runs all "
                    "the same (give --direction to keep to the coverage)" % (coverage, says, run))

        def ruled_out(coverage, says, direction, run):
            return ("coverage 0x%08X says %s text only, and --direction %s is %s: the run is unchanged"
                    % (coverage, says, direction, run))

        mapped = make_fixtures.segment_array_subtable  # 10..12 -> 100..102
        contextual = state_subtable("every-type.ttf", 1)  # C -> D (glyphs 4 and 5)

        def machine(coverage_flags, flags):
            data = bytearray(contextual)
            data[4] = coverage_flags
            data[8:12] = flags.to_bytes(4, "big")
            return bytes(data)

        # (subtable, extra arguments, glyphs, output, notes, outcome, backward)
        cases = [
            (mapped([(10, 12, [100, 101, 102])], flags=0), [], "10 11 13", "100 101 13", [flags_off], "applied", False),
            (mapped([(10, 12, [100, 101, 102])], coverage_flags=0x80), [], "10 11 13", "100 101 13",
             [against(0x80000004, "vertical", "horizontal")], "applied", False),
            (mapped([(10, 12, [100, 101, 102])], flags=0, coverage_flags=0x80), [], "10", "100",
             [flags_off, against(0x80000004, "vertical", "horizontal")], "applied", False),
            (mapped([(10, 12, [100, 101, 102])], coverage_flags=0x00), ["--direction", "ttb"], "10", "10",
             [ruled_out(0x00000004, "horizontal", "ttb", "vertical")], "direction off", False),
            (mapped([(10, 12, [100, 101, 102])], coverage_flags=0x80), ["--direction", "ttb"], "10", "100", [],
             "applied", False),
            (mapped([(10, 12, [100, 101, 102])], flags=0, coverage_flags=0x80), ["--direction", "ltr"], "10 11",
             "10 11", [flags_off, ruled_out(0x80000004, "vertical", "ltr", "horizontal")], "direction off", False),
            (mapped([(10, 12, [100, 101, 102])], coverage_flags=0x00), ["--direction", "v"], "10", "10",
             [ruled_out(0x00000004, "horizontal", "v", "vertical")], "direction off", False),
            # A state machine keeps the order its coverage asks for: vertical
            # and descending runs backward over a horizontal run.
            (machine(0xC0, 0), [], "2 4 3", "2 5 3", [flags_off, against(0xC0000001, "vertical", "horizontal")],
             "applied", True),
            (machine(0x80, 0), ["--direction", "rtl"], "2 4", "2 4",
             [flags_off, ruled_out(0x80000001, "vertical", "rtl", "horizontal")], "direction off", False),
        ]
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "subtable.bin")
            for data, extra, glyphs, output, notes, outcome, backward in cases:
                with self.subTest(header=data[4:12].hex(), extra=extra):
                    with open(path, "wb") as f:
                        f.write(data)
                    code, out, err = run("--subtable", path, *extra, *glyphs.split())
                    self.assertEqual((code, out), (0, output + "\n"), err)
                    self.assertEqual(err.splitlines(), ["morx-subst: %s: %s" % (path, note) for note in notes])
                    code, out, _ = run("--subtable", path, "--json", *extra, *glyphs.split())
                    report = json.loads(out)
                    self.assertEqual(code, 0)
                    self.assertEqual(report["output"], [int(g) for g in output.split()])
                    self.assertEqual(report["notes"], ["%s: %s" % (path, note) for note in notes])
                    record = report["subtables"][0]
                    self.assertEqual((record["coverage"], record["flags"]),
                                     tuple(int.from_bytes(data[at:at + 4], "big") for at in (4, 8)))
                    self.assertEqual((record["outcome"], record["backward"]), (outcome, backward))


class Font(Case):
    def test_two_chains_with_skipped_subtables(self):
        self.expect(["--font", fixture("two-chains.ttf"), "10", "11", "12", "13", "100"], 0,
                    "200 501 102 113 200\n")

    def test_explain_names_skipped_subtables(self):
        out, _ = self.expect(["--font", fixture("two-chains.ttf"), "--explain", "11"], 0)
        lines = out.splitlines()
        self.assertEqual(lines, [
            "glyph 0: 11 -> 101 (chain 0, subtable 0: segment 10..12, value 24, entry at byte 38)",
            "glyph 0: 101 unchanged (chain 0, subtable 1: no segment)",
            "chain 0, subtable 2: contextual: 101 -> 101 (no change)",
            "chain 0, subtable 3: skipped, sub-feature flags 0x00000002 miss the chain's flags 0x00000001",
            "glyph 0: 101 -> 201 (chain 1, subtable 0: segment 100..101, value 32, entry at byte 46)",
            "glyph 0: 201 -> 501 (chain 1, subtable 1: segment 201..201, value 30, entry at byte 42)",
            "501",
        ])

    def test_value_zero_segment_is_explained(self):
        # Only the subtable base has a value that substitutes nothing.
        subtable = make_fixtures.segment_array_subtable([(201, 201, [501]), (300, 301, None)], base="subtable")
        with tempfile.NamedTemporaryFile(suffix=".bin") as f:
            f.write(subtable)
            f.flush()
            out, _ = self.expect(["--subtable", f.name, "--offsets", "subtable", "--explain", "300"], 0)
        self.assertIn("glyph 0: 300 unchanged (subtable: segment 300..301, value 0: value 0, no substitution)", out)

    def test_list(self):
        out, _ = self.expect(["--font", fixture("two-chains.ttf"), "--list"], 0)
        self.assertEqual(out.splitlines(), [
            "'morx' version 2, 2 chains, 392 bytes",
            "chain 0: default flags 0x00000001, 2 feature entries, 4 subtables, 260 bytes",
            "  feature 0:1 allTypographicFeatures: allTypeFeaturesOff, flags +0x00000001 &0xFFFFFFFE, on by default",
            "  feature 1:0 ligatures: requiredLigaturesOn (rlig), flags +0x00000002 &0xFFFFFFFD, off by default",
            "  subtable 0: type 4 non-contextual, coverage 0x20000004, flags 0x00000001, 42 bytes, "
            "lookup format 4: applied",
            "  subtable 1: type 4 non-contextual, coverage 0x20000004, flags 0x00000001, 30 bytes, "
            "lookup format 2: applied",
            "  subtable 2: type 1 contextual, coverage 0x20000001, flags 0x00000001, 106 bytes, "
            "5 classes (lookup format 2), 1 state, 2 entries: applied",
            "  subtable 3: type 4 non-contextual, coverage 0x20000004, flags 0x00000002, 42 bytes, "
            "lookup format 4: skipped, sub-feature flags 0x00000002 miss the chain's flags 0x00000001",
            "chain 1: default flags 0x00000003, 1 feature entry, 2 subtables, 124 bytes",
            "  feature 0:1 allTypographicFeatures: allTypeFeaturesOff, flags +0x00000003 &0x00000000, on by default",
            "  subtable 0: type 4 non-contextual, coverage 0x20000004, flags 0x00000002, 48 bytes, "
            "lookup format 4: applied",
            "  subtable 1: type 4 non-contextual, coverage 0x20000004, flags 0x00000001, 48 bytes, "
            "lookup format 4: applied",
            "2 feature settings the font offers ('feat' and 'morx', names in English):",
            "  0:1 allTypographicFeatures: allTypeFeaturesOff, on by default, 'morx' only",
            "  1:0 ligatures: requiredLigaturesOn, off by default, 'morx' only, answers to rlig, asked for by +rlig",
        ])

    def test_features_by_opentype_tag_or_aat_setting(self):
        # 1:0 (rlig) turns flag 0x2 on in chain 0: subtable 3 maps 10..12 to
        # 900..902 after subtable 0, so 12 -> 102 stays and 10 is taken first.
        font = fixture("two-chains.ttf")
        plain = run("--font", font, "10", "12", "300")[1]
        for features in ("1:0", "rlig", "+rlig", "rlig=1", "smcp=0,rlig"):
            with self.subTest(features=features):
                out, err = run("--font", font, "--features", features, "--list")[1:]
                self.assertIn("with the features asked for 0x00000003", out)
        for features, note in [("-rlig", None), ("kern", "no AAT feature maps to the OpenType feature 'kern'"),
                               ("smcp", "the font has no feature smcp (37:1 or 3:3); it changes nothing"),
                               ("-smcp", "the font has no feature -smcp (37:0 or 3:0)"),
                               ("99:1", "the font has no feature 99:1")]:
            with self.subTest(features=features):
                code, out, err = run("--font", font, "--features", features, "10", "12", "300")
                self.assertEqual((code, out), (0, plain))
                if note:
                    self.assertIn(note, err)

    def test_morx_version_3(self):
        self.expect(["--font", fixture("morx-v3.ttf"), "12"], 0, "102\n")

    def test_collection_fonts_by_index(self):
        self.expect(["--font", fixture("collection.ttc"), "10", "11"], 0, "100 101\n")
        self.expect(["--font", fixture("collection.ttc"), "--index", "1", "10", "11"], 0, "20 21\n")

    def test_a_font_without_morx_keeps_the_run(self):
        for name, tables in [("no-morx.ttf", "1 table"), ("no-tables.ttf", "0 tables")]:
            with self.subTest(fixture=name):
                code, out, err = run("--font", fixture(name), "10", "11")
                self.assertEqual((code, out), (0, "10 11\n"))
                self.assertIn("%s: no 'morx' table (the font has %s): the run is unchanged" % (name, tables), err)

    def test_glyphs_from_standard_input(self):
        self.expect(["--font", fixture("two-chains.ttf")], 0, "200 501\n", stdin="10 11")


class UsageErrors(Case):
    def test_each_usage_error_names_its_argument(self):
        font = fixture("two-chains.ttf")
        cases = [
            (["--bogus"], "unknown option '--bogus'"),
            (["--font"], "--font needs a FILE"),
            (["--subtable"], "--subtable needs a FILE"),
            (["--font", font, "--index"], "--index needs a font index N"),
            (["--font", font, "--index", "x1"], "--index 'x1' is not a font index"),
            (["--index", "1", "10"], "--index needs --font"),
            (["--font", font, "--direction", "up", "10"], "--direction 'up' is not ltr, rtl, ttb or btt (or h, v)"),
            (["--list"], "--list needs --font"),
            (["--font", font, "--list", "10"], "--list takes no glyphs"),
            (["--font", font, "--subtable", font, "10"], "--subtable cannot be used with --font"),
            (["abc"], "'abc' is not a glyph value"),
            (["4294967296"], "'4294967296' is not a glyph value"),
            (["0x"], "'0x' is not a glyph value"),
            (["--font", font, "gid0x10"], "'gid0x10' is not a glyph value"),
            (["--font", font, "--features", "1:2,", "10"], "--features '1:2,': an empty item"),
            (["--font", font, "--features", "smcp,small", "10"], "--features 'smcp,small': 'small' is neither "
                                                                 "TYPE:SETTING (16-bit numbers) nor an OpenType tag"),
            (["--font", font, "--features", "1:70000", "10"], "'1:70000' is neither"),
            (["--font", fixture("collection.ttc"), "--index", "2", "10"], "--index: font index 2 is past the collection, which holds 2 fonts"),
            (["--font", font, "--index", "1", "10"], "--index: font index 1 is past the file, which holds one font and is no collection"),
            (["--font", font, "--unicodes", "U+41,U+D800"], "--unicodes 'U+41,U+D800' is not a list of code points"),
            (["--font", font, "--unicodes", "U+110000"], "--unicodes 'U+110000' is not a list of code points"),
            (["--font", font, "--text", "a", "--unicodes", "61"], "--unicodes '61': a second --text (one is read)"),
            (["--font", font, "--text-file", "f", "--text", "a"], "--text 'a': a second --text-file (one is read)"),
            (["--unicodes", "61"], "--unicodes needs --font"),
            (["--font", font, "--text-file", fixture("two-chains.ttf")], "two-chains.ttf: the text is not UTF-8"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                out, err = self.expect(args, 2, stderr_has=[message])
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertEqual(out, "")

    def test_an_option_with_a_value_is_known_or_unknown(self):
        # Split at '=' the name is checked first: only an option the tool
        # has can take no value; any other is unknown, value or not.
        cases = [
            (["--cluster-levels=1", "10"], "unknown option '--cluster-levels' (see --help)"),
            (["--scripts=arab", "10"], "unknown option '--scripts' (see --help)"),
            (["--output-formats=json", "10"], "unknown option '--output-formats' (see --help)"),
            (["--show-text=1", "10"], "unknown option '--show-text' (see --help)"),
            (["--hb=1", "10"], "--hb takes no value"),
            (["--no-positions=1", "10"], "--no-positions takes no value"),
            (["--bogus=", "10"], "unknown option '--bogus' (see --help)"),
            (["--json=1", "10"], "--json takes no value"),
            (["--clusters=yes", "10"], "--clusters takes no value"),
            (["--help=1"], "--help takes no value"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                out, err = self.expect(args, 2, stderr_has=[message])
                self.assertEqual(err, "morx-subst: " + message + "\n")
                self.assertEqual(out, "")

    def test_bad_standard_input(self):
        _, err = self.expect([], 2, "", stderr_has=["standard input: 'zz' is not a glyph value"], stdin="10 zz")
        self.assertEqual(len(err.splitlines()), 1)

    def test_help_and_version(self):
        out, _ = self.expect(["--help"], 0)
        self.assertIn("usage: morx-subst", out)
        out, _ = self.expect(["--version"], 0)
        self.assertTrue(out.startswith("morx-subst "))

    def test_missing_file(self):
        self.expect(["--font", fixture("no-such-font.ttf"), "10"], 1, "",
                    stderr_has=["no-such-font.ttf: cannot open"])


class MalformedFonts(Case):
    # (fixture, extra arguments, the run printed or None, what stderr names)
    CASES = [
        ("not-a-font.ttf", [], None, "not a TrueType/OpenType font or collection"),
        ("bad-morx-version.ttf", [], "10 11 12 13", "'morx' version 1 is not supported"),
        ("truncated-sfnt-header.ttf", [], None, "font header (12 bytes at offset 0) runs past the end of the file "
                                                "(8 bytes)"),
        ("truncated-directory.ttf", [], None, "table directory of 2 tables (32 bytes at offset 12) runs past the end "
                                              "of the file (32 bytes)"),
        ("truncated-morx-header.ttf", [], None, "'morx' table (392 bytes at offset 100) runs past the end of the file "
                                                "(104 bytes)"),
        ("truncated-chain-header.ttf", [], None, "runs past the end of the file (116 bytes)"),
        ("truncated-subtable.ttf", [], None, "runs past the end of the file (166 bytes)"),
        ("truncated-second-chain.ttf", [], None, "runs past the end of the file (388 bytes)"),
        ("morx-length-morx-header.ttf", [], "10 11 12 13", "'morx' header needs 8 bytes, the table holds 4"),
        ("morx-length-chain-header.ttf", [], "10 11 12 13", "chain 0: header (16 bytes at offset 8) runs past the "
                                                            "'morx' table (16 bytes)"),
        ("morx-length-features.ttf", [], "10 11 12 13", "chain 0: length 260 at offset 8 runs past the 'morx' table "
                                                        "(22 bytes left)"),
        ("morx-length-subtable-header.ttf", [], "10 11 12 13", "(46 bytes left)"),
        ("morx-length-lookup-head.ttf", [], "10 11 12 13", "(60 bytes left)"),
        ("lie-num-tables.ttf", [], None, "table directory of 200 tables (3200 bytes at offset 12) runs past the end "
                                         "of the file (492 bytes)"),
        ("lie-morx-offset.ttf", [], None, "'morx' table (64 bytes at offset 592) runs past the end of the file "
                                          "(492 bytes)"),
        ("lie-n-chains.ttf", [], "200 501 102 113", "chain 2: header (16 bytes at offset 392) runs past the 'morx' "
                                                    "table (392 bytes)"),
        ("lie-chain-length.ttf", [], "10 11 12 13", "chain 0: length 65536 at offset 8 runs past the 'morx' table "
                                                    "(70 bytes left)"),
        ("lie-n-features.ttf", [], "10 11 12 13", "chain 0: 1000 feature entries (12000 bytes at offset 16) run past "
                                                  "the chain (58 bytes)"),
        ("lie-n-subtables.ttf", [], "200 501 102 113", "chain 0, subtable 1: header (12 bytes at offset 58 of the "
                                                       "chain) runs past the chain (58 bytes)"),
        ("lie-subtable-length.ttf", [], "10 11 12 113", "chain 0, subtable 0: length 5000 at offset 16 of the chain "
                                                        "runs past the chain (42 bytes left)"),
        ("lie-subtable-too-short.ttf", [], "10 11 12 13", "chain 0, subtable 0: length 8 at offset 16 of the chain is "
                                                          "shorter than its 12-byte header"),
        ("lie-n-units.ttf", [], "100 101 102 13", "chain 0, subtable 0: the pass reported LE_OUT_OF_BOUNDS_ERROR; the "
                                                  "lookup table claims 32767 records of 6 bytes, 18 bytes lie inside "
                                                  "the subtable"),
        ("lie-ttc-num-fonts.ttc", [], None, "collection offsets of 5000 fonts (20000 bytes at offset 12) run past the "
                                            "end of the file (476 bytes)"),
        ("lie-ttc-offset.ttc", ["--index", "1"], None, "font header (12 bytes at offset 516) runs past the end of the "
                                                       "file (476 bytes)"),
    ]

    def test_every_malformed_fixture(self):
        for name, extra, run_printed, message in self.CASES:
            with self.subTest(fixture=name):
                expected_out = None if run_printed is None else run_printed + "\n"
                out, err = self.expect(["--font", fixture(name), *extra, "10", "11", "12", "13"], 1, expected_out,
                                       stderr_has=[fixture(name) + ": ", message])
                if run_printed is None:
                    self.assertEqual(out, "")

    def test_explanations_follow_the_pass_after_its_fault(self):
        # The search reports the records past the subtable and still finds
        # each glyph's segment among those inside: so must the explanation.
        args = ["--font", fixture("lie-n-units.ttf"), "10", "11", "12", "13"]
        out, _ = self.expect([*args, "--explain"], 1)
        self.assertEqual(out.splitlines()[1:3], [
            "glyph 1: 11 -> 101 (chain 0, subtable 0: segment 10..12, value 24, entry at byte 38)",
            "glyph 2: 12 -> 102 (chain 0, subtable 0: segment 10..12, value 24, entry at byte 40)",
        ])
        report = json.loads(self.expect([*args, "--json"], 1)[0])
        self.assertEqual(report["output"], [100, 101, 102, 13])
        self.assertEqual([[(c["from"], c["to"]) for c in g["changes"]] for g in report["glyphs"]],
                         [[(10, 100)], [(11, 101)], [(12, 102)], []])

    def test_every_fixture_is_covered(self):
        covered = {name for name, _, _, _ in self.CASES}
        for name in os.listdir(FIXTURES):
            if name.startswith(("truncated-", "morx-length-", "lie-")):
                self.assertIn(name, covered)


class TextNamesJson(Case):
    """text-aat.ttf: cmap a..f -> 10..15; 'post' names a..f, a.sc..f.sc at
    20..25, X at 70; 'morx' a..e -> a.sc..e.sc (format 4, written the AAT
    way), d.sc -> X (format 6), c.sc -> 0xFFFF (format 2)."""
    AAT = fixture("text-aat.ttf")
    OWN = fixture("text-subtable-offsets.ttf")

    def test_text_and_names(self):
        cases = [
            (["--text", "abf", "--names"], "a.sc b.sc f\n"),
            (["--text=abf"], "20 21 15\n"),
            (["--names", "a", "d", "gid15", "11"], "a.sc X f b.sc\n"),
            (["--names", "--", "e.sc", "X"], "e.sc X\n"),
            (["--text", "", "--names"], "\n"),
        ]
        for args, out in cases:
            with self.subTest(args=args):
                self.expect(["--font", self.AAT, "--offsets", "lookup", *args], 0, out)

    def test_code_points_without_glyphs_are_glyph_0(self):
        code, out, err = run("--font", self.AAT, "--offsets", "lookup", "--text", "a\u00e9zz", "--names")
        self.assertEqual((code, out), (0, "a.sc .notdef .notdef .notdef\n"))
        self.assertEqual(err, "morx-subst: %s: 2 code points have no glyph in the font's 'cmap', glyph 0 stands for "
                              "them: U+00E9 (1 time), U+007A (2 times)\n" % self.AAT)
        code, out, err = run("--font", self.AAT, "--text", "\u00e9", "--names")
        self.assertEqual(err, "morx-subst: %s: 1 code point has no glyph in the font's 'cmap', glyph 0 stands for "
                              "it: U+00E9 (1 time)\n" % self.AAT)
        # Past 32 code points the note counts the rest.
        code, out, err = run("--font", self.AAT, "--text", "".join(chr(0x100 + i) for i in range(40)) + "\u0100")
        self.assertEqual(code, 0)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn("40 code points have no glyph", err)
        self.assertIn("U+0100 (2 times), U+0101 (1 time)", err)
        self.assertTrue(err.endswith(", U+011F (1 time) and 8 more (8 times)\n"), err)

    def test_name_and_text_errors(self):
        for args, message in [
            (["--font", self.AAT, "bogus"], "'bogus' is not a glyph value (decimal or 0x hexadecimal, 32 bits) or a "
                                           "glyph name of the font"),
            (["--text", "abc"], "--text needs --font"),
            (["--font", self.AAT, "--text", "a", "10"], "--text takes no glyphs besides"),
            (["--font", self.AAT, "--text", "\udcff"], "--text: the string is not UTF-8"),  # the byte 0xFF
            (["--font", self.AAT, "--text", "\udcc0\udcaf"], "--text: the string is not UTF-8"),  # '/', overlong
        ]:
            with self.subTest(args=args):
                self.expect(args, 2, "", stderr_has=[message])

    def test_text_on_a_font_without_cmap(self):
        code, out, err = run("--font", fixture("two-chains.ttf"), "--text", "ab")
        self.assertEqual((code, out), (0, "0 0\n"))
        self.assertIn("the font has no Unicode 'cmap' subtable", err)
        self.assertNotIn("runs past its bounds", err)

    def test_fonts_without_names_fall_back_to_gid(self):
        self.expect(["--font", fixture("two-chains.ttf"), "--names", "10", "300"], 0, "gid200 gid300\n")

    def test_json_agrees_with_the_text_output(self):
        for args in (["a", "c", "d", "f", "0x10000B"], ["--names", "a", "c"], []):
            with self.subTest(args=args):
                common = ["--font", self.AAT, "--offsets", "lookup", *args]
                code, text, _ = run(*common, stdin="")
                jcode, document, _ = run(*common, "--json", stdin="")
                self.assertEqual((code, jcode), (0, 0))
                report = json.loads(document)
                self.assertEqual(" ".join(str(g) for g in report["output"]),
                                 run("--font", self.AAT, "--offsets", "lookup", *[a for a in args if a != "--names"],
                                     stdin="")[1].strip())
                if "--names" in args:
                    self.assertEqual(" ".join(report["outputNames"]), text.strip())
                # Each glyph's changes chain from its input to its output,
                # deleted glyphs kept; by default they are gone.
                kept = json.loads(run(*common, "--json", "--keep-deleted", stdin="")[1])
                self.assertEqual(report["output"], [g for g in kept["output"] if g != 0xFFFF])
                self.assertEqual(report["clusters"], [c for g, c in zip(kept["output"], kept["clusters"])
                                                      if g != 0xFFFF])
                for glyph in kept["glyphs"]:
                    i = glyph["index"]
                    value = kept["input"][i]
                    for change in glyph["changes"]:
                        self.assertEqual(change["from"], value)
                        value = change["to"]
                    self.assertEqual(value, kept["output"][i])
                self.assertEqual([s["outcome"] for s in report["subtables"]], ["applied"] * 3)

    def test_json_is_valid_utf8_whatever_the_font_names(self):
        # 'post' names glyph 1 with the Latin-1 byte 0xE9 and glyph 2 with
        # well-formed UTF-8; the document stays UTF-8 JSON.
        names = [b"caf\xe9", "na\u00efve".encode("utf-8"), b"tab\x01"]
        post = (make_fixtures.u32(0x00020000) + b"\0" * 28 + make_fixtures.u16(4) + make_fixtures.u16(0) +
                b"".join(make_fixtures.u16(258 + i) for i in range(3)) + b"".join(bytes([len(n)]) + n for n in names))
        font = make_fixtures.sfnt({"maxp": make_fixtures.maxp(4), "post": post})
        with tempfile.NamedTemporaryFile(suffix=".ttf") as f:
            f.write(font)
            f.flush()
            done = subprocess.run([*TOOL, "--font", f.name, "--names", "--json", "1", "2", "3"], capture_output=True,
                                  timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        report = json.loads(done.stdout.decode("utf-8", errors="strict"))
        self.assertEqual(report["outputNames"], ["caf\u00e9", "na\u00efve", "tab\x01"])

    def test_json_of_a_file_that_cannot_be_read(self):
        done = subprocess.run([*TOOL, "--font", fixture("no-such-font.ttf"), "--json", "10"], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        report = json.loads(done.stdout)
        self.assertIsNone(report["output"])
        self.assertEqual(len(report["faults"]), 1)
        self.assertIn("no-such-font.ttf: cannot open", report["faults"][0])

    def test_json_marks_the_deleted_glyph_and_matches_explain(self):
        report = json.loads(run("--font", self.AAT, "--offsets", "lookup", "--json", "c")[1])
        changes = report["glyphs"][0]["changes"]
        self.assertEqual([(c["from"], c["to"], c["deleted"]) for c in changes], [(12, 22, False), (22, 0xFFFF, True)])
        explain = run("--font", self.AAT, "--offsets", "lookup", "--explain", "c")[1]
        for c in changes:
            self.assertIn(c["record"], explain)
        self.assertIn("0xFFFF: the deleted-glyph marker", explain)

    def test_offset_warning_only_for_the_other_base(self):
        cases = [
            (self.AAT, [], None),
            (self.AAT, ["--offsets", "lookup"], None),
            (self.AAT, ["--offsets", "subtable"], "segment 10..14's glyph array (subtable bytes 24 to 33) overlaps the "
                                                  "lookup table's header and records (bytes 12 to 35): the font looks "
                                                  "written for the lookup-table base; try --offsets lookup"),
            (self.OWN, [], "segment 10..14's glyph array (subtable bytes 48 to 57) runs past the subtable's 46 bytes: "
                           "the font looks written for the subtable base; try --offsets subtable"),
            (self.OWN, ["--offsets", "subtable"], None),
        ]
        for font, extra, warning in cases:
            with self.subTest(font=font, extra=extra):
                code, out, err = run("--font", font, *extra, "10")
                self.assertEqual(code, 0 if warning is None or "subtable" in extra else 1, err)
                if warning is None:
                    self.assertEqual(err, "")
                else:
                    self.assertIn(os.path.basename(font) + ": chain 0, subtable 0: " + warning, err)
        # Read the right way, both fonts give the same run.
        self.assertEqual(run("--font", self.AAT, "10", "11")[1], "20 21\n")
        self.assertEqual(run("--font", self.OWN, "--offsets", "subtable", "10", "11")[1], "20 21\n")

    def test_dump_of_the_array_formats_prints_ranges(self):
        mapping = {10: 20, 11: 21, 12: 22, 14: 30, 16: 16}
        for fmt in (0, 8, 10):
            with self.subTest(format=fmt), tempfile.NamedTemporaryFile(suffix=".bin") as f:
                f.write(make_fixtures.noncontextual_subtable(make_fixtures.lookup(fmt, mapping)))
                f.flush()
                out, _ = self.expect(["--subtable", f.name, "--dump", "10"], 0)
                self.assertEqual(out.splitlines(), ["subtable: lookup format %d" % fmt, "  10..12 -> 20 21 22",
                                                    "  14..14 -> 30", "20"])

    def test_dump(self):
        out, _ = self.expect(["--font", self.AAT, "--offsets", "lookup", "--names", "--dump", "a"], 0)
        self.assertEqual(out.splitlines(), [
            "chain 0, subtable 0: lookup format 4",
            "  a..e -> a.sc b.sc c.sc d.sc e.sc",
            "chain 0, subtable 1: lookup format 6",
            "  d.sc -> X",
            "chain 0, subtable 2: lookup format 2",
            "  c.sc..c.sc -> gid65535",
            "a.sc",
        ])


class StateMachinesAndClusters(Case):
    """The text options, clusters and deleted glyphs on the TTX fixtures of
    fixtures/state/ (their behaviour against hb-shape is test_state_machines.py's)."""
    LIGATURES = fixture(os.path.join("state", "ligature-three.ttf"))
    INSERTION = fixture(os.path.join("state", "insertion.ttf"))

    def test_text_unicodes_and_text_file_give_one_run(self):
        want = "A_E_D=0 x=0 y=0 y=5 y=6\n"
        base = ["--font", self.LIGATURES, "--names", "--clusters"]
        self.expect([*base, "--text", "AxEyDyy"], 0, want)
        self.expect([*base, "--unicodes", "U+0041,U+0078,U+0045 u+79 0x44,79,U+0079"], 0, want)
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "text.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write("AxEyDyy\n")
            self.expect([*base, "--text-file", path], 0, want)

    def test_deleted_glyphs_go_unless_kept(self):
        base = ["--font", self.LIGATURES, "--names", "--clusters", "--text", "AxEyD"]
        self.expect(base, 0, "A_E_D=0 x=0 y=0\n")
        self.expect([*base, "--keep-deleted"], 0, "A_E_D=0 x=0 gid65535=0 y=0 gid65535=0\n")
        report = json.loads(self.expect([*base, "--json"], 0)[0])
        self.assertEqual(report["outputNames"], ["A_E_D", "x", "y"])
        self.assertEqual(report["clusters"], [0, 0, 0])

    def test_glyph_input_clusters_are_input_indices(self):
        out, _ = self.expect(["--font", self.INSERTION, "--names", "--clusters", "M", "a"], 0)
        self.assertEqual(out, "M=0 I=0 N=0 S=0 a=1\n")

    def test_explain_says_what_each_machine_did(self):
        out, _ = self.expect(["--font", self.LIGATURES, "--names", "--explain", "--text", "AxEyD"], 0)
        self.assertEqual(out.splitlines(), [
            "chain 0, subtable 0: ligature: A x E y D -> A_E_D x gid65535 y gid65535",
            "  glyph 0: A -> A_E_D (ligature) from A E D, cluster 0",
            "  glyph 2: E -> gid65535 (deleted)",
            "  glyph 4: D -> gid65535 (deleted)",
            "A_E_D x y",
        ])
        out, _ = self.expect(["--font", self.INSERTION, "--names", "--explain", "--text", "MAk"], 0)
        self.assertIn("  inserted I N at glyph 1 (cluster 0)", out.splitlines())
        # before k: k's cluster
        self.assertIn("  inserted S S S S S at glyph 4 (cluster 2)", out.splitlines())

    @unittest.skipUnless(os.path.exists(DEJAVU_SANS), "DejaVu Sans (fonts-dejavu-core) missing")
    def test_marks_join_their_base_in_order_and_rtl_text_is_mirrored(self):
        # A font without 'morx': the text as hb-shape makes it ready (each
        # result is what hb-shape --no-positions prints). The marks join
        # A's cluster, in canonical order with shadda first (as for Arabic
        # text), and A with the acute composes; a cluster with marks is
        # decomposed and composed anew (D with dot above, then dot below);
        # right to left, the parentheses are mirrored.
        base = ["--font", DEJAVU_SANS, "--names", "--clusters"]
        code, out, _ = run(*base, "--unicodes", "41,301,64E,651,42")
        self.assertEqual((code, out), (0, "Aacute=0 uni0651=0 uni064E=0 B=4\n"))
        code, out, _ = run(*base, "--unicodes", "1E0A,323,1E0A")
        self.assertEqual((code, out), (0, "uni1E0C=0 uni0307=0 uni1E0A=2\n"))
        for direction in ("rtl", "btt"):
            code, out, _ = run(*base, "--direction", direction, "--unicodes", "28,627,29")
            self.assertEqual((code, out), (0, "parenright=0 uni0627=1 parenleft=2\n"), direction)
        code, out, _ = run(*base, "--direction", "ttb", "--unicodes", "28,627,29")
        self.assertEqual((code, out), (0, "parenleft=0 uni0627=1 parenright=2\n"))


def state_subtable(font, index):
    """Subtable `index` of the first chain of a fixture of fixtures/state/,
    from the first byte of its header."""
    import struct
    with open(fixture(os.path.join("state", font)), "rb") as f:
        data = f.read()
    num_tables = struct.unpack(">H", data[4:6])[0]
    for t in range(num_tables):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * t:28 + 16 * t])
        if tag == b"morx":
            morx = data[offset:offset + length]
    n_features = struct.unpack(">I", morx[16:20])[0]
    at = 8 + 16 + 12 * n_features
    for _ in range(index):
        at += struct.unpack(">I", morx[at:at + 4])[0]
    return bytearray(morx[at:at + struct.unpack(">I", morx[at:at + 4])[0]])


class TextPreparation(Case):
    """The text options' preparation (the text layer, src/text) on fonts of
    a 'cmap' alone, each glyph a code point in order: the output is what
    hb-shape gives, and the test says so where hb-shape runs. hb-shape prints
    a backward run in visual order; right-to-left text given no direction
    is backward too, as both guess it."""
    HEAD = make_fixtures.u32(0x00010000) + b"\0" * 8 + make_fixtures.u32(0x5F0F3CF5) + \
        make_fixtures.u16(0) + make_fixtures.u16(1000) + b"\0" * 36

    # (what, the font's code points, the text, options, morx-subst --clusters)
    CASES = [
        ("ZWJ joins the cluster before it, ZWNJ starts one; both hidden, removed without a space glyph",
         [0x61, 0x62, 0x200C, 0x200D, 0x301], [0x61, 0x200D, 0x301, 0x62, 0x200C, 0x301], [],
         "1=0 3=0 2=3 3=4"),
        ("default-ignorables hidden as the space glyph, the font's or not",
         [0x20, 0x61, 0x200C], [0x61, 0x200C, 0x61, 0x200D, 0xAD, 0x2060, 0xFEFF, 0x61], [],
         "2=0 1=1 2=2 1=2 1=4 1=5 1=6 2=7"),
        ("pointed Hebrew in HarfBuzz's order: dagesh before sheva",
         [0x5B0, 0x5BC, 0x5D1], [0x5D1, 0x5B0, 0x5BC], ["--direction", "rtl"], "3=0 2=0 1=0"),
        ("the direction guessed from Hebrew: backward, mirrored", [0x28, 0x29, 0x5D0], [0x5D0, 0x28], [],
         "3=0 2=1"),
        ("the Arabic shadda before fatha", [0x627, 0x64E, 0x651], [0x627, 0x64E, 0x651], ["--direction", "rtl"],
         "1=0 3=0 2=0"),
        ("regional indicators pair from the first",
         [0x61, 0x1F1E6, 0x1F1E7, 0x1F1E8], [0x61, 0x1F1E6, 0x1F1E7, 0x1F1E8, 0x1F1E6, 0x1F1E7, 0x1F1E8], [],
         "1=0 2=1 3=1 4=3 2=3 3=5 4=5"),
        ("spaces the font lacks as U+0020", [0x20, 0x61], [0x61, 0xA0, 0x61, 0x202F, 0x2007], [], "2=0 1=1 2=2 1=3 1=4"),
        ("singleton decompositions", [0x41, 0x4B, 0xC5, 0x30A, 0x3A9], [0x212A, 0x2126, 0x212B], [], "2=0 5=1 3=2"),
        ("a mirror the font lacks", [0x28, 0x61], [0x28, 0x61, 0x29], ["--direction", "rtl"], "1=0 2=1 1=2"),
        ("a character the font has, alone, is not decomposed",
         [0x41, 0xC5, 0x212B, 0x30A, 0x323], [0x212B, 0x61, 0x212B, 0x323], [], "5=0 0=1 2=2 4=2"),
        ("marks of one class keep their order", [0x78, 0x300, 0x301], [0x78, 0x301, 0x300, 0x78, 0x300, 0x301], [],
         "1=0 3=0 2=0 1=3 2=3 3=3"),
        ("five marks in canonical order", [0x78, 0x301, 0x316, 0x31B, 0x327, 0x334],
         [0x78, 0x301, 0x316, 0x327, 0x334, 0x31B], [], "1=0 6=0 5=0 4=0 3=0 2=0"),
        ("32 marks ordered", [0x78, 0x301, 0x316], [0x78] + [0x301, 0x316] * 16, [], " ".join(["1=0"] + ["3=0"] * 16 + ["2=0"] * 16)),
        ("33 marks left as they are", [0x78, 0x301, 0x316], [0x78] + [0x301, 0x316] * 16 + [0x301], [],
         " ".join(["1=0"] + ["2=0", "3=0"] * 16 + ["2=0"])),
        ("composition blocked by a mark of the same class, not by a lower one",
         [0x41, 0xC1, 0x301, 0x310, 0x323], [0x41, 0x310, 0x301, 0x41, 0x323, 0x301], [], "1=0 4=0 3=0 2=3 5=3"),
    ]

    def test_each_case_as_hb_shape_gives_it(self):
        hb_shape = shutil.which("hb-shape")
        with tempfile.TemporaryDirectory() as work:
            for what, code_points, text, options, want in self.CASES:
                with self.subTest(what):
                    glyphs = {c: g + 1 for g, c in enumerate(sorted(code_points))}
                    path = os.path.join(work, "font.ttf")
                    with open(path, "wb") as f:
                        f.write(make_fixtures.sfnt({"cmap": make_fixtures.cmap12(glyphs), "head": self.HEAD,
                                                    "maxp": make_fixtures.maxp(len(glyphs) + 1)}))
                    unicodes = ",".join("U+%04X" % c for c in text)
                    code, out, _ = run("--font", path, "--clusters", "--unicodes", unicodes, *options)
                    self.assertEqual((code, out), (0, want + "\n"))
                    if hb_shape is None:
                        continue
                    done = subprocess.run([hb_shape, "--no-positions", "--no-glyph-names", "--unicodes", unicodes,
                                           *options, path], capture_output=True, text=True, timeout=60)
                    theirs = done.stdout.strip().strip("[]").split("|")
                    guessed_backward = "--direction" not in options and 0x590 <= text[0] <= 0x8FF
                    if "rtl" in options or guessed_backward:
                        theirs.reverse()
                    self.assertEqual(want.split(), theirs)

    def test_unicodes_encodes_each_utf8_length_at_its_bounds(self):
        # Each code point goes through UTF-8 once: the font's note names it.
        points = [0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF]
        unicodes = ",".join("U+%04X" % c for c in points)
        code, out, _ = run("--font", fixture("text-aat.ttf"), "--unicodes", unicodes, "--json")
        self.assertEqual(code, 0)
        report = json.loads(out)
        self.assertEqual(report["input"], [0] * len(points))
        self.assertEqual(len(report["notes"]), 1, report["notes"])
        listed = report["notes"][0].split("glyph 0 stands for them: ")[1].split(", ")
        self.assertEqual([item.split(" ")[0] for item in listed], ["U+%04X" % c for c in points])
        # And as the same text given as UTF-8.
        text = "".join(chr(c) for c in points)
        self.assertEqual(run("--font", fixture("text-aat.ttf"), "--text", text, "--json"), (0, out, _))


class StateMachineSubtables(Case):
    """Directions, the listing and the faults of state machines; their
    results against hb-shape are test_state_machines.py's."""
    EVERY_TYPE = fixture(os.path.join("state", "every-type.ttf"))

    def test_direction_names(self):
        # After A the next B changes, in processing order, which the
        # direction reverses for this subtable (coverage: layout order).
        font = fixture(os.path.join("state", "order-layout.ttf"))
        for direction, out in [("ltr", "A B.1"), ("h", "A B.1"), ("ttb", "A B.1"), ("v", "A B.1"),
                               ("rtl", "A.1 B"), ("btt", "A.1 B")]:
            with self.subTest(direction=direction):
                self.expect(["--font", font, "--names", "--direction", direction, "--text", "AB"], 0, out + "\n")
        out, _ = self.expect(["--font", font, "--names", "--explain", "--direction", "rtl", "--text", "AB"], 0)
        self.assertEqual(out.splitlines()[0], "chain 0, subtable 0: contextual, run backward: A B -> A.1 B")

    def test_list_gives_each_state_table(self):
        out, _ = self.expect(["--font", self.EVERY_TYPE, "--list"], 0)
        self.assertEqual([line.split(" bytes, ", 1)[1] for line in out.splitlines() if " type " in line], [
            "6 classes (lookup format 8), 1 state, 3 entries: applied",
            "5 classes (lookup format 8), 1 state, 2 entries: applied",
            "6 classes (lookup format 8), 3 states, 3 entries: applied",
            "lookup format 8: applied",
            "5 classes (lookup format 8), 1 state, 2 entries: applied",
        ])
        report = json.loads(self.expect(["--font", self.EVERY_TYPE, "--json", "A"], 0)[0])
        self.assertEqual(report["subtables"][0]["stateTable"],
                         {"classes": 6, "classLookupFormat": 8, "states": 1, "entries": 3})
        self.assertIsNone(report["subtables"][3]["stateTable"])

    def test_raw_state_machine_subtables(self):
        # every-type's rearrangement: B A from A B; its contextual: C -> D
        # (glyphs A 2, B 3, C 4, D 5).
        with tempfile.TemporaryDirectory() as work:
            for index, out in [(0, "3 2 4\n"), (1, "2 3 5\n")]:
                path = os.path.join(work, "sub%d.bin" % index)
                with open(path, "wb") as f:
                    f.write(state_subtable("every-type.ttf", index))
                self.expect(["--subtable", path, "2", "3", "4"], 0, out)

    def test_state_machine_faults(self):
        contextual = state_subtable("every-type.ttf", 1)
        # The body cut to 19 bytes: its class lookup, at 20, lies past it.
        short = contextual[:12 + 19]
        short[0:4] = (12 + 19).to_bytes(4, "big")
        # The state array moved far past the body: the first cell read fails.
        far = bytearray(contextual)
        far[12 + 8:12 + 12] = (0x00FFFFFF).to_bytes(4, "big")
        with tempfile.TemporaryDirectory() as work:
            for name, data, message in [
                ("short", short, "subtable: construction failed: its class lookup at body byte 20 runs past the body "
                                 "(19 bytes)"),
                ("far", far, "subtable: the state machine stopped at glyph 0 in state 0: the cell of state 0, "
                             "class 1 (body byte 16777217) lies outside the body's 76 bytes"),
            ]:
                with self.subTest(name):
                    path = os.path.join(work, name + ".bin")
                    with open(path, "wb") as f:
                        f.write(data)
                    self.expect(["--subtable", path, "90", "91"], 1, "90 91\n", stderr_has=[message])


class Check(Case):
    """--check: every fault of the whole 'morx' table, whatever the run."""
    # (fixture, extra arguments, exit status, what the lines say)
    CASES = [
        ("check-array-outside.ttf", [], 1, ["chain 0, subtable 0: the lookup's segment 0: its glyph array (bytes 112 "
                                            "to 115) lies outside the subtable's 36 bytes"]),
        ("check-array-over-records.ttf", [], 1, ["the lookup's segment 0: its glyph array (bytes 12 to 15) overlaps "
                                                 "the lookup's head and records (up to byte 35)",
                                                 "segment 10..11's glyph array (bytes 12 to 15) is misplaced, and "
                                                 "every glyph array lies clear under the other reading of segment "
                                                 "values: try --offsets subtable (note)"]),
        ("check-past-terminator.ttf", [], 1, ["the lookup's nUnits 3 counts records past its terminator, record 1 "
                                              "(byte 30)"]),
        ("check-n-units-past.ttf", [], 1, ["the lookup's 9 records of 6 bytes (bytes 24 to 77) run past the "
                                           "subtable's 36 bytes",
                                           "the lookup's nUnits 9 counts records past its terminator, record 1"]),
        ("check-unit-size-past.ttf", [], 1, ["the lookup's 2 records of 40 bytes (bytes 24 to 103) run past the "
                                             "subtable's 70 bytes"]),
        ("check-unit-size-small.ttf", [], 1, ["the lookup's unitSize 2 is below its 4-byte record: a search finds "
                                              "nothing"]),
        ("check-inverted.ttf", [], 1, ["the lookup's record 0 (byte 24): its first glyph 12 is above its last "
                                       "glyph 10"]),
        ("check-overlapping.ttf", [], 1, ["the lookup's record 1 (byte 30): glyph 12 does not come after glyph 15 of "
                                          "the record before: records out of order or overlapping"]),
        ("check-out-of-order.ttf", [], 1, ["the lookup's record 1 (byte 28): glyph 3 does not come after glyph 7"]),
        ("check-format-8-count.ttf", [], 1, ["the lookup's 5 values of 2 bytes (bytes 18 to 27) run past the "
                                             "subtable's 22 bytes"]),
        ("check-format-10-count.ttf", [], 1, ["the lookup's 5 values of 2 bytes (bytes 20 to 29) run past the "
                                              "subtable's 24 bytes"]),
        ("check-format-0-short.ttf", [], 1, ["the lookup's format-0 array holds 20 values, fewer than the font's 100 "
                                             "glyphs"]),
        ("check-format-10-unit-size.ttf", [], 1, ["the lookup's unitSize 3 is not 1, 2, 4 or 8"]),
        ("check-format-10-too-wide.ttf", [], 1, ["the lookup's value for glyph 10 (bytes 20 to 23) does not fit 16 "
                                                 "bits"]),
        ("check-format-8-past-0xffff.ttf", [], 1, ["the lookup covers 3 glyphs from glyph 65534, past glyph 65535"]),
        ("check-lookup-format.ttf", [], 1, ["the lookup's format 3 (byte 12) is no lookup format"]),
        ("check-lookup-head.ttf", [], 1, ["the lookup's head (12 bytes at byte 12) runs past the subtable's 16 bytes"]),
        ("check-state-header.ttf", [], 1, ["its state table: its body holds 8 bytes, its header needs 16"]),
        ("check-state-offset.ttf", [], 1, ["its state table's entryTableOffset 5000 (byte 24) lies past the state "
                                           "table's 28 bytes"]),
        ("check-state-cell.ttf", [], 1, ["its state table's state 1, class 4 (byte 70) names entry 5, past the 1 "
                                         "entries its entry table holds"]),
        ("check-state-over-header.ttf", [], 1, ["chain 0, subtable 0: its state table's stateArrayOffset 8 (byte 20) "
                                                "lies inside its 16-byte header"]),
        ("check-state-array-short.ttf", [], 1, ["chain 0, subtable 0: its state table's state array (4 bytes from "
                                                "byte 52) holds no whole row of its 5 classes (10 bytes), not even "
                                                "state 0's"]),
        ("check-entry-new-state.ttf", [], 1, ["its state table's entry 1 (byte 76) goes to state 7, past the 2 states "
                                              "its state array holds"]),
        ("check-per-glyph-lookup.ttf", [], 1, ["entry 1 names per-glyph lookup 3, past the 1 offsets its offset array "
                                               "holds (byte 104)",
                                               "per-glyph lookup 0's record 0 (byte 108): its first glyph 12 is above "
                                               "its last glyph 10"]),
        ("check-ligature-action.ttf", [], 1, ["entry 1's action list from action 0 (byte 96) holds no last action "
                                              "among the 3 up to the subtable's end (108 bytes) or the component "
                                              "stack's depth (64)"]),
        ("check-insertion-glyphs.ttf", [], 1, ["entry 1's 2 glyphs to insert from index 3 (bytes 98 to 101) run past "
                                               "the subtable's 96 bytes"]),
        # Read the other way, a font written for this library's base.
        ("text-subtable-offsets.ttf", [], 1, ["chain 0, subtable 0: the lookup's segment 0: its glyph array (bytes 48 "
                                              "to 57) lies outside the subtable's 46 bytes",
                                              "chain 0, subtable 0: segment 10..14's glyph array (bytes 48 to 57) is "
                                              "misplaced, and every glyph array lies clear under the other reading of "
                                              "segment values: try --offsets subtable (note)"]),
        # The walk's own faults, as a run reports them.
        ("lie-n-subtables.ttf", [], 1, ["chain 0, subtable 1: header (12 bytes at offset 58 of the chain) runs past "
                                        "the chain (58 bytes)"]),
        ("check-note-search-fields.ttf", [], 0, ["the lookup's searchRange 0, entrySelector and rangeShift disagree "
                                                 "with unitSize 6 and nUnits 2 (they are not used) (note)"]),
        ("check-note-coverage.ttf", [], 0, ["coverage bits 0x01000000 are reserved (note)"]),
        ("check-note-type.ttf", [], 0, ["chain 0, subtable 0: type 7 is none that 'morx' defines (note)"]),
    ]

    def test_each_fault_and_note(self):
        for name, extra, code, messages in self.CASES:
            with self.subTest(fixture=name):
                got, out, err = run("--font", fixture(name), "--check", *extra)
                self.assertEqual(got, code, out + err)
                lines = out.splitlines()
                self.assertEqual(len(lines), len(messages), out)
                for line, message in zip(lines, messages):
                    self.assertTrue(line.startswith(fixture(name) + ": "), line)
                    self.assertIn(message, line)
                self.assertEqual(err, "")

    def test_every_check_fixture_is_covered(self):
        covered = {name for name, _, _, _ in self.CASES}
        for name in os.listdir(FIXTURES):
            if name.startswith("check-"):
                self.assertIn(name, covered)

    def test_well_formed_fonts_check_clean(self):
        for name, extra in [("two-chains.ttf", []), ("text-aat.ttf", []), ("morx-v3.ttf", []),
                            ("collection.ttc", []), ("collection.ttc", ["--index", "1"]), ("two-fonts.dfont", []),
                            ("two-fonts.dfont", ["--index", "1"]),
                            ("text-subtable-offsets.ttf", ["--offsets", "subtable"])]:
            with self.subTest(fixture=name, extra=extra):
                self.expect(["--font", fixture(name), "--check", *extra], 0, "")

    def test_the_terminator_ends_the_records_a_run_warns_about(self):
        # nUnits counts a record past the terminator whose value, read as an
        # array offset, points at the lookup's own head: no offset warning.
        self.expect(["--font", fixture("check-past-terminator.ttf"), "10", "11"], 0, "20 21\n")

    def test_json(self):
        code, document, err = run("--font", fixture("check-n-units-past.ttf"), "--check", "--json")
        self.assertEqual((code, err), (1, ""))
        report = json.loads(document)
        self.assertEqual(len(report["faults"]), 2)
        self.assertEqual(report["notes"], [])
        self.assertNotIn("output", report)
        code, document, _ = run("--font", fixture("two-chains.ttf"), "--check", "--json")
        self.assertEqual(code, 0)
        self.assertEqual((json.loads(document)["faults"], json.loads(document)["notes"]), ([], []))

    def test_usage(self):
        for args in (["--check"], ["--font", fixture("two-chains.ttf"), "--check", "10"],
                     ["--font", fixture("two-chains.ttf"), "--check", "--list"]):
            with self.subTest(args=args):
                self.expect(args, 2, "", stderr_has=["--check needs --font and takes no glyphs"])


class DeepCheck(Case):
    """--check=deep: the faults a run of the state machines can meet, each
    with the glyphs (and text) that meet it."""
    FINDING = re.compile(r"^(?P<font>.*?): chain \d+, subtable \d+: (a run meets, in state \d+ on class \d+|"
                         r"state \d+ on class \d+ loops through \d+ states without advancing): (?P<why>.*?)"
                         r"( \(it hangs on glyph values: found with one glyph of each class\))?; the subtable's input: "
                         r"glyphs (?P<glyphs>[\d ]+?)( \(.*?\))?(, as text: --text '(?P<text>.*)')?$")
    # (fixture, what the findings name): each planted fault, found with an input.
    HOSTILE = [
        ("check-state-array-short.ttf", ["the cell of state 0, class 4 (body byte 48) lies outside the body's 44 "
                                         "bytes"]),
        ("check-entry-new-state.ttf", ["the cell of state 7, class 0 (body byte 110) lies outside the body's 68 "
                                       "bytes"]),
        ("check-state-over-header.ttf", ["entry 2 (4 bytes at body byte 58) lies outside the body's 54 bytes"]),
        ("check-insertion-glyphs.ttf", ["insertion glyphs 3 to 4 (body byte 86) lie outside the body's 84 bytes"]),
        ("check-per-glyph-lookup.ttf", ["per-glyph lookup 3 (2 bytes at body byte 80) lies outside the body's 102 "
                                        "bytes"]),
        ("state/ligature-stack.ttf", ["an action list wants a component the stack does not hold",
                                      "component -10 (body byte 0) lies outside the body's 226 bytes",
                                      "ligature 72 (body byte 362) lies outside the body's 226 bytes"]),
        ("state/contextual.ttf", ["it took more than 4096 dontAdvance steps"]),
        ("state/rearrangement-dont-advance.ttf", ["it took more than 4096 dontAdvance steps"]),
        ("state/insertion.ttf", ["an insertion would grow the run past its bound"]),
    ]
    WELL_FORMED = ["two-chains.ttf", "text-aat.ttf", "morx-v3.ttf", "state/every-type.ttf", "state/ligature-three.ttf",
                   "state/order-layout.ttf", "state/order-logical.ttf", "state/order-reversed-layout.ttf",
                   "state/order-reversed-logical.ttf", "state/rearrangement-end-of-text.ttf",
                   "state/rearrangement-verbs.ttf", "state/insertion-billion-laughs.ttf"]

    def findings(self, name):
        code, out, err = run("--font", fixture(name), "--check=deep")
        self.assertEqual(err, "")
        return code, out, [m for m in map(self.FINDING.match, out.splitlines()) if m]

    def test_each_planted_fault_is_found(self):
        for name, expected in self.HOSTILE:
            with self.subTest(fixture=name):
                code, out, found = self.findings(name)
                self.assertEqual(code, 1, out)
                for why in expected:
                    self.assertTrue(any(why in m.group("why") for m in found), out)
                self.assertTrue(out.splitlines()[-1].startswith("deep check: 1 chain, "), out)

    def test_each_input_given_meets_its_fault_when_it_runs(self):
        names = [n for n in os.listdir(FIXTURES) if n.endswith(".ttf")]
        names += [os.path.join("state", n) for n in os.listdir(fixture("state")) if n.endswith(".ttf")]
        met = 0
        for name in sorted(names):
            for m in self.findings(name)[2]:
                with self.subTest(fixture=name, glyphs=m.group("glyphs")):
                    _, _, err = run("--font", fixture(name), *m.group("glyphs").split())
                    self.assertIn(m.group("why"), err)
                    if m.group("text") is not None:
                        _, _, err = run("--font", fixture(name), "--text", m.group("text"))
                        self.assertIn(m.group("why"), err)
                    met += 1
        self.assertGreaterEqual(met, 14)

    def test_well_formed_fonts_give_only_the_summary(self):
        for name in self.WELL_FORMED:
            with self.subTest(fixture=name):
                out, _ = self.expect(["--font", fixture(name), "--check=deep"], 0)
                self.assertRegex(out, r"^deep check: \d+ chains?, \d+ subtables? \(\d+ state machines?\), \d+ "
                                      r"states? reached, \d+ entr(y|ies) taken\n$")
        self.expect(["--font", fixture("state/ligature-three.ttf"), "--check=deep"], 0,
                    "deep check: 1 chain, 1 subtable (1 state machine), 4 states reached, 6 entries taken\n")

    def test_the_plain_check_is_unchanged_and_other_values_are_refused(self):
        self.expect(["--font", fixture("state/ligature-stack.ttf"), "--check"], 0, "")
        self.expect(["--font", fixture("two-chains.ttf"), "--check=all"], 2, "",
                    stderr_has=["--check takes no value, or 'deep' (--check=deep), not 'all'"])


class Conventions(Case):
    def test_pipes_and_dev_stdin(self):
        with open(fixture("two-chains.ttf"), "rb") as f:
            font = f.read()
        done = subprocess.run([*TOOL, "--font", "/dev/stdin", "10", "11"], input=font, capture_output=True,
                              timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b"200 501\n"), done.stderr)

    def test_option_forms(self):
        font = fixture("two-chains.ttf")
        for args in (["--font=" + font, "10"], ["--font", font, "--", "10"], ["--font", font, "--index=0", "10"]):
            with self.subTest(args=args):
                self.expect(args, 0, "200\n")
        self.expect(["-1"], 2, "", stderr_has=["'-1' is not a glyph value"])
        self.expect(["--explain=yes"], 2, "", stderr_has=["--explain takes no value"])

    def test_json_source_with_a_backslash_and_a_tab(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "back\\slash\ttab.ttf")
            with open(fixture("two-chains.ttf"), "rb") as f, open(path, "wb") as out:
                out.write(f.read())
            code, document, _ = run("--font", path, "--json", "10")
            self.assertEqual(code, 0)
            self.assertEqual(json.loads(document)["source"], path)

    def test_a_write_error_is_a_failure(self):
        for args in (["10", "11"], ["--help"], ["--font", fixture("two-chains.ttf"), "--list"]):
            with self.subTest(args=args), open("/dev/full", "w") as full:
                done = subprocess.run([*TOOL, *args], stdout=full, stderr=subprocess.PIPE, text=True, timeout=60)
                self.assertEqual(done.returncode, 1)
                self.assertIn("morx-subst: cannot write to standard output", done.stderr)

    def test_long_messages_are_not_cut(self):
        _, err = self.expect(["--subtable", fixture("entry-outside.bin")], 1, stdin="12 " * 3000)
        self.assertTrue(err.rstrip().endswith("glyph 2999 (12): entry at byte 100 lies outside the subtable's 100 bytes"),
                        err[-200:])

    def test_help(self):
        out, _ = self.expect(["-h"], 0)
        for option in ("--text", "--names", "--json", "--dump", "--offsets", "--features", "--direction"):
            self.assertIn(option, out)

    def test_dfont_resources_by_index(self):
        dfont = fixture("two-fonts.dfont")
        self.expect(["--font", dfont, "--offsets", "lookup", "--text", "ab", "--names"], 0, "a.sc b.sc\n")
        self.expect(["--font", dfont, "--index", "1", "10", "11"], 0, "200 501\n")
        self.expect(["--font", dfont, "--index", "2", "10"], 2, "", stderr_has=["--index: font index 2 is past the collection, which holds 2 fonts"])


class RoughEdges(Case):
    AAT = fixture("text-aat.ttf")

    def test_long_text_from_a_file_or_standard_input_with_one_note_for_the_code_points(self):
        text = ("abc\u00e9z" * 220000).encode("utf-8")  # 1.3 MB, past what an argument may hold
        with tempfile.NamedTemporaryFile(suffix=".txt") as f:
            f.write(text)
            f.flush()
            from_file = subprocess.run([*TOOL, "--font", self.AAT, "--text-file", f.name], capture_output=True,
                                       timeout=120)
        from_input = subprocess.run([*TOOL, "--font", self.AAT, "--text-file", "-"], input=text, capture_output=True,
                                    timeout=120)
        for done in (from_file, from_input):
            self.assertEqual(done.returncode, 0, done.stderr[-300:])
            # c becomes the deleted glyph, which leaves the run at the end.
            self.assertEqual(done.stdout, b"20 21 0 0 " * 219999 + b"20 21 0 0\n")
            self.assertEqual(done.stderr.decode().splitlines(), [
                "morx-subst: %s: 2 code points have no glyph in the font's 'cmap', glyph 0 stands for them: "
                "U+00E9 (220000 times), U+007A (220000 times)" % self.AAT,
            ])

    def test_per_glyph_records_only_when_asked_for(self):
        if os.environ.get("ZEMBRI_SANITIZE") or len(TOOL) > 1:
            self.skipTest("memory is measured in the build without sanitizers or emulator")
        peaks = {}
        with tempfile.TemporaryDirectory() as work:
            for count in (200000, 2000000):
                path = os.path.join(work, "%d.txt" % count)
                with open(path, "w") as f:
                    f.write("abcdef" * (count // 6))
                probe = ("import resource, subprocess, sys\n"
                         "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)\n"
                         "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
                peaks[count] = int(subprocess.run([sys.executable, "-c", probe, *TOOL, "--font", self.AAT,
                                                   "--features", "smcp", "--text-file", path],
                                                  capture_output=True, text=True, timeout=120).stdout)
        per_glyph = (peaks[2000000] - peaks[200000]) * 1024 / 1800000
        # The glyphs, the input copy and the run: a few words a glyph; the
        # per-glyph explanations took about 100 bytes.
        self.assertLess(per_glyph, 48, peaks)

    LAUGHS = fixture(os.path.join("state", "insertion-billion-laughs.ttf"))  # a: nine more a after each, ten times

    def test_a_long_run_is_written_whole_in_every_form(self):
        # 2,000 a grow to the run's bound, 128,000 glyphs: the text is
        # written in many pieces, and every form gives the same run.
        glyphs = "28 " * 2000
        code, document, _ = run("--font", self.LAUGHS, "--json", "--names", stdin=glyphs)
        self.assertEqual(code, 1)  # the bound stops the insertions
        report = json.loads(document)
        output, clusters = report["output"], report["clusters"]
        self.assertEqual(len(output), 64 * 2000)
        self.assertEqual(set(output), {28})
        self.assertEqual(sorted(set(clusters)), list(range(2000)))
        self.assertEqual(clusters, sorted(clusters))
        self.assertEqual(report["outputNames"], ["a"] * len(output))
        for options, expected in [
            ([], " ".join(map(str, output))),
            (["--clusters"], " ".join("%d=%d" % pair for pair in zip(output, clusters))),
            (["--names", "--clusters", "--hex"], " ".join("a=%d" % c for c in clusters)),
            (["--hex"], " ".join("0x%04X" % g for g in output)),
        ]:
            with self.subTest(options=options):
                code, out, _ = run("--font", self.LAUGHS, *options, stdin=glyphs)
                self.assertEqual(code, 1)
                self.assertEqual(out, expected + "\n")

    def test_a_terminal_with_no_glyphs_gets_the_usage(self):
        import pty
        controller, terminal = pty.openpty()
        try:
            done = subprocess.run(TOOL, stdin=terminal, capture_output=True, text=True, timeout=60)
        finally:
            os.close(controller)
            os.close(terminal)
        self.assertEqual(done.returncode, 2)
        self.assertIn("usage: morx-subst", done.stderr)
        self.assertEqual(done.stdout, "")

    def test_dump_needs_no_run(self):
        import pty
        controller, terminal = pty.openpty()
        try:
            done = subprocess.run([*TOOL, "--font", self.AAT, "--dump", "--names"], stdin=terminal,
                                  capture_output=True, text=True, timeout=60)
        finally:
            os.close(controller)
            os.close(terminal)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertEqual(done.stdout.splitlines()[:2], ["chain 0, subtable 0: lookup format 4",
                                                        "  a..e -> a.sc b.sc c.sc d.sc e.sc"])
        self.assertEqual(len(done.stdout.splitlines()), 6)  # three lookups, no run

    def test_list_as_json_and_what_list_ignores(self):
        out, _ = self.expect(["--font", fixture("two-chains.ttf"), "--list", "--json"], 0)
        report = json.loads(out)
        self.assertIsNone(report["output"])
        self.assertEqual([(f["type"], f["setting"], f["openType"]) for f in report["features"]],
                         [(0, 1, None), (1, 0, "rlig"), (0, 1, None)])
        self.assertEqual([s["outcome"] for s in report["subtables"]][:2], ["applied", "applied"])
        self.assertEqual(len(report["subtables"]), 6)
        # Each setting once, without 'feat' or 'name': the registry's names only.
        self.assertEqual([(f["type"], f["setting"], f["registrySettingName"], f["typeName"], f["inMorx"], f["inFeat"],
                           f["exclusive"], f["onByDefault"], f["openType"], f["switches"]) for f in report["fontFeatures"]],
                         [(0, 1, "allTypeFeaturesOff", None, True, False, None, True, None, []),
                          (1, 0, "requiredLigaturesOn", None, True, False, None, False, "rlig", ["+rlig"])])
        code, out, err = run("--font", fixture("two-chains.ttf"), "--list", "--hex", "--names")
        self.assertEqual(code, 0)
        self.assertEqual(err.splitlines(), ["morx-subst: %s: --list ignores --hex" % fixture("two-chains.ttf"),
                                            "morx-subst: %s: --list ignores --names" % fixture("two-chains.ttf")])

    def test_the_font_from_standard_input_and_one_font_only(self):
        with open(fixture("two-chains.ttf"), "rb") as f:
            font = f.read()
        done = subprocess.run([*TOOL, "--font", "-", "10", "11"], input=font, capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b"200 501\n"), done.stderr)
        for args, message in [
            (["--font", "-"], "--font - reads standard input: give the glyphs as arguments or with --text"),
            (["--font", "-", "--text-file", "-"], "--font - reads standard input"),
            (["--font", fixture("two-chains.ttf"), "--font", self.AAT, "10"], "--font '%s': a second --font" % self.AAT),
            (["--font", self.AAT, "--text", "a", "--text-file", "-"], "--text-file '-': a second --text"),
        ]:
            with self.subTest(args=args):
                out, err = self.expect(args, 2, "", stderr_has=[message])
                self.assertEqual(len(err.splitlines()), 1, err)

    def test_a_bad_index_comes_before_anything_about_the_font(self):
        out, err = self.expect(["--font", fixture("collection.ttc"), "--index", "7", "--text", "ab"], 2, "")
        self.assertEqual(err.splitlines(), ["morx-subst: %s: --index: font index 7 is past the collection, which "
                                            "holds 2 fonts" % fixture("collection.ttc")])


class HbShapeConventions(Case):
    """hb-shape's ways: a text file a line at a time, its output format and
    option names (the format against hb-shape itself is
    test_text_comparison.py's and test_state_machines.py's)."""
    LIGATURES = fixture(os.path.join("state", "ligature-three.ttf"))  # A..E..D -> A_E_D
    AAT = fixture("text-aat.ttf")

    def text_file(self, work, text):
        path = os.path.join(work, "text.txt")
        with open(path, "wb") as f:
            f.write(text.encode("utf-8"))
        return path

    def test_a_text_file_is_shaped_a_line_at_a_time(self):
        # (file's text, --text-file's output, --hb's): each line its own
        # run, clusters from 0; an empty line an empty output line; a last
        # line break starts no line; a carriage return is a character of
        # its line, as hb-shape reads a file.
        cases = [
            ("AxEyD\n", "A_E_D=0 x=0 y=0\n", "[A_E_D=0|x=0|y=0]\n"),
            ("AxEyD\n\nAxEyDyy", "A_E_D=0 x=0 y=0\n\nA_E_D=0 x=0 y=0 y=5 y=6\n",
             "[A_E_D=0|x=0|y=0]\n\n[A_E_D=0|x=0|y=0|y=5|y=6]\n"),
            ("y\nAxEyD\n", "y=0\nA_E_D=0 x=0 y=0\n", "[y=0]\n[A_E_D=0|x=0|y=0]\n"),
            ("\n", "\n", "\n"),
            ("\n\n", "\n\n", "\n\n"),
            ("", "", ""),
        ]
        with tempfile.TemporaryDirectory() as work:
            for text, own, hb in cases:
                path = self.text_file(work, text)
                with self.subTest(text=text):
                    self.expect(["--font", self.LIGATURES, "--names", "--clusters", "--text-file", path], 0, own)
                    self.expect(["--font", self.LIGATURES, "--hb", "--text-file", path], 0, hb)
                    self.expect(["--font", self.LIGATURES, "--hb", "--text-file", "-"], 0, hb, stdin=text)
            with open(os.path.join(work, "bad.txt"), "wb") as f:
                f.write(b"AxEyD\n\nab\xffc\n")
            self.expect(["--font", self.LIGATURES, "--text-file", os.path.join(work, "bad.txt")], 2, "",
                        stderr_has=["bad.txt: the text is not UTF-8: line 3, byte 9\n"])
            path = self.text_file(work, "AxEyD\r\ny\r\n")
            self.expect(["--font", self.LIGATURES, "--hb", "--text-file", path], 0, "[A_E_D=0|x=0|y=0|.notdef=5]\n"
                        "[y=0|.notdef=1]\n", stderr_has=["1 code point has no glyph in the font's 'cmap', glyph 0 "
                                                         "stands for it: U+000D (2 times)"])
        # --text is one run, whatever line breaks it holds.
        self.expect(["--font", self.LIGATURES, "--hb", "--text", "AxEyD\ny"], 0, "[A_E_D=0|x=0|y=0|.notdef=5|y=6]\n",
                    stderr_has=["U+000A (1 time)"])

    def test_the_lines_of_a_file_share_one_note_and_each_has_a_document(self):
        with tempfile.TemporaryDirectory() as work:
            path = self.text_file(work, "a\u00e9\nz\u00e9\n")
            code, out, err = run("--font", self.AAT, "--names", "--text-file", path)
            self.assertEqual((code, out), (0, "a.sc .notdef\n.notdef .notdef\n"))
            self.assertEqual(err, "morx-subst: %s: 2 code points have no glyph in the font's 'cmap', glyph 0 stands "
                                  "for them: U+00E9 (2 times), U+007A (1 time)\n" % self.AAT)
            # --json: a document a line, each with its own run and notes.
            code, out, _ = run("--font", self.AAT, "--names", "--json", "--text-file", path)
            self.assertEqual(code, 0)
            decoder, documents, at = json.JSONDecoder(), [], 0
            while out[at:].strip():
                document, at = decoder.raw_decode(out, at)
                documents.append(document)
                at += 1
            self.assertEqual([d["outputNames"] for d in documents], [["a.sc", ".notdef"], [".notdef", ".notdef"]])
            self.assertEqual([d["clusters"] for d in documents], [[0, 1], [0, 1]])
            self.assertEqual([len(d["notes"]) for d in documents], [1, 1])
            self.assertIn("U+007A (1 time), U+00E9 (1 time)", documents[1]["notes"][0])

    def test_a_fault_names_its_line_once_with_how_many_more_gave_it(self):
        laughs = fixture(os.path.join("state", "insertion-billion-laughs.ttf"))  # 2,000 a pass the run's bound
        grows = "a" * 2000
        with tempfile.TemporaryDirectory() as work:
            for text, more in [("b\n%s\nb\n%s\n" % (grows, grows), "1 more line"),
                               ("b\n%s\n%s\n%s\nb" % (grows, grows, grows), "2 more lines")]:
                with self.subTest(more=more):
                    code, out, err = run("--font", laughs, "--names", "--text-file", self.text_file(work, text))
                    self.assertEqual(code, 1)
                    self.assertEqual([line.split()[:1] for line in out.splitlines()],
                                     [[n] for n in text.replace(grows, "a").splitlines()])
                    lines = err.splitlines()
                    self.assertEqual(len(lines), 9, err)  # nine subtables, each stopped at the bound
                    for subtable, line in enumerate(lines, 1):
                        self.assertTrue(line.startswith("morx-subst: %s: line 2: chain 0, subtable %d: the state "
                                                        "machine stopped at glyph " % (laughs, subtable)), line)
                        self.assertTrue(line.endswith("an insertion would grow the run past its bound (and on %s)"
                                                      % more), line)
        # One line, or --text, names none (the font's path may hold the word).
        code, _, err = run("--font", laughs, "--text", grows)
        self.assertEqual(code, 1)
        self.assertNotIn(": line ", err)

    def test_dump_comes_once_before_the_first_line(self):
        with tempfile.TemporaryDirectory() as work:
            out, _ = self.expect(["--font", self.AAT, "--names", "--dump", "--text-file",
                                  self.text_file(work, "a\nb\n")], 0)
        self.assertEqual(out.splitlines()[-2:], ["a.sc", "b.sc"])
        self.assertEqual(len(out.splitlines()), 8)  # three lookups, two lines each, and the runs

    def test_hb_shape_output_format(self):
        # text-aat.ttf: a..e -> a.sc..e.sc, c.sc deleted; glyphs a..f are 10..15.
        base = ["--font", self.AAT]
        cases = [
            (["--hb", "--text", "abcf"], "[a.sc=0|b.sc=1|f=3]\n"),
            (["--output-format=text", "--text", "abcf"], "[a.sc=0|b.sc=1|f=3]\n"),
            (["-O", "text", "--no-clusters", "--text", "abf"], "[a.sc|b.sc|f]\n"),
            (["--hb", "--ned", "--text", "abf"], "[a.sc|b.sc|f]\n"),
            (["--hb", "--no-glyph-names", "--text", "abf"], "[20=0|21=1|15=2]\n"),
            (["--hb", "--no-glyph-names", "--hex", "--text", "abf"], "[0x0014=0|0x0015=1|0x000F=2]\n"),
            (["--output-format", "json", "--text", "abf"], '[{"g":"a.sc","cl":0},{"g":"b.sc","cl":1},{"g":"f","cl":2}]\n'),
            (["--output-format=json", "--no-glyph-names", "--no-clusters", "--text", "ab"], '[{"g":20},{"g":21}]\n'),
            # Visual order: a backward run printed reversed.
            (["--hb", "--direction", "rtl", "--text", "abf"], "[f=2|b.sc=1|a.sc=0]\n"),
            (["--hb", "--direction", "btt", "10", "11"], "[b.sc=1|a.sc=0]\n"),
            (["--hb", "--direction", "ttb", "10", "11"], "[a.sc=0|b.sc=1]\n"),
            (["--hb", "--script", "arab", "--text", "abf"], "[f=2|b.sc=1|a.sc=0]\n"),
            (["--hb", "--script", "Hebr", "10", "11"], "[b.sc=1|a.sc=0]\n"),
            (["--hb", "--script", "Hebr", "--direction", "ltr", "10", "11"], "[a.sc=0|b.sc=1]\n"),
            (["--hb", "--script", "Latn", "--text", "abf"], "[a.sc=0|b.sc=1|f=2]\n"),
            (["--hb", "--text", "c"], "\n"),  # all deleted: an empty run, as hb-shape prints one
            (["--hb", "--no-positions", "--no-advances", "--cluster-level", "0", "10"], "[a.sc=0]\n"),
            # The tool's own format is the default; --no-positions asks nothing of it.
            (["--no-positions", "--text", "abf"], "20 21 15\n"),
            # hb-shape's names of the tool's options.
            (["--font-file", self.AAT, "--face-index", "0", "--hb", "-u", "U+61,U+62"], "[a.sc=0|b.sc=1]\n"),
        ]
        for args, out in cases:
            with self.subTest(args=args):
                if args[0] == "--font-file":
                    self.expect(args, 0, out)
                else:
                    self.expect([*base, *args], 0, out)
        self.expect([*base, "--hb", "--utf8-clusters", "--text", "a\u00e9b"], 0, "[a.sc=0|.notdef=1|b.sc=3]\n",
                    stderr_has=["U+00E9 (1 time)"])
        # --explain's lines come before the run, in either format, and once
        # however many times --num-iterations runs the pass.
        for extra in ([], ["-n", "3"], ["--num-iterations=2"]):
            with self.subTest(extra=extra):
                out, _ = self.expect([*base, "--hb", "--explain", *extra, "--text", "a"], 0)
                self.assertEqual(out.splitlines(), [
                    "glyph 0: a -> a.sc (chain 0, subtable 0: segment 10..14, value 24, entry at byte 36)",
                    "glyph 0: a.sc unchanged (chain 0, subtable 1: not covered)",
                    "glyph 0: a.sc unchanged (chain 0, subtable 2: no segment)",
                    "[a.sc=0]"])
        with tempfile.TemporaryDirectory() as work:
            path = self.text_file(work, "abcf\n\nfed\n")
            once = self.expect([*base, "--hb", "--text-file", path], 0, "[a.sc=0|b.sc=1|f=3]\n\n[f=0|e.sc=1|X=2]\n")[0]
            self.expect([*base, "--hb", "-n", "5", "--text-file", path], 0, once)

    def test_output_file(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "out.txt")
            for args, written in [(["--hb", "--text", "ab"], "[a.sc=0|b.sc=1]\n"), (["10", "11"], "20 21\n"),
                                  (["--check"], "")]:
                with self.subTest(args=args):
                    self.expect(["--font", self.AAT, "-o", path, *args], 0, "")
                    with open(path) as f:
                        self.assertEqual(f.read(), written)
            self.expect(["--font", self.AAT, "--output-file", os.path.join(work, "no", "out.txt"), "10"], 1, "",
                        stderr_has=["--output-file %s: cannot open: " % os.path.join(work, "no", "out.txt")])

    def test_options_with_no_effect_on_morx_say_so(self):
        for args, note in [
            (["--language", "fa"], "--language fa: 'morx' chains have no language; it changes nothing"),
            (["--hb", "--show-flags"], "--show-flags: 'morx' gives a glyph no flags, so none are printed"),
        ]:
            with self.subTest(args=args):
                _, err = self.expect(["--font", self.AAT, *args, "10"], 0, stderr_has=[note])
                self.assertEqual(len(err.splitlines()), 1, err)

    def test_usage_errors(self):
        cases = [
            (["--no-clusters"], "--no-clusters is for hb-shape's output format: give --hb or --output-format text|json"),
            (["--no-glyph-names"], "--no-glyph-names is for hb-shape's output format"),
            (["--ned"], "--ned is for hb-shape's output format"),
            (["--hb", "--json"], "--json is the tool's own document; hb-shape's JSON is --output-format json"),
            (["--output-format=xml"], "--output-format 'xml' is neither 'text' nor 'json' (hb-shape's formats)"),
            (["-O", "xml"], "-O 'xml' is neither 'text' nor 'json'"),
            (["--cluster-level=1"], "--cluster-level 1: only level 0, HarfBuzz's default, is built"),
            (["--cluster-level", "2"], "--cluster-level 2: only level 0, HarfBuzz's default, is built"),
            (["--cluster-level=3"], "--cluster-level '3' is not a level (0; 1 and 2 are not built)"),
            (["--script=ar"], "--script 'ar' is not an ISO 15924 tag of four letters"),
            (["--script=ar1b"], "--script 'ar1b' is not an ISO 15924 tag"),
            (["--font-file"], "--font-file needs a FILE"),
            (["-u"], "-u needs code points such as U+0041,U+0042"),
            (["--language"], "--language needs a BCP 47 tag"),
            (["--show-extents"], "unknown option '--show-extents' (see --help)"),
            (["-n", "0"], "-n '0' is not a count of 1 or more"),
            (["--num-iterations=x"], "--num-iterations 'x' is not a count of 1 or more"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                out, err = self.expect(["--font", self.AAT, "10", *args], 2, "", stderr_has=[message])
                self.assertEqual(len(err.splitlines()), 1, err)


class InputGlyphNotes(Case):
    """Input glyph values the font cannot hold as they are: one note for
    each kind, each value once."""
    AAT = fixture("text-aat.ttf")  # 100 glyphs

    def test_each_kind_has_one_note(self):
        past = ("input glyph lies past the font's 100 glyphs (0 to 99): 300: the font has no such glyph, though "
                "its lookups may map it")
        wide = ("input glyphs wider than 16 bits: 0x0001000A, 0x00010000: the subtables see the low 16 bits, and "
                "the upper ones stay on the substitutes")
        deleted = ("input glyphs 0x1FFFF, 0xFFFF end in 0xFFFF, the deleted-glyph marker: the pass takes each for a "
                   "deleted glyph and removes it at its end (--keep-deleted keeps it)")
        cases = [
            (["10", "300", "0x1FFFF", "0x1000A", "65535", "300", "0x10000"], "a.sc gid300 65556 gid300 65536\n",
             [past, wide, deleted]),
            (["--keep-deleted", "0x1FFFF", "10"], "131071 a.sc\n", ["input glyph 0x1FFFF ends in 0xFFFF"]),
            (["0x00010000"], "65536\n", ["input glyph wider than 16 bits: 0x00010000"]),  # upper bits set: no name
            (["99", "a", "f"], "g99 a.sc f\n", []),
        ]
        for args, out, notes in cases:
            with self.subTest(args=args):
                code, got, err = run("--font", self.AAT, "--names", *args)
                self.assertEqual((code, got), (0, out), err)
                for note in notes:
                    self.assertIn(note, err)
                self.assertEqual(len(err.splitlines()), len(notes), err)
        # Without a font the glyph count is unknown: only the width counts.
        _, err = self.expect(["300", "0x1000A"], 0, "300 65636\n", stderr_has=["input glyph wider than 16 bits"])
        self.assertEqual(len(err.splitlines()), 1, err)


class WithoutMorx(Case):
    def test_list_and_check_say_there_is_nothing_to_do(self):
        font = fixture("no-morx.ttf")
        code, out, err = run("--font", font, "--list")
        self.assertEqual((code, out, err), (0, "", "morx-subst: %s: no 'morx' table (the font has 1 table): there "
                                                   "is nothing to list\n" % font))
        code, out, err = run("--font", font, "--check")
        self.assertEqual((code, out, err), (0, "%s: no 'morx' table (the font has 1 table): there is nothing to "
                                               "check (note)\n" % font, ""))


class Trace(Case):
    """--trace in text: what each step did, in the words a reader needs;
    the JSON form is replayed against fontTools in test_trace_replay.py."""

    def test_a_ligature_machine_says_its_stack_and_what_it_formed(self):
        out, _ = self.expect(["--font", fixture("state/ligature-three.ttf"), "--text", "AxED", "--names",
                              "--trace"], 0)
        lines = out.splitlines()
        self.assertEqual(lines[0], "chain 0, subtable 0: ligature, trace:")
        self.assertEqual(lines[4], "  step 3: glyph 3 D, class 6; state 3 -> 0 by entry 4, flags 0xA000 "
                                   "(setComponent, performAction), actions from 0; pushed 3, popped 3 2 0, pushed 0, "
                                   "glyph 0: A -> A_E_D (ligature), glyph 2: E -> deleted, glyph 3: D -> deleted, "
                                   "glyphs 1..3 now cluster 0")
        self.assertEqual(lines[5:], ["  step 4: end of text; state 0 -> 0 by entry 0, flags 0x0000; end", "  5 steps",
                                     "A_E_D x"])

    def test_insertion_rearrangement_guard_and_stop(self):
        cases = [
            (["state/insertion.ttf", "Mb"], 0,
             "  step 1: glyph 1 b, class 6; state 0 -> 0 by entry 3, flags 0x0403 (markedInsertBefore, "
             "markedInsertCount 3), marked glyphs at 5; inserted I=0 N=0 S=0 at 0, next 5"),
            (["state/rearrangement-verbs.ttf", "ABd"], 0,
             "rearranged glyphs 0..1: A B -> B A"),
            (["state/contextual.ttf", "K"], 1, "loop guard: dontAdvance ignored, the run's step budget is spent"),
            (["state/ligature-stack.ttf", "fc"], 1, "popped 1 0, stopped on a fault"),
        ]
        for (font, text), code, line in cases:
            with self.subTest(font=font, text=text):
                code_got, out, err = run("--font", fixture(font), "--text", text, "--names", "--trace")
                self.assertEqual(code_got, code, err)
                self.assertTrue(any(line in l for l in out.splitlines()), out[:2000])

    def test_a_backward_machine_and_a_non_contextual_change(self):
        out, _ = self.expect(["--font", fixture("state/ligature-three.ttf"), "--text", "DEA", "--direction", "rtl",
                              "--names", "--trace"], 0)
        self.assertIn("chain 0, subtable 0: ligature, trace (run backward: position 0 is the run's last glyph):",
                      out)
        out, _ = self.expect(["--trace", "10", "12", "14"], 0)
        self.assertEqual(out, "subtable: non-contextual, trace:\n  glyph 0: 10 -> 100\n  glyph 1: 12 -> 102\n"
                              "100 102 14\n")

    def test_json_records_the_request_and_each_machine_change(self):
        out, _ = self.expect(["--font", fixture("state/ligature-three.ttf"), "--text", "AEB", "--features", "liga",
                              "--direction", "ltr", "--json"], 0)
        document = json.loads(out)
        self.assertEqual(document["request"]["openTypeFeatures"], [{"tag": "liga", "value": 1}])
        self.assertEqual(document["request"]["direction"], "ltr")
        changes = [c for g in document["glyphs"] for c in g["changes"]]
        self.assertEqual([(c["to"] == 0xFFFF, c["record"].split(",")[0]) for c in changes],
                         [(False, "ligature"), (True, "deleted: a component of a ligature"),
                          (True, "deleted: a component of a ligature")])
        self.assertNotIn("trace", document["subtables"][0])

    def test_a_run_too_long_to_trace_is_noted_and_still_shaped(self):
        font = fixture("state/ligature-three.ttf")
        plain, _ = self.expect(["--font", font, "--text", "AED" * 1667], 0)
        out, err = self.expect(["--font", font, "--text", "AED" * 1667, "--trace"], 0,
                               stderr_has=["--trace: a run of 5001 glyphs is longer than the 5000 a trace follows"])
        self.assertEqual(out, plain)
        out, _ = self.expect(["--font", font, "--text", "AED" * 1666 + "AE", "--trace"], 0)
        self.assertIn("  step 5000: end of text", out)

    def test_a_trace_stops_at_its_bound_and_the_run_goes_on(self):
        # Each K loops on dontAdvance to the run's budget (64 steps a glyph).
        font = fixture("state/contextual.ttf")
        code, plain, _ = run("--font", font, "--text", "K" * 1600)
        code_traced, out, err = run("--font", font, "--text", "K" * 1600, "--trace")
        self.assertEqual((code, code_traced), (1, 1), err)
        self.assertIn("--trace: the trace stops after 100000 steps of a run's state machines; the run goes on", err)
        self.assertIn("  100000 steps, and the trace stops at its bound", out)
        self.assertTrue(out.endswith(plain), "the run is printed as without --trace")

    def test_the_trace_is_printed_beside_the_page(self):
        with tempfile.TemporaryDirectory() as work:
            out, _ = self.expect(["--font", fixture("state/ligature-three.ttf"), "--text", "AED", "--trace", "--html",
                                  os.path.join(work, "page.html")], 0)
        self.assertTrue(out.startswith("chain 0, subtable 0: ligature, trace:\n  step 0: "), out)

    def test_usage(self):
        self.expect(["--font", fixture("state/contextual.ttf"), "--check", "--trace"], 2,
                    stderr_has=["--check needs --font and takes no glyphs, --text, --list, --explain, --trace or "
                                "--dump"])
        self.expect(["--trace=1", "10"], 2, stderr_has=["--trace takes no value"])


class InspectorPage(Case):
    """--html's page without a browser: it holds its data and nothing it
    would fetch; test_inspector.py loads it in Chromium."""

    def page_data(self, *args):
        with tempfile.TemporaryDirectory() as work:
            page = os.path.join(work, "page.html")
            out, _ = self.expect([*args, "--html", page], 0)
            with open(page, encoding="utf-8") as f:
                text = f.read()
        self.assertNotRegex(text, r"(src|href)=\"(https?:)?//", "the page fetches nothing")
        block = text.split('<script type="application/json" id="inspector-data">', 1)[1].split("</script>", 1)[0]
        return out, json.loads(block)

    def test_the_page_holds_the_run_its_glyphs_and_the_other_side(self):
        font = fixture("state/ligature-three.ttf")
        out, data = self.page_data("--font", font, "--text", "AxED", "--compare-features", "1:3")
        plain, _ = self.expect(["--font", font, "--text", "AxED"], 0)
        self.assertEqual(out, plain, "the run is printed as without --html")
        self.assertEqual(len(data["sides"]), 2)
        self.assertNotIn("glyphs", data["sides"][1], "one font: the second side draws with the first's glyphs")
        (run,) = data["runs"]
        self.assertEqual(run["text"], "AxED")
        self.assertEqual(run["doc"]["output"], [int(g) for g in plain.split()])
        self.assertNotEqual(run["compare"]["output"], run["doc"]["output"], "ligatures off on the other side")
        shown = set(run["doc"]["input"]) | set(run["doc"]["output"])
        self.assertTrue(shown <= {int(g) for g in data["sides"][0]["glyphs"]})

    def test_a_glyph_that_cannot_be_drawn_is_an_empty_box_with_a_note(self):
        # Glyph A's 'loca' entry (format 0: offset / 2) pointed far past 'glyf'.
        with open(fixture("state/ligature-three.ttf"), "rb") as f:
            data = bytearray(f.read())
        tables = {bytes(data[12 + 16 * k:16 + 16 * k]): struct.unpack(">III", data[16 + 16 * k:28 + 16 * k])
                  for k in range(struct.unpack(">H", data[4:6])[0])}
        loca = tables[b"loca"][1]
        struct.pack_into(">HH", data, loca + 2 * 2, 0x7000, 0x7001)
        with tempfile.TemporaryDirectory() as work:
            font = os.path.join(work, "broken-loca.ttf")
            with open(font, "wb") as f:
                f.write(data)
            page = os.path.join(work, "page.html")
            _, err = self.expect(["--font", font, "--text", "AED", "--names", "--html", page], 0,
                                 stderr_has=["--html: glyph 2 (A) of %s is an empty box: " % font])
            with open(page, encoding="utf-8") as f:
                block = f.read().split('id="inspector-data">', 1)[1].split("</script>", 1)[0]
        glyph = json.loads(block)["sides"][0]["glyphs"]["2"]
        self.assertEqual((glyph[0], glyph[2]), ("A", ""))
        self.assertIn("glyph 2", glyph[3])

    def test_usage(self):
        for args, message in [
            (["--compare-features", "liga", "10"], "--compare-features needs --html"),
            (["--font", fixture("two-chains.ttf"), "--html", "p.html", "--list"],
             "--html needs --font and takes no --list or --check"),
            (["--font", fixture("two-chains.ttf"), "--html", "p.html", "--compare-font", "x", "--compare-features",
              "liga", "1"], "compare one thing at a time"),
        ]:
            with self.subTest(args=args):
                self.expect(args, 2, stderr_has=[message])


class Mort(Case):
    """Fonts with a 'mort' table and no 'morx' (fixtures/mort/: one of each
    type from the tests' byte builder, and a non-contextual one that
    fontTools compiles from TTX): the tool reads them and names the table."""
    FONTS = ["mort-rearrangement", "mort-rearrangement-off-row", "mort-contextual", "mort-contextual-zero",
             "mort-contextual-negative", "mort-ligature", "mort-ligature-store", "mort-non-contextual",
             "mort-insertion", "noncontextual"]
    # Where the font's bytes and hb-shape part (docs/behaviour.md, 'mort').
    HB_PARTS = {"mort-contextual-negative", "mort-ligature-store", "mort-insertion"}
    TEXTS = ["ffiACB", "ABAB", "zzAzA", "ACC"]

    def font(self, name):
        return fixture(os.path.join("mort", name + ".ttf"))

    def test_list_names_the_table(self):
        for name in self.FONTS:
            out, _ = self.expect(["--font", self.font(name), "--list"], 0)
            self.assertTrue(out.startswith("'mort' version 1, 1 chain, "), name + ": " + out)
            self.assertIn("('feat' and 'mort', names in English)", out, name)
            self.assertRegex(out, r"subtable 0: type \d [a-z-]+, coverage 0x[0-9A-F]{4}, ", name)

    def test_check_and_deep_check_find_nothing(self):
        for name in self.FONTS:
            self.expect(["--font", self.font(name), "--check"], 0, "")
            out, _ = self.expect(["--font", self.font(name), "--check=deep"], 0)
            self.assertIn("deep check: 1 chain, 1 subtable", out, name)

    def test_json_and_explain_name_the_table(self):
        out, _ = self.expect(["--font", self.font("mort-ligature"), "--text", "ffi", "--json"], 0)
        document = json.loads(out)
        self.assertEqual(document["table"], "mort")
        self.assertEqual(document["subtables"][0]["coverage"], 0x0002)
        out, _ = self.expect(["--font", self.font("mort-ligature"), "--text", "ffi", "--explain", "--names"], 0)
        self.assertIn("glyph 1: f -> f_i (ligature) from f i, cluster 1", out)
        out, _ = self.expect(["--font", fixture("state/rearrangement-verbs.ttf"), "--text", "ABCDEa", "--json"], 0)
        self.assertEqual(json.loads(out)["table"], "morx")

    def test_runs_are_hb_shapes(self):
        hb_shape = shutil.which("hb-shape")
        if hb_shape is None:
            self.skipTest("hb-shape not found")
        for name in self.FONTS:
            if name in self.HB_PARTS:
                continue
            for direction in ("ltr", "rtl"):
                for features in ([], ["--features=-liga"]):
                    for text in self.TEXTS:
                        hb = subprocess.run([hb_shape, "--no-positions", "--direction=" + direction, *features,
                                             self.font(name), text], capture_output=True, text=True, check=True)
                        ours_features = ["--features", "-liga"] if features else []
                        self.expect(["--font", self.font(name), "--hb", "--direction", direction, *ours_features,
                                     "--text", text], 0, hb.stdout)

    def test_the_trace_of_each_machine_chains_and_replays(self):
        # Each step from the state the one before named ('mort' states are
        # rows the entry's byte offset points into), at the position it
        # named, and the steps' changes give the run after the subtable.
        for name in self.FONTS:
            for text in self.TEXTS:
                with self.subTest(font=name, text=text):
                    out, _ = self.expect(["--font", self.font(name), "--text", text, "--trace", "--json"], 0)
                    for record in json.loads(out)["subtables"]:
                        trace = record.get("trace")
                        if trace is None or "steps" not in trace:
                            continue
                        run = list(zip(trace["before"]["glyphs"], trace["before"]["clusters"]))
                        state, position = 0, 0
                        for step in trace["steps"]:
                            self.assertEqual((step["state"], step["position"]), (state, position), step)
                            if step["change"] is not None:
                                c = step["change"]
                                run[c["at"]:c["at"] + c["removed"]] = list(zip(c["glyphs"], c["clusters"]))
                            state, position = step["nextState"], step["next"]
                        self.assertTrue(trace["steps"][-1]["endOfText"])
                        self.assertEqual([list(x) for x in zip(*run)] if run else [[], []],
                                         [trace["after"]["glyphs"], trace["after"]["clusters"]])

    def test_the_ttx_fixture_is_current(self):
        try:
            import fontTools  # noqa: F401
        except ImportError:
            self.skipTest("fontTools not found")
        sys.path.insert(0, fixture("mort"))
        import make_mort_fixtures
        with tempfile.TemporaryDirectory() as out:
            make_mort_fixtures.main(out)
            for name in ("noncontextual.ttx", "noncontextual.ttf"):
                with open(os.path.join(out, name), "rb") as made, open(fixture("mort/" + name), "rb") as committed:
                    self.assertEqual(made.read(), committed.read(), name + " is stale: rerun make_mort_fixtures.py")


class Fixtures(unittest.TestCase):
    def test_committed_fixtures_match_the_generator(self):
        with tempfile.TemporaryDirectory() as out:
            make_fixtures.main_into(out)
            for name in sorted(os.listdir(out)):
                with open(os.path.join(out, name), "rb") as made, open(fixture(name), "rb") as committed:
                    self.assertEqual(made.read(), committed.read(), name + " is stale: rerun make_fixtures.py")


if __name__ == "__main__":
    ARGS, PICKED = sys.argv[1:], []
    if "--" in ARGS:
        ARGS, PICKED = ARGS[:ARGS.index("--")], ARGS[ARGS.index("--") + 1:]
    TOOL = ARGS[:-1] + [os.path.abspath(ARGS[-1])]
    unittest.main(argv=sys.argv[:1] + PICKED, verbosity=2)
