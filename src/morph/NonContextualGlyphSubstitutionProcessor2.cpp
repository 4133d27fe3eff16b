/*
 * Defines the base's constructors and virtual destructor; the constructor taking a header only
 * stores the reference and the table kind, reads no byte of the subtable and leaves the status
 * untouched.
 */
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"

namespace zembri_48 {

NonContextualGlyphSubstitutionProcessor2::NonContextualGlyphSubstitutionProcessor2() : morphSubtable() {}

NonContextualGlyphSubstitutionProcessor2::NonContextualGlyphSubstitutionProcessor2(
    const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode & /*success*/, MorphTable table)
    : morphSubtable(morphSubtableHeader), morphTable_(table)
{
}

NonContextualGlyphSubstitutionProcessor2::~NonContextualGlyphSubstitutionProcessor2() {}

} // namespace zembri_48
