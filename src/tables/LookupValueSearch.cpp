// The searches of lookup formats 0, 2, 6, 8 and 10: each finds the bytes
// of the value a lookup table holds for a glyph.
#include <cstdint>

#include "tables/LookupRecordSearch.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

namespace {

// Whether the `headSize`-byte head of `table` lies inside `base`; the
// fault is reported when it does not. Tested before a head field is read.
bool holdsHead(const LETableReference &base, const void *table, uint32_t headSize, LEErrorCode &success)
{
    const uintptr_t baseStart = reinterpret_cast<uintptr_t>(base.start);
    const uintptr_t tableStart = reinterpret_cast<uintptr_t>(table);
    if (baseStart == 0 || tableStart < baseStart) {
        return false;
    }
    if (base.hasBounds() && uint64_t{tableStart - baseStart} + headSize > base.length) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    return true;
}

} // namespace

const LookupSingle *BinarySearchLookupTable::lookupSingle(const LETableReference &base,
                                                         const LookupSingle *entries, uint32_t glyph,
                                                         LEErrorCode &success) const
{
    const uint16_t key = static_cast<uint16_t>(glyph & 0xFFFFu);
    const uint8_t *found =
        lookup_search::lowerBound(resolveLookupRecords<LookupSingle>(base, *this, entries, success), key);
    if (found == nullptr) {
        return nullptr;
    }
    const auto *single = reinterpret_cast<const LookupSingle *>(found);
    const uint16_t singleGlyph = single->glyph.get();
    if (singleGlyph != key) {
        return nullptr;
    }
    return single;
}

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
    const uintptr_t tableOffset = reinterpret_cast<uintptr_t>(table) - reinterpret_cast<uintptr_t>(base.start);
    const uint64_t valuesOffset = uint64_t{tableOffset} + headSize;
    array.values = base.start + valuesOffset;
    array.first = first;
    array.count = count;
    array.size = size;
    const uint64_t room = !base.hasBounds() ? UINT64_MAX : (base.length - valuesOffset) / size;
    array.inside = room < count ? static_cast<uint32_t>(room) : count;
    return array;
}

// An array that holds no value: every glyph it claims is reported.
LookupValueArray everyGlyphFaults()
{
    LookupValueArray array;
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
    return arrayOf(base, this, sizeof *this, 0, count, 2);
}

LookupValueArray TrimmedArrayLookupTable::valueArray(const LETableReference &base, uint32_t /*fontGlyphCount*/,
                                                     LEErrorCode &success) const
{
    if (!holdsHead(base, this, sizeof *this, success)) {
        return LookupValueArray();
    }
    return arrayOf(base, this, sizeof *this, firstGlyph.get(), glyphCount.get(), 2);
}

LookupValueArray ExtendedTrimmedArrayLookupTable::valueArray(const LETableReference &base,
                                                             uint32_t /*fontGlyphCount*/, LEErrorCode &success) const
{
    if (!holdsHead(base, this, sizeof *this, success)) {
        return LookupValueArray();
    }
    const uint32_t size = unitSize.get();
    if (!isLookupValueSize(size)) {
        return everyGlyphFaults();
    }
    return arrayOf(base, this, sizeof *this, firstGlyph.get(), glyphCount.get(), size);
}

const uint8_t *SimpleArrayLookupTable::findValue(const LETableReference &base, uint32_t glyph, uint32_t glyphCount,
                                                 LEErrorCode &success) const
{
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

} // namespace zembri_48
