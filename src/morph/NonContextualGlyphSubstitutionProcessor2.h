// Base of the processors of non-contextual glyph substitution subtables:
// their virtual interface and the reference to the morph subtable.
#ifndef ZEMBRI_MORPH_NONCONTEXTUALGLYPHSUBSTITUTIONPROCESSOR2_H
#define ZEMBRI_MORPH_NONCONTEXTUALGLYPHSUBSTITUTIONPROCESSOR2_H

#include "common/LEErrorCode.h"
#include "common/UMemory.h"
#include "morph/LEGlyphStorage.h"
#include "morph/MorphTables.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

class NonContextualGlyphSubstitutionProcessor2 : public UMemory {
public:
    virtual void process(LEGlyphStorage &glyphStorage, LEErrorCode &success) = 0;
    virtual ~NonContextualGlyphSubstitutionProcessor2();
    virtual UClassID getDynamicClassID() const = 0;

    // The processor for the subtable's lookup format, or null when no
    // processor handles that format or the subtable is too short to hold
    // its format word (then `success` says so). Delete the result.
    static NonContextualGlyphSubstitutionProcessor2 *
    createInstance(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success);

protected:
    NonContextualGlyphSubstitutionProcessor2();
    NonContextualGlyphSubstitutionProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                                             LEErrorCode &success);

    // The whole morph subtable; glyph-array offsets count from its start.
    LEReferenceTo<MorphSubtableHeader2> morphSubtable;

private:
    NonContextualGlyphSubstitutionProcessor2(const NonContextualGlyphSubstitutionProcessor2 &) = delete;
    NonContextualGlyphSubstitutionProcessor2 &operator=(const NonContextualGlyphSubstitutionProcessor2 &) = delete;
};

} // namespace zembri_48

#endif
