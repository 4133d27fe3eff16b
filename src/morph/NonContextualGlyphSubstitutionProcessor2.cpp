#include "morph/NonContextualGlyphSubstitutionProcessor2.h"

#include "morph/LookupValueProcessor2.h"
#include "morph/NonContextualGlyphSubstitution.h"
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

NonContextualGlyphSubstitutionProcessor2 *NonContextualGlyphSubstitutionProcessor2::createInstance(
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success, SegmentOffsetBase offsets,
    uint32_t glyphCount)
{
    // The format word is read only through a reference that proved it lies
    // inside the subtable.
    const LEReferenceTo<NonContextualGlyphSubstitutionHeader2> header(morphSubtableHeader, success);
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
        return new SimpleArrayProcessor2(morphSubtableHeader, success, glyphCount);
    case ltfSegmentSingle:
        return new SegmentSingleProcessor2(morphSubtableHeader, success, glyphCount);
    case ltfSegmentArray:
        if (offsets == SegmentOffsetBase::lookupTable) {
            return new SegmentArrayLookupOffsetProcessor2(morphSubtableHeader, success);
        }
        return new SegmentArrayProcessor2(morphSubtableHeader, success);
    case ltfSingleTable:
        return new SingleTableProcessor2(morphSubtableHeader, success, glyphCount);
    case ltfTrimmedArray:
        return new TrimmedArrayProcessor2(morphSubtableHeader, success, glyphCount);
    case ltfExtendedTrimmedArray:
        return new ExtendedTrimmedArrayProcessor2(morphSubtableHeader, success, glyphCount);
    default:
        return nullptr;
    }
}

} // namespace zembri_48
