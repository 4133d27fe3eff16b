#!/usr/bin/env python3
"""Compares morx-subst with fontTools and hb-shape on real fonts: Debian's
Linux Libertine and Biolinum, converted by Debian's FontForge into fonts
with a 'morx' table (FontForge writes format-4 lookups the AAT way).

    test_fontforge_fonts.py FONTFORGE FONT_DIR [EMULATOR...] PATH_TO_MORX_SUBST

With ZEMBRI_README_EXAMPLE="README|CXX|FLAGS|INCLUDE_DIR|LIBRARY" in the
environment, the README's whole-font example is also compiled and run on
each font with small capitals and compared with hb-shape.

Each converted font is cut down to what the comparison is about: the
'morx' chain keeps only its non-contextual subtables, byte for byte as
FontForge wrote them, and the OpenType layout tables go, so that hb-shape
shapes through 'morx' too. Then
  - each subtable, read with the tool's default offset reading, must give
    every glyph of the font the substitute that fontTools' lookup reader
    gives;
  - text shaped with the default features and with small capitals and
    old-style or lining figures, asked for by OpenType tag as hb-shape is
    and by AAT setting, must come out as the same glyph ids from morx-subst
    and from hb-shape.
"""
import io
import json
import os
import shlex
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "fixtures"))
import make_fixtures as mf  # noqa: E402
from fontTools.ttLib import TTFont  # noqa: E402

FONTS = ["LinBiolinum_R.otf", "LinLibertine_R.otf"]
TEXT = "Hello, World! Quick brown fox 0123456789 jumps; affine office"
# Text that the source fonts' OpenType ligatures leave alone, so that
# hb-shape's names are the cmap's glyphs.
NAME_TEXT = "Hi, Hello World 0123456789"
# (name, hb-shape features, morx-subst features). Libertine has small
# capitals only as the deprecated letterCase:smallCaps (3:3), which 'smcp'
# falls back to where the font has no lowerCase:lowerCaseSmallCaps (37:1);
# 'onum' and 'lnum' are number case (21:0, 21:1).
FEATURES = [
    ("default", [], []),
    ("small capitals", ["--features=smcp"], ["--features", "smcp"]),
    ("small capitals as AAT 3:3", ["--features=smcp"], ["--features", "3:3"]),
    ("old-style figures", ["--features=onum"], ["--features", "+onum"]),
    ("lining figures", ["--features=lnum"], ["--features", "lnum=1"]),
    ("small capitals off", ["--features=-smcp"], ["--features", "smcp=0"]),
]


def non_contextual_only(data):
    """The font with only the non-contextual subtables of its 'morx' and no
    GSUB, GPOS or GDEF; subtable bytes are kept as they are."""
    font = TTFont(io.BytesIO(data))
    tables = {tag: font.reader[tag] for tag in font.reader.keys() if tag not in ("GSUB", "GPOS", "GDEF")}
    morx = tables["morx"]
    version, n_chains = struct.unpack(">HxxI", morx[:8])
    at, chains, subtables = 8, [], []
    for _ in range(n_chains):
        flags, length, n_features, n_subtables = struct.unpack(">IIII", morx[at:at + 16])
        features = morx[at + 16:at + 16 + 12 * n_features]
        sub_at, kept = at + 16 + 12 * n_features, []
        for _ in range(n_subtables):
            sub_length, coverage = struct.unpack(">II", morx[sub_at:sub_at + 8])
            if coverage & 0xFF == mf.NONCONTEXTUAL:
                kept.append(morx[sub_at:sub_at + sub_length])
            sub_at += sub_length
        chains.append(struct.pack(">IIII", flags, 16 + len(features) + sum(map(len, kept)), n_features, len(kept))
                      + features + b"".join(kept))
        subtables += kept
        at += length
    tables["morx"] = struct.pack(">HHI", version, 0, len(chains)) + b"".join(chains)
    return mf.sfnt(tables), subtables


