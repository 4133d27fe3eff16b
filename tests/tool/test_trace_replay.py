#!/usr/bin/env python3
"""morx-subst --trace, replayed against the state tables as fontTools reads
them, on every case of the state-machine fixtures (test_state_machines.py).

    MORX_SUBST=PATH python3 -m pytest test_trace_replay.py

For each state machine a run met, the trace's steps must be the machine's
own: from state 0 at position 0, each step's class the class fontTools
gives its glyph, its entry's new state and flags those fontTools decodes
for that state and class, the next step in the state and at the position
the step named; what each step changed must be what its entry asks for
(the contextual lookups, the ligature actions with their components, the
insertion lists, a rearrangement's glyphs); and the changes, applied in
order to the run before the subtable, must give the run after it, one
subtable's run the next one's, down to the run the tool prints.
"""
import json
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import test_state_machines as tsm  # noqa: E402

DELETED = 0xFFFF
# The flags each type's entries hold, by fontTools' names of them.
FLAGS = {
    0: {"MarkFirst": 0x8000, "DontAdvance": 0x4000, "MarkLast": 0x2000},
    1: {"SetMark": 0x8000, "DontAdvance": 0x4000},
    2: {"SetComponent": 0x8000, "DontAdvance": 0x4000},
    5: {"SetMark": 0x8000, "DontAdvance": 0x4000, "CurrentIsKashidaLike": 0x2000, "MarkedIsKashidaLike": 0x1000,
        "CurrentInsertBefore": 0x0800, "MarkedInsertBefore": 0x0400},
}


def traced_run(c):
    command = tsm.tool_or_skip()
    args = [*command, "--font", tsm.font_path(c.font), "--offsets", "lookup", "--trace", "--json",
            "--direction", c.direction, *c.ours_features, "--text", c.text]
    done = subprocess.run(args, capture_output=True, text=True, timeout=300)
    assert done.returncode in (0, 1), done.stderr
    return json.loads(done.stdout)


def fonttools_subtables(font):
    """{(chain, subtable): (type, fontTools' subtable)} of the font's 'morx'."""
    found = {}
    for chain, morph_chain in enumerate(font["morx"].table.MorphChain):
        for index, subtable in enumerate(morph_chain.MorphSubtable):
            found[(chain, index)] = (subtable.MorphType, subtable.SubStruct)
    return found


