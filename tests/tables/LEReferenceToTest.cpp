/*
 * Builds typed references over a parent view, from the parent alone or from a pointer inside it,
 * and checks what comes out: the status, and the child's start, length and link to its parent. An
 * accepted child runs from its address to the parent's end, so its length can exceed the record's
 * size. A refused one is cleared but still names its parent. The status is both input and output:
 * a failure on entry clears the child too. The tests look at addresses and lengths, not at the
 * contents of gBytes.
 */
#include "morph/NonContextualGlyphSubstitution.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"

#include <gtest/gtest.h>

#include "support/EndedObject.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace zembri_48 {
namespace {

constexpr uint32_t kUnbounded = LE_UNBOUNDED_LENGTH;
using HeaderRef = LEReferenceTo<NonContextualGlyphSubstitutionHeader2>;
using LookupRef = LEReferenceTo<SegmentArrayLookupTable>;

// The largest bounded view here is 100 bytes from gBytes + 8, which ends at 108 and so stays
// inside.
uint8_t gBytes[128];

// Makes statuses from raw numbers: 1 acts as a failure on entry, 0 and -1 as successes.
LEErrorCode status(int32_t value) { return static_cast<LEErrorCode>(value); }

// Pass the very object the child was built from: its address is compared with the child's parent
// field, so an equal copy would fail.
void expectClearedChildOf(const LETableReference &ref, const LETableReference &parent)
{
    EXPECT_EQ(ref.start, nullptr);
    EXPECT_EQ(ref.length, 0u);
    EXPECT_EQ(ref.parent, &parent);
    EXPECT_EQ(ref.tag, parent.tag);
    EXPECT_EQ(ref.context, parent.context);
}

// getSize() is the room a record needs to be accepted. The limits in the tests below follow from
// it: 12 bytes for LookupRef, 16 for HeaderRef.
TEST(LEReferenceTo, RecordSizes)
{
    EXPECT_EQ(LETableVarSizer<SegmentArrayLookupTable>::getSize(), 12u);
    EXPECT_EQ(LETableVarSizer<NonContextualGlyphSubstitutionHeader2>::getSize(), 16u);
    EXPECT_EQ(LETableVarSizer<MorphSubtableHeader2>::getSize(), 12u);
    // The typed reference adds no size to its base, so storage for one can be read at the base's
    // field offsets, as the last test does.
    EXPECT_EQ(sizeof(LookupRef), sizeof(LETableReference));
}

// Empty and unbounded hold together: the start is null, while the length is the one that means no
// known end.
TEST(LEReferenceTo, DefaultIsEmptyAndUnbounded)
{
    const LookupRef ref;
    EXPECT_TRUE(ref.isEmpty());
    EXPECT_FALSE(ref.hasBounds());
    EXPECT_EQ(ref.getAlias(), nullptr);
    EXPECT_EQ(ref.operator->(), nullptr);
    EXPECT_EQ(ref.getAliasRAW(), nullptr);
    EXPECT_EQ(ref.tag, 0x3F3F3F3Fu);
    EXPECT_EQ(ref.parent, nullptr);
}

// HeaderRef needs 16 bytes. A parent of 16 just fits and one of 15 is refused; one of 100 gives a
// child of 100, not 16.
TEST(LEReferenceTo, FromParentVerifiesRecordSizeAndRunsToParentEnd)
{
    struct Case {
        uint32_t parentLength;
        bool fault;
        uint32_t length;
    };
    const Case cases[] = {
        {16, false, 16}, {15, true, 0}, {100, false, 100}, {0, true, 0}, {kUnbounded, false, kUnbounded},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parentLength);
        const LETableReference parent(gBytes, c.parentLength);
        LEErrorCode success = LE_NO_ERROR;
        const HeaderRef header(parent, success);
        EXPECT_EQ(success, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR);
        if (c.fault) {
            expectClearedChildOf(header, parent);
        } else {
            EXPECT_EQ(header.getAliasRAW(), gBytes);
            EXPECT_EQ(header.length, c.length);
            EXPECT_EQ(header.parent, &parent);
        }
    }
}

// A parent without a start counts as an absent table, not as a fault, so the status stays as it
// came in, 0 or -1, and the child is merely empty.
TEST(LEReferenceTo, FromParentWithNullStartRaisesNothing)
{
    const LETableReference cleared(nullptr, 0);
    const LookupRef defaulted;
    // One parent has length 0 and the other the unbounded length; the null start must decide for
    // both.
    for (const LETableReference *parent : {&cleared, static_cast<const LETableReference *>(&defaulted)}) {
        for (int32_t value : {0, -1}) {
            LEErrorCode success = status(value);
            const HeaderRef header(*parent, success);
            EXPECT_EQ(success, value);
            expectClearedChildOf(header, *parent);
            EXPECT_EQ(header.getAlias(), nullptr);
        }
    }
}

// The pointer becomes an offset and the 12-byte record must fit in what is left of the parent's
// 100: 100 - 88 = 12 passes, 100 - 89 = 11 does not.
TEST(LEReferenceTo, AtPointerVerifiesSizeFromThePointer)
{
    struct Case {
        intptr_t delta; // from the parent's start
        bool fault;
        uint32_t length;
    };
    const Case cases[] = {
        {12, false, 88}, {88, false, 12}, {89, true, 0}, {0, false, 100},
        {100, true, 0},  // one past the end: ptrToOffset accepts, the child refuses
        {101, true, 0},  {-1, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delta);
        const LETableReference parent(gBytes + 8, 100);
        LEErrorCode success = LE_NO_ERROR;
        // The sum is unsigned, so a delta of -1 wraps round to the address one byte below the
        // start.
        const void *at = reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(parent.start) + static_cast<uintptr_t>(c.delta));
        const LookupRef lookup(parent, success, at);
        EXPECT_EQ(success, c.fault ? LE_OUT_OF_BOUNDS_ERROR : LE_NO_ERROR);
        if (c.fault) {
            expectClearedChildOf(lookup, parent);
        } else {
            EXPECT_EQ(lookup.getAlias(), at);
            EXPECT_EQ(lookup.length, c.length);
        }
    }
}

