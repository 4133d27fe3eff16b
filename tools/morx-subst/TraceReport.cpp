// --trace: every step of every state machine, as the machine reports it,
// with what the step's action did to the run; and every change a
// non-contextual subtable made. Text lines for standard output, or each
// subtable's "trace" object in --json.
#include "tools/morx-subst/TextReport.h"

#include <algorithm>

#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/IndicRearrangementProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "tools/morx-subst/ReportText.h"

namespace zembri_48 {

// Follows the run through a subtable by keeping a copy of its glyphs and clusters and comparing
// the run with that copy after each step. startTrace makes the copy, step finds the span that
// differs, writes it as JSON, text or both and then brings the copy up to date, and finishTrace
// closes the record. The calls must come in that order, and the stack changes a step reports must
// have been gathered in stackChanges_ before it. A non-contextual subtable has no steps, so for it
// finishTrace alone compares before_ with run_.
std::string jsonString(const std::string &text); // JsonReport.cpp

namespace {

// Indexed by the entry's verb number, so the order must not change. Capital letters are the glyphs
// that move and x is what lies between them: verb 3, AxD=>DxA, swaps the first and the last glyph
// of the marked range.
const char *const kVerbNames[16] = {"no change", "Ax=>xA",     "xD=>Dx",     "AxD=>DxA",  "ABx=>xAB",   "ABx=>xBA",
                                    "xCD=>CDx",  "xCD=>DCx",   "AxCD=>CDxA", "AxCD=>DCxA", "ABxD=>DxAB", "ABxD=>DxBA",
                                    "ABxCD=>CDxAB", "ABxCD=>CDxBA", "ABxCD=>DCxAB", "ABxCD=>DCxBA"};

// The names of the flags an entry of `type` sets, dontAdvance included;
// a 'mort' ligature entry's low bits are its action list's offset.
std::string flagNames(uint8_t type, uint16_t flags, MorphTable table)
{
    // Here the low bits belong to an offset, and some of them may coincide with the bit that means
    // performAction in a 'morx' entry. Only the two flags are tested, so that an offset is never
    // named as a flag.
    if (table == MorphTable::mort && type == mstLigatureSubstitution) {
        std::string names = (flags & kLigatureSetComponent) != 0 ? "setComponent" : "";
        if ((flags & kEntryDontAdvance) != 0) {
            // The conditional gives a plain character pointer, so the other operand has to be a
            // std::string for + to join them.
            names += (names.empty() ? "" : ", ") + std::string("dontAdvance");
        }
        return names;
    }
    // Names come out in the order of these arrays, not in the order of the bits' values.
    struct Flag {
        uint16_t bit;
        const char *name;
    };
    static const Flag rearrangement[] = {{kRearrangementMarkFirst, "markFirst"}, {kEntryDontAdvance, "dontAdvance"},
                                         {kRearrangementMarkLast, "markLast"}};
    static const Flag contextual[] = {{kContextualSetMark, "setMark"}, {kEntryDontAdvance, "dontAdvance"}};
    static const Flag ligature[] = {{kLigatureSetComponent, "setComponent"}, {kEntryDontAdvance, "dontAdvance"},
                                    {kLigaturePerformAction, "performAction"}};
    static const Flag insertion[] = {{kInsertionSetMark, "setMark"},
                                     {kEntryDontAdvance, "dontAdvance"},
                                     {kInsertionCurrentIsKashidaLike, "currentIsKashidaLike"},
                                     {kInsertionMarkedIsKashidaLike, "markedIsKashidaLike"},
                                     {kInsertionCurrentBefore, "currentInsertBefore"},
                                     {kInsertionMarkedBefore, "markedInsertBefore"}};
    const Flag *list = nullptr;
    size_t count = 0;
    // Each count must equal its array's length, or the loop below would miss a flag or read past
    // the end. A type with no case here keeps a count of 0 and gets no flag names.
    switch (type) {
    case mstIndicRearrangement: list = rearrangement, count = 3; break;
    case mstContextualGlyphSubstitution: list = contextual, count = 2; break;
    case mstLigatureSubstitution: list = ligature, count = 3; break;
    case mstContextualGlyphInsertion: list = insertion, count = 6; break;
    default: break;
    }
    std::string names;
    for (size_t k = 0; k < count; k += 1) {
        if ((flags & list[k].bit) != 0) {
            names += (names.empty() ? "" : ", ") + std::string(list[k].name);
        }
    }
    // The verb is a number in the low bits, not a flag, so it is added apart from the list, and
    // verb 0 is left unsaid as it moves nothing. Flags 0xA003 give "markFirst, markLast, verb 3
    // AxD=>DxA".
    if (type == mstIndicRearrangement && (flags & kRearrangementVerbMask) != 0) {
        names += (names.empty() ? "" : ", ") +
                 formatText("verb %u %s", flags & kRearrangementVerbMask, kVerbNames[flags & kRearrangementVerbMask]);
    }
    // The two counts are packed as five-bit numbers below the flags, and a count of 0 is left out.
    // Flags 0x0041 give "currentInsertCount 2, markedInsertCount 1".
    if (type == mstContextualGlyphInsertion) {
        for (const auto &insertCount : {std::make_pair("currentInsertCount", insertionCurrentCount(flags)),
                                  std::make_pair("markedInsertCount", insertionMarkedCount(flags))}) {
            if (insertCount.second != 0) {
                names += (names.empty() ? "" : ", ") + formatText("%s %u", insertCount.first, insertCount.second);
            }
        }
    }
    return names;
}

// What an entry's payload words say, in words: 'morx' entries hold
// indices (0xFFFF: none), 'mort' ones offsets from the subtable's body
// (0: none; a contextual one in words, signed).
std::string payloadText(uint8_t type, const StateMachineStepTrace &step, MorphTable table)
{
    const bool mort = table == MorphTable::mort;
    const uint16_t none = mort ? 0 : 0xFFFF;
    // The two words of a contextual or insertion entry, each said only
    // where it names something.
    const auto pair = [&](const char *first, const char *second, bool isSigned) {
        std::string text;
        for (uint32_t w = 0; w < 2; w += 1) {
            if (step.payload[w] == none) {
                continue;
            }
            // With isSigned, a word of 0xFFFE is said as -2, a table offset that points backward;
            // without it the same word is 65534. The test for `none` comes first and looks at the
            // raw word.
            const int value = isSigned ? static_cast<int16_t>(step.payload[w]) : step.payload[w];
            text += (text.empty() ? "" : ", ") + formatText("%s %d", w == 0 ? first : second, value);
        }
        return text;
    };
    // `pair` reads both payload words, so it is called only for an entry that carries exactly two.
    if (type == mstContextualGlyphSubstitution && step.payloadWords == 2) {
        return mort ? pair("mark table at word", "current table at word", true)
                    : pair("mark lookup", "current lookup", false);
    }
    // A 'mort' ligature entry keeps its action offset within the flags, so this case looks there
    // and does not ask how many payload words there are.
    if (type == mstLigatureSubstitution && mort && (step.flags & kMortLigatureActionMask) != 0) {
        return formatText("actions at byte %u", step.flags & kMortLigatureActionMask);
    }
    // A 'morx' entry's action index counts only when performAction is set, so without the flag the
    // word is not mentioned, whatever it holds.
    if (type == mstLigatureSubstitution && !mort && step.payloadWords >= 1 &&
        (step.flags & kLigaturePerformAction) != 0) {
        return formatText("actions from %u", step.payload[0]);
    }
    if (type == mstContextualGlyphInsertion && step.payloadWords == 2) {
        return mort ? pair("current glyphs at byte", "marked glyphs at byte", false)
                    : pair("current glyphs at", "marked glyphs at", false);
    }
    // An empty result tells the caller to add neither text nor a comma for the payload.
    return std::string();
}

// Joins with spaces, not commas, because the result is placed among phrases that commas separate:
// 2, 5 and 7 become "2 5 7".
std::string positionList(const std::vector<uint32_t> &positions)
{
    std::string text;
    for (uint32_t position : positions) {
        text += (text.empty() ? "" : " ") + formatText("%u", position);
    }
    return text;
}

// An empty vector gives "[]", so callers need no case of their own for a step that pushed, popped
// or carried nothing.
std::string jsonNumbers(const std::vector<uint32_t> &values)
{
    std::string text = "[";
    for (size_t i = 0; i < values.size(); i += 1) {
        text += (i == 0 ? "" : ", ") + formatText("%u", values[i]);
    }
    return text + "]";
}

} // namespace

// Builds the object once and keeps it as text in request_, which reads "null" until this is
// called. Both arrays are opened here with "[" and closed only where the whole object is joined,
// so a feature count of 0 still yields a valid empty array.
void TextReport::setRequest(const MorxSettings &settings)
{
    std::string features = "[";
    for (uint32_t k = 0; k < settings.featureCount; k += 1) {
        features += formatText("%s{\"type\": %u, \"setting\": %u}", k == 0 ? "" : ", ", settings.features[k].type,
                               settings.features[k].setting);
    }
    std::string openType = "[";
    for (uint32_t k = 0; k < settings.openTypeFeatureCount; k += 1) {
        const OpenTypeFeature &f = settings.openTypeFeatures[k];
        // The tag passes through jsonString, not plain quotes, because a tag may hold a character
        // that JSON wants escaped.
        openType += formatText("%s{\"tag\": ", k == 0 ? "" : ", ") + jsonString(tagText(f.tag).text) +
                    formatText(", \"value\": %u}", f.value);
    }
    static const char *const kDirections[] = {"ltr", "rtl", "ttb", "btt"};
    // Masking the direction with 3 keeps the index within the four names, whatever value the
    // setting has.
    request_ = "{\"features\": " + features + "], \"openTypeFeatures\": " + openType +
               "], \"direction\": " + jsonString(kDirections[static_cast<uint32_t>(settings.direction) & 3u]) +
               ", \"offsets\": " +
               jsonString(settings.offsets == SegmentOffsetBase::lookupTable ? "lookup" : "subtable") +
               ", \"keepDeleted\": " + (settings.keepDeleted ? "true" : "false") +
               formatText(", \"maxRunLength\": %u}", settings.maxRunLength);
}

// A run over the limit leaves tracing_ false, which makes stateMachineTracer() return null, so the
// machine gets no tracer and finishTrace has nothing to close.
void TextReport::startTrace(const MorxSubtableInfo &info, const GlyphRun &run)
{
    traced_ = info;
    // The limit is inclusive: a run of exactly 5000 glyphs is still traced.
    tracing_ = run.size() <= kTraceMaxGlyphs;
    if (!tracing_) {
        // The note is given once for this report, not again for each subtable of a long run.
        if (!traceCutNoted_) {
            addNote(formatText("--trace: a run of %u glyphs is longer than the %u a trace follows: its state machines "
                               "are not traced",
                               run.size(), kTraceMaxGlyphs));
            traceCutNoted_ = true;
        }
        return;
    }
    // Step numbers restart at 0 for each traced subtable. traceStepsLeft_ is left alone, because
    // its bound is shared by all the machines of a run.
    traceSteps_ = 0;
    traceEventful_ = false;
    stackChanges_.clear();
    traceGlyphs_.assign(run.glyphs(), run.glyphs() + run.size());
    traceClusters_.resize(run.size());
    for (uint32_t i = 0; i < run.size(); i += 1) {
        traceClusters_[i] = run.cluster(i);
    }
    if (settings_.json) {
        // The "steps" array is left open for step to append to, and finishTrace closes it. The
        // copy has to be filled first, since "before" is printed from it.
        traceJson_ = "{\"before\": {\"glyphs\": " + jsonNumbers(traceGlyphs_) +
                     ", \"clusters\": " + jsonNumbers(traceClusters_) + "}, \"steps\": [";
    }
    if (traceText_) {
        lines.push_back(label(info) + ": " + subtableTypeName(info.type) + ", trace" +
                        (info.backward ? " (run backward: position 0 is the run's last glyph)" : "") + ":");
    }
}

// Called after the step's action, so `run` already holds the result while traceGlyphs_ and
// traceClusters_ still hold the state before it. Their difference is what the step did.
void TextReport::step(const StateMachineStepTrace &step, const TracedRun &run)
{
    if (traceStepsLeft_ == 0) {
        // A machine the font makes loop, or thousands of subtables: the
        // trace stops at its bound, the run goes on.
        if (!traceStepsCut_) {
            addNote(formatText("--trace: the trace stops after %u steps of a run's state machines; the run goes on",
                               kTraceMaxSteps));
            traceStepsCut_ = true;
        }
        // Past the bound the stack changes still arrive and are dropped here, so they do not pile
        // up. The copy is no longer updated either, so the "after" that finishTrace writes is the
        // run as the last recorded step left it.
        stackChanges_.clear();
        return;
    }
    traceStepsLeft_ -= 1;
    const uint8_t type = traced_.type;
    // What the step changed: the glyphs from `at` on, `removed` of them,
    // became `glyphs` (with `clusters`). Insertion only grows the run, the
    // other types keep its length.
    const uint32_t oldSize = static_cast<uint32_t>(traceGlyphs_.size());
    const uint32_t newSize = run.size();
    uint32_t at = 0;
    const uint32_t *glyphArray = run.glyphArray();
    const uint32_t *clusterArray = run.clusterArray();
    // std::mismatch reads as many elements from the array as the copy holds, so this path needs
    // equal lengths. The earlier of the two mismatches counts: glyphs first differing at 7 and
    // clusters at 4 make `at` 4.
    if (glyphArray != nullptr && oldSize == newSize) {
        // Most steps change nothing: the arrays compared whole, fast.
        at = static_cast<uint32_t>(
            std::mismatch(traceGlyphs_.begin(), traceGlyphs_.end(), glyphArray).first - traceGlyphs_.begin());
        if (clusterArray != nullptr) {
            at = std::min(at, static_cast<uint32_t>(std::mismatch(traceClusters_.begin(), traceClusters_.end(),
                                                                  clusterArray)
                                                        .first -
                                                    traceClusters_.begin()));
        }
    }
    // Does the whole comparison where the arrays could not be used or the length changed;
    // otherwise it goes on from the place already found.
    while (at < oldSize && at < newSize && traceGlyphs_[at] == run.glyph(at) &&
           traceClusters_[at] == run.cluster(at)) {
        at += 1;
    }
    uint32_t same = 0; // the glyphs after the change
    // Counting stops at `at` in both runs, so the unchanged tail never overlaps the unchanged
    // head. Take 5 7 7 9 becoming 5 7 7 7 9, with clusters that agree: `at` is 3 and `same` is 1,
    // which leaves one new glyph, 7, and a `removed` of 0.
    while (same < oldSize - at && same < newSize - at &&
           traceGlyphs_[oldSize - 1 - same] == run.glyph(newSize - 1 - same) &&
           traceClusters_[oldSize - 1 - same] == run.cluster(newSize - 1 - same)) {
        same += 1;
    }
    // The first test catches a change within the old length. The second is needed for glyphs put
    // after the old end, where `at` reaches oldSize though the run grew.
    const bool changed = at != oldSize || oldSize != newSize;
    std::vector<uint32_t> glyphs, clusters;
    for (uint32_t i = at; changed && i < newSize - same; i += 1) {
        glyphs.push_back(run.glyph(i));
        clusters.push_back(run.cluster(i));
    }
    const uint32_t removed = changed ? oldSize - same - at : 0;
    // JSON lists pushes and pops apart, which loses how they were mixed; the text below goes back
    // to stackChanges_ for their order.
    std::vector<uint32_t> pushed, popped;
    for (const auto &change : stackChanges_) {
        (change.first ? pushed : popped).push_back(change.second);
    }

    if (settings_.json) {
        // traceSteps_ is still this step's own number here, so 0 marks the first element, which
        // takes no comma before it. nextState is null when no entry was read, and entry is null
        // when the step had none.
        traceJson_ += std::string(traceSteps_ == 0 ? "\n      " : ",\n      ") +
                      formatText("{\"step\": %u, \"position\": %u, \"endOfText\": %s, \"glyph\": %u, \"class\": %u, "
                                 "\"state\": %u, \"nextState\": ",
                                 traceSteps_, step.position, step.endOfText ? "true" : "false", step.glyph,
                                 step.glyphClass, step.state) +
                      (step.entryRead ? formatText("%u", step.nextState) : std::string("null")) +
                      ", \"entry\": " +
                      (step.entry == kNoTracedEntry ? std::string("null") : formatText("%u", step.entry)) +
                      formatText(", \"flags\": %u, \"flagNames\": ", step.flags) +
                      jsonString(flagNames(type, step.flags, table_)) + ", \"payload\": " +
                      jsonNumbers(std::vector<uint32_t>(step.payload, step.payload + step.payloadWords)) +
                      formatText(", \"dontAdvance\": %s, \"loopGuard\": %s, \"next\": %u, \"stopped\": %s",
                                 step.dontAdvance ? "true" : "false", step.loopGuard ? "true" : "false", step.next,
                                 step.stopped ? "true" : "false") +
                      ", \"pushed\": " + jsonNumbers(pushed) + ", \"popped\": " + jsonNumbers(popped) +
                      ", \"change\": " +
                      (changed ? formatText("{\"at\": %u, \"removed\": %u, \"glyphs\": ", at, removed) +
                                     jsonNumbers(glyphs) + ", \"clusters\": " + jsonNumbers(clusters) + "}"
                               : std::string("null")) +
                      "}";
    }
    if (traceText_) {
        std::string line = formatText("  step %u: ", traceSteps_);
        // The conditional binds more loosely than +, so position, glyph and class all belong to
        // its second branch, and a step at the end of text names no glyph.
        line += step.endOfText ? std::string("end of text")
                               : formatText("glyph %u ", step.position) + formatGlyph(step.glyph) +
                                     formatText(", class %u", step.glyphClass);
        // The next state and the flags mean something only once an entry was read, so the two
        // cases without one are settled first. A complete one reads "state 1 -> 2 by entry 5,
        // flags 0x8000 (setMark)".
        if (step.entry == kNoTracedEntry) {
            line += formatText("; state %u: no entry", step.state);
        } else if (!step.entryRead) {
            line += formatText("; state %u: entry %u, outside the table", step.state, step.entry);
        } else {
            line += formatText("; state %u -> %u by entry %u, flags 0x%04X", step.state, step.nextState, step.entry,
                               step.flags);
            const std::string names = flagNames(type, step.flags, table_);
            const std::string payload = payloadText(type, step, table_);
            if (!names.empty()) {
                line += " (" + names + ")";
            }
            if (!payload.empty()) {
                line += ", " + payload;
            }
        }
        std::vector<std::string> did;
        // At the end of text there is no glyph to mark, and a step that stopped on a fault is not
        // credited with setting a mark.
        if (!step.endOfText && !step.stopped) {
            const bool setsMark = (type == mstContextualGlyphSubstitution && (step.flags & kContextualSetMark) != 0) ||
                                  (type == mstContextualGlyphInsertion && (step.flags & kInsertionSetMark) != 0);
            if (setsMark) {
                did.push_back(formatText("mark at %u", step.position));
            }
            if (type == mstIndicRearrangement && (step.flags & kRearrangementMarkFirst) != 0) {
                did.push_back(formatText("first at %u", step.position));
            }
            if (type == mstIndicRearrangement && (step.flags & kRearrangementMarkLast) != 0) {
                did.push_back(formatText("last at %u", step.position));
            }
        }
        // The stack's changes in order, a word for each run of pushes or pops.
        for (size_t k = 0; k < stackChanges_.size();) {
            // k advances only in the inner loop, which takes at least one change because `push`
            // comes from the change at k. Pushes at 2 and 3 followed by pops of 3 and 2 give
            // "pushed 2 3, popped 3 2".
            std::vector<uint32_t> positions;
            const bool push = stackChanges_[k].first;
            for (; k < stackChanges_.size() && stackChanges_[k].first == push; k += 1) {
                positions.push_back(stackChanges_[k].second);
            }
            did.push_back((push ? "pushed " : "popped ") + positionList(positions));
        }
        // With equal lengths the old and new spans are equally long too, so i - at is a valid
        // index into glyphs and clusters for every i of the span.
        if (changed && oldSize == newSize) {
            // The glyphs, then the clusters: a run of glyphs that took one
            // cluster is said once.
            uint32_t firstMoved = at + removed, lastMoved = 0;
            // The starting values form an empty range, first above last, which remains if only
            // clusters changed. Glyphs at the span's edges that changed only their cluster are
            // thus kept out of the range.
            for (uint32_t i = at; i < at + removed; i += 1) {
                if (traceGlyphs_[i] != glyphs[i - at]) {
                    firstMoved = std::min(firstMoved, i);
                    lastMoved = i;
                }
            }
            // A rearrangement moves glyphs as a group, so it is told as one range before and
            // after; a line for each position would look like substitutions.
            if (type == mstIndicRearrangement && firstMoved <= lastMoved) {
                std::string was, now;
                for (uint32_t i = firstMoved; i <= lastMoved; i += 1) {
                    was += (i == firstMoved ? "" : " ") + formatGlyph(traceGlyphs_[i]);
                    now += (i == firstMoved ? "" : " ") + formatGlyph(glyphs[i - at]);
                }
                did.push_back(formatText("rearranged glyphs %u..%u: ", firstMoved, lastMoved) + was + " -> " + now);
            }
            for (uint32_t i = at; i < at + removed && type != mstIndicRearrangement; i += 1) {
                const uint32_t from = traceGlyphs_[i], to = glyphs[i - at];
                if (from != to) {
                    // Of the glyphs a ligature step changes, the ones that became deleted are said
                    // to be so, and only a remaining glyph is labelled as the ligature.
                    did.push_back(formatText("glyph %u: ", i) + formatGlyph(from) + " -> " +
                                  (GlyphRun::isDeletedGlyph(to) ? std::string("deleted") : formatGlyph(to)) +
                                  (type == mstLigatureSubstitution && !GlyphRun::isDeletedGlyph(to) ? " (ligature)"
                                                                                                     : ""));
                }
            }
            // Joins neighbours that both changed cluster and took the same new one. If clusters 3
            // 4 5 at positions 3 to 5 become 3 3 3, position 3 is passed over and the rest is said
            // as "glyphs 4..5 now cluster 3".
            for (uint32_t i = at; i < at + removed;) {
                if (traceClusters_[i] == clusters[i - at]) {
                    i += 1;
                    continue;
                }
                uint32_t end = i + 1;
                while (end < at + removed && traceClusters_[end] != clusters[end - at] &&
                       clusters[end - at] == clusters[i - at]) {
                    end += 1;
                }
                did.push_back((end == i + 1 ? formatText("glyph %u", i) : formatText("glyphs %u..%u", i, end - 1)) +
                              formatText(" now cluster %u", clusters[i - at]));
                i = end;
            }
        } else if (changed) {
            // When the length changed, old and new positions no longer pair up, so the new glyphs
            // are listed with their clusters, glyph 17 of cluster 4 as "17=4".
            std::string now;
            for (size_t k = 0; k < glyphs.size(); k += 1) {
                now += (k == 0 ? "" : " ") + formatGlyph(glyphs[k]) + formatText("=%u", clusters[k]);
            }
            // A pure insertion replaced nothing, so it has no old range to name: at + removed - 1
            // would lie before `at`, and would wrap around at position 0.
            did.push_back(removed == 0 ? formatText("inserted %s at %u", now.c_str(), at)
                                       : formatText("glyphs %u..%u became %s", at, at + removed - 1, now.c_str()));
        }
        if (step.loopGuard) {
            did.push_back("loop guard: dontAdvance ignored, the run's step budget is spent");
        }
        // The order decides which outcome is told: a fault outranks the end of text, and that
        // outranks staying in place. A plain move to the next position is left unsaid.
        if (step.stopped) {
            did.push_back("stopped on a fault");
        } else if (step.endOfText) {
            did.push_back("end");
        } else if (step.dontAdvance) {
            did.push_back(formatText("stays at %u", step.next));
        } else if (step.next != step.position + 1) {
            did.push_back(formatText("next %u", step.next));
        }
        for (size_t k = 0; k < did.size(); k += 1) {
            line += (k == 0 ? "; " : ", ") + did[k];
        }
        lines.push_back(line);
    }
    traceSteps_ += 1;
    // Once set, this holds until the next startTrace; finishTrace reads it to decide whether the
    // page needs the steps themselves.
    traceEventful_ = traceEventful_ || changed || step.loopGuard || step.stopped;
    stackChanges_.clear();
    // Without this the next step would report the same change again. Positions before `at` already
    // agree, so copying starts there, and it runs to the end because a longer run shifts its tail.
    if (changed) {
        traceGlyphs_.resize(newSize);
        traceClusters_.resize(newSize);
        for (uint32_t i = at; i < newSize; i += 1) {
            traceGlyphs_[i] = run.glyph(i);
            traceClusters_[i] = run.cluster(i);
        }
    }
}

// Settles what goes into record.trace. A state machine's trace is closed from what step gathered;
// for another type the changes are worked out here from the run before and after.
void TextReport::finishTrace(const MorxSubtableInfo &info, SubtableRecord &record)
{
    const bool applied = record.reason.empty() && run_ != nullptr;
    if (stateMachineEntrySize(info.type) != 0) {
        if (!tracing_) {
            return; // the machine never started: the subtable's record says why
        }
        // Cleared so that the machine of a later subtable that never starts is not taken for this
        // one and given its trace.
        tracing_ = false;
        const bool cut = traceStepsLeft_ == 0;
        // Must be tested before settings_.json, which the constructor also sets for the page. A
        // cut trace is kept in full even if it was uneventful, so that the cut itself is shown.
        if (settings_.html && !traceEventful_ && !cut) {
            // The page draws no row for a machine that changed nothing and
            // met no guard or fault: its steps are counted, not kept.
            record.trace = formatText("{\"stepCount\": %u}", traceSteps_);
        } else if (settings_.json) {
            // With no steps the array closes on the same line and reads "[]". The last brace
            // closes the object that startTrace opened.
            record.trace = traceJson_ + (traceSteps_ == 0 ? "]" : "\n    ]") +
                           ", \"cut\": " + (cut ? "true" : "false") +
                           ", \"after\": {\"glyphs\": " + jsonNumbers(traceGlyphs_) +
                           ", \"clusters\": " + jsonNumbers(traceClusters_) + "}}";
        }
        traceJson_.clear();
        if (traceText_) {
            lines.push_back(formatText("  %u %s%s", traceSteps_, traceSteps_ == 1 ? "step" : "steps",
                                       cut ? ", and the trace stops at its bound" : ""));
        }
        return;
    }
    // A skipped subtable changed nothing, and without run_ there is no run to compare, so the
    // record's trace stays empty.
    if (!applied) {
        return;
    }
    // A non-contextual subtable: each glyph it changed.
    std::string changes = "[";
    // Positions can be compared one for one because a non-contextual subtable keeps the run's
    // length. The count also shows whether a comma is due and whether the heading was printed.
    uint32_t count = 0;
    for (size_t i = 0; i < before_.size(); i += 1) {
        const uint32_t after = run_->glyph(static_cast<uint32_t>(i));
        if (after == before_[i]) {
            continue;
        }
        if (settings_.json) {
            changes += formatText("%s{\"position\": %zu, \"from\": %u, \"to\": %u}", count == 0 ? "" : ", ", i,
                                  before_[i], after);
        }
        if (traceText_) {
            // The heading waits for the first change, so a subtable that changed nothing adds no
            // text at all, while in JSON it still gets an empty "changes" array.
            if (count == 0) {
                lines.push_back(label(info) + ": " + subtableTypeName(info.type) + ", trace:");
            }
            lines.push_back(formatText("  glyph %zu: ", i) + formatGlyph(before_[i]) + " -> " + formatGlyph(after));
        }
        count += 1;
    }
    if (settings_.json) {
        record.trace = "{\"changes\": " + changes + "]}";
    }
}

} // namespace zembri_48
