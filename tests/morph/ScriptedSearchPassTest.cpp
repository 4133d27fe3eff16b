// The glyph pass alone, against a scripted segment search linked in place
// of the real one: what the pass hands the search, how often it calls it,
// and what it does with the answers.
#include "morph/SegmentArrayProcessor2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

struct Call {
    const BinarySearchLookupTable *table;
    LookupRecords<LookupSegment> records; // as the pass resolved them for the run
    uint32_t glyph;
    int32_t statusSeen;
};

// The script: which segment to answer for each call, and whether to write
// a failure at a given call.
struct Script {
    std::vector<Call> calls;
    std::vector<const LookupSegment *> answers; // by call index; null past the end
    size_t failAtCall = SIZE_MAX;
    int32_t failWith = LE_OUT_OF_BOUNDS_ERROR;
};

Script *gScript = nullptr;

} // namespace

const LookupSegment *BinarySearchLookupTable::lookupSegment(const LookupRecords<LookupSegment> &records,
                                                           uint32_t glyph, LEErrorCode &success) const
{
    const size_t index = gScript->calls.size();
    gScript->calls.push_back({this, records, glyph, success});
    if (index == gScript->failAtCall) {
        success = static_cast<LEErrorCode>(gScript->failWith);
    }
    return index < gScript->answers.size() ? gScript->answers[index] : nullptr;
}

namespace {

using zembri_test::PlacedBytes;
using zembri_test::Subtable;

class ScriptedPass : public testing::Test {
protected:
    // Segment 10..12 with value 40 at byte 24; glyph array 100, 101, 102 at
    // byte 40. A second segment at byte 30: first glyph 0, value -8.
    ScriptedPass()
        : bytes(Subtable(100)
                    .header(100)
                    .lookupHead(6, 2)
                    .segments({{12, 10, 40}, {30, 0, -8}})
                    .glyphs(40, {100, 101, 102})
                    .bytes()),
          root(bytes.data(), bytes.size()),
          argument(root, success),
          processor(argument, success)
    {
        gScript = &script;
    }
    ~ScriptedPass() override { gScript = nullptr; }

    const LookupSegment *segmentAt(size_t offset) const
    {
        return reinterpret_cast<const LookupSegment *>(bytes.data() + offset);
    }

    std::vector<uint32_t> run(std::vector<uint32_t> glyphs, int32_t entryStatus = 0)
    {
        success = static_cast<LEErrorCode>(entryStatus);
        LEGlyphStorage storage(glyphs.data(), static_cast<int32_t>(glyphs.size()));
        processor.process(storage, success);
        return glyphs;
    }

    Script script;
    PlacedBytes bytes;
    LETableReference root;
    LEErrorCode success = LE_NO_ERROR;
    LEReferenceTo<MorphSubtableHeader2> argument;
    SegmentArrayProcessor2 processor;
};

TEST_F(ScriptedPass, HandsTheSearchEveryGlyphWhole)
{
    script.answers = {segmentAt(24), nullptr, segmentAt(24)};
    const auto out = run({0x0001000Bu, 0xABCD0000u, 0x0002000Cu});
    EXPECT_EQ(out, (std::vector<uint32_t>{0x00010065u, 0xABCD0000u, 0x00020066u}));
    ASSERT_EQ(script.calls.size(), 3u);
    const uint32_t expectedGlyphs[] = {0x0001000Bu, 0xABCD0000u, 0x0002000Cu};
    for (size_t i = 0; i < 3; i += 1) {
        EXPECT_EQ(script.calls[i].glyph, expectedGlyphs[i]);
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(script.calls[i].table), bytes.data() + 12);
        // The records resolved inside the lookup, which runs from byte 12
        // to the subtable's end: two of 6 bytes from byte 24.
        EXPECT_EQ(script.calls[i].records.first, bytes.data() + 24);
        EXPECT_EQ(script.calls[i].records.stride, 6u);
        EXPECT_EQ(script.calls[i].records.count, 2u);
        EXPECT_EQ(script.calls[i].records.room, 88u - 12u);
        EXPECT_FALSE(script.calls[i].records.cut);
    }
}

TEST_F(ScriptedPass, FailureMidRunDoesNotStopThePass)
{
    script.answers = {segmentAt(24), segmentAt(24), segmentAt(24), segmentAt(24), segmentAt(24)};
    script.failAtCall = 1;
    const auto out = run({10, 11, 12, 10, 11});
    EXPECT_EQ(out, (std::vector<uint32_t>{100, 101, 102, 100, 101}));
    ASSERT_EQ(script.calls.size(), 5u);
    EXPECT_EQ(script.calls[1].statusSeen, LE_NO_ERROR);
    for (size_t i = 2; i < 5; i += 1) {
        EXPECT_EQ(script.calls[i].statusSeen, LE_OUT_OF_BOUNDS_ERROR);
    }
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
}

TEST_F(ScriptedPass, NoCallOnFailureOrEmptyRun)
{
    for (int32_t failure : {1, 8}) {
        EXPECT_EQ(run({10, 11}, failure), (std::vector<uint32_t>{10, 11}));
        EXPECT_EQ(success, failure);
    }
    EXPECT_TRUE(run({}).empty());
    EXPECT_TRUE(script.calls.empty());

    EXPECT_EQ(run({10}, -1), std::vector<uint32_t>{10}); // null answer
    EXPECT_EQ(script.calls.size(), 1u);
    EXPECT_EQ(success, -1);
}

TEST_F(ScriptedPass, NegativeValueReadsOnlyEntriesInsideTheSubtable)
{
    // Segment first glyph 0, value -8: glyph 24 reads bytes 40-41; glyph 3
    // would read 2 bytes before the subtable.
    script.answers = {segmentAt(30), segmentAt(30), segmentAt(30)};
    const auto out = run({24, 3, 25});
    EXPECT_EQ(out, (std::vector<uint32_t>{100, 3, 101}));
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_EQ(script.calls.size(), 3u);
}

TEST_F(ScriptedPass, EntryFaultKeepsAnEarlierFailure)
{
    script.answers = {segmentAt(30)};
    run({3}, 5);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(success, 5);
    run({3}, -2);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
}

TEST_F(ScriptedPass, KeepsTheFirstFailureThroughThePass)
{
    // The search reports 5 at the first glyph; the second glyph's entry
    // lies before the subtable, a fault the pass would report as 8. The
    // first failure stays, and the third glyph is still substituted.
    script.answers = {segmentAt(24), segmentAt(30), segmentAt(24)};
    script.failAtCall = 0;
    script.failWith = 5;
    const auto out = run({10, 3, 12});
    EXPECT_EQ(out, (std::vector<uint32_t>{100, 3, 102}));
    EXPECT_EQ(success, 5);
    EXPECT_EQ(script.calls.size(), 3u);
}

} // namespace
} // namespace zembri_48
