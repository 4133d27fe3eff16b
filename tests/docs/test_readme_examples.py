#!/usr/bin/env python3
"""Compiles and runs every C++ example a document (the README, the API
reference) marks, and checks that each prints what the document says it
prints, so that the documentation cannot drift from the code.

    test_readme_examples.py DOCUMENT CXX "FLAGS" INCLUDE_DIR "LIBRARIES" FIXTURES [EMULATOR...]

A marked example is a ```cpp block after a line `<!-- readme-example -->`
(or `<!-- readme-example: FIXTURE ARGUMENT... -->`, run with that fixture's
path and the arguments); the next ```text block is its expected output.

A line `<!-- hb-shape: FONT TEXT [FEATURE...] -->` after an example runs
that example as `example FONT TEXT FEATURE...` and compares what it prints
with `hb-shape --no-positions --no-glyph-names --utf8-clusters --features=FEATURE,... FONT
TEXT`: the example must print hb-shape's glyphs and clusters. FONT is a
fixture, or an absolute path to one of Debian's fonts, which
scripts/make-aat-fonts.py converts to AAT first. These comparisons run
when ZEMBRI_HB_SHAPE_CHECK="HB_SHAPE|MAKE_AAT_FONTS|FONT_DIR|FONTFORGE" is
in the environment (FONTFORGE may be empty: then only fixtures are
compared); otherwise each is named as not run.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

EXAMPLE = re.compile(r"<!-- readme-example(?:: ([^>]+?))? -->\s*```cpp\n(.*?)```.*?```text\n(.*?)```", re.S)
HB_SHAPE = re.compile(r"<!-- hb-shape: ([^>]+?) -->")


def examples(text):
    """(fixture and arguments, code, expected output) of each marked example."""
    return [((m.group(1) or "").split(), m.group(2), m.group(3)) for m in EXAMPLE.finditer(text)]


def hb_shape_cases(text):
    """(index of the example before it, font, text, features) of each hb-shape line."""
    starts = [m.start() for m in EXAMPLE.finditer(text)]
    cases = []
    for m in HB_SHAPE.finditer(text):
        before = [n for n, start in enumerate(starts) if start < m.start()]
        font, run_text, *features = m.group(1).split()
        cases.append((before[-1] if before else None, font, run_text, features))
    return cases


def font_path(font, fixtures, setting):
    """(the font a case names, converted when it is a source font; why it
    is not run; why it fails), two of them None."""
    if not os.path.isabs(font):
        return os.path.join(fixtures, font), None, None
    _, make_aat_fonts, font_dir, fontforge = setting
    if not os.path.exists(font):
        return None, "not installed: " + font, None
    if not fontforge:
        return None, "FontForge was not found to convert " + font, None
    done = subprocess.run([sys.executable, make_aat_fonts, "--fontforge", fontforge, font_dir, font],
                          capture_output=True, text=True, timeout=900)
    if done.returncode != 0:
        return None, None, "make-aat-fonts.py could not convert %s: %s" % (font, done.stderr.strip())
    return done.stdout.split("\t")[1], None, None


def compare_with_hb_shape(program, emulator, font, run_text, features, setting):
    """None when the example prints hb-shape's run, else what differs."""
    hb = [setting[0], "--no-positions", "--no-glyph-names", "--utf8-clusters"]
    if features:
        hb.append("--features=" + ",".join(features))
    expected = subprocess.run([*hb, font, run_text], capture_output=True, text=True, timeout=60)
    got = subprocess.run([*emulator, program, font, run_text, *features], capture_output=True, text=True,
                         timeout=60)
    if expected.returncode != 0 or not expected.stdout.startswith("["):
        return "hb-shape failed (exit %d): %s" % (expected.returncode, expected.stderr.strip())
    if got.returncode != 0 or got.stdout != expected.stdout:
        return "hb-shape gives %s, the example (exit %d) %s%s" % (expected.stdout.strip(), got.returncode,
                                                           got.stdout.strip(), got.stderr.strip())
    return None


def main():
    readme, cxx, flags, include, library, fixtures = sys.argv[1:7]
    emulator = sys.argv[7:]
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    found = examples(text)
    cases = hb_shape_cases(text)
    setting = os.environ.get("ZEMBRI_HB_SHAPE_CHECK", "")
    setting = setting.split("|") if setting else None
    failures, passed = 0, 0
    programs = {}
    with tempfile.TemporaryDirectory() as work:
        for n, (fixture, code, expected) in enumerate(found):
            source = os.path.join(work, "example%d.cpp" % n)
            program = os.path.join(work, "example%d" % n)
            with open(source, "w", encoding="utf-8") as f:
                f.write(code)
            build = subprocess.run([cxx, "-std=c++17", *shlex.split(flags), "-I", include, source,
                                    *shlex.split(library), "-o", program], capture_output=True, text=True)
            if build.returncode != 0:
                print("FAIL: example %d does not compile:\n%s" % (n, build.stderr))
                failures += 1
                continue
            programs[n] = program
            args = [os.path.join(fixtures, fixture[0]), *fixture[1:]] if fixture else []
            done = subprocess.run([*emulator, program, *args], capture_output=True, text=True, timeout=60)
            ok = done.returncode == 0 and done.stdout == expected
            failures, passed = failures + (0 if ok else 1), passed + (1 if ok else 0)
            print("%s: example %d%s" % ("ok" if ok else "FAIL", n, "" if ok else
                                        "\nexpected:\n%sgot (exit %d):\n%s%s" % (expected, done.returncode,
                                                                              done.stdout, done.stderr)))
        for n, font, run_text, features in cases:
            label = "example %s on %s, %r, features %s, against hb-shape" % (n, font, run_text, features or "none")
            if n is None:
                print("FAIL: %s: no example before it" % label)
                failures += 1
                continue
            if setting is None:
                print("not run: %s (ZEMBRI_HB_SHAPE_CHECK is not set)" % label)
                continue
            if n not in programs:
                continue  # its compile failure is counted above
            path, skipped, problem = font_path(font, fixtures, setting)
            if skipped:
                print("not run: %s (%s)" % (label, skipped))
                continue
            problem = problem or compare_with_hb_shape(programs[n], emulator, path, run_text, features, setting)
            failures, passed = failures + (1 if problem else 0), passed + (0 if problem else 1)
            print("%s: %s%s" % ("FAIL" if problem else "ok", label, ": " + problem if problem else ""))
    if not found:
        print("FAIL: %s marks no example" % readme)
        failures += 1
    print("%d passed, %d failed" % (passed, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
