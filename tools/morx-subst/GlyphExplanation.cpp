// --explain: what each subtable did to each glyph and why, from each
// glyph's lookup record before the pass and the run after it.
#include "tools/morx-subst/TextReport.h"

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SubstituteLookup.h"
#include "morph/StateMachineProcessor2.h"
#include "tools/morx-subst/ReportText.h"

namespace zembri_48 {

namespace {

bool heldBySegments(const LookupValueRecord &record)
{
    return record.kind == LookupValueRecord::segmentValue || record.kind == LookupValueRecord::segmentEntry;
}

} // namespace

// Looks each glyph of before_ up in the subtable and keeps the outcome by position: why_[i] says
// what the search found, substitutes_[i] whether it gave a usable substitute. passDetail_ gathers
// what went wrong, for the whole subtable. explainSubtable reads both arrays with the same
// indices, so before_ must still hold the run that was examined here.
void TextReport::examineGlyphs(const LEReferenceTo<MorphSubtableHeader2> &subtable)
{
    // Refilled for each subtable, so a reason or a true flag left by the previous one can't show
    // up under this one. A glyph that leaves the loop early keeps substitutes_ false.
    why_.assign(before_.size(), std::string());
    substitutes_.assign(before_.size(), false);
    passDetail_.clear();
    // Each glyph's record and value as the table readers find them, for
    // the explanation and for naming what went wrong.
    LEErrorCode searchStatus = LE_NO_ERROR; // any glyph's
    std::vector<std::string> entryFaults;
    for (size_t i = 0; i < before_.size(); i += 1) {
        // A status of each glyph's own: a search reports a fault and then
        // does nothing more, and one glyph's fault must not hide the next
        // glyph's record, which the pass still finds.
        LEErrorCode glyphStatus = LE_NO_ERROR;
        const uint32_t glyph = before_[i];
        std::string &why = why_[i];
        LookupValueRecord record;
        uint64_t value = 0;
        // The result and record.found answer different questions: a record can cover the glyph and
        // still give no value, for instance when its entry lies outside the subtable. The branches
        // below tell these cases apart.
        const bool holds =
            lookUpSubstitute(subtable, glyph, settings_.offsets, settings_.glyphCount, value, record, glyphStatus);
        if (U_FAILURE(glyphStatus)) {
            searchStatus = glyphStatus;
        }
        // Without a record, its kind still tells which sort of table was searched, and so which
        // wording fits: a segment table has no segment for the glyph, other tables don't cover it.
        if (!record.found) {
            why = record.kind == LookupValueRecord::none ? "no lookup table"
                  : heldBySegments(record)                ? "no segment"
                                                          : "not covered";
            continue;
        }
        why = lookupRecordText(record, value);
        // Tested before holds, so that a stored value that stands for no substitution is told as
        // such and not as a missing or faulty entry.
        if (record.namesNoValue) {
            why += formatText(": value %d, no substitution", record.stored);
        } else if (!holds && record.kind == LookupValueRecord::segmentEntry) {
            why += formatText(", entry at byte %lld outside the subtable's %u bytes",
                              static_cast<long long>(record.valueOffset), subtable.length);
            entryFaults.push_back(formatText("glyph %zu (%s): entry at byte %lld lies outside the subtable's %u bytes", i,
                                             formatGlyph(glyph).c_str(), static_cast<long long>(record.valueOffset),
                                             subtable.length));
        } else if (!holds) {
            // Replaces the record's text set above: outside segment entries, a record that yields
            // no value is told like a glyph without one.
            why = "not covered";
        } else if (!isSubstituteGlyph(value)) {
            // The value is read into 64 bits so that one too wide for a glyph is seen whole, not
            // cut to its low half. The finished text also goes into entryFaults, so the fault
            // names the record and the reason together.
            why += ", which does not fit 16 bits";
            entryFaults.push_back(formatText("glyph %zu (%s): %s", i, formatGlyph(glyph).c_str(), why.c_str()));
        } else {
            if (record.kind == LookupValueRecord::segmentEntry) {
                why += formatText(", entry at byte %lld", static_cast<long long>(record.valueOffset));
            }
            substitutes_[i] = true;
        }
    }
    // Each piece starts with "; ", so passDetail_ can be put straight after another message, and
    // stays empty when nothing went wrong.
    for (const std::string &entryFault : entryFaults) {
        passDetail_ += "; " + entryFault;
    }
    // Some search failed, so the table as a whole is asked about, with a fresh status because the
    // searches' own already holds an error. Cut records are named first. The general line about
    // the array is left for when no single entry was blamed, as entryFaults would already have
    // given the cause.
    if (U_FAILURE(searchStatus)) {
        LEErrorCode coverageStatus = LE_NO_ERROR;
        const LookupCoverage coverage = substituteCoverage(subtable, settings_.glyphCount, coverageStatus);
        if (coverage.recordsCut) {
            passDetail_ += formatText("; the lookup table claims %u records of %u bytes, %llu bytes lie inside the "
                                      "subtable",
                                      coverage.claimed, coverage.stride, ull(coverage.room));
        } else if (entryFaults.empty()) {
            passDetail_ += formatText("; the lookup table's array runs past the subtable's %u bytes", subtable.length);
        }
    }
}

// Adds the lines for one subtable in one of three forms: a single line with the reason when it was
// skipped, the whole run before and after for a state machine, or one line per glyph for a lookup.
// Without a run, a subtable that was not skipped adds nothing.
void TextReport::explainSubtable(const MorxSubtableInfo &info, const std::string &skipped)
{
    const bool isMachine = stateMachineEntrySize(info.type) != 0;
    if (skipped.empty() && isMachine && run_ != nullptr) {
        // What the machine made of the whole run, in stored order.
        std::string before, after;
        for (size_t i = 0; i < before_.size(); i += 1) {
            before += (i == 0 ? "" : " ") + formatGlyph(before_[i]);
        }
        for (uint32_t i = 0; i < run_->size(); i += 1) {
            after += (i == 0 ? "" : " ") + formatGlyph(run_->glyph(i));
        }
        std::string line = label(info) + ": " + subtableTypeName(info.type) +
                           (info.backward ? ", run backward" : "") + ": " + before + " -> " + after;
        // A changed length is told first, as "(3 glyphs, now 5)" for two insertions. The two texts
        // are compared just when the lengths agree.
        if (run_->size() != before_.size()) {
            line += formatText(" (%zu glyphs, now %u)", before_.size(), run_->size());
        } else if (before == after) {
            line += " (no change)";
        }
        lines.push_back(line);
        explainStateMachine(info);
        return;
    }
    if (!skipped.empty()) {
        lines.push_back(label(info) + ": skipped, " + skipped);
        return;
    }
    // Position i means the same glyph before and after, because a lookup subtable replaces glyphs
    // in place and leaves the run's length alone.
    for (size_t i = 0; i < before_.size() && run_ != nullptr; i += 1) {
        const uint32_t after = run_->glyph(static_cast<uint32_t>(i));
        std::string result = "unchanged";
        // A glyph that the table maps to itself is told apart from one it doesn't map: the first
        // reads "(the same)", the second "unchanged".
        if (substitutes_[i] && after != before_[i]) {
            result = "-> " + formatGlyph(after);
        } else if (substitutes_[i]) {
            result = "-> " + formatGlyph(after) + " (the same)";
        }
        // The substitutes_ test keeps a glyph that was deleted earlier, and that this subtable
        // doesn't map, from being told as its work.
        if (substitutes_[i] && GlyphRun::isDeletedGlyph(after)) {
            result += " (0xFFFF: the deleted-glyph marker)";
        }
        lines.push_back(formatText("glyph %zu: %s %s (%s: %s)", i, formatGlyph(before_[i]).c_str(), result.c_str(),
                                   label(info).c_str(), why_[i].c_str()));
    }
}

const char *glyphMarkName(GlyphMark mark)
{
    switch (mark) {
    case GlyphMark::none: return "";
    case GlyphMark::substituted: return "substituted";
    case GlyphMark::formed: return "formed";
    case GlyphMark::deleted: return "deleted";
    case GlyphMark::inserted: return "inserted";
    case GlyphMark::moved: return "moved";
    }
    return "";
}

// Compares the run with before_ and gives one mark per glyph of the run as it is now. A changed
// length is read as insertions and nothing else; with equal lengths each position is compared and
// the subtable's type decides what a difference is called. A glyph rewritten with its own value
// keeps the mark none.
std::vector<GlyphMark> TextReport::glyphMarks(uint8_t type, const GlyphRun &run) const
{
    std::vector<GlyphMark> marks(run.size(), GlyphMark::none);
    // Clusters help to tell equal glyphs apart, but can be compared just when one was recorded for
    // each glyph of before_. Otherwise the glyph value alone decides.
    const bool clustersKept = beforeClusters_.size() == before_.size();
    if (run.size() != before_.size()) {
        // Only insertion changes the run's length, and it only adds: the
        // run before is a subsequence of the run after, and what does not
        // match it in order went in (the rest must be the glyphs that were
        // there).
        size_t kept = 0;
        for (uint32_t i = 0; i < run.size(); i += 1) {
            // With 5 7 before and 5 9 7 after, 5 matches and kept becomes 1, 9 differs from 7 and
            // is marked inserted, then 7 matches. The last condition requires at least as many
            // glyphs left in the run as are still to be matched.
            const bool matches = kept < before_.size() && run.glyph(i) == before_[kept] &&
                                 (!clustersKept || run.cluster(i) == beforeClusters_[kept]) &&
                                 run.size() - i >= before_.size() - kept;
            if (matches) {
                kept += 1;
            } else {
                marks[i] = GlyphMark::inserted;
            }
        }
        return marks;
    }
    for (uint32_t i = 0; i < run.size(); i += 1) {
        if (run.glyph(i) == before_[i]) {
            continue;
        }
        // Deletion is tested before the type: a ligature subtable changes its components to
        // deleted glyphs too, and these must not be marked as formed.
        marks[i] = run.isDeleted(i)                       ? GlyphMark::deleted
                   : type == mstLigatureSubstitution      ? GlyphMark::formed
                   : type == mstIndicRearrangement        ? GlyphMark::moved
                                                          : GlyphMark::substituted;
    }
    return marks;
}

// Adds the indented detail lines below the run's line from explainSubtable, which has checked that
// run_ is set. Marks other than inserted arise just when the lengths agree, so before_[i] is
// within bounds wherever it is read here.
void TextReport::explainStateMachine(const MorxSubtableInfo &info)
{
    const GlyphRun &run = *run_;
    const std::vector<GlyphMark> marks = glyphMarks(info.type, run);
    for (uint32_t i = 0; i < run.size();) {
        const GlyphMark mark = marks[i];
        if (mark == GlyphMark::none) {
            i += 1;
            continue;
        }
        if (mark == GlyphMark::inserted || mark == GlyphMark::moved) {
            // A stretch of inserted glyphs, said once; the moved ones as one
            // range, from the first to the last, whatever stayed between.
            const uint32_t first = i;
            uint32_t end = i + 1;
            // With moved marks at 2 and 5 and none at 3 and 4, the scan goes on to the run's end
            // and end becomes 6, giving "moved glyphs 2..5". Inserted glyphs stop at the first
            // other mark, so two separate stretches give two lines.
            for (uint32_t j = i + 1; j < run.size() && (mark == GlyphMark::moved || marks[j] == mark); j += 1) {
                if (marks[j] == mark) {
                    end = j + 1;
                } else if (mark != GlyphMark::moved) {
                    break;
                }
            }
            std::string glyphs, was;
            // Advances the outer loop's own i, so the walk resumes after the range and no glyph is
            // told twice. first keeps the start for the message.
            for (; i < end; i += 1) {
                glyphs += (i == first ? "" : " ") + formatGlyph(run.glyph(i));
                if (mark == GlyphMark::moved) {
                    was += (i == first ? "" : " ") + formatGlyph(before_[i]);
                }
            }
            lines.push_back(mark == GlyphMark::inserted
                                ? formatText("  inserted %s at glyph %u (cluster %u)", glyphs.c_str(), first,
                                             run.cluster(first))
                                : formatText("  moved glyphs %u..%u: %s -> %s", first, i - 1, was.c_str(),
                                             glyphs.c_str()));
            continue;
        }
        std::string line = formatText("  glyph %u: %s -> %s%s", i, formatGlyph(before_[i]).c_str(),
                                      formatGlyph(run.glyph(i)).c_str(),
                                      mark == GlyphMark::deleted  ? " (deleted)"
                                      : mark == GlyphMark::formed ? " (ligature)"
                                                                  : "");
        if (mark == GlyphMark::formed) {
            // Its components: itself and the glyphs of its cluster this
            // subtable deleted.
            std::string from = formatGlyph(before_[i]);
            // Before 10 11 12 and after a ligature and two deleted glyphs, all in cluster 0, the
            // text becomes "from" those three glyphs. The scan goes forward and ends where the
            // cluster changes. A glyph already deleted before this subtable is left out, since it
            // was no component here.
            for (uint32_t j = i + 1; j < run.size() && run.cluster(j) == run.cluster(i); j += 1) {
                if (run.isDeleted(j) && !GlyphRun::isDeletedGlyph(before_[j])) {
                    from += " " + formatGlyph(before_[j]);
                }
            }
            line += formatText(" from %s, cluster %u", from.c_str(), run.cluster(i));
        }
        lines.push_back(line);
        i += 1;
    }
}

// Files each glyph's change by a state machine under its position in changes_, with the chain, the
// subtable, both glyph values and a short reason. It takes its marks from glyphMarks, so it agrees
// with the lines of explainStateMachine.
void TextReport::recordMachineChanges(const MorxSubtableInfo &info)
{
    const GlyphRun &run = *run_;
    if (run.size() != before_.size()) {
        return; // an insertion moved the glyphs on: what went in is in --explain and --trace
    }
    // resize keeps the entries that earlier subtables left, so a glyph changed twice has both
    // records, in the order the subtables ran.
    changes_.resize(before_.size());
    const std::vector<GlyphMark> marks = glyphMarks(info.type, run);
    for (uint32_t i = 0; i < run.size(); i += 1) {
        if (marks[i] == GlyphMark::none) {
            continue;
        }
        const std::string record =
            marks[i] == GlyphMark::deleted ? std::string(info.type == mstLigatureSubstitution
                                                             ? "deleted: a component of a ligature"
                                                             : "deleted")
            : marks[i] == GlyphMark::formed ? formatText("ligature, cluster %u", run.cluster(i))
            : marks[i] == GlyphMark::moved  ? std::string("rearranged")
                                            : std::string("contextual substitution");
        changes_[i].push_back({info.chain, info.subtable, before_[i], run.glyph(i), record});
    }
}

} // namespace zembri_48
