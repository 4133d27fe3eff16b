// The check of a whole 'morx' table: where each finding lies (chain,
// subtable, record, byte offsets), the walk's own faults, and tables that
// check clean; over tables at the very end of exact-size heap blocks.
#include "morph/MorxCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using namespace zembri_test;

class Findings : public MorxObserver {
public:
    void fault(const MorxFault &f) override { walkFaults.push_back(f.kind); }
    void checkFinding(const MorxFinding &f) override { found.push_back(f); }
    std::vector<MorxFault::Kind> walkFaults;
    std::vector<MorxFinding> found;
};

// A binary-search lookup with searchRange, entrySelector and rangeShift
// derived from its unitSize and nUnits, as font tools write them; the
// fixtures' own heads leave them 0, which the check notes.
Bytes derived(const Bytes &lookup)
{
    std::vector<uint8_t> b = lookup.bytes();
    const uint32_t unitSize = (uint32_t{b[2]} << 8) | b[3];
    const uint32_t nUnits = (uint32_t{b[4]} << 8) | b[5];
    uint32_t selector = 0;
    while (nUnits != 0 && (2u << selector) <= nUnits) {
        selector += 1;
    }
    const uint32_t range = nUnits == 0 ? 0 : unitSize << selector;
    const uint32_t fields[] = {range, selector, unitSize * nUnits - range};
    for (size_t i = 0; i < 3; i += 1) {
        b[6 + 2 * i] = static_cast<uint8_t>(fields[i] >> 8);
        b[7 + 2 * i] = static_cast<uint8_t>(fields[i]);
    }
    Bytes out;
    return out.append(b);
}

// A 'morx' table of two chains: the first holds a good format-6 subtable,
// the second a good format-2 subtable and then `subtable`.
Bytes twoChains(const std::vector<uint8_t> &subtable)
{
    const std::vector<uint8_t> good6 = nonContextualSubtable(derived(singleLookup({{3, 30}, {0xFFFF, 0}})));
    const std::vector<uint8_t> good2 = nonContextualSubtable(derived(segmentLookup(2, {{12, 10, 5}, {0xFFFF, 0xFFFF, 0}})));
    std::vector<Bytes> second = {good2};
    if (!subtable.empty()) {
        second.push_back(subtable);
    }
    return morxTable({morxChain(1, {}, {good6}), morxChain(1, {}, second)});
}

struct Checked {
    MorxCheckResult result;
    Findings findings;
};

Checked check(const Bytes &morx, SegmentOffsetBase offsets = SegmentOffsetBase::lookupTable,
              uint32_t glyphCount = kUnknownGlyphCount)
{
    PlacedBytes bytes(morx.bytes());
    MorxSettings settings;
    settings.offsets = offsets;
    settings.glyphCount = glyphCount;
    Checked out;
    out.result = checkMorx(LETableReference(bytes.data(), bytes.size()), settings, &out.findings);
    // Without an observer the counts are the same.
    const MorxCheckResult quiet = checkMorx(LETableReference(bytes.data(), bytes.size()), settings);
    EXPECT_EQ(quiet.faults, out.result.faults);
    EXPECT_EQ(quiet.notes, out.result.notes);
    return out;
}

TEST(MorxCheck, WhereEachFindingLies)
{
    using K = MorxFinding::Kind;
    struct Case {
        std::string name;
        Bytes lookup;
        K kind;
        uint32_t record;
        int64_t offset; // from the subtable's first byte
        uint64_t size;
        uint32_t count;
        uint32_t value;
    };
    const Case cases[] = {
        {"records out of order", segmentLookup(2, {{12, 10, 5}, {8, 7, 6}, {0xFFFF, 0xFFFF, 0}}), K::recordOrder, 1, 30,
         6, 12, 7},
        {"first glyph above last", segmentLookup(2, {{12, 10, 5}, {20, 30, 6}}), K::recordInverted, 1, 30, 6, 20, 30},
        {"nUnits past the records", segmentLookup(2, {{12, 10, 5}}, 6, 4), K::records, 0, 24, 24, 4, 6},
        {"unitSize below the record", singleLookup({{3, 30}}, 3), K::unitSize, 0, 14, 4, 1, 3},
        // AAT reading: lookup byte 30 is subtable byte 42, the array's 4
        // bytes run past the 36-byte subtable.
        {"array past the subtable", segmentLookup(4, {{11, 10, 30}, {0xFFFF, 0xFFFF, 0}}), K::arrayOutside, 0, 42, 4,
         0, 0},
        {"array over the records", segmentLookup(4, {{11, 10, 0}, {0xFFFF, 0xFFFF, 0}}), K::arrayOverRecords, 0, 12, 4,
         0, 0},
        {"a count past the array", trimmedArrayLookup(10, 4, {1, 2}), K::valueArray, 0, 18, 8, 4, 2},
        {"a value too wide", extendedTrimmedArrayLookup(4, 10, 2, {5, 0x10000}), K::valueTooWide, 11, 24, 4, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Checked out = check(twoChains(nonContextualSubtable(c.lookup)));
        EXPECT_TRUE(out.findings.walkFaults.empty());
        std::vector<MorxFinding> faults;
        for (const MorxFinding &f : out.findings.found) {
            if (!f.isNote()) {
                faults.push_back(f);
            }
        }
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(out.result.faults, 1u);
        const MorxFinding &f = faults[0];
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.chain, 1u);
        EXPECT_EQ(f.subtable, 1u);
        EXPECT_EQ(f.lookup, MorxFinding::subtableLookup);
        EXPECT_EQ(f.record, c.record);
        EXPECT_EQ(f.offset, c.offset);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.count, c.count);
        EXPECT_EQ(f.value, c.value);
    }
}

