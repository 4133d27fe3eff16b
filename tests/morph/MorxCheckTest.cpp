// The check of a whole 'morx' table: where each finding lies (chain,
// subtable, record, byte offsets), the walk's own faults, and tables that
// check clean; over tables at the very end of exact-size heap blocks.
#include "morph/MorxCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "morph/LigatureSubstitutionProcessor2.h"
#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/StateMachineFixture.h"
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
// `withTerminator` false derives them from nUnits less the terminator,
// as some fonts do.
Bytes derived(const Bytes &lookup, bool withTerminator = true)
{
    std::vector<uint8_t> b = lookup.bytes();
    const uint32_t unitSize = (uint32_t{b[2]} << 8) | b[3];
    const uint32_t nUnits = ((uint32_t{b[4]} << 8) | b[5]) - (withTerminator ? 0 : 1);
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


// The fault findings (notes left out) of a table of one chain holding
// `subtable`, with the notes counted.
std::vector<MorxFinding> faultsIn(const std::vector<uint8_t> &subtable, uint32_t *notes = nullptr)
{
    const Checked out = check(morxOfOneChain({subtable}));
    EXPECT_TRUE(out.findings.walkFaults.empty());
    std::vector<MorxFinding> faults;
    for (const MorxFinding &f : out.findings.found) {
        if (!f.isNote()) {
            faults.push_back(f);
        }
    }
    EXPECT_EQ(out.result.faults, faults.size());
    if (notes != nullptr) {
        *notes = out.result.notes;
    }
    return faults;
}

void putLong(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; i += 1) {
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
}

// A rearrangement machine of `rows` states, each cell naming entry 0 but
// state `rows` − 1's last, which names entry 1; entry 1 goes to `next`.
StateMachineFixture rearrangement(uint32_t rows, uint16_t next)
{
    StateMachineFixture m;
    m.type = 0;
    for (uint32_t r = 0; r < rows; r += 1) {
        m.states.push_back({0, 0, 0, static_cast<uint16_t>(r + 1 == rows ? 1 : 0)});
    }
    m.entries = {{0, 0}, {next, 0}};
    return m;
}

// Contextual: an offset array of two per-glyph lookups, entry 1 naming
// lookup `index` for the current glyph.
std::vector<uint8_t> contextual(uint16_t index)
{
    StateMachineFixture m;
    m.type = 1;
    m.states = {{0, 0, 0, 1}};
    m.entries = {{0, 0, 0xFFFF, 0xFFFF}, {0, 0, 0xFFFF, index}};
    const Bytes lookup = trimmedArrayLookup(10, 1, {20});
    Bytes table;
    table.u32(8).u32(8 + static_cast<uint32_t>(lookup.size())).append(lookup.bytes()).append(lookup.bytes());
    m.tables = {table.bytes()};
    return m.build();
}

// Ligature: entry 1 performs the action list from action 0, whose last
// action is action `last` of kLigatureStackDepth + 1.
std::vector<uint8_t> ligature(uint32_t last)
{
    StateMachineFixture m;
    m.type = 2;
    m.states = {{0, 0, 0, 1}};
    m.entries = {{0, 0, 0}, {0, kLigaturePerformAction, 0}};
    Bytes actions;
    for (uint32_t a = 0; a <= kLigatureStackDepth; a += 1) {
        actions.u32(a == last ? kLigatureActionLast : 0);
    }
    m.tables = {actions.bytes(), StateMachineFixture::words({0}), StateMachineFixture::words({0})};
    return m.build();
}

// Insertion: entry 1 inserts 2 glyphs from index `index` of a glyph table
// of 2 at the body's end; `glyphTable` moves the table's offset (from the
// body's end) when given.
std::vector<uint8_t> insertion(uint16_t index, int64_t glyphTable = -1)
{
    StateMachineFixture m;
    m.type = 5;
    m.states = {{0, 0, 0, 1}};
    m.entries = {{0, 0, 0xFFFF, 0xFFFF}, {0, 2 << 5, index, 0xFFFF}};
    m.tables = {StateMachineFixture::words({7, 8})};
    std::vector<uint8_t> bytes = m.build();
    if (glyphTable >= 0) {
        putLong(bytes, 12 + 16, static_cast<uint32_t>(bytes.size() - 12 - static_cast<size_t>(glyphTable)));
    }
    return bytes;
}

// Every fault kind the check claims at its exact bound: the last value
// inside checks clean, the first outside is the fault, where it lies.
TEST(MorxCheck, EachFaultAtItsExactBound)
{
    using K = MorxFinding::Kind;
    struct Case {
        std::string name;
        std::vector<uint8_t> inside;
        std::vector<uint8_t> outside;
        K kind;
        uint32_t record;
        uint32_t count;
        uint32_t value;
    };
    StateMachineFixture oneRow = rearrangement(1, 0);
    const std::vector<uint8_t> rowFits = oneRow.build();
    oneRow.nClasses = 5; // a row of 10 bytes, the state array holds 8
    const std::vector<uint8_t> rowShort = oneRow.build();
    StateMachineFixture cellPast = rearrangement(2, 1);
    cellPast.states[1][3] = 2;
    // A glyph table at the body's end: its offset one byte before the
    // end, and at the end.
    const size_t insertionBody = insertion(0xFFFF).size() - 12;
    // The class lookup at the header's end (byte 16 of the body), and
    // moved one byte into it.
    std::vector<uint8_t> classesInHeader = rowFits;
    putLong(classesInHeader, 12 + 4, 15);
    const Case cases[] = {
        {"a cell naming the entry one past the entry table", rearrangement(2, 1).build(), cellPast.build(),
         K::stateCell, 1, 2, 3},
        {"an entry going to the state one past the state array", rearrangement(2, 1).build(),
         rearrangement(2, 2).build(), K::entryNewState, 1, 2, 2},
        {"a state array one cell short of state 0's row", rowFits, rowShort, K::stateArrayShort, 0, 5, 0},
        {"a class lookup inside the header", rowFits, classesInHeader, K::stateOverHeader, 0, 0, 15},
        {"a state array over the header", insertion(0xFFFF), [] {
             std::vector<uint8_t> b = insertion(0xFFFF);
             putLong(b, 12 + 8, 19); // one byte short of the 20-byte header
             return b;
         }(), K::stateOverHeader, 1, 0, 19},
        {"an offset equal to the body's length", insertion(0xFFFF, 1), insertion(0xFFFF, 0), K::stateOffset, 7, 0,
         static_cast<uint32_t>(insertionBody)},
        {"a per-glyph lookup one past the offset array", contextual(1), contextual(2), K::substitutionLookup, 1, 2, 2},
        {"an action list whose last action lies past the stack's depth", ligature(kLigatureStackDepth - 1),
         ligature(kLigatureStackDepth), K::ligatureAction, 1, kLigatureStackDepth, 0},
        {"insertion glyphs one past the body", insertion(0), insertion(1), K::insertionGlyphs, 1, 2, 1},
        {"an array ending at glyph 65535, and one past it",
         nonContextualSubtable(trimmedArrayLookup(65534, 2, {1, 2})),
         nonContextualSubtable(trimmedArrayLookup(65534, 3, {1, 2, 3})), K::glyphRange, 0, 3, 65534},
        {"records sharing one glyph",
         nonContextualSubtable(derived(segmentLookup(2, {{12, 10, 5}, {15, 13, 6}, {0xFFFF, 0xFFFF, 0}}))),
         nonContextualSubtable(derived(segmentLookup(2, {{12, 10, 5}, {15, 12, 6}, {0xFFFF, 0xFFFF, 0}}))),
         K::recordOrder, 1, 12, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(faultsIn(c.inside).empty());
        const std::vector<MorxFinding> faults = faultsIn(c.outside);
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].kind, c.kind);
        EXPECT_EQ(faults[0].record, c.record);
        EXPECT_EQ(faults[0].count, c.count);
        EXPECT_EQ(faults[0].value, c.value);
    }

    // Search fields derived with or without the terminator are both as
    // fonts write them; others are noted.
    for (bool withTerminator : {true, false}) {
        uint32_t notes = 1;
        EXPECT_TRUE(faultsIn(nonContextualSubtable(derived(singleLookup({{3, 30}, {0xFFFF, 0}}), withTerminator)),
                             &notes)
                        .empty());
        EXPECT_EQ(notes, 0u) << withTerminator;
    }
    uint32_t notes = 0;
    EXPECT_TRUE(faultsIn(nonContextualSubtable(singleLookup({{3, 30}, {0xFFFF, 0}})), &notes).empty());
    EXPECT_EQ(notes, 1u);
}

