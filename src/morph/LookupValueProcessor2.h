// The processors of non-contextual subtables whose lookup table holds the
// substitutes themselves: formats 0 (simple array), 2 (segment single),
// 6 (single table), 8 (trimmed array) and 10 (extended trimmed array).
//
// One pass serves them all; each format is its own class, with its own
// class ID, through the lookup-table record it reads.
#ifndef ZEMBRI_MORPH_LOOKUPVALUEPROCESSOR2_H
#define ZEMBRI_MORPH_LOOKUPVALUEPROCESSOR2_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/UMemory.h"
#include "common/ZembriExport.h"
#include "morph/LEGlyphStorage.h"
#include "morph/MorphTables.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

template <class Table>
class ZEMBRI_EXPORT LookupValueProcessor2 : public NonContextualGlyphSubstitutionProcessor2 {
public:
    // Replaces the low 16 bits of every glyph the lookup table covers with
    // its value, keeping the upper 16. A value that does not fit 16 bits
    // (format 10) or lies outside the subtable is not written: the glyph
    // stays, LE_OUT_OF_BOUNDS_ERROR goes into a successful status, and the
    // pass goes on. Does nothing when `success` holds a failure on entry.
    void process(LEGlyphStorage &glyphStorage, LEErrorCode &success) override;

    // A processor with no subtable; its pass changes nothing.
    LookupValueProcessor2();

    // Checks that the subtable holds its header and the head of its lookup
    // table. `glyphCount` is the font's glyph count, where known; it bounds
    // format 0, whose array has no count of its own.
    LookupValueProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success,
                          uint32_t glyphCount = kUnknownGlyphCount, MorphTable table = MorphTable::morx);

    ~LookupValueProcessor2() override;

    static UClassID getStaticClassID();
    UClassID getDynamicClassID() const override;

private:
    LEReferenceTo<Table> lookupTable;
    uint32_t fontGlyphCount;
};

typedef LookupValueProcessor2<SimpleArrayLookupTable> SimpleArrayProcessor2;
typedef LookupValueProcessor2<SegmentSingleLookupTable> SegmentSingleProcessor2;
typedef LookupValueProcessor2<SingleTableLookupTable> SingleTableProcessor2;
typedef LookupValueProcessor2<TrimmedArrayLookupTable> TrimmedArrayProcessor2;
typedef LookupValueProcessor2<ExtendedTrimmedArrayLookupTable> ExtendedTrimmedArrayProcessor2;

extern template class LookupValueProcessor2<SimpleArrayLookupTable>;
extern template class LookupValueProcessor2<SegmentSingleLookupTable>;
extern template class LookupValueProcessor2<SingleTableLookupTable>;
extern template class LookupValueProcessor2<TrimmedArrayLookupTable>;
extern template class LookupValueProcessor2<ExtendedTrimmedArrayLookupTable>;

} // namespace zembri_48

#endif