def build_readme_example(work):
    """The README's whole-font example, compiled; None when not asked for."""
    setting = os.environ.get("ZEMBRI_README_EXAMPLE")
    if not setting:
        return None
    readme, cxx, flags, include, library = setting.split("|")
    sys.path.insert(0, os.path.join(HERE, "..", "docs"))
    import test_readme_examples  # noqa: E402
    with open(readme, encoding="utf-8") as f:
        # The example that takes a feature and glyph values (run on two-chains.ttf there).
        whole_font = [code for fixture, code, _ in test_readme_examples.examples(f.read())
                      if fixture and fixture[0] == "two-chains.ttf"]
    source, program = os.path.join(work, "example.cpp"), os.path.join(work, "example")
    with open(source, "w", encoding="utf-8") as f:
        f.write(whole_font[0])
    subprocess.run([cxx, "-std=c++17", *shlex.split(flags), "-I", include, source, library, "-o", program],
                   check=True)
    return program


def run_readme_example(program, emulator, tool, font, expected):
    """Runs the example with 'smcp' on the glyphs of TEXT; what differs from
    `expected` (hb-shape's glyphs), or None."""
    report = json.loads(subprocess.run([*tool, "--font", font, "--json", "--text", TEXT], capture_output=True,
                                       text=True, timeout=60).stdout)
    done = subprocess.run([*emulator, program, font, "smcp", *map(str, report["input"])], capture_output=True,
                          text=True, timeout=60)
    last = done.stdout.splitlines()[-1].split() if done.stdout else []
    got = [int(g) for g in last[:-2] if g != "65535"]
    if done.returncode != 0 or last[-2:] != ["status", "0"] or got != expected:
        return "hb-shape %s, the example %r (exit %d)" % (expected, last, done.returncode)
    return None


