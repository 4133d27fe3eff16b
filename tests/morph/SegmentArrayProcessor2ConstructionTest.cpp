/*
 * Checks what constructing and ending a processor does to the lookup-table reference it keeps, and
 * how its class ID behaves; no glyph pass runs here. Each construction case builds a subtable
 * reference over the example bytes or over null, hands it to the constructor with a status, then
 * reads the processor's references through the inspector. The status goes both ways: a failure
 * already in it leaves the lookup empty, and a subtable too short for the lookup turns it into an
 * out-of-bounds error. The lookup keeps its argument's address as parent, so these tests compare
 * addresses as well as bounds. Two tests construct into raw storage to read an object's bytes
 * after its destructor has run.
 */
#include "morph/SegmentArrayProcessor2.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "support/EndedObject.h"
#include "support/ProcessorInspector.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::exampleSubtable;
using zembri_test::PlacedBytes;
using Inspector = SegmentArrayProcessor2Inspector;
using SubtableRef = LEReferenceTo<MorphSubtableHeader2>;

constexpr uint32_t kUnbounded = LE_UNBOUNDED_LENGTH;

// The cast lets a test pass plain numbers, including the negative ones that act as warnings.
LEErrorCode status(int32_t value) { return static_cast<LEErrorCode>(value); }

// A subtable argument over `length` bytes of the example (or unbounded).
struct Argument {
    explicit Argument(uint32_t length)
        : bytes(exampleSubtable().bytes()), root(bytes.data(), length), subtable(root, rootStatus)
    {
    }
    // Members initialize in declaration order, so this order matters: root points into bytes, and
    // subtable takes both root and an already set rootStatus.
    PlacedBytes bytes;
    LETableReference root;
    LEErrorCode rootStatus = LE_NO_ERROR;
    SubtableRef subtable;
};

TEST(SegmentArrayProcessor2Construction, OutcomesBySubtableLength)
{
    struct Case {
        uint32_t length;
        bool fault;
        uint32_t lookupLength;
    };
    // The lookup begins at byte 12 and gets what remains: 100 - 12 = 88. Its smallest accepted
    // size is 12 bytes, so 24 passes with exactly 12 left and 23 fails with 11. An unbounded
    // subtable gives an unbounded lookup, with nothing subtracted.
    const Case cases[] = {
        {100, false, 88}, {24, false, 12}, {23, true, 0}, {16, true, 0},
        {15, true, 0},    {12, true, 0},   {kUnbounded, false, kUnbounded},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        PlacedBytes bytes(exampleSubtable().bytes());
        // The argument is a root reference here, so short lengths reach the
        // processor rather than failing in the argument's own construction.
        const SubtableRef subtable = rootSubtable(bytes.data(), c.length);
        LEErrorCode success = LE_NO_ERROR;
        SegmentArrayProcessor2 processor(subtable, success);
        const auto &lookup = Inspector::lookupTable(processor);
        EXPECT_EQ(success, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR);
        EXPECT_EQ(lookup.parent, &subtable);
        EXPECT_EQ(lookup.tag, 0x3F3F3F3Fu);
        if (c.fault) {
            EXPECT_EQ(lookup.start, nullptr);
            EXPECT_EQ(lookup.length, 0u);
        } else {
            EXPECT_EQ(lookup.getAliasRAW(), bytes.data() + 12);
            EXPECT_EQ(lookup.length, c.lookupLength);
        }
        // The subtable reference keeps its start even when the lookup could not be resolved.
        EXPECT_EQ(Inspector::morphSubtable(processor).getAliasRAW(), bytes.data());
    }
}

TEST(SegmentArrayProcessor2Construction, SubtableArgumentWithNullStart)
{
    const SubtableRef cleared = rootSubtable(nullptr, 0);
    const SubtableRef defaulted;
    // Iterates over pointers rather than copies, because the parent check below compares against
    // the argument's own address.
    for (const SubtableRef *argument : {&cleared, &defaulted}) {
        LEErrorCode success = LE_NO_ERROR;
        SegmentArrayProcessor2 processor(*argument, success);
        const auto &lookup = Inspector::lookupTable(processor);
        EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
        EXPECT_EQ(lookup.start, nullptr);
        EXPECT_EQ(lookup.length, 0u);
        EXPECT_EQ(lookup.parent, argument);
    }
}

