#include "morph/NonContextualGlyphSubstitutionProcessor2.h"

namespace zembri_48 {

NonContextualGlyphSubstitutionProcessor2::NonContextualGlyphSubstitutionProcessor2() : morphSubtable() {}

NonContextualGlyphSubstitutionProcessor2::NonContextualGlyphSubstitutionProcessor2(
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode & /*success*/)
    : morphSubtable(morphSubtableHeader)
{
}

NonContextualGlyphSubstitutionProcessor2::~NonContextualGlyphSubstitutionProcessor2() {}

} // namespace zembri_48