def check_machine(kind, table, trace, name, glyph_id):
    """One state machine's trace against fontTools' reading of its table."""
    run = list(zip(trace["before"]["glyphs"], trace["before"]["clusters"]))
    steps = trace["steps"]
    assert steps, "a machine that ran took at least its end-of-text step"
    state, position, mark = 0, 0, 0
    for step in steps:
        where = "step %d" % step["step"]
        assert (step["state"], step["position"]) == (state, position), where
        assert step["endOfText"] == (position >= len(run)), where
        if not step["endOfText"]:
            assert step["glyph"] == run[position][0], where
            want_class = 2 if step["glyph"] == DELETED else table.GlyphClasses.get(name(step["glyph"]), 1)
            if want_class >= table.GlyphClassCount:
                want_class = 1
            assert step["class"] == want_class, where
        else:
            assert step["class"] == 0, where
        if step["entry"] is None:
            assert step["stopped"], where
            break
        entry = table.States[state].Transitions[step["class"]]
        assert step["nextState"] == entry.NewState, where
        for attribute, bit in FLAGS[kind].items():
            assert bool(step["flags"] & bit) == getattr(entry, attribute), "%s: %s" % (where, attribute)
        glyphs_before = [g for g, _ in run]
        change = step["change"]
        if change is not None:
            at, removed = change["at"], change["removed"]
            run[at:at + removed] = list(zip(change["glyphs"], change["clusters"]))
        glyphs_after = [g for g, _ in run]
        eot = step["endOfText"]
        if step["stopped"]:
            assert change is None, where + ": a machine that stops leaves the run whole"
            break
        if kind == 0:
            assert step["flags"] & 0xF == entry.Verb, where
            assert sorted(glyphs_after) == sorted(glyphs_before), where + ": a rearrangement only moves glyphs"
        elif kind == 1:
            assert step["payload"] == [entry.MarkIndex, entry.CurrentIndex], where
            if not eot:
                want = list(glyphs_before)
                for index, at in ((entry.MarkIndex, mark), (entry.CurrentIndex, position)):
                    lookup = table.PerGlyphLookups[index] if index != 0xFFFF else None
                    if lookup is not None and at < len(want) and name(want[at]) in lookup:
                        want[at] = glyph_id(lookup[name(want[at])])
                assert glyphs_after == want, where + ": the entry's lookups"
                if entry.SetMark:
                    mark = position
        elif kind == 2:
            assert bool(step["flags"] & 0x2000) == bool(entry.Actions), where + ": performAction"
            popped = step["popped"]
            if entry.Actions and popped and not eot:
                total, since_store = 0, []
                for k, action in enumerate(entry.Actions):
                    if k >= len(popped):
                        break  # the stack ran out: the list ends with what it stored
                    at = popped[k]
                    total += table.LigComponents[glyphs_before[at] + action.GlyphIndexDelta]
                    if action.Store or k == len(entry.Actions) - 1:
                        assert glyphs_after[at] == glyph_id(table.Ligatures[total]), where + ": the ligature"
                        assert all(glyphs_after[p] == DELETED for p in since_store), where + ": its components"
                        since_store = []
                    else:
                        since_store.append(at)
            else:
                assert glyphs_after == glyphs_before, where
        elif kind == 5:
            inserted = len(glyphs_after) - len(glyphs_before)
            lists = [entry.CurrentInsertionAction, entry.MarkedInsertionAction]
            assert inserted in (0, sum(len(names) for names in lists)), where + ": the entry's glyphs"
            if inserted and change["removed"] == 0:
                names = [name(g) for g in change["glyphs"]]
                assert names in (lists[0], lists[1], lists[1] + lists[0], lists[0] + lists[1]), where
        if step["stopped"] or eot:
            break
        state = entry.NewState
        position = step["next"]
        assert step["dontAdvance"] == (position == step["position"]) or kind == 5, where
    assert step["endOfText"] or step["stopped"], "the trace ends at end of text or where the machine stopped"
    assert [g for g, _ in run] == trace["after"]["glyphs"], "the changes give the run after the subtable"
    assert [c for _, c in run] == trace["after"]["clusters"]
    return run


# The cases whose machines end: a loop's trace is checked too, as far as
# the loop guard.
@pytest.mark.parametrize("c", tsm.CASES, ids=tsm.case_id)
def test_the_trace_replays_to_the_printed_run(c):
    from fontTools.ttLib import TTFont

    document = traced_run(c)
    font = TTFont(tsm.font_path(c.font))
    tables = fonttools_subtables(font)
    run = list(zip(document["input"], range(len(document["input"]))))
    if document["output"] is None:
        pytest.skip("no run printed")
    backward = c.direction in ("rtl", "btt")
    traced = 0
    for record in document["subtables"]:
        if record["outcome"] != "applied":
            continue
        kind, table = tables[(record["chain"], record["subtable"])]
        trace = record["trace"]
        if kind == 4:
            for change in trace["changes"]:
                assert run[change["position"]][0] == change["from"]
                run[change["position"]] = (change["to"], run[change["position"]][1])
            continue
        seen = run[::-1] if record["backward"] else run
        assert [g for g, _ in seen] == trace["before"]["glyphs"], "the run the machine began with"
        after = check_machine(kind, table.StateTable, trace, font.getGlyphName, font.getGlyphID)
        run = after[::-1] if record["backward"] else after
        traced += 1
    if traced == 0:  # the features turned every machine off
        assert document["output"] == document["input"]
    kept = [(g, cl) for g, cl in run if g != DELETED]
    assert [g for g, _ in kept] == document["output"], "the last subtable's run, less its deleted glyphs, is the output"
    if not backward and DELETED not in [g for g, _ in run]:
        assert [cl for _, cl in kept] == document["clusters"]