TEST(SegmentArrayProcessor2Construction, StatusOnEntry)
{
    // A failure on entry is kept as it is, and the lookup gets no bytes, yet it still takes its
    // tag, context and parent from the argument.
    Argument arg(100);
    for (int32_t failure : {1, 8}) {
        LEErrorCode success = status(failure);
        SegmentArrayProcessor2 processor(arg.subtable, success);
        const auto &lookup = Inspector::lookupTable(processor);
        EXPECT_EQ(success, failure);
        EXPECT_EQ(lookup.start, nullptr);
        EXPECT_EQ(lookup.length, 0u);
        EXPECT_EQ(lookup.tag, arg.subtable.tag);
        EXPECT_EQ(lookup.context, arg.subtable.context);
        EXPECT_EQ(lookup.parent, &arg.subtable);
    }

    // A negative status does not stop construction, and it survives when nothing goes wrong.
    LEErrorCode warning = status(-1);
    SegmentArrayProcessor2 ready(arg.subtable, warning);
    EXPECT_EQ(warning, -1);
    EXPECT_TRUE(Inspector::lookupTable(ready).isValid());

    // With 20 bytes only 8 remain after byte 12, fewer than the 12 needed, so the failure replaces
    // the warning.
    Argument shortArg(20);
    LEErrorCode warning2 = status(-1);
    SegmentArrayProcessor2 failed(shortArg.subtable, warning2);
    EXPECT_EQ(warning2, LE_OUT_OF_BOUNDS_ERROR);
    EXPECT_TRUE(Inspector::lookupTable(failed).isEmpty());
}

TEST(SegmentArrayProcessor2Construction, LookupTableOutlivesTheArgument)
{
    PlacedBytes bytes(exampleSubtable().bytes());
    const LETableReference root(bytes.data(), 100);
    LEErrorCode success = LE_NO_ERROR;
    // Raw storage lets the test end the argument by hand and still own the bytes it occupied.
    alignas(SubtableRef) unsigned char storage[sizeof(SubtableRef)];
    SubtableRef *argument = new (storage) SubtableRef(root, success);
    std::unique_ptr<SegmentArrayProcessor2> processor(new SegmentArrayProcessor2(*argument, success));
    ASSERT_NE(processor, nullptr);
    argument->~SubtableRef();

    const auto &lookup = Inspector::lookupTable(*processor);
    EXPECT_EQ(success, LE_NO_ERROR);
    EXPECT_EQ(lookup.tag, 0x3F3F3F3Fu); // the argument's, not the ended temporary's
    // The parent is compared as an address and not followed, since the object there has ended.
    EXPECT_EQ(lookup.parent, reinterpret_cast<const LETableReference *>(storage));
    EXPECT_NE(lookup.parent, &Inspector::morphSubtable(*processor));
    EXPECT_EQ(lookup.getAliasRAW(), bytes.data() + 12);
    const auto argumentTag = zembri_test::readEnded<uint32_t>(storage + offsetof(LETableReference, tag));
    EXPECT_EQ(argumentTag, 0x7E7E7E7Eu);
}

TEST(SegmentArrayProcessor2Construction, DefaultConstructedHasNoSubtable)
{
    SegmentArrayProcessor2 processor;
    const auto &lookup = Inspector::lookupTable(processor);
    EXPECT_TRUE(lookup.isEmpty());
    EXPECT_FALSE(lookup.hasBounds());
    EXPECT_EQ(lookup.tag, 0x3F3F3F3Fu);
    EXPECT_EQ(lookup.parent, nullptr);
    EXPECT_EQ(lookup.context, nullptr);
}

TEST(SegmentArrayProcessor2Construction, DestructorEndsLookupTable)
{
    Argument arg(100);
    alignas(SegmentArrayProcessor2) unsigned char storage[sizeof(SegmentArrayProcessor2)];
    LEErrorCode success = LE_NO_ERROR;
    auto *processor = ::new (storage) SegmentArrayProcessor2(arg.subtable, success);
    const auto &lookup = Inspector::lookupTable(*processor);
    // The offset is taken while the processor is alive; after the destructor, the lookup is
    // reached through the storage bytes instead.
    const size_t at = static_cast<size_t>(reinterpret_cast<const unsigned char *>(&lookup) - storage);
    processor->~SegmentArrayProcessor2();

    // Ending the lookup changes its tag, while start and length still hold the values from
    // construction, 88 being 100 - 12.
    const unsigned char *ended = storage + at;
    EXPECT_EQ(zembri_test::readEnded<uint32_t>(ended + offsetof(LETableReference, tag)), 0x7E7E7E7Eu);
    EXPECT_EQ(zembri_test::readEnded<const uint8_t *>(ended + offsetof(LETableReference, start)),
              arg.bytes.data() + 12);
    EXPECT_EQ(zembri_test::readEnded<uint32_t>(ended + offsetof(LETableReference, length)), 88u);
}

TEST(SegmentArrayProcessor2Identity, OneAddressPerClass)
{
    Argument arg(100);
    LEErrorCode success = LE_NO_ERROR;
    const UClassID id = SegmentArrayProcessor2::getStaticClassID();
    EXPECT_NE(id, nullptr);
    EXPECT_EQ(SegmentArrayProcessor2::getStaticClassID(), id);
    // One processor has a subtable and the other is default constructed, so equal IDs show that
    // the ID depends on the class, not on the object's state.
    NonContextualGlyphSubstitutionProcessor2 *a = new SegmentArrayProcessor2(arg.subtable, success);
    NonContextualGlyphSubstitutionProcessor2 *b = new SegmentArrayProcessor2();
    EXPECT_EQ(a->getDynamicClassID(), id);
    EXPECT_EQ(b->getDynamicClassID(), id);
    delete a; // through the base: the virtual destructor and UMemory
    delete b;
}

} // namespace
} // namespace zembri_48
