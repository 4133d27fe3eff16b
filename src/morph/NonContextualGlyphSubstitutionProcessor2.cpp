#include "morph/NonContextualGlyphSubstitutionProcessor2.h"

#include "morph/LookupValueProcessor2.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/ProcessorPlacement.h"
#include "morph/SegmentArrayLookupOffsetProcessor2.h"
#include "morph/SegmentArrayProcessor2.h"

namespace zembri_48 {

NonContextualGlyphSubstitutionProcessor2::NonContextualGlyphSubstitutionProcessor2() : morphSubtable() {}

NonContextualGlyphSubstitutionProcessor2::NonContextualGlyphSubstitutionProcessor2(
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode & /*success*/)
    : morphSubtable(morphSubtableHeader)
{
}

NonContextualGlyphSubstitutionProcessor2::~NonContextualGlyphSubstitutionProcessor2() {}

namespace {

// The one choice of processor by lookup format, wherever it is made.
template <class Place>
NonContextualGlyphSubstitutionProcessor2 *makeProcessor(const Place &place,
                                                        const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                        LEErrorCode &success, SegmentOffsetBase offsets,
                                                        uint32_t glyphCount)
{
    // The format word is read only through a reference that proved it lies
    // inside the subtable.
    const LEReferenceTo<NonContextualGlyphSubstitutionHeader2> header(subtable, success);
    if (U_FAILURE(success)) {
        return nullptr;
    }
    if (header.isEmpty()) {
        // A subtable reference with no bytes holds no format either.
        success = LE_OUT_OF_BOUNDS_ERROR;
        return nullptr;
    }
    switch (header->table.format.get()) {
    case ltfSimpleArray:
        return place.template make<SimpleArrayProcessor2>(subtable, success, glyphCount);
    case ltfSegmentSingle:
        return place.template make<SegmentSingleProcessor2>(subtable, success, glyphCount);
    case ltfSegmentArray:
        if (offsets == SegmentOffsetBase::lookupTable) {
            return place.template make<SegmentArrayLookupOffsetProcessor2>(subtable, success);
        }
        return place.template make<SegmentArrayProcessor2>(subtable, success);
    case ltfSingleTable:
        return place.template make<SingleTableProcessor2>(subtable, success, glyphCount);
    case ltfTrimmedArray:
        return place.template make<TrimmedArrayProcessor2>(subtable, success, glyphCount);
    case ltfExtendedTrimmedArray:
        return place.template make<ExtendedTrimmedArrayProcessor2>(subtable, success, glyphCount);
    default:
        return nullptr;
    }
}

} // namespace

NonContextualGlyphSubstitutionProcessor2 *NonContextualGlyphSubstitutionProcessor2::createInstance(
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success, SegmentOffsetBase offsets,
    uint32_t glyphCount)
{
    return makeProcessor(OnTheHeap<NonContextualGlyphSubstitutionProcessor2>{}, morphSubtableHeader, success, offsets, glyphCount);
}

NonContextualGlyphSubstitutionProcessor2 *NonContextualGlyphSubstitutionProcessor2::createInstanceIn(
    NonContextualProcessorSlot &slot, const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
    LEErrorCode &success, SegmentOffsetBase offsets, uint32_t glyphCount)
{
    return makeProcessor(InASlot<NonContextualGlyphSubstitutionProcessor2, NonContextualProcessorSlot>{slot}, morphSubtableHeader, success, offsets, glyphCount);
}

void NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(NonContextualGlyphSubstitutionProcessor2 *processor)
{
    if (processor != nullptr) {
        processor->~NonContextualGlyphSubstitutionProcessor2();
    }
}

} // namespace zembri_48
