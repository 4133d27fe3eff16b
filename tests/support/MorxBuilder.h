// 'morx' tables for tests: a table of chains, each chain of its feature
// entries and subtables, with every count and length the true one unless
// the test gives the lie it wants; and the non-contextual subtable most of
// them hold, a mapping of single glyphs; the 'feat' table beside it, and a
// font file of such tables.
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
