#!/usr/bin/env python3
"""Compiles and runs every C++ example a document (the README, the API
reference) marks, and checks that
each prints what the README says it prints, so that the documentation
cannot drift from the code.

    test_readme_examples.py README CXX "FLAGS" INCLUDE_DIR LIBRARY FIXTURES [EMULATOR...]

A marked example is a ```cpp block after a line `<!-- readme-example -->`
(or `<!-- readme-example: FIXTURE ARGUMENT... -->`, run with that fixture's
path and the arguments); the next ```text block is its expected output.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile


def examples(text):
    """(fixture and arguments, code, expected output) of each marked example."""
    pattern = re.compile(r"<!-- readme-example(?:: ([^>]+?))? -->\s*```cpp\n(.*?)```.*?```text\n(.*?)```", re.S)
    return [((m.group(1) or "").split(), m.group(2), m.group(3)) for m in pattern.finditer(text)]


def main():
    readme, cxx, flags, include, library, fixtures = sys.argv[1:7]
    emulator = sys.argv[7:]
    with open(readme, encoding="utf-8") as f:
        found = examples(f.read())
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for n, (fixture, code, expected) in enumerate(found):
            source = os.path.join(work, "example%d.cpp" % n)
            program = os.path.join(work, "example%d" % n)
            with open(source, "w", encoding="utf-8") as f:
                f.write(code)
            build = subprocess.run([cxx, "-std=c++17", *shlex.split(flags), "-I", include, source, library,
                                    "-o", program], capture_output=True, text=True)
            if build.returncode != 0:
                print("FAIL: example %d does not compile:\n%s" % (n, build.stderr))
                failures += 1
                continue
            args = [os.path.join(fixtures, fixture[0]), *fixture[1:]] if fixture else []
            done = subprocess.run([*emulator, program, *args], capture_output=True, text=True, timeout=60)
            ok = done.returncode == 0 and done.stdout == expected
            failures += 0 if ok else 1
            print("%s: example %d%s" % ("ok" if ok else "FAIL", n, "" if ok else
                                        "\nexpected:\n%sgot (exit %d):\n%s%s" % (expected, done.returncode,
                                                                              done.stdout, done.stderr)))
    if not found:
        print("FAIL: %s marks no example" % readme)
        failures += 1
    print("%d passed, %d failed" % (len(found) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