TEST(LEReferenceTo, AtPointerEqualToStartOrNullMatchesFromParent)
{
    const LETableReference parent(gBytes, 40);
    // One status each, so that a failure in one construction can't clear the next child.
    LEErrorCode s1 = LE_NO_ERROR, s2 = LE_NO_ERROR, s3 = LE_NO_ERROR;
    const LookupRef fromParent(parent, s1);
    const LookupRef atStart(parent, s2, gBytes);
    const LookupRef atNull(parent, s3, nullptr);
    for (const LookupRef *ref : {&atStart, &atNull}) {
        EXPECT_EQ(ref->start, fromParent.start);
        EXPECT_EQ(ref->length, fromParent.length);
        EXPECT_EQ(ref->parent, fromParent.parent);
    }
    EXPECT_EQ(s1, LE_NO_ERROR);
    EXPECT_EQ(s2, LE_NO_ERROR);
    EXPECT_EQ(s3, LE_NO_ERROR);
}

// A parent without a known end still has a beginning: an address 0x10000000 bytes on is accepted,
// one 4 bytes below the start is not. The far address is compared and not read.
TEST(LEReferenceTo, AtPointerInUnboundedParent)
{
    const LETableReference parent(gBytes + 4, kUnbounded);
    LEErrorCode success = LE_NO_ERROR;
    const void *far = reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(gBytes + 4) + 0x10000000u);
    const LookupRef lookup(parent, success, far);
    EXPECT_EQ(success, LE_NO_ERROR);
    EXPECT_EQ(lookup.getAlias(), far);
    EXPECT_FALSE(lookup.hasBounds());

    const LookupRef below(parent, success, gBytes);
    EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
    expectClearedChildOf(below, parent);
}

TEST(LEReferenceTo, AtPointerInParentWithNullStart)
{
    const LETableReference cleared(nullptr, 0);
    const LookupRef defaulted;
    // The address a 12-byte field offset gives when added to a null table. It isn't null, so a
    // test for null alone would let it through.
    const void *twelvePastNull = reinterpret_cast<const void *>(uintptr_t{12});
    for (const LETableReference *parent : {&cleared, static_cast<const LETableReference *>(&defaulted)}) {
        LEErrorCode success = LE_NO_ERROR;
        const LookupRef atNull(*parent, success, nullptr);
        EXPECT_EQ(success, LE_NO_ERROR);
        expectClearedChildOf(atNull, *parent);

        const LookupRef atTwelve(*parent, success, twelvePastNull);
        EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR);
        expectClearedChildOf(atTwelve, *parent);
    }
}

// With a failure on entry the child is cleared wherever the pointer lies, and the bad pointer at
// +500 doesn't replace the code. A status of -1 lets the checks run: it survives an accepted child
// and gives way to the fault of a 15-byte parent.
TEST(LEReferenceTo, StatusOnEntry)
{
    const LETableReference parent(gBytes, 100);
    for (const void *at : {static_cast<const void *>(nullptr), static_cast<const void *>(gBytes + 12),
                           reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(gBytes) + 500)}) {
        LEErrorCode failed = status(1);
        const LookupRef lookup(parent, failed, at);
        EXPECT_EQ(failed, 1);
        expectClearedChildOf(lookup, parent);
    }
    LEErrorCode failed = status(1);
    const HeaderRef header(parent, failed);
    EXPECT_EQ(failed, 1);
    expectClearedChildOf(header, parent);

    LEErrorCode warning = status(-1);
    const LookupRef accepted(parent, warning, gBytes + 12);
    EXPECT_EQ(warning, -1);
    EXPECT_EQ(accepted.length, 88u);
    const LETableReference shortParent(gBytes, 15);
    const HeaderRef refused(shortParent, warning);
    EXPECT_EQ(warning, LE_OUT_OF_BOUNDS_ERROR);
    expectClearedChildOf(refused, shortParent);
}

TEST(LEReferenceTo, AssignedCopyOutlivesTheSource)
{
    LETableReference parent(gBytes, 100);
    parent.tag = 0x6D6F7278u;
    LookupRef target;
    // Raw storage outlives the object built in it, so its bytes can still be examined after the
    // destructor has run.
    alignas(LookupRef) unsigned char storage[sizeof(LookupRef)];
    LEErrorCode success = LE_NO_ERROR;
    LookupRef *source = new (storage) LookupRef(parent, success, gBytes + 12);
    target = *source;
    source->~LookupRef();
    const auto sourceTag = zembri_test::readEnded<uint32_t>(storage + offsetof(LETableReference, tag));
    // The destructor overwrites the source's tag; the target must hold its own copy of the fields
    // to keep the parent's.
    EXPECT_EQ(sourceTag, 0x7E7E7E7Eu);
    EXPECT_EQ(target.tag, 0x6D6F7278u);
    EXPECT_EQ(target.parent, &parent);
    EXPECT_EQ(target.getAliasRAW(), gBytes + 12);
    EXPECT_EQ(target.length, 88u);
}

} // namespace
} // namespace zembri_48
