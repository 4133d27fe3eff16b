/*
 * Judges a format-4 subtable by placing every segment's glyph array under both readings of its
 * value. A suspect is reported only if the reading in use misplaces some array and the other
 * misplaces none. The scan therefore goes on after its first find, since a later segment that
 * fails under the other reading withdraws it.
 */
#include "morph/SegmentOffsetCheck.h"

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SegmentArrayOffsets.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kRecordsStart = kNonContextualLookupTableOffset + sizeof(BinarySearchLookupTable);

struct Placement {
    int64_t start = 0;
    int64_t end = 0;
    bool misplaced = false;
    bool overlapsRecords = false;
};

Placement place(const LookupSegment &segment, SegmentOffsetBase offsets, uint64_t recordsEnd, uint32_t length)
{
    Placement p;
    if (!segmentArrayStart(segment, offsets, p.start)) {
        // A segment that substitutes nothing has no array to misplace.
        return p;
    }
    const LookupSegmentSpan span = lookupSegmentSpan(p.start, segment, int64_t{length});
    p.end = span.end;
    // Both ranges are half-open. With recordsEnd at 60, an array starting at 60 only touches the
    // records, while one starting at 58 and ending past the lookup table's start overlaps them.
    p.overlapsRecords = p.start < static_cast<int64_t>(recordsEnd) && p.end > int64_t{kNonContextualLookupTableOffset};
    p.misplaced = p.overlapsRecords || !span.inside;
    return p;
}

} // namespace

bool findSegmentOffsetSuspect(const LEReferenceTo<MorphSubtableHeader2> &subtable, SegmentOffsetBase offsets,
                              SegmentOffsetSuspect &suspect)
{
    const LETableReference lookup = nonContextualLookupTable(subtable);
    uint16_t format = 0;
    if (!wordAt(lookup, 0, format) || format != ltfSegmentArray) {
        return false;
    }
    // This status stays local: the caller gets no failure from here, only the answer drawn from
    // the records that were resolved.
    LEErrorCode status = LE_NO_ERROR;
    const LookupRecords<LookupSegment> segments = resolveLookupRecords<LookupSegment>(lookup, status);
    // Widened to 64 bits before multiplying, so that a large record count cannot wrap. A stride of
    // 6 with 3 whole records ends 18 bytes after kRecordsStart.
    const uint64_t recordsEnd = kRecordsStart + uint64_t{segments.stride} * segments.whole;
    const SegmentOffsetBase other =
        offsets == SegmentOffsetBase::lookupTable ? SegmentOffsetBase::subtable : SegmentOffsetBase::lookupTable;
    bool found = false;
    for (uint32_t i = 0; i < segments.count; i += 1) {
        const LookupSegment &segment = segments[i];
        const uint16_t first = segment.firstGlyph.get();
        const uint16_t last = segment.lastGlyph.get();
        if (isLookupTerminator(segment)) {
            break; // a terminator before the last record: what an nUnits too large counts past it is no segment
        }
        if (first > last) {
            continue; // a record no glyph can match
        }
        // This can return false after an earlier segment has filled suspect, so suspect means
        // something only when the result is true.
        if (place(segment, other, recordsEnd, subtable.length).misplaced) {
            return false; // the other reading is no better
        }
        const Placement here = place(segment, offsets, recordsEnd, subtable.length);
        if (here.misplaced && !found) {
            found = true;
            suspect = {offsets, other, first, last, here.start, here.end, recordsEnd, subtable.length,
                       here.overlapsRecords};
        }
    }
    return found;
}

} // namespace zembri_48
