#!/usr/bin/env python3
"""morx-subst --html in a real browser: Debian's Chromium, headless, loads
each page (all rows drawn at once, ?eager), and the rendered DOM is read
back and checked against --json for the same run.

    test_inspector.py CHROMIUM FIXTURE_DIR AAT_FONT_DIR [EMULATOR...] MORX_SUBST

AAT_FONT_DIR may be empty or lack FreeSerif Bold: the 1,000-glyph page is
then left out, and says so.

For each run: the page's script ran to its end with no error; the first
row is the input and the last the output, glyph for glyph; there is a row
for each subtable that changed the run and none for one that did not; a
row of a subtable that kept the run's length marks each glyph that
differs from the row before as the subtable's type changes it (a
ligature formed, its components deleted, glyphs moved or substituted),
as many as the JSON document says it changed, and an insertion row marks
as many glyphs inserted as the run grew by; every glyph the page draws has a
symbol (from the font's outlines, which the fixtures made from TTX do not
have), the deleted glyph a box.
"""
import html.parser
import json
import os
import subprocess
import sys
import tempfile


class Dom(html.parser.HTMLParser):
    """The rows (kind, count, cells) and symbols of a dumped page."""

    def __init__(self):
        super().__init__()
        self.rows, self.symbols, self.body, self.differs = [], {}, {}, None
        self._symbol = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "body":
            self.body = a
        elif tag == "article" and "data-differs" in a:
            self.differs = int(a["data-differs"])
        elif tag == "section" and "row" in a.get("class", "").split():
            self.rows.append({"kind": a["data-kind"], "count": int(a["data-count"]), "cells": []})
        elif tag == "div" and "g" in a.get("class", "").split() and self.rows:
            self.rows[-1]["cells"].append((int(a["data-gid"]), a.get("data-mark", "")))
        elif tag == "symbol":
            self._symbol = a["id"]
            self.symbols[self._symbol] = ""
        elif tag == "path" and self._symbol:
            self.symbols[self._symbol] = a.get("d", "")

    def handle_endtag(self, tag):
        if tag == "symbol":
            self._symbol = None


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)
    return done


def load(chromium, page, work):
    """The page's DOM once headless Chromium has run its script, every row drawn."""
    dumped = run([chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + work,
                  "--dump-dom", "file://" + page + "?eager"])
    assert dumped.returncode == 0, dumped.stderr
    dom = Dom()
    dom.feed(dumped.stdout)
    return dom


def check_page(tool, chromium, font, args, work, label, outlined):
    page = os.path.join(work, "page.html")
    done = run([*tool, "--font", font, *args, "--html", page])
    assert done.returncode in (0, 1), "%s: %s" % (label, done.stderr)
    document = json.loads(run([*tool, "--font", font, *args, "--json", "--trace"]).stdout)
    dom = load(chromium, page, work)
    problems = []
    if dom.body.get("data-ready") != "true":
        problems.append("the page's script did not finish")
    if dom.body.get("data-errors"):
        problems.append("script errors: " + dom.body["data-errors"])
    rows = dom.rows
    if not rows or rows[0]["kind"] != "input" or rows[-1]["kind"] != "output":
        return problems + ["the rows are not input ... output: %s" % [r["kind"] for r in rows]]
    if [g for g, _ in rows[0]["cells"]] != document["input"]:
        problems.append("the input row is not the input")
    if [g for g, _ in rows[-1]["cells"]] != document["output"]:
        problems.append("the output row is not the output")
    # The subtables that changed the run, by what --json --trace says.
    changed = []
    for s in document["subtables"]:
        trace = s.get("trace")
        if s["outcome"] != "applied" or trace is None:
            continue
        if "changes" in trace:
            did = bool(trace["changes"])
        else:
            did = trace["before"] != trace["after"]
        if did:
            changed.append(s)
    middle = rows[1:-1]
    if len(middle) != len(changed):
        problems.append("%d subtable rows for %d subtables that changed the run" % (len(middle), len(changed)))
    for before, row, s in zip(rows, middle, changed):
        if row["count"] != len(row["cells"]):
            problems.append("a row of %d glyphs drew %d" % (row["count"], len(row["cells"])))
        old = [g for g, _ in before["cells"]]
        new = [g for g, _ in row["cells"]]
        marks = [m for _, m in row["cells"]]
        where = "chain %d subtable %d" % (s["chain"], s["subtable"])
        if len(old) == len(new):
            # Each changed glyph marked by what the subtable's type does.
            kind = {0: "moved", 2: "formed"}.get(s["type"], "substituted")
            want = ["" if a == b else "deleted" if b == 0xFFFF else kind for a, b in zip(old, new)]
            if marks != want:
                problems.append("%s: marks %s, the rows before and after give %s" % (where, marks, want))
            said = sum(1 for g in document["glyphs"] for c in g["changes"]
                       if (c["chain"], c["subtable"]) == (s["chain"], s["subtable"]))
            if len(document["input"]) == len(new) and said != sum(1 for m in marks if m):
                problems.append("%s: %d glyphs marked, --json says %d changed" % (where, sum(1 for m in marks if m), said))
        elif marks.count("inserted") != len(new) - len(old) or set(marks) - {"", "inserted"}:
            problems.append("%s: an insertion of %d glyphs marks %s" % (where, len(new) - len(old), marks))
    drawn = {g for row in rows for g, _ in row["cells"] if g != 0xFFFF}
    for g in drawn:
        if "g0-%d" % g not in dom.symbols:
            problems.append("glyph %d has no symbol on the page" % g)
    if outlined and not any(dom.symbols.values()):
        problems.append("no glyph of the page has an outline")
    return ["%s: %s" % (label, p) for p in problems] + (
        [] if problems else [None, dom.body.get("data-rendered-ms")])