def compare_feature_list(tool, path, font):
    """Checks `--list --json`'s font features against what fontTools reads
    of the font's 'feat' and 'name': every setting of 'feat' in its order,
    exclusive, the default of an exclusive type, and the names in English
    and in every language; None when all agree, else what differs."""
    done = subprocess.run([*tool, "--font", path, "--list", "--json"], capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        return "exit %d: %s" % (done.returncode, done.stderr.strip())
    listed = json.loads(done.stdout)["fontFeatures"]
    names = font["name"]

    def every_name(name_id):
        return sorted((r.platformID, r.platEncID, r.langID, r.toUnicode()) for r in names.names
                      if r.nameID == name_id and (r.platformID in (0, 3) or (r.platformID, r.platEncID) == (1, 0)))

    def ours(entries):
        return sorted((e["platform"], e["encoding"], e["languageId"], e["text"]) for e in entries)

    expected = []
    for feature in font["feat"].table.FeatureNames.FeatureName:
        exclusive = bool(feature.FeatureFlags & 0x8000)
        default = feature.FeatureFlags & 0xFF if feature.FeatureFlags & 0x4000 else 0
        for index, setting in enumerate(feature.Settings.Setting):
            expected.append((feature.FeatureType, setting.SettingValue, exclusive,
                             index == default if exclusive else None, names.getDebugName(feature.FeatureNameID),
                             names.getDebugName(setting.SettingNameID), every_name(feature.FeatureNameID),
                             every_name(setting.SettingNameID)))
    got = [(e["type"], e["setting"], e["exclusive"], e["featDefault"], e["typeName"], e["settingName"],
            ours(e["typeNames"]), ours(e["settingNames"])) for e in listed if e["inFeat"]]
    if not expected:
        return "the font has no 'feat' settings: nothing to compare"
    if got != expected:
        bad = [(g, x) for g, x in zip(got, expected) if g != x][:1]
        return "%d settings listed, %d in fontTools' 'feat'; first difference (ours, fontTools'): %s" % (
            len(got), len(expected), bad)
    return None


def main():
    fontforge, font_dir = sys.argv[1:3]
    tool = sys.argv[3:-1] + [os.path.abspath(sys.argv[-1])]
    compared, failures, shaped, checks = 0, [], 0, 0
    outputs = {}
    with tempfile.TemporaryDirectory() as work:
        example = build_readme_example(work)
        for name in FONTS:
            # The source font has CFF outlines and a 'post' of format 3: its
            # names come from the CFF charset, as fontTools and hb-shape read it.
            source = os.path.join(font_dir, name)
            order = TTFont(source).getGlyphOrder()
            named = subprocess.run([*tool, "--font", source, "--names", *map(str, range(len(order)))],
                                   capture_output=True, text=True, timeout=60).stdout.split()
            hb_names = subprocess.run(["hb-shape", "--no-positions", "--no-clusters", source, NAME_TEXT],
                                      capture_output=True, text=True, timeout=60).stdout.strip().strip("[]").split("|")
            ours_names = subprocess.run([*tool, "--font", source, "--names", "--text", NAME_TEXT], capture_output=True,
                                        text=True, timeout=60).stdout.split()
            checks += 2
            if named != order:
                bad = [g for g in range(len(order)) if g >= len(named) or named[g] != order[g]]
                failures.append("%s: %d of %d CFF glyph names differ from fontTools' (first: glyph %s)" %
                                (name, len(bad), len(order), bad[:1]))
            if ours_names != hb_names:
                failures.append("%s: names of the text: hb-shape %s, morx-subst %s" % (name, hb_names, ours_names))
            print("%s: %d CFF glyph names as fontTools reads them, the text's names as hb-shape gives them" %
                  (name, len(order)))
            converted = os.path.join(work, name + ".ttf")
            script = "import fontforge\nf = fontforge.open(%r)\nf.generate(%r, flags=('apple', 'opentype'))\n" % (
                os.path.join(font_dir, name), converted)
            subprocess.run([fontforge, "-lang=py", "-c", script], capture_output=True, timeout=300, check=True)
            with open(converted, "rb") as f:
                data, subtables = non_contextual_only(f.read())
            path = os.path.join(work, "cut-" + name + ".ttf")
            with open(path, "wb") as f:
                f.write(data)
            font = TTFont(io.BytesIO(data))
            checks += 1
            problem = compare_feature_list(tool, path, font)
            if problem:
                failures.append("%s, --list: %s" % (name, problem))
            else:
                print("%s: --list gives the 'feat' settings and 'name' names that fontTools reads" % name)
            num_glyphs = font["maxp"].numGlyphs
            glyphs = " ".join(map(str, range(num_glyphs)))
            morx_subtables = font["morx"].table.MorphChain[0].MorphSubtable
            for index, (raw, parsed) in enumerate(zip(subtables, morx_subtables)):
                expected = {font.getGlyphID(k): font.getGlyphID(v) for k, v in parsed.SubStruct.Substitution.items()}
                sub_path = os.path.join(work, "subtable.bin")
                with open(sub_path, "wb") as f:
                    f.write(raw)
                done = subprocess.run([*tool, "--subtable", sub_path], input=glyphs,
                                      capture_output=True, text=True, timeout=60)
                got = [int(g) for g in done.stdout.split()]
                compared += num_glyphs
                checks += 1
                bad = [g for g in range(num_glyphs) if g >= len(got) or got[g] != expected.get(g, g)]
                if done.returncode != 0 or bad:
                    failures.append("%s subtable %d: %d glyphs differ from fontTools (exit %d)" %
                                    (name, index, len(bad), done.returncode))
            for label, hb_features, our_features in FEATURES:
                hb = subprocess.run(["hb-shape", "--no-positions", "--no-clusters", "--no-glyph-names", *hb_features,
                                     path, TEXT], capture_output=True, text=True, timeout=60)
                expected = [int(g) for g in hb.stdout.strip().strip("[]").split("|")]
                ours = subprocess.run([*tool, "--font", path, *our_features, "--text", TEXT],
                                      capture_output=True, text=True, timeout=60)
                got = [int(g) for g in ours.stdout.split() if g != "65535"]
                shaped += 1
                checks += 1
                outputs[(name, label)] = got
                if ours.returncode != 0 or got != expected:
                    failures.append("%s, %s: hb-shape %s, morx-subst %s" % (name, label, expected, got))
            if example is not None:
                checks += 1
                problem = run_readme_example(example, tool[:-1], tool, path, outputs[(name, "small capitals")])
                if problem:
                    failures.append("%s, the README's whole-font example: %s" % (name, problem))
                else:
                    print("%s: the README's whole-font example with smcp gives hb-shape's glyphs" % name)
            print("%s: %d non-contextual subtables compared with fontTools, %d feature settings with hb-shape" %
                  (name, len(subtables), len(FEATURES)))
    # The features must change something, or the comparison shows nothing.
    for name in FONTS:
        changed = [label for label, _, _ in FEATURES[1:] if outputs.get((name, label)) != outputs.get((name, "default"))]
        checks += 1
        if not changed:
            failures.append("%s: no feature changed the run" % name)
        else:
            print("%s: %s change the run" % (name, ", ".join(changed)))
    for failure in failures:
        print("FAIL: " + failure)
    print("compared %d glyph lookups with fontTools and %d shaped runs with hb-shape" % (compared, shaped))
    print("%d passed, %d failed" % (checks - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
