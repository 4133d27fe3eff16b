// Lookup tables of every format for tests, built from named fields, and
// the non-contextual subtables that hold them.
#ifndef ZEMBRI_TESTS_LOOKUPFIXTURE_H
#define ZEMBRI_TESTS_LOOKUPFIXTURE_H

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zembri_test {

class Bytes {
public:
    Bytes() = default;
    Bytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    Bytes &u8(uint32_t v)
    {
        bytes_.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes &u16(uint32_t v) { return u8(v >> 8).u8(v); }
    Bytes &u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Bytes &u64(uint64_t v) { return u32(static_cast<uint32_t>(v >> 32)).u32(static_cast<uint32_t>(v)); }
    Bytes &value(uint64_t v, uint32_t size)
    {
        for (uint32_t i = size; i-- > 0;) {
            u8(static_cast<uint32_t>(v >> (8 * i)));
        }
        return *this;
    }
    Bytes &pad(size_t count, uint8_t filler = 0)
    {
        bytes_.insert(bytes_.end(), count, filler);
        return *this;
    }
    Bytes &append(const std::vector<uint8_t> &more)
    {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    // Cut to `size` bytes: an array or record that runs past the table.
    Bytes &cut(size_t size)
    {
        bytes_.resize(size);
        return *this;
    }
    const std::vector<uint8_t> &bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// The binary-search head of formats 2, 4 and 6.
inline Bytes binarySearchHead(uint16_t format, uint16_t unitSize, uint16_t nUnits)
{
    Bytes b;
    b.u16(format).u16(unitSize).u16(nUnits).u16(0).u16(0).u16(0); // derived fields: never trusted
    return b;
}

struct SegmentRecord {
    uint16_t lastGlyph;
    uint16_t firstGlyph;
    uint16_t value;
};

// Format 2 (or 4): segments `unitSize` bytes apart, padded with 0xEE.
inline Bytes segmentLookup(uint16_t format, std::initializer_list<SegmentRecord> segments, uint16_t unitSize = 6,
                           int nUnits = -1)
{
    Bytes b = binarySearchHead(format, unitSize,
                               static_cast<uint16_t>(nUnits < 0 ? static_cast<int>(segments.size()) : nUnits));
    for (const SegmentRecord &s : segments) {
        b.u16(s.lastGlyph).u16(s.firstGlyph).u16(s.value).pad(unitSize > 6 ? unitSize - 6u : 0, 0xEE);
    }
    return b;
}

struct SingleRecord {
    uint16_t glyph;
    uint16_t value;
};

// Format 6: glyph and value pairs `unitSize` bytes apart.
inline Bytes singleLookup(std::initializer_list<SingleRecord> singles, uint16_t unitSize = 4, int nUnits = -1)
{
    Bytes b = binarySearchHead(6, unitSize,
                               static_cast<uint16_t>(nUnits < 0 ? static_cast<int>(singles.size()) : nUnits));
    for (const SingleRecord &s : singles) {
        b.u16(s.glyph).u16(s.value).pad(unitSize > 4 ? unitSize - 4u : 0, 0xEE);
    }
    return b;
}

// Format 0: a value for each glyph from 0.
inline Bytes simpleArrayLookup(std::initializer_list<uint16_t> values)
{
    Bytes b;
    b.u16(0);
    for (uint16_t v : values) {
        b.u16(v);
    }
    return b;
}

// Format 8: `glyphCount` as stored, which may lie about the values given.
inline Bytes trimmedArrayLookup(uint16_t firstGlyph, uint16_t glyphCount, std::initializer_list<uint16_t> values)
{
    Bytes b;
    b.u16(8).u16(firstGlyph).u16(glyphCount);
    for (uint16_t v : values) {
        b.u16(v);
    }
    return b;
}

// Format 10: values of `unitSize` bytes.
inline Bytes extendedTrimmedArrayLookup(uint16_t unitSize, uint16_t firstGlyph, uint16_t glyphCount,
                                        std::initializer_list<uint64_t> values)
{
    Bytes b;
    b.u16(10).u16(unitSize).u16(firstGlyph).u16(glyphCount);
    for (uint64_t v : values) {
        b.value(v, unitSize);
    }
    return b;
}

// A type-4 morph subtable holding `lookup`: the 12-byte header, then the table.
inline std::vector<uint8_t> nonContextualSubtable(const Bytes &lookup)
{
    Bytes b;
    b.u32(static_cast<uint32_t>(12 + lookup.size())).u32(0x00000004u).u32(1).append(lookup.bytes());
    return b.bytes();
}

} // namespace zembri_test

#endif
