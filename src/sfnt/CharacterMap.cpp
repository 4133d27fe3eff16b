/*
 * Turns code points into glyph IDs by reading a font's big-endian 'cmap' bytes. Construction walks
 * the encoding records once, keeps the best-ranked Unicode subtable and a format-14 one as bounded
 * slices, then measures the arrays so that lookups know how far they may search. glyphFor goes to
 * the format-4 or format-12 search by the format kept beside the slice; glyphForVariation searches
 * the format-14 slice and falls back on glyphFor for default sequences. Lookups change no member,
 * and a miss gives glyph 0.
 */
#include "sfnt/CharacterMap.h"

#include "common/ReportFault.h"
#include "tables/BigEndianWords.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

struct CmapHeader {
    BigEndianUInt16 version;
    BigEndianUInt16 numTables; // encoding records after this header
};

struct EncodingRecord {
    BigEndianUInt16 platformID;
    BigEndianUInt16 encodingID;
    BigEndianUInt32 offset; // from the table's start
};

struct Format4Header {
    BigEndianUInt16 format;
    BigEndianUInt16 length;
    BigEndianUInt16 language;
    BigEndianUInt16 segCountX2;
    BigEndianUInt16 searchRange; // derived values, not used
    BigEndianUInt16 entrySelector;
    BigEndianUInt16 rangeShift; // then endCode[], pad, startCode[], idDelta[], idRangeOffset[], glyphIdArray[]
};

struct Format12Header {
    BigEndianUInt16 format;
    BigEndianUInt16 reserved;
    BigEndianUInt32 length;
    BigEndianUInt32 language;
    BigEndianUInt32 numGroups; // then 12-byte groups
};

struct SequentialMapGroup {
    BigEndianUInt32 startCharCode;
    BigEndianUInt32 endCharCode;
    BigEndianUInt32 startGlyphID;
};

// These structs describe raw table bytes and their sizes serve as strides, so padding in one of
// them would shift the fields read after it.
static_assert(sizeof(CmapHeader) == 4 && sizeof(EncodingRecord) == 8 && sizeof(Format4Header) == 14 &&
                  sizeof(Format12Header) == 16 && sizeof(SequentialMapGroup) == 12,
              "cmap layout");

// How well a subtable serves: 0 not at all, higher is better.
int rank(uint16_t platform, uint16_t encoding, uint16_t format)
{
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode) {
        return 0;
    }
    // Once the encoding is Unicode the format alone sets the score, so format 12 beats format 4
    // wherever each stands in the record list.
    if (format == 12) {
        return 2;
    }
    return format == 4 ? 1 : 0;
}

} // namespace

