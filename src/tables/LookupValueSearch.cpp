// The searches of lookup formats 0, 2, 6, 8 and 10: each finds the bytes
// of the value a lookup table holds for a glyph.
#include <cstdint>

#include "tables/LookupRecordSearch.h"
#include "tables/LookupTables.h"
#include "tables/LookupValue.h"

namespace zembri_48 {

namespace {

// Whether the `headSize`-byte head of `table` lies inside `base`; the
// fault is reported when it does not. Tested before a head field is read.
bool holdsHead(const LETableReference &base, const void *table, uint32_t headSize, LEErrorCode &success)
{
    // Addresses are compared as integers, since ordering pointers that may belong to different
    // objects is not defined by the language.
    const uintptr_t baseStart = reinterpret_cast<uintptr_t>(base.start);
    const uintptr_t tableStart = reinterpret_cast<uintptr_t>(table);
    // A null base or a table that starts before it fails here with `success` untouched. Passing
    // this test also keeps `tableStart - baseStart` from wrapping below.
    if (baseStart == 0 || tableStart < baseStart) {
        return false;
    }
    // The sum is taken in 64 bits so that a large offset plus `headSize` cannot wrap past the
    // test. A head may end exactly at the limit: with length 12 and an 8-byte head, offset 4
    // passes (12) and offset 5 fails (13).
    if (base.hasBounds() && uint64_t{tableStart - baseStart} + headSize > base.length) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    return true;
}

} // namespace

// Only the glyph's low 16 bits are searched for, so 0x10005 is looked up as 5.
const LookupSingle *BinarySearchLookupTable::lookupSingle(const LETableReference &base,
                                                         const LookupSingle *entries, uint32_t glyph,
                                                         LEErrorCode &success) const
{
    return lookup_search::singleHolding(resolveLookupRecords<LookupSingle>(base, *this, entries, success),
                                        static_cast<uint16_t>(glyph & 0xFFFFu));
}

// The result points at the value bytes inside the matching segment record, still big-endian, and
// every glyph of the segment gets the same pointer. Null means that no segment was found.
const uint8_t *SegmentSingleLookupTable::findValue(const LETableReference &base, uint32_t glyph,
                                                   uint32_t /*glyphCount*/, LEErrorCode &success) const
{
    const LookupSegment *segment = lookupSegment(base, segments(), glyph, success);
    return segment == nullptr ? nullptr : segment->value.bytes;
}

const uint8_t *SingleTableLookupTable::findValue(const LETableReference &base, uint32_t glyph,
                                                 uint32_t /*glyphCount*/, LEErrorCode &success) const
{
    const LookupSingle *single = lookupSingle(base, entries(), glyph, success);
    return single == nullptr ? nullptr : single->value.bytes;
}

namespace {

// The array of `count` values of `size` bytes that begins `headSize` bytes
// into `table`, from glyph `first`, with the values that lie inside `base`
// counted.
LookupValueArray arrayOf(const LETableReference &base, const void *table, uint32_t headSize, uint32_t first,
                         uint32_t count, uint32_t size)
{
    LookupValueArray array;
    // Callers must have passed `holdsHead` first: it ensures that `table` does not precede
    // `base.start` and that `valuesOffset` does not exceed a bounded length, so neither
    // subtraction here wraps.
    const uintptr_t tableOffset = reinterpret_cast<uintptr_t>(table) - reinterpret_cast<uintptr_t>(base.start);
    const uint64_t valuesOffset = uint64_t{tableOffset} + headSize;
    array.values = base.start + valuesOffset;
    array.first = first;
    array.count = count;
    array.size = size;
    // The division drops a value cut off by the end. With length 21, values from offset 10 and
    // size 4, room is 11 / 4 = 2; a count of 5 then gives `inside` 2, while `count` stays 5 so
    // that the three missing values remain claimed.
    const uint64_t room = !base.hasBounds() ? UINT64_MAX : (base.length - valuesOffset) / size;
    array.inside = room < count ? static_cast<uint32_t>(room) : count;
    return array;
}

// An array that holds no value: every glyph it claims is reported.
LookupValueArray everyGlyphFaults()
{
    LookupValueArray array;
    // The count covers glyphs 0 to 0xFFFF. Nothing is reported while the array is built, only when
    // a glyph is looked up in it.
    array.count = 0x10000;
    return array;
}

} // namespace

LookupValueArray SimpleArrayLookupTable::valueArray(const LETableReference &base, uint32_t glyphCount,
                                                    LEErrorCode &success) const
{
    if (!holdsHead(base, this, sizeof *this, success)) {
        return LookupValueArray();
    }
    // Past the font's last glyph the array holds nothing, whatever follows;
    // without a glyph count every glyph index may have a value.
    const uint32_t count = glyphCount < 0x10000u ? glyphCount : 0x10000u;
    // The head's size is also the offset of the first value, so glyph 7 has its two bytes 14 bytes
    // past the head.
    return arrayOf(base, this, sizeof *this, 0, count, 2);
}

LookupValueArray TrimmedArrayLookupTable::valueArray(const LETableReference &base, uint32_t /*fontGlyphCount*/,
                                                     LEErrorCode &success) const
{
    if (!holdsHead(base, this, sizeof *this, success)) {
        return LookupValueArray();
    }
    // The count is the table's own field, not the font's glyph count: first glyph 10 and count 5
    // claim glyphs 10 to 14. Both fields are read only after the head check.
    return arrayOf(base, this, sizeof *this, firstGlyph.get(), glyphCount.get(), 2);
}

LookupValueArray ExtendedTrimmedArrayLookupTable::valueArray(const LETableReference &base,
                                                             uint32_t /*fontGlyphCount*/, LEErrorCode &success) const
{
    if (!holdsHead(base, this, sizeof *this, success)) {
        return LookupValueArray();
    }
    const uint32_t size = unitSize.get();
    // The size comes from the font and `arrayOf` divides by it, so it must be checked before that
    // call.
    if (!isLookupValueSize(size)) {
        return everyGlyphFaults();
    }
    return arrayOf(base, this, sizeof *this, firstGlyph.get(), glyphCount.get(), size);
}

const uint8_t *SimpleArrayLookupTable::findValue(const LETableReference &base, uint32_t glyph, uint32_t glyphCount,
                                                 LEErrorCode &success) const
{
    // The array is rebuilt on each call. If the head check fails, `find` still runs, on a default
    // array, and any fault is already in `success`.
    return valueArray(base, glyphCount, success).find(glyph, success);
}

const uint8_t *TrimmedArrayLookupTable::findValue(const LETableReference &base, uint32_t glyph,
                                                  uint32_t fontGlyphCount, LEErrorCode &success) const
{
    return valueArray(base, fontGlyphCount, success).find(glyph, success);
}

const uint8_t *ExtendedTrimmedArrayLookupTable::findValue(const LETableReference &base, uint32_t glyph,
                                                          uint32_t fontGlyphCount, LEErrorCode &success) const
{
    return valueArray(base, fontGlyphCount, success).find(glyph, success);
}

// `value` is written only when the result is true. On false, `success` tells a fault from a glyph
// that simply has no value.
bool ResolvedLookup::value(uint32_t glyph, uint64_t &value, LEErrorCode &success) const
{
    // A fault kept in `fault_` is reported again on every call, so each caller's own status
    // receives it. There is no return here: the switch still runs.
    if (U_FAILURE(fault_)) {
        reportFault(success, fault_);
    }
    const uint16_t key = static_cast<uint16_t>(glyph & 0xFFFFu);
    switch (kind_) {
    case LookupValueRecord::arrayValue: {
        const uint8_t *bytes = array_.find(glyph, success);
        if (bytes == nullptr) {
            return false;
        }
        // Array values vary in width, so the read takes the array's size; the segment and single
        // cases read one two-byte word.
        value = readLookupValue(bytes, array_.size);
        return true;
    }
    case LookupValueRecord::segmentValue:
    case LookupValueRecord::segmentEntry: {
        // Both segment kinds share this search. They differ in what the record's word means: the
        // value itself, or where the segment's own array of values starts.
        const LookupSegment *segment = lookup_search::segmentHolding(records<LookupSegment>(), key);
        if (segment == nullptr) {
            return false;
        }
        if (kind_ == LookupValueRecord::segmentValue) {
            value = readBigEndianWord(segment->value.bytes);
            return true;
        }
        int64_t entry;
        // `entry` has no initial value and may be used only after this call succeeds. It is a byte
        // offset from `start_`, checked against `limit_` before the word there is read.
        if (!lookupSegmentEntry(lookupSegmentArrayStart(*segment), *segment, glyph, limit_, entry)) {
            reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
            return false;
        }
        value = readBigEndianWord(start_ + entry);
        return true;
    }
    case LookupValueRecord::singleValue: {
        const LookupSingle *single = lookup_search::singleHolding(records<LookupSingle>(), key);
        if (single == nullptr) {
            return false;
        }
        value = readBigEndianWord(single->value.bytes);
        return true;
    }
    // With no kind of value to search, the result is false and nothing is reported beyond
    // `fault_`.
    case LookupValueRecord::none: break;
    }
    return false;
}

} // namespace zembri_48
