// Fuzzes the processors of every lookup format: construction through
// createInstance, the glyph pass and deletion.
//
// Input: a 2-byte big-endian subtable size n, whose top bit chooses the
// format-4 offset base (set: from the lookup table), n subtable bytes,
// then the glyph run as 4-byte big-endian values. The subtable lies in a heap block
// of exactly n bytes, so one byte read past it is an AddressSanitizer
// report. The same subtable is also reached through a bounded child of an
// unbounded parent over a larger block, and through a typed reference
// made from a pointer; all three must give the same run and status. And
// one pass must give, glyph by glyph, what the table readers say.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ExactBytes.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SubstituteLookup.h"

using namespace zembri_48;

namespace {

struct Outcome {
    std::vector<uint32_t> glyphs;
    int32_t construction;
    int32_t pass;
};

SegmentOffsetBase gOffsets = SegmentOffsetBase::subtable;

Outcome run(const LEReferenceTo<MorphSubtableHeader2> &subtable, int32_t status, const std::vector<uint32_t> &input)
{
    Outcome outcome{input, 0, 0};
    LEErrorCode success = static_cast<LEErrorCode>(status);
    NonContextualGlyphSubstitutionProcessor2 *processor =
        NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, success, gOffsets);
    outcome.construction = success;
    if (processor == nullptr) {
        // No processor for the format, or no room for one: the run stays.
        outcome.pass = success;
        return outcome;
    }
    LEGlyphStorage storage(outcome.glyphs.data(), static_cast<int32_t>(outcome.glyphs.size()));
    processor->process(storage, success);
    processor->process(storage, success); // a second pass over its own output
    outcome.pass = success;
    delete processor;
    return outcome;
}

bool same(const Outcome &a, const Outcome &b)
{
    return a.glyphs == b.glyphs && a.construction == b.construction && a.pass == b.pass;
}

// What the table readers say a glyph becomes, through the one reader of
// every format that morx-subst's explanations use: one pass must agree.
uint32_t readerSays(const LEReferenceTo<MorphSubtableHeader2> &subtable, uint32_t glyph)
{
    LEErrorCode status = LE_NO_ERROR;
    LookupValueRecord record;
    uint64_t value = 0;
    if (!lookUpSubstitute(subtable, glyph, gOffsets, kUnknownGlyphCount, value, record, status) || !isSubstituteGlyph(value)) {
        return glyph;
    }
    return withGlyphIndex(glyph, static_cast<uint32_t>(value));
}

// One pass over `input` against the readers; aborts on a difference.
void checkAgainstReaders(const LEReferenceTo<MorphSubtableHeader2> &subtable, const std::vector<uint32_t> &input)
{
    if (subtable.length < kNonContextualLookupTableOffset + 2) {
        return;
    }
    LEErrorCode success = LE_NO_ERROR;
    NonContextualGlyphSubstitutionProcessor2 *processor =
        NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, success, gOffsets);
    if (processor == nullptr || U_FAILURE(success)) {
        delete processor;
        return;
    }
    std::vector<uint32_t> glyphs = input;
    LEGlyphStorage storage(glyphs.data(), static_cast<int32_t>(glyphs.size()));
    processor->process(storage, success);
    delete processor;
    for (size_t i = 0; i < input.size(); i += 1) {
        const uint32_t expected = readerSays(subtable, input[i]);
        if (glyphs[i] != expected) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    gOffsets = (data[0] & 0x80) != 0 ? SegmentOffsetBase::lookupTable : SegmentOffsetBase::subtable;
    size_t n = (size_t{data[0] & 0x7Fu} << 8) | data[1];
    if (n > size - 2) {
        n = size - 2;
    }
    zembri_fuzz::ExactBytes exact(data + 2, n);
    std::vector<uint32_t> glyphs;
    for (size_t at = 2 + n; at + 4 <= size && glyphs.size() < 4096; at += 4) {
        glyphs.push_back((uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                         (uint32_t{data[at + 2]} << 8) | data[at + 3]);
    }
    const uint32_t length = static_cast<uint32_t>(n);

    // A root reference of exactly the subtable's bytes.
    LEReferenceTo<MorphSubtableHeader2> direct;
    direct.start = exact.data();
    direct.length = length;
    const Outcome first = run(direct, 0, glyphs);

    // A bounded child at an odd offset inside an unbounded parent.
    const size_t offset = 7;
    std::unique_ptr<uint8_t[]> larger(new uint8_t[offset + n + 64]);
    std::memset(larger.get(), 0xEE, offset + n + 64);
    if (n != 0) {
        std::memcpy(larger.get() + offset, data + 2, n);
    }
    const LETableReference unbounded(larger.get(), LE_UNBOUNDED_LENGTH);
    LEErrorCode childStatus = LE_NO_ERROR;
    const LETableReference child(unbounded, offset, length, childStatus);
    LEReferenceTo<MorphSubtableHeader2> viaChild;
    viaChild.start = child.start;
    viaChild.length = child.length;
    if (U_SUCCESS(childStatus) && n != 0 && !same(first, run(viaChild, 0, glyphs))) {
        std::abort();
    }

    // A typed reference made from a pointer into a bounded root.
    const LETableReference root(exact.data(), length);
    LEErrorCode typedStatus = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> viaPointer(root, typedStatus, exact.data());
    if (U_SUCCESS(typedStatus) && !same(first, run(viaPointer, 0, glyphs))) {
        std::abort();
    }

    // The pass and the readers that explain it agree.
    checkAgainstReaders(direct, glyphs);

    // A failure on entry leaves everything as it was.
    const Outcome failed = run(direct, 1, glyphs);
    if (failed.glyphs != glyphs || failed.construction != 1 || failed.pass != 1) {
        std::abort();
    }
    return 0;
}