// A chain whose feature entries run past it is reported and its
// subtables left, and the check goes on with the next chain.
TEST(MorxCheck, GoesOnPastAChainWhoseFeaturesDoNotFit)
{
    const Bytes good = nonContextualSubtable(derived(singleLookup({{3, 30}, {0xFFFF, 0}})));
    const Bytes inverted = nonContextualSubtable(derived(segmentLookup(2, {{10, 12, 5}, {0xFFFF, 0xFFFF, 0}})));
    const Checked out = check(morxTable({morxChain(1, {}, {good}, -1, 9), morxChain(1, {}, {inverted})}));
    EXPECT_EQ(out.findings.walkFaults, std::vector<MorxFault::Kind>{MorxFault::featureEntries});
    ASSERT_EQ(out.findings.found.size(), 1u);
    EXPECT_EQ(out.findings.found[0].kind, MorxFinding::recordInverted);
    EXPECT_EQ(out.findings.found[0].chain, 1u);
    EXPECT_EQ(out.result.faults, 2u);
}

// A font whose run meets a cell, an entry, a per-glyph lookup or glyphs
// to insert outside the body must not check clean: the state-machine
// fixtures with one to three bytes changed inside a state-machine
// subtable, each applied to a few runs. Deterministic, a few thousand
// fonts.
class StructuralFaults : public MorxObserver {
public:
    void fault(const MorxFault &f) override
    {
        const StateTableFault::Kind k = f.machine.kind;
        if (f.kind == MorxFault::stateMachine &&
            (k == StateTableFault::stateArray || k == StateTableFault::entryTable ||
             k == StateTableFault::substitutionLookup || k == StateTableFault::insertionGlyphs)) {
            found = k;
        }
    }
    StateTableFault::Kind found = StateTableFault::none;
};

