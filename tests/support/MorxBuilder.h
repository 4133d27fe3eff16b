// 'morx' tables for tests: a table of chains, each chain of its feature
// entries and subtables, with every count and length the true one unless
// the test gives the lie it wants; and the non-contextual subtable most of
// them hold, a mapping of single glyphs; the 'feat' table beside it, and a
// font file of such tables. The 'mort' forms of the same (its narrower
// chain and subtable headers, and its state tables from named parts) are
// beside each.
#ifndef ZEMBRI_TESTS_MORXBUILDER_H
#define ZEMBRI_TESTS_MORXBUILDER_H

#include <cstdint>
#include <utility>
#include <vector>

#include "support/LookupFixture.h"

namespace zembri_test {

// One feature entry of a chain.
struct ChainFeature {
    uint16_t type, setting;
    uint32_t enableFlags, disableFlags;
};

// A chain: its 16-byte header, the feature entries, the subtables. A
// negative `length`, `nFeatures` or `nSubtables` writes the true value.
inline Bytes morxChain(uint32_t defaultFlags, const std::vector<ChainFeature> &features,
                       const std::vector<Bytes> &subtables, int64_t length = -1, int64_t nFeatures = -1,
                       int64_t nSubtables = -1)
{
    Bytes body;
    for (const ChainFeature &f : features) {
        body.u16(f.type).u16(f.setting).u32(f.enableFlags).u32(f.disableFlags);
    }
    for (const Bytes &s : subtables) {
        body.append(s.bytes());
    }
    const auto field = [](int64_t given, size_t actual) {
        return given < 0 ? static_cast<uint32_t>(actual) : static_cast<uint32_t>(given);
    };
    Bytes b;
    b.u32(defaultFlags)
        .u32(field(length, 16 + body.size()))
        .u32(field(nFeatures, features.size()))
        .u32(field(nSubtables, subtables.size()))
        .append(body.bytes());
    return b;
}

// The table: its 8-byte header and the chains. A negative `nChains`
// writes the true count.
inline Bytes morxTable(const std::vector<Bytes> &chains, int64_t nChains = -1, uint16_t version = 2)
{
    Bytes b;
    b.u16(version).u16(0).u32(nChains < 0 ? static_cast<uint32_t>(chains.size()) : static_cast<uint32_t>(nChains));
    for (const Bytes &c : chains) {
        b.append(c.bytes());
    }
    return b;
}

// A version-2 table of one chain, default flags 1 and no feature entries.
inline Bytes morxOfOneChain(const std::vector<Bytes> &subtables)
{
    return morxTable({morxChain(1, {}, subtables)});
}

// A non-contextual subtable (format 2) mapping each glyph `first` to
// `second`, under sub-feature flags `flags`, in every direction unless
// `coverage` says otherwise.
inline Bytes mappingSubtable(const std::vector<std::pair<uint16_t, uint16_t>> &pairs, uint32_t flags = 1,
                             uint32_t coverage = 0x20000004u)
{
    Bytes lookup = binarySearchHead(2, 6, static_cast<uint16_t>(pairs.size() + 1));
    for (const std::pair<uint16_t, uint16_t> &p : pairs) {
        lookup.u16(p.first).u16(p.first).u16(p.second);
    }
    lookup.u16(0xFFFF).u16(0xFFFF).u16(0);
    Bytes b;
    b.u32(static_cast<uint32_t>(12 + lookup.size())).u32(coverage).u32(flags).append(lookup.bytes());
    return b;
}

// The 'mort' forms. A chain: its 12-byte header (16-bit counts), the
// feature entries, the subtables.
inline Bytes mortChain(uint32_t defaultFlags, const std::vector<ChainFeature> &features,
                       const std::vector<Bytes> &subtables)
{
    Bytes body;
    for (const ChainFeature &f : features) {
        body.u16(f.type).u16(f.setting).u32(f.enableFlags).u32(f.disableFlags);
    }
    for (const Bytes &s : subtables) {
        body.append(s.bytes());
    }
    Bytes b;
    b.u32(defaultFlags)
        .u32(static_cast<uint32_t>(12 + body.size()))
        .u16(static_cast<uint32_t>(features.size()))
        .u16(static_cast<uint32_t>(subtables.size()))
        .append(body.bytes());
    return b;
}

// The table: version 0x00010000 (or `version`), the chain count, the chains.
inline Bytes mortTable(const std::vector<Bytes> &chains, uint32_t version = 0x00010000u)
{
    Bytes b;
    b.u32(version).u32(static_cast<uint32_t>(chains.size()));
    for (const Bytes &c : chains) {
        b.append(c.bytes());
    }
    return b;
}

// A subtable: its 8-byte header (16-bit length and coverage; the type in
// the coverage's low 3 bits) and `body`, padded to a multiple of 4 bytes
// as 'mort' lengths are.
inline Bytes mortSubtable(uint16_t coverage, uint32_t flags, const Bytes &body)
{
    const size_t length = (8 + body.size() + 3) & ~size_t{3};
    Bytes b;
    b.u16(static_cast<uint32_t>(length)).u16(coverage).u32(flags).append(body.bytes());
    b.pad(length - b.size());
    return b;
}

// A non-contextual 'mort' subtable (format 2) mapping each `first` to
// `second`: mappingSubtable's lookup after the 8-byte header.
inline Bytes mortMappingSubtable(const std::vector<std::pair<uint16_t, uint16_t>> &pairs, uint32_t flags = 1,
                                 uint16_t coverage = 0x2004)
{
    Bytes lookup = binarySearchHead(2, 6, static_cast<uint16_t>(pairs.size() + 1));
    for (const std::pair<uint16_t, uint16_t> &p : pairs) {
        lookup.u16(p.first).u16(p.first).u16(p.second);
    }
    lookup.u16(0xFFFF).u16(0xFFFF).u16(0);
    return mortSubtable(coverage, flags, lookup);
}

// One entry of a 'mort' state table: the row it goes to (written as the
// byte offset of the row), its flags, and its payload words.
struct MortEntry {
    uint16_t row;
    uint16_t flags;
    std::vector<uint16_t> payload; // contextual: mark and current offsets; insertion: current and marked lists
};

// A 'mort' state table from its parts, laid out as STHeader, the type's
// header words, the class table, the state array, the entries and then
// `tail` (the type's own tables), each piece on an even offset. The
// offsets the parts need (tailAt() and the others) follow from the counts
// alone, so that a test can give the entries and header words that point
// into the tail before the body is written.
struct MortStateTable {
    uint8_t type = 0;
    uint16_t nClasses = 4;
    uint16_t firstGlyph = 0;
    std::vector<uint8_t> classes;           // the class of each glyph from firstGlyph on
    std::vector<std::vector<uint8_t>> rows; // each state's entry per class
    std::vector<MortEntry> entries;
    std::vector<uint16_t> headerWords; // after the STHeader: contextual 1, ligature 3
    Bytes tail;
    int32_t newStateBias = 0; // added to every newState: a row boundary missed
    // Header words other than the type's (-1: the type's): hb-shape's
    // reading of an insertion subtable has one, a glyph table's offset.
    int32_t headerWordsOverride = -1;

