#include "morph/SegmentOffsetCheck.h"

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SegmentArrayOffsets.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kRecordsStart = kNonContextualLookupTableOffset + sizeof(BinarySearchLookupTable);

// The segment records that lie wholly inside the subtable, `stride` bytes
// apart from byte 24; the head itself has been proven to lie inside.
uint32_t wholeSegments(const LEReferenceTo<MorphSubtableHeader2> &subtable, const BinarySearchLookupTable &head,
                       uint32_t &stride)
{
    stride = head.unitSize.get();
    const uint64_t room = uint64_t{subtable.length} - kRecordsStart;
    if (stride < sizeof(LookupSegment) || subtable.length < kRecordsStart + sizeof(LookupSegment)) {
        return 0;
    }
    const uint64_t whole = (room - sizeof(LookupSegment)) / stride + 1;
    return static_cast<uint32_t>(whole < head.nUnits.get() ? whole : head.nUnits.get());
}

struct Placement {
    int64_t start = 0;
    int64_t end = 0;
    bool misplaced = false;
    bool overlapsRecords = false;
};

Placement place(const LookupSegment &segment, SegmentOffsetBase offsets, uint64_t recordsEnd, uint32_t length)
{
    Placement p;
    if (!segmentArrayEntry(segment, segment.firstGlyph.get(), offsets, p.start)) {
        // A segment that substitutes nothing has no array to misplace.
        return p;
    }
    p.end = p.start + 2 * (int64_t{segment.lastGlyph.get()} - segment.firstGlyph.get() + 1);
    p.overlapsRecords = p.start < static_cast<int64_t>(recordsEnd) && p.end > int64_t{kNonContextualLookupTableOffset};
    p.misplaced = p.overlapsRecords || p.start < 0 || p.end > int64_t{length};
    return p;
}

} // namespace

bool findSegmentOffsetSuspect(const LEReferenceTo<MorphSubtableHeader2> &subtable, SegmentOffsetBase offsets,
                              SegmentOffsetSuspect &suspect)
{
    LEErrorCode status = LE_NO_ERROR;
    const LEReferenceTo<BinarySearchLookupTable> head(subtable, status,
                                                      subtable.getAliasRAW() + kNonContextualLookupTableOffset);
    if (U_FAILURE(status) || head.isEmpty() || head->format.get() != ltfSegmentArray) {
        return false;
    }
    uint32_t stride = 0;
    const uint32_t count = wholeSegments(subtable, *head.getAlias(), stride);
    const uint64_t recordsEnd = kRecordsStart + uint64_t{stride} * count;
    const SegmentOffsetBase other =
        offsets == SegmentOffsetBase::lookupTable ? SegmentOffsetBase::subtable : SegmentOffsetBase::lookupTable;
    bool found = false;
    for (uint32_t i = 0; i < count; i += 1) {
        const auto &segment =
            *reinterpret_cast<const LookupSegment *>(subtable.getAliasRAW() + kRecordsStart + uintptr_t{stride} * i);
        const uint16_t first = segment.firstGlyph.get();
        const uint16_t last = segment.lastGlyph.get();
        if (first == 0xFFFF && last == 0xFFFF) {
            break; // the terminator: what an nUnits too large counts past it is no segment
        }
        if (first > last) {
            continue; // a record no glyph can match
        }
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
