// --dump: each applied lookup's mapping, first..last -> substitutes.
#include "tools/morx-subst/TextReport.h"

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SubstituteLookup.h"
#include "tools/morx-subst/ReportText.h"

namespace zembri_48 {

// The array formats (0, 8, 10) as the segment formats print: each run of
// consecutive glyphs that the array changes, `first..last -> substitutes`;
// a glyph the array maps to itself prints nothing.
void TextReport::dumpArray(const LookupCoverage &coverage, const LEReferenceTo<MorphSubtableHeader2> &subtable)
{
    // The pending range: line collects the substitutes of first..last and is empty when no range
    // is open. With glyphs 5 to 8 mapped to 9, 9, 7 and 12, glyph 7 maps to itself and closes the
    // range, giving 5..6 -> 9 9 and then 8..8 -> 12.
    std::string line;
    uint32_t first = 0;
    uint32_t last = 0;
    const auto flush = [&]() {
        if (!line.empty()) {
            lines.push_back("  " + formatGlyph(first) + ".." + formatGlyph(last) + " ->" + line);
            line.clear();
        }
    };
    for (uint32_t r = 0; r < coverage.count; r += 1) {
        const uint32_t g = coverage.firstGlyph + r;
        LEErrorCode valueStatus = LE_NO_ERROR;
        LookupValueRecord record;
        uint64_t value = 0;
        if (!lookUpSubstitute(subtable, g, settings_.offsets, settings_.glyphCount, value, record, valueStatus)) {
            // The open range is written before the message so that the lines stay in glyph order.
            // The dump ends here, as later glyphs have their values still further on.
            flush();
            lines.push_back("  " + formatGlyph(g) + ".. (the array runs past the subtable)");
            return;
        }
        // This test comes before the comparison and the cast below, so only a value that fits a
        // glyph id is narrowed to 32 bits. An oversized one gets a line of its own and splits the
        // range.
        if (!isSubstituteGlyph(value)) {
            flush();
            lines.push_back("  " + formatGlyph(g) + " -> (" + lookupRecordText(record, value) +
                            ", which does not fit 16 bits)");
            continue;
        }
        if (value == g) {
            flush();
            continue;
        }
        if (line.empty()) {
            first = g;
        }
        last = g;
        line += " " + formatGlyph(static_cast<uint32_t>(value));
    }
    // A range that reaches the last glyph has nothing after it to close it.
    flush();
}

// Prints a heading, then one line per segment or single glyph. Array formats go to dumpArray,
// which has to find the ranges itself because an array stores none.
void TextReport::dumpLookup(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable)
{
    lines.push_back(formatText("%s: lookup format %d", label(info).c_str(), info.lookupFormat));
    LEErrorCode status = LE_NO_ERROR;
    const LookupCoverage coverage = substituteCoverage(subtable, settings_.glyphCount, status);
    if (coverage.kind == LookupValueRecord::arrayValue) {
        dumpArray(coverage, subtable);
        return;
    }
    for (uint32_t r = 0; r < coverage.count; r += 1) {
        uint16_t first, last;
        if (!coverage.glyphs(r, first, last)) {
            continue;
        }
        // A segment lists its range and then its value, or each glyph's;
        // a single or an array value, its glyph.
        std::string line = "  " + formatGlyph(first) + (coverage.kind == LookupValueRecord::segmentValue ||
                                                                 coverage.kind == LookupValueRecord::segmentEntry
                                                             ? ".." + formatGlyph(last)
                                                             : std::string()) +
                           " ->";
        // With one value for the whole segment the inner loop runs once, so 10..12 with value 50
        // prints 10..12 -> 50. With a value for each glyph it runs to last and prints three
        // substitutes.
        const uint32_t lastListed = coverage.kind == LookupValueRecord::segmentValue ? first : last;
        // The counter is wider than the 16-bit last, so a segment ending at 0xFFFF still ends the
        // loop instead of wrapping to 0.
        for (uint32_t g = first; g <= lastListed; g += 1) {
            LEErrorCode valueStatus = LE_NO_ERROR;
            LookupValueRecord record;
            uint64_t value = 0;
            const bool holds =
                lookUpSubstitute(subtable, g, settings_.offsets, settings_.glyphCount, value, record, valueStatus);
            // This is tested before holds, so a segment that names no value is reported as such
            // and not as a failed read. One remark serves the whole segment.
            if (record.namesNoValue) {
                line += " (no substitution)";
                break;
            }
            // For a segment with separate entries, one unreadable entry is marked as outside and
            // the next is still tried. For the other kinds a failed read replaces the line and
            // ends the dump.
            if (!holds && coverage.kind != LookupValueRecord::segmentEntry) {
                line = "  " + formatGlyph(g) + ".. (the array runs past the subtable)";
                lines.push_back(line);
                return;
            }
            line += !holds         ? " (outside)"
                    : !isSubstituteGlyph(value) ? " (" + lookupRecordText(record, value) + ", which does not fit 16 bits)"
                                     : " " + formatGlyph(static_cast<uint32_t>(value));
        }
        lines.push_back(line);
    }
}

} // namespace zembri_48