uint32_t bigLong(const std::vector<uint8_t> &b, size_t at)
{
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Where each state-machine subtable of the font's 'morx' table lies in the
// file: its first byte and length.
std::vector<std::pair<size_t, size_t>> stateMachineSubtables(const std::vector<uint8_t> &font)
{
    std::vector<std::pair<size_t, size_t>> out;
    const uint32_t tables = (uint32_t{font[4]} << 8) | font[5];
    for (uint32_t t = 0; t < tables; t += 1) {
        const size_t record = 12 + 16 * size_t{t};
        if (bigLong(font, record) != 0x6D6F7278u) { // 'morx'
            continue;
        }
        size_t chain = bigLong(font, record + 8) + 8;
        const uint32_t chains = bigLong(font, chain - 4);
        for (uint32_t c = 0; c < chains; c += 1) {
            size_t subtable = chain + 16 + 12 * size_t{bigLong(font, chain + 8)};
            for (uint32_t s = 0; s < bigLong(font, chain + 12); s += 1) {
                const size_t length = bigLong(font, subtable);
                const uint8_t type = font[subtable + 7];
                if (type == 0 || type == 1 || type == 2 || type == 5) {
                    out.emplace_back(subtable, length);
                }
                subtable += length;
            }
            chain += bigLong(font, chain + 4);
        }
    }
    return out;
}

TEST(MorxCheck, FontsWhoseRunsMeetBytesOutsideTheBodyDoNotCheckClean)
{
    std::mt19937 random(25);
    size_t fonts = 0;
    size_t faulting = 0;
    std::vector<std::string> missed;
    std::vector<std::filesystem::path> paths;
    for (const auto &entry : std::filesystem::directory_iterator(ZEMBRI_STATE_FIXTURES_DIR)) {
        if (entry.path().extension() == ".ttf") {
            paths.push_back(entry.path());
        }
    }
    std::sort(paths.begin(), paths.end());
    ASSERT_FALSE(paths.empty());
    for (const std::filesystem::path &path : paths) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<std::pair<size_t, size_t>> subtables = stateMachineSubtables(original);
        for (int mutation = 0; mutation < 1000 && !subtables.empty(); mutation += 1) {
            std::vector<uint8_t> font = original;
            const std::pair<size_t, size_t> subtable = subtables[random() % subtables.size()];
            std::string changed;
            const int bytes = 1 + static_cast<int>(random() % 3);
            for (int i = 0; i < bytes; i += 1) {
                // Inside the body: the subtable's own header stays.
                const size_t at = subtable.first + 12 + random() % (subtable.second - 12);
                font[at] = static_cast<uint8_t>(random());
                changed += " byte " + std::to_string(at) + "=" + std::to_string(font[at]);
            }
            PlacedBytes placed(font);
            const LETableReference file(placed.data(), placed.size());
            MorxSettings settings;
            MorxCheckResult checked;
            LEErrorCode status = LE_NO_ERROR;
            ASSERT_EQ(checkFontMorx(file, 0, settings, checked, status), FontMorx::applied);
            fonts += 1;
            StructuralFaults run;
            for (int r = 0; r < 8 && run.found == StateTableFault::none; r += 1) {
                std::vector<uint32_t> glyphs(1 + random() % 12);
                for (uint32_t &g : glyphs) {
                    g = static_cast<uint32_t>(random() % 75); // the fixtures hold 75 glyphs
                }
                GlyphRun glyphRun;
                LEErrorCode applied = LE_NO_ERROR;
                glyphRun.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), applied);
                settings.direction = r % 2 == 0 ? TextDirection::ltr : TextDirection::rtl;
                applyFontMorx(file, 0, settings, glyphRun, applied, &run);
            }
            if (run.found != StateTableFault::none) {
                faulting += 1;
                if (checked.faults == 0 && missed.size() < 10) {
                    missed.push_back(path.filename().string() + changed + ": fault kind " +
                                     std::to_string(run.found));
                }
            }
        }
    }
    EXPECT_GT(fonts, 2000u);
    EXPECT_GT(faulting, 100u); // the oracle sees faults at all
    for (const std::string &m : missed) {
        ADD_FAILURE() << m;
    }
}

} // namespace
} // namespace zembri_48
