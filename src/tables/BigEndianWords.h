// Field types of font records: the bytes as they lie in the font.
//
// Records are overlaid on font bytes at any address, so every field has
// alignment 1 and a word is loaded with a byte copy, never by
// dereferencing a uint16_t that may sit at an odd address. Every 16-bit
// font value is read through readBigEndianWord, every 32-bit one through
// readBigEndianLong, its two words.
#ifndef ZEMBRI_TABLES_BIGENDIANWORDS_H
#define ZEMBRI_TABLES_BIGENDIANWORDS_H

#include <cstdint>
#include <cstring>

#include "common/LESwaps.h"

namespace zembri_48 {

inline uint16_t readBigEndianWord(const void *bytes)
{
    uint16_t word;
    std::memcpy(&word, bytes, sizeof word);
    return LESwaps::swapWord(word);
}

inline uint32_t readBigEndianLong(const void *bytes)
{
    const auto *at = static_cast<const uint8_t *>(bytes);
    return (uint32_t{readBigEndianWord(at)} << 16) | readBigEndianWord(at + 2);
}

struct BigEndianUInt16 {
    uint8_t bytes[2];
    uint16_t get() const { return readBigEndianWord(bytes); }
};

struct BigEndianInt16 {
    uint8_t bytes[2];
    // Two's complement: stored 0x8000..0xFFFF are -32768..-1.
    int16_t get() const { return static_cast<int16_t>(readBigEndianWord(bytes)); }
};

struct BigEndianUInt32 {
    uint8_t bytes[4];
    uint32_t get() const { return readBigEndianLong(bytes); }
};

static_assert(sizeof(BigEndianUInt16) == 2 && alignof(BigEndianUInt16) == 1, "font words are unaligned");
static_assert(sizeof(BigEndianInt16) == 2 && alignof(BigEndianInt16) == 1, "font words are unaligned");
static_assert(sizeof(BigEndianUInt32) == 4 && alignof(BigEndianUInt32) == 1, "font words are unaligned");

} // namespace zembri_48

#endif