def differing_clusters(a, b):
    """The clusters whose glyph names differ between two --json --names documents."""
    def by_cluster(document):
        found = {}
        for name, cluster in zip(document["outputNames"], document["clusters"]):
            found.setdefault(cluster, []).append(name)
        return found
    ca, cb = by_cluster(a), by_cluster(b)
    return sum(1 for c in set(ca) | set(cb) if ca.get(c) != cb.get(c))


def check_compare(tool, chromium, font, args, other, work, label):
    """A page of two sides: each side's rows are its run's, and the clusters
    the page marks as differing are those where the two outputs part."""
    page = os.path.join(work, "page.html")
    done = run([*tool, "--font", font, *args, "--html", page, *other])
    assert done.returncode in (0, 1), "%s: %s" % (label, done.stderr)
    mine = json.loads(run([*tool, "--font", font, *args, "--json", "--names"]).stdout)
    if other[0] == "--compare-features":
        theirs = json.loads(run([*tool, "--font", font, *args, "--features", other[1], "--json", "--names"]).stdout)
    else:
        theirs = json.loads(run([*tool, "--font", other[1], *args, "--json", "--names"]).stdout)
    dom = load(chromium, page, work)
    problems = []
    if dom.body.get("data-ready") != "true" or dom.body.get("data-errors"):
        problems.append("the script failed: %s" % dom.body.get("data-errors"))
    sides = [[], []]
    side = -1
    for row in dom.rows:
        side += 1 if row["kind"] == "input" else 0
        if 0 <= side < 2:
            sides[side].append(row)
    for rows, document in zip(sides, (mine, theirs)):
        if not rows or [g for g, _ in rows[-1]["cells"]] != document["output"]:
            problems.append("a side's output row is not its run's output")
        elif not all(m == "differs" for g, m in rows[-1]["cells"] if m):
            problems.append("an output row marks other than differences")
    want = differing_clusters(mine, theirs)
    if dom.differs != want:
        problems.append("the page marks %s differing clusters, the runs differ in %d" % (dom.differs, want))
    marked = sum(1 for g, m in sides[0][-1]["cells"] if m) if sides[0] else 0
    if want and not marked:
        problems.append("no glyph marked where the runs differ")
    return ["%s: %s" % (label, p) for p in problems] + ([] if problems else [None, dom.body.get("data-rendered-ms")])


def main():
    chromium, fixtures, aat_fonts = sys.argv[1:4]
    tool = sys.argv[4:]
    state = os.path.join(fixtures, "state")
    cases = [
        (os.path.join(state, "ligature-three.ttf"), ["--text", "AxEyD"], "ligature"),
        (os.path.join(state, "ligature-three.ttf"), ["--text", "yyDyExA", "--direction", "rtl"], "ligature rtl"),
        (os.path.join(state, "insertion.ttf"), ["--text", "Mbb"], "insertion"),
        (os.path.join(state, "rearrangement-verbs.ttf"), ["--text", "ABCDEb"], "rearrangement"),
        (os.path.join(state, "contextual.ttf"), ["--text", "AWB"], "contextual, a deleted glyph"),
        (os.path.join(state, "every-type.ttf"), ["--text", "ABCDE"], "every type"),
        (os.path.join(state, "contextual.ttf"), ["--text", "K"], "a dontAdvance loop"),
        (os.path.join(fixtures, "mort", "mort-ligature.ttf"), ["--text", "ffiACB"], "a 'mort' ligature"),
        (os.path.join(fixtures, "mort", "mort-rearrangement.ttf"), ["--text", "ABAB"], "a 'mort' rearrangement"),
    ]
    prose = os.path.join(os.path.dirname(os.path.abspath(__file__)), "prose")
    if aat_fonts and os.path.exists(os.path.join(aat_fonts, "FreeSerifBold.ttf")):
        with open(os.path.join(prose, sorted(os.listdir(prose))[0]), encoding="utf-8") as f:
            words = " ".join(f.read().split())
        text = (words * (1 + 1000 // max(len(words), 1)))[:1000]
        cases.append((os.path.join(aat_fonts, "FreeSerifBold.ttf"), ["--features", "smcp", "--text", text],
                      "FreeSerif Bold, small caps, 1,000 glyphs"))
    else:
        print("test_inspector: the FontForge conversions are not built: the 1,000-glyph page is left out")
    compares = [
        (os.path.join(state, "ligature-three.ttf"), ["--text", "AxEyD"], ["--compare-features", "1:3"],
         "ligatures on beside off"),
        (os.path.join(state, "ligature-three.ttf"), ["--text", "AEB"], ["--compare-font",
                                                                       os.path.join(state, "every-type.ttf")],
         "two fonts"),
        (os.path.join(state, "contextual.ttf"), ["--text", "MX"], ["--compare-features", "1:3"],
         "the same run twice"),
    ]
    failures = []
    for font, args, other, label in compares:
        with tempfile.TemporaryDirectory() as work:
            result = check_compare(tool, chromium, font, args, other, work, label)
        if result and result[0] is None:
            print("ok: %s (script %s ms)" % (label, result[1]))
        else:
            failures += result
    for font, args, label in cases:
        with tempfile.TemporaryDirectory() as work:
            result = check_page(tool, chromium, font, args, work, label, bool(aat_fonts) and font.startswith(aat_fonts))
        if result and result[0] is None:
            print("ok: %s (script %s ms)" % (label, result[1]))
        else:
            failures += result
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