TEST(MorxCheck, ReadingsAndGlyphCount)
{
    // Array at subtable byte 36 read this library's way, at lookup byte 36
    // (subtable byte 48, past the end) read the AAT way.
    Bytes lookup = derived(segmentLookup(4, {{10, 10, 36}, {0xFFFF, 0xFFFF, 0}}));
    const Bytes morx = twoChains(nonContextualSubtable(lookup.u16(7)));
    EXPECT_EQ(check(morx, SegmentOffsetBase::subtable).result.faults, 0u);
    const Checked aat = check(morx, SegmentOffsetBase::lookupTable);
    EXPECT_EQ(aat.result.faults, 1u);
    ASSERT_EQ(aat.result.notes, 1u); // and every array lies clear the other way
    EXPECT_EQ(aat.findings.found.back().kind, MorxFinding::offsetBase);

    // Format 0 holds 3 values: short of a font of 4 glyphs only.
    const Bytes simple = twoChains(nonContextualSubtable(simpleArrayLookup({1, 2, 3})));
    EXPECT_EQ(check(simple, SegmentOffsetBase::lookupTable, 3).result.faults, 0u);
    EXPECT_EQ(check(simple, SegmentOffsetBase::lookupTable).result.faults, 0u);
    EXPECT_EQ(check(simple, SegmentOffsetBase::lookupTable, 4).result.faults, 1u);
}

TEST(MorxCheck, TheWalksFaultsAndCleanTables)
{
    // Clean: two chains of a subtable each, nothing found.
    const Checked clean = check(twoChains({}));
    EXPECT_EQ(clean.result.faults, 0u);
    EXPECT_EQ(clean.result.notes, 0u);
    EXPECT_TRUE(clean.findings.found.empty());

    // A subtable whose length runs past its chain: the walk's own fault.
    std::vector<uint8_t> cut = nonContextualSubtable(singleLookup({{3, 30}}));
    cut[3] = 200;
    const Checked broken = check(twoChains(cut));
    EXPECT_EQ(broken.findings.walkFaults, std::vector<MorxFault::Kind>{MorxFault::subtableLength});
    EXPECT_EQ(broken.result.faults, 1u);
    EXPECT_TRUE(broken.findings.found.empty());

    // A state table's class lookup is checked as a lookup, read the AAT
    // way: a rearrangement body of the class lookup at body byte 16, two
    // states of four classes at 34, each naming entry 0, at 50.
    const Bytes classes = derived(segmentLookup(2, {{5, 9, 1}}));
    Bytes body;
    body.u32(4).u32(16).u32(16 + static_cast<uint32_t>(classes.size())).u32(32 + static_cast<uint32_t>(classes.size()));
    body.append(classes.bytes()).pad(16).u32(0); // the cells, entry 0: state 0, no flags
    Bytes state;
    state.u32(static_cast<uint32_t>(12 + body.size())).u32(0x20000000u).u32(1).append(body.bytes());
    const Checked stateTable = check(twoChains(state.bytes()));
    ASSERT_EQ(stateTable.result.faults, 1u);
    EXPECT_EQ(stateTable.findings.found[0].kind, MorxFinding::recordInverted);
    EXPECT_EQ(stateTable.findings.found[0].lookup, MorxFinding::classLookup);
    EXPECT_EQ(stateTable.findings.found[0].offset, 12 + 16 + 12);
    EXPECT_EQ(stateTable.findings.found[0].subtable, 1u);
}

} // namespace
} // namespace zembri_48