    static uint32_t even(size_t n) { return static_cast<uint32_t>((n + 1) & ~size_t{1}); }
    uint32_t headerWordCount() const
    {
        return headerWordsOverride >= 0 ? static_cast<uint32_t>(headerWordsOverride) : type == 1 ? 1 : type == 2 ? 3 : 0;
    }
    uint32_t entrySize() const { return type == 1 || type == 5 ? 8 : 4; }
    uint32_t classTableAt() const { return 8 + 2 * headerWordCount(); }
    uint32_t stateArrayAt() const { return classTableAt() + even(4 + classes.size()); }
    uint32_t entryTableAt() const { return stateArrayAt() + even(rows.size() * nClasses); }
    uint32_t tailAt() const { return entryTableAt() + static_cast<uint32_t>(entries.size()) * entrySize(); }

    Bytes body() const
    {
        Bytes b;
        b.u16(nClasses).u16(classTableAt()).u16(stateArrayAt()).u16(entryTableAt());
        for (uint32_t k = 0; k < headerWordCount(); k += 1) {
            b.u16(k < headerWords.size() ? headerWords[k] : 0);
        }
        b.u16(firstGlyph).u16(static_cast<uint32_t>(classes.size()));
        for (uint8_t c : classes) {
            b.u8(c);
        }
        b.pad(stateArrayAt() - b.size());
        for (const std::vector<uint8_t> &row : rows) {
            for (uint32_t c = 0; c < nClasses; c += 1) {
                b.u8(c < row.size() ? row[c] : 0);
            }
        }
        b.pad(entryTableAt() - b.size());
        for (const MortEntry &e : entries) {
            b.u16(static_cast<uint32_t>(static_cast<int32_t>(stateArrayAt() + e.row * nClasses) + newStateBias))
                .u16(e.flags);
            for (uint32_t w = 0; w < (entrySize() - 4) / 2; w += 1) {
                b.u16(w < e.payload.size() ? e.payload[w] : 0);
            }
        }
        b.append(tail.bytes());
        return b;
    }
};

// One feature record of a 'feat' table: its type, flags (0x8000:
// exclusive), name ID and settings, each with its name ID.
struct FeatSpec {
    uint16_t type;
    uint16_t flags;
    uint16_t nameId;
    std::vector<std::pair<uint16_t, uint16_t>> settings; // setting, name ID
};

// A 'feat' table: header, feature records, then each feature's settings.
inline Bytes featTable(const std::vector<FeatSpec> &features)
{
    Bytes b;
    b.u32(0x00010000).u16(static_cast<uint32_t>(features.size())).u16(0).u32(0);
    uint32_t at = 12 + 12 * static_cast<uint32_t>(features.size());
    for (const FeatSpec &f : features) {
        b.u16(f.type).u16(static_cast<uint32_t>(f.settings.size())).u32(at).u16(f.flags).u16(f.nameId);
        at += 4 * static_cast<uint32_t>(f.settings.size());
    }
    for (const FeatSpec &f : features) {
        for (const auto &s : f.settings) {
            b.u16(s.first).u16(s.second);
        }
    }
    return b;
}

// A font file of the tables given, by tag, each record true and each
// table starting on a 4-byte boundary, as fonts lay them out.
inline std::vector<uint8_t> fontOf(const std::vector<std::pair<uint32_t, Bytes>> &tables)
{
    const auto padded = [](size_t size) { return static_cast<uint32_t>((size + 3) & ~size_t{3}); };
    Bytes b;
    b.u32(0x00010000u).u16(static_cast<uint32_t>(tables.size())).u16(16).u16(0).u16(0);
    uint32_t at = 12 + 16 * static_cast<uint32_t>(tables.size());
    for (const auto &t : tables) {
        b.u32(t.first).u32(0).u32(at).u32(static_cast<uint32_t>(t.second.size()));
        at += padded(t.second.size());
    }
    for (const auto &t : tables) {
        b.append(t.second.bytes());
        for (size_t k = t.second.size(); k < padded(t.second.size()); k += 1) {
            b.u8(0);
        }
    }
    return b.bytes();
}

} // namespace zembri_test

#endif
