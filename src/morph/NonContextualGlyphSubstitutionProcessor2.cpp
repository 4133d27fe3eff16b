#include "morph/NonContextualGlyphSubstitutionProcessor2.h"

#include "morph/NonContextualGlyphSubstitution.h"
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
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success)
{
    const LEReferenceTo<NonContextualGlyphSubstitutionHeader2> header(morphSubtableHeader, success);
    if (U_FAILURE(success) || header.isEmpty()) {
        return nullptr;
    }
    switch (header->table.format.get()) {
    case ltfSegmentArray:
        return new SegmentArrayProcessor2(morphSubtableHeader, success);
    default:
        return nullptr;
    }
}

} // namespace zembri_48
