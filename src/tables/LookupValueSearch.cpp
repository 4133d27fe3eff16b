// The searches of lookup formats 0, 2, 6, 8 and 10: each finds the bytes
// of the value a lookup table holds for a glyph.
#include <cstdint>

#include "tables/LookupRecordSearch.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

namespace {

using lookup_search::reportOutOfBounds;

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
        reportOutOfBounds(success);
        return false;
    }
    return true;
}

// The entry `index` of an array of `entrySize`-byte entries that begins
// `headSize` bytes into `table`, whose head holdsHead has proved inside
// `base`; null, with the fault reported, when the entry does not lie
// wholly inside `base`.
const uint8_t *arrayEntry(const LETableReference &base, const void *table, uint32_t headSize, uint32_t index,
                          uint32_t entrySize, LEErrorCode &success)
{
    const uintptr_t tableOffset = reinterpret_cast<uintptr_t>(table) - reinterpret_cast<uintptr_t>(base.start);
    const uint64_t offset = uint64_t{tableOffset} + headSize + uint64_t{index} * entrySize;
    if (base.hasBounds() && offset + entrySize > base.length) {
        reportOutOfBounds(success);
        return nullptr;
    }
    return base.start + offset;
}

} // namespace

const LookupSingle *BinarySearchLookupTable::lookupSingle(const LETableReference &base,
                                                         const LookupSingle *entries, uint32_t glyph,
                                                         LEErrorCode &success) const
{
    const uint16_t key = static_cast<uint16_t>(glyph & 0xFFFFu);
    const uint8_t *found = lookup_search::lowerBound(base, *this, entries, key, sizeof(LookupSingle), success);
    if (found == nullptr) {
        return nullptr;
    }
    const auto *single = reinterpret_cast<const LookupSingle *>(found);
    const uint16_t singleGlyph = single->glyph.get();
    // Glyph 0xFFFF is the format's terminator, never a glyph it maps.
    if (singleGlyph != key || singleGlyph == 0xFFFF) {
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

const uint8_t *SimpleArrayLookupTable::findValue(const LETableReference &base, uint32_t glyph, uint32_t glyphCount,
                                                 LEErrorCode &success) const
{
    if (!holdsHead(base, this, sizeof *this, success)) {
        return nullptr;
    }
    const uint32_t key = glyph & 0xFFFFu;
    // Past the font's last glyph the array holds nothing, whatever follows.
    if (glyphCount != kUnknownGlyphCount && key >= glyphCount) {
        return nullptr;
    }
    return arrayEntry(base, this, sizeof *this, key, 2, success);
}

const uint8_t *TrimmedArrayLookupTable::findValue(const LETableReference &base, uint32_t glyph,
                                                  uint32_t /*fontGlyphCount*/, LEErrorCode &success) const
{
    if (!holdsHead(base, this, sizeof *this, success)) {
        return nullptr;
    }
    const uint32_t key = glyph & 0xFFFFu;
    const uint32_t first = firstGlyph.get();
    if (key < first || key - first >= glyphCount.get()) {
        return nullptr;
    }
    return arrayEntry(base, this, sizeof *this, key - first, 2, success);
}

const uint8_t *ExtendedTrimmedArrayLookupTable::findValue(const LETableReference &base, uint32_t glyph,
                                                          uint32_t /*fontGlyphCount*/, LEErrorCode &success) const
{
    if (!holdsHead(base, this, sizeof *this, success)) {
        return nullptr;
    }
    const uint32_t size = unitSize.get();
    if (size != 1 && size != 2 && size != 4 && size != 8) {
        reportOutOfBounds(success);
        return nullptr;
    }
    const uint32_t key = glyph & 0xFFFFu;
    const uint32_t first = firstGlyph.get();
    if (key < first || key - first >= glyphCount.get()) {
        return nullptr;
    }
    return arrayEntry(base, this, sizeof *this, key - first, size, success);
}

} // namespace zembri_48
