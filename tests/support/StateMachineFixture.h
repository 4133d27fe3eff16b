// State-machine morph subtables for tests (rearrangement, contextual,
// ligature, insertion), built from named parts: the class of each glyph,
// the state rows, the entries and the type's own tables.
//
// Layout of the body (offsets from its first byte, the STXHeader's): the
// 16-byte header, one 32-bit offset per type table, the class lookup
// (format 8), the state array, the entries, then the type tables in order.
#ifndef ZEMBRI_TESTS_STATEMACHINEFIXTURE_H
#define ZEMBRI_TESTS_STATEMACHINEFIXTURE_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zembri_test {

struct StateMachineFixture {
    uint8_t type = 2;
    uint32_t coverage = 0x20000000u; // the type is added in its low byte
    uint32_t nClasses = 4;
    uint16_t firstGlyph = 0;
    std::vector<uint16_t> classes;              // of glyphs firstGlyph, firstGlyph + 1, ...
    std::vector<std::vector<uint16_t>> states;  // nClasses entry indices each
    std::vector<std::vector<uint16_t>> entries; // newState, flags, then the payload words
    std::vector<std::vector<uint8_t>> tables;   // the type's tables, each located by a header offset

    static std::vector<uint8_t> words(std::initializer_list<uint16_t> list)
    {
        std::vector<uint8_t> bytes;
        for (uint16_t w : list) {
            bytes.push_back(static_cast<uint8_t>(w >> 8));
            bytes.push_back(static_cast<uint8_t>(w & 0xFF));
        }
        return bytes;
    }
    static std::vector<uint8_t> longs(std::initializer_list<uint32_t> list)
    {
        std::vector<uint8_t> bytes;
        for (uint32_t l : list) {
            for (int shift = 24; shift >= 0; shift -= 8) {
                bytes.push_back(static_cast<uint8_t>(l >> shift));
            }
        }
        return bytes;
    }

    // Where the body's pieces begin (valid after build()).
    uint32_t classTableOffset = 0;
    uint32_t stateArrayOffset = 0;
    uint32_t entryTableOffset = 0;
    std::vector<uint32_t> tableOffsets;

    // The whole subtable, its 12-byte header included: one buffer, the
    // header first, so that the body's offsets count from byte 12.
    std::vector<uint8_t> build()
    {
        std::vector<uint8_t> subtable(kHeader + 16 + 4 * tables.size(), 0);
        classTableOffset = bodySize(subtable);
        append(subtable, words({8, firstGlyph, static_cast<uint16_t>(classes.size())}));
        for (uint16_t c : classes) {
            append(subtable, words({c}));
        }
        pad(subtable);
        stateArrayOffset = bodySize(subtable);
        for (const std::vector<uint16_t> &row : states) {
            for (uint16_t cell : row) {
                append(subtable, words({cell}));
            }
        }
        pad(subtable);
        entryTableOffset = bodySize(subtable);
        for (const std::vector<uint16_t> &entry : entries) {
            for (uint16_t w : entry) {
                append(subtable, words({w}));
            }
        }
        tableOffsets.clear();
        for (const std::vector<uint8_t> &table : tables) {
            pad(subtable);
            tableOffsets.push_back(bodySize(subtable));
            append(subtable, table);
        }
        put(subtable, 0, static_cast<uint32_t>(subtable.size()));
        put(subtable, 4, coverage | type);
        put(subtable, 8, 1);
        put(subtable, kHeader + 0, nClasses);
        put(subtable, kHeader + 4, classTableOffset);
        put(subtable, kHeader + 8, stateArrayOffset);
        put(subtable, kHeader + 12, entryTableOffset);
        for (size_t t = 0; t < tables.size(); t += 1) {
            put(subtable, kHeader + 16 + 4 * t, tableOffsets[t]);
        }
        return subtable;
    }

private:
    static constexpr size_t kHeader = 12; // the morph subtable header before the body

    static uint32_t bodySize(const std::vector<uint8_t> &subtable)
    {
        return static_cast<uint32_t>(subtable.size() - kHeader);
    }
    static void append(std::vector<uint8_t> &to, const std::vector<uint8_t> &bytes)
    {
        to.insert(to.end(), bytes.begin(), bytes.end());
    }
    static void pad(std::vector<uint8_t> &to)
    {
        while (to.size() % 4 != 0) {
            to.push_back(0);
        }
    }
    static void put(std::vector<uint8_t> &to, size_t at, uint32_t value)
    {
        for (size_t i = 0; i < 4; i += 1) {
            to[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
        }
    }
};

} // namespace zembri_test

#endif
