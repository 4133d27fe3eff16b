// Morph subtables for tests, built from named fields, and placed in memory
// so that a stray read shows under AddressSanitizer.
#ifndef ZEMBRI_TESTS_SUBTABLEFIXTURE_H
#define ZEMBRI_TESTS_SUBTABLEFIXTURE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

namespace zembri_test {

// Filler for bytes no test expects to read; no expected glyph uses it.
constexpr uint8_t kPoison = 0xEE;

struct Segment {
    uint16_t lastGlyph;
    uint16_t firstGlyph;
    int16_t value; // byte offset of the glyph array from the subtable's first byte
};

class Subtable {
public:
    explicit Subtable(size_t size) : bytes_(size, kPoison) {}

    Subtable &word(size_t at, uint16_t value)
    {
        bytes_.at(at) = static_cast<uint8_t>(value >> 8);
        bytes_.at(at + 1) = static_cast<uint8_t>(value & 0xFF);
        return *this;
    }
    Subtable &longWord(size_t at, uint32_t value)
    {
        word(at, static_cast<uint16_t>(value >> 16));
        return word(at + 2, static_cast<uint16_t>(value & 0xFFFF));
    }

    // The 12-byte morph subtable header: type 4, non-contextual.
    Subtable &header(uint32_t length, uint32_t coverage = 0x00000004u, uint32_t features = 1)
    {
        longWord(0, length);
        longWord(4, coverage);
        return longWord(8, features);
    }

    // The lookup table head at byte 12: format 4 and its binary-search header.
    Subtable &lookupHead(uint16_t unitSize, uint16_t nUnits, uint16_t format = 4)
    {
        word(12, format);
        word(14, unitSize);
        word(16, nUnits);
        // searchRange, entrySelector, rangeShift: derived, never trusted
        word(18, 0);
        word(20, 0);
        return word(22, 0);
    }

    // Segments from byte 24, `stride` bytes apart.
    Subtable &segments(std::initializer_list<Segment> list, size_t stride = 6)
    {
        size_t at = 24;
        for (const Segment &s : list) {
            word(at, s.lastGlyph);
            word(at + 2, s.firstGlyph);
            word(at + 4, static_cast<uint16_t>(s.value));
            at += stride;
        }
        return *this;
    }

    Subtable &glyphs(size_t at, std::initializer_list<uint16_t> list)
    {
        for (uint16_t g : list) {
            word(at, g);
            at += 2;
        }
        return *this;
    }

    const std::vector<uint8_t> &bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// The 100-byte example: one segment, glyphs 10 to 12, glyph array at
// subtable byte 40 holding 100, 101, 102; a terminator after it.
inline Subtable exampleSubtable()
{
    Subtable s(100);
    s.header(100).lookupHead(6, 2).segments({{12, 10, 40}, {0xFFFF, 0xFFFF, 0}}).glyphs(40, {100, 101, 102});
    return s;
}

// Bytes in a heap block of exactly their size plus `misalign` leading
// bytes, so the last byte ends the block and the first may sit at an odd
// address.
class PlacedBytes {
public:
    explicit PlacedBytes(const std::vector<uint8_t> &bytes, size_t misalign = 0)
        : block_(new uint8_t[bytes.size() + misalign]), misalign_(misalign), size_(bytes.size())
    {
        std::memset(block_.get(), kPoison, misalign);
        if (!bytes.empty()) {
            std::memcpy(block_.get() + misalign, bytes.data(), bytes.size());
        }
    }
    const uint8_t *data() const { return block_.get() + misalign_; }
    uint8_t *data() { return block_.get() + misalign_; }
    uint32_t size() const { return static_cast<uint32_t>(size_); }

private:
    std::unique_ptr<uint8_t[]> block_;
    size_t misalign_;
    size_t size_;
};

} // namespace zembri_test

#endif