// An early return leaves both slices empty and the search limits at 0, so lookups on such a map
// give 0.
CharacterMap::CharacterMap(const LETableReference &cmap, LEErrorCode &success) : subtable(nullptr, 0)
{
    // No table (the font has none) is no fault: it maps nothing.
    if (U_FAILURE(success) || cmap.isEmpty()) {
        return;
    }
    LEErrorCode headerStatus = LE_NO_ERROR;
    const LEReferenceTo<CmapHeader> header(cmap, headerStatus);
    if (U_FAILURE(headerStatus) || header.isEmpty()) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    LETableReference records(nullptr, 0);
    const uint32_t count = header->numTables.get();
    if (count == 0) {
        return;
    }
    // The whole record array is proven to fit here, so the loop steps through it by index without
    // testing each reference. Three records need 24 bytes after the 4-byte header.
    if (!sliceTable(cmap, sizeof(CmapHeader), uint64_t{count} * sizeof(EncodingRecord), records)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    int best = 0;
    for (uint32_t i = 0; i < count; i += 1) {
        LEErrorCode status = LE_NO_ERROR;
        const LEReferenceTo<EncodingRecord> record(records, status, records.start + sizeof(EncodingRecord) * i);
        const uint32_t offset = record->offset.get();
        uint16_t candidate;
        if (!wordAt(cmap, offset, candidate, success)) {
            continue;
        }
        // Format 14 lists variation sequences and no plain mapping, so it is kept apart and does
        // not enter the ranking; the first one that fits stays. Its 32-bit length follows the
        // format word directly, at byte 2.
        if (candidate == 14 && record->platformID.get() == 0 && record->encodingID.get() == 5) {
            uint32_t length14 = 0;
            LETableReference found(nullptr, 0);
            if (longAt(cmap, uint64_t{offset} + 2, length14, success) && !variations.isValid()) {
                if (sliceTable(cmap, offset, length14, found)) {
                    variations = found;
                } else {
                    reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
                }
            }
            continue;
        }
        const int score = rank(record->platformID.get(), record->encodingID.get(), candidate);
        // best starts at 0, so a subtable of rank 0 is refused, and on a tie the earlier record
        // stays.
        if (score <= best) {
            continue;
        }
        // The subtable's own length bounds it.
        uint64_t length = 0;
        // Only formats 4 and 12 rank above 0, so the other branch is format 12. Format 4 has a
        // 16-bit length at byte 2, format 12 a 32-bit one at byte 4, past a reserved word.
        if (candidate == 4) {
            uint16_t word;
            if (wordAt(cmap, uint64_t{offset} + 2, word, success)) {
                length = word;
            }
        } else {
            uint32_t wide;
            if (longAt(cmap, uint64_t{offset} + 4, wide, success)) {
                length = wide;
            }
        }
        LETableReference chosen(nullptr, 0);
        if (!sliceTable(cmap, offset, length, chosen)) {
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            continue;
        }
        // These three change together and only after the slice succeeded, so a better-ranked
        // subtable that does not fit leaves the earlier choice whole.
        subtable = chosen;
        format = candidate;
        best = score;
    }
    prepareSearch();
}

// The lookups rely on these limits without proving them again, so this must follow every change of
// subtable or format. It has no error code to report through: a cut is remembered in groupsCut_,
// and a format-4 failure only leaves the checked scan in use.
void CharacterMap::prepareSearch()
{
    groupCount_ = 0;
    groupsCut_ = false;
    sortedSegments_ = 0;
    if (format == 12) {
        LEErrorCode status = LE_NO_ERROR;
        const LEReferenceTo<Format12Header> header(subtable, status);
        if (U_FAILURE(status) || header.isEmpty()) {
            groupsCut_ = true;
            return;
        }
        const uint64_t count = header->numGroups.get();
        // The subtraction is unsigned, so the header test must come first. A 40-byte subtable has
        // room for (40 - 16) / 12 = 2 groups; if numGroups says 5, groupCount_ becomes 2 and
        // groupsCut_ true.
        const uint64_t room = (subtable.length - sizeof(Format12Header)) / sizeof(SequentialMapGroup);
        groupsCut_ = count > room;
        groupCount_ = static_cast<uint32_t>(count > room ? room : count);
        return;
    }
    uint16_t segCountX2 = 0;
    LEErrorCode status = LE_NO_ERROR;
    if (format != 4 || !wordAt(subtable, 6, segCountX2, status)) {
        return;
    }
    // The word holds twice the segment count. Three segments need 14 + 24 + 2 = 40 bytes; in a
    // shorter subtable sortedSegments_ stays 0.
    const uint32_t segments = segCountX2 / 2u;
    // endCode[], a pad word, startCode[], idDelta[], idRangeOffset[].
    if (uint64_t{sizeof(Format4Header)} + 8 * uint64_t{segments} + 2 > subtable.length) {
        return;
    }
    const uint8_t *ends = subtable.start + sizeof(Format4Header);
    // Equal neighbours pass, since the first end at or above a code point is still where the scan
    // would stop; one falling pair sends lookups back to the scan.
    for (uint32_t s = 1; s < segments; s += 1) {
        if (readBigEndianWord(ends + 2 * s) < readBigEndianWord(ends + 2 * (s - 1))) {
            return;
        }
    }
    sortedSegments_ = segments;
}

uint32_t CharacterMap::glyphFor(uint32_t codePoint, LEErrorCode &success) const
{
    if (subtable.isEmpty()) {
        return 0;
    }
    return format == 12 ? glyphFormat12(codePoint, success) : glyphFormat4(codePoint, success);
}

uint32_t CharacterMap::glyphFormat4(uint32_t codePoint, LEErrorCode &success) const
{
    if (codePoint > 0xFFFF) {
        return 0;
    }
    uint16_t segCountX2;
    if (!wordAt(subtable, 6, segCountX2, success)) {
        return 0;
    }
    const uint32_t segments = segCountX2 / 2u;
    // Byte offsets of four parallel arrays, with a pad word after the first. Two segments give
    // ends 14, starts 20, deltas 24 and rangeOffsets 28.
    const uint64_t ends = sizeof(Format4Header);
    const uint64_t starts = ends + 2 * uint64_t{segments} + 2;
    const uint64_t deltas = starts + 2 * uint64_t{segments};
    const uint64_t rangeOffsets = deltas + 2 * uint64_t{segments};
    // Segments are sorted by end code: the first whose end holds the code
    // point. Where the arrays were proven inside the subtable and in order
    // (prepareSearch), a binary search finds it; else the scan below reads
    // them in order, each word checked.
    uint32_t first = 0;
    if (sortedSegments_ != 0) {
        const uint8_t *endCodes = subtable.start + ends;
        uint32_t low = 0;
        uint32_t high = sortedSegments_;
        // Segments before low end below the code point; those from high on end at or above it.
        // With ends 0x5A, 0x7A, 0xFFFF and code point 0x61, mid is 1, then 0, and low stops at 1.
        while (low < high) {
            const uint32_t mid = low + (high - low) / 2;
            if (readBigEndianWord(endCodes + 2 * mid) < codePoint) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        if (low == sortedSegments_) {
            return 0;
        }
        first = low;
    }
    for (uint32_t s = first; s < segments; s += 1) {
        uint16_t end, start, delta, rangeOffset;
        if (!wordAt(subtable, ends + 2 * uint64_t{s}, end, success)) {
            return 0;
        }
        if (end < codePoint) {
            continue;
        }
        // start must be filled before the last operand compares it. A start above the code point
        // means a gap between segments, and later segments are not tried.
        if (!wordAt(subtable, starts + 2 * uint64_t{s}, start, success) ||
            !wordAt(subtable, deltas + 2 * uint64_t{s}, delta, success) ||
            !wordAt(subtable, rangeOffsets + 2 * uint64_t{s}, rangeOffset, success) || start > codePoint) {
            return 0;
        }
        // The sum wraps modulo 65536, so a delta can act as a negative number: 0x41 + 0xFFC4 =
        // 0x10005, masked to glyph 5.
        if (rangeOffset == 0) {
            return (codePoint + delta) & 0xFFFFu;
        }
        // The offset counts from the idRangeOffset word itself.
        const uint64_t at = rangeOffsets + 2 * uint64_t{s} + rangeOffset + 2 * uint64_t{codePoint - start};
        uint16_t glyph;
        // With rangeOffsets 28, segment 0, a range offset of 4 and a code point 3 above start, at
        // is 28 + 4 + 6 = 38. It comes from table data, so it is checked even after prepareSearch.
        // A stored 0 is returned before the delta could turn it into another glyph.
        if (!wordAt(subtable, at, glyph, success) || glyph == 0) {
            return 0;
        }
        return (glyph + delta) & 0xFFFFu;
    }
    return 0;
}

uint32_t CharacterMap::glyphFormat12(uint32_t codePoint, LEErrorCode &success) const
{
    // The groups that lie inside the subtable, found once (prepareSearch).
    if (groupsCut_) {
        // Reported on each lookup, even one that an intact group answers, so CharacterGlyphCache
        // keeps no glyph from such a map.
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
    }
    const uint64_t count = groupCount_;
    // Groups are sorted by start code: a binary search for the last group
    // that starts at or before the code point.
    uint64_t low = 0;
    uint64_t high = count;
    // low ends as the number of groups that start at or before the code point. With starts 0x20,
    // 0x100, 0x400 and code point 0x150 it ends at 2, so group 1 is the candidate. groupCount_
    // keeps mid inside the subtable, hence the unchecked reads.
    while (low < high) {
        const uint64_t mid = low + (high - low) / 2;
        const auto *group =
            reinterpret_cast<const SequentialMapGroup *>(subtable.start + sizeof(Format12Header) + mid * 12);
        if (group->startCharCode.get() <= codePoint) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (low == 0) {
        return 0;
    }
    const auto *group =
        reinterpret_cast<const SequentialMapGroup *>(subtable.start + sizeof(Format12Header) + (low - 1) * 12);
    if (codePoint > group->endCharCode.get()) {
        return 0;
    }
    // In a group from 0x100 to 0x1FF that starts at glyph 40, code point 0x150 gives 40 + 0x50 =
    // 120.
    return group->startGlyphID.get() + (codePoint - group->startCharCode.get());
}

namespace {

// A 24-bit big-endian value at `offset`, false (and reported) where it
// does not lie inside `table`.
bool uint24At(const LETableReference &table, uint64_t offset, uint32_t &value, LEErrorCode &success)
{
    uint8_t high;
    uint16_t low;
    if (!byteAt(table, offset, high) || !wordAt(table, offset + 1, low)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    value = uint32_t{high} << 16 | low;
    return true;
}

// Format 14's selector records are 11 bytes; its default ranges 4 (a
// 24-bit start, an 8-bit count) and its mappings 5 (a 24-bit code point,
// a glyph).
constexpr uint64_t kSelectorRecordSize = 11;
// A 2-byte format, a 4-byte length and, at byte 6, a 4-byte count come before the records.
constexpr uint64_t kSelectorRecordsAt = 10;

// The count at `offset` of the records of `size` bytes after it, cut to
// those that lie inside `table` (the cut reported).
uint64_t recordsAt(const LETableReference &table, uint64_t offset, uint64_t size, LEErrorCode &success)
{
    uint32_t count;
    if (!longAt(table, offset, count, success)) {
        return 0;
    }
    // With 21 bytes left after the count and 5-byte mappings the room is 4, so a count of 6 is cut
    // to 4.
    const uint64_t room = bytesLeft(table, offset + 4) / size;
    if (count > room) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return room;
    }
    return count;
}

} // namespace

uint32_t CharacterMap::glyphForVariation(uint32_t codePoint, uint32_t selector, LEErrorCode &success) const
{
    if (variations.isEmpty()) {
        return 0;
    }
    // Records are sorted by selector, ranges and mappings by code point:
    // binary searches, each read checked.
    const uint64_t selectors = recordsAt(variations, 6, kSelectorRecordSize, success);
    uint64_t low = 0;
    uint64_t high = selectors;
    // The record count stands for not found, as no index reaches it.
    uint64_t record = selectors;
    while (low < high) {
        const uint64_t mid = low + (high - low) / 2;
        uint32_t value;
        if (!uint24At(variations, kSelectorRecordsAt + mid * kSelectorRecordSize, value, success)) {
            return 0;
        }
        if (value == selector) {
            record = mid;
            break;
        }
        if (value < selector) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    if (record == selectors) {
        return 0;
    }
    const uint64_t at = kSelectorRecordsAt + record * kSelectorRecordSize;
    uint32_t defaultOffset, nonDefaultOffset;
    // Two 32-bit offsets from the start of the format-14 subtable follow the 3-byte selector; 0
    // means that list is absent.
    if (!longAt(variations, at + 3, defaultOffset, success) || !longAt(variations, at + 7, nonDefaultOffset, success)) {
        return 0;
    }
    if (defaultOffset != 0) {
        const uint64_t ranges = recordsAt(variations, defaultOffset, 4, success);
        low = 0;
        high = ranges;
        while (low < high) {
            const uint64_t mid = low + (high - low) / 2;
            uint32_t start;
            uint8_t extra;
            if (!uint24At(variations, uint64_t{defaultOffset} + 4 + mid * 4, start, success) ||
                !byteAt(variations, uint64_t{defaultOffset} + 7 + mid * 4, extra)) {
                return 0;
            }
            // A range includes both its ends: start 0x30 with extra 9 holds 0x30 to 0x39, and
            // extra 0 holds one code point.
            if (codePoint < start) {
                high = mid;
            } else if (codePoint > start + extra) {
                low = mid + 1;
            } else {
                return glyphFor(codePoint, success);
            }
        }
    }
    // Reached only when no default range holds the code point, so a default range wins over a
    // mapping.
    if (nonDefaultOffset != 0) {
        const uint64_t mappings = recordsAt(variations, nonDefaultOffset, 5, success);
        low = 0;
        high = mappings;
        while (low < high) {
            const uint64_t mid = low + (high - low) / 2;
            uint32_t value;
            if (!uint24At(variations, uint64_t{nonDefaultOffset} + 4 + mid * 5, value, success)) {
                return 0;
            }
            if (codePoint < value) {
                high = mid;
            } else if (codePoint > value) {
                low = mid + 1;
            } else {
                uint16_t glyph;
                // The glyph follows the mapping's 3-byte code point, hence 4 + 3 = 7 bytes past
                // the list's offset for mapping 0.
                return wordAt(variations, uint64_t{nonDefaultOffset} + 7 + mid * 5, glyph, success) ? glyph : 0;
            }
        }
    }
    return 0;
}

} // namespace zembri_48
