#include "morph/LookupValueProcessor2.h"

namespace zembri_48 {

template <class Table>
LookupValueProcessor2<Table>::LookupValueProcessor2()
    : NonContextualGlyphSubstitutionProcessor2(), lookupTable(), fontGlyphCount(kUnknownGlyphCount)
{
}

template <class Table>
LookupValueProcessor2<Table>::LookupValueProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                                                    LEErrorCode &success, uint32_t glyphCount)
    : NonContextualGlyphSubstitutionProcessor2(morphSubtableHeader, success), lookupTable(), fontGlyphCount(glyphCount)
{
    lookupTable = lookupTableOf<Table>(morphSubtableHeader, success);
}

template <class Table>
LookupValueProcessor2<Table>::~LookupValueProcessor2()
{
}

template <class Table>
UClassID LookupValueProcessor2<Table>::getStaticClassID()
{
    // One byte per format: each instantiation has its own.
    static char classID = 0;
    return static_cast<UClassID>(&classID);
}

template <class Table>
UClassID LookupValueProcessor2<Table>::getDynamicClassID() const
{
    return getStaticClassID();
}

// Flattened as the format-4 pass is: the search it calls inlines here.
template <class Table>
ZEMBRI_FLATTEN void LookupValueProcessor2<Table>::process(LEGlyphStorage &glyphStorage, LEErrorCode &success)
{
    const int32_t glyphCount = glyphStorage.getGlyphCount();
    if (U_FAILURE(success) || lookupTable.isEmpty()) {
        return;
    }
    // The head was verified at construction; the size is read once.
    const Table &table = *lookupTable.getAlias();
    const uint32_t valueSize = lookupValueSize(table);

    for (int32_t i = 0; i < glyphCount; i += 1) {
        const uint32_t glyph = glyphStorage[i];
        const uint8_t *value = table.findValue(lookupTable, glyph, fontGlyphCount, success);
        if (value == nullptr) {
            continue;
        }
        const uint64_t substitute = readLookupValue(value, valueSize);
        if (substitute > 0xFFFFu) {
            // Not a glyph index: no substitute at all, rather than a cut one.
            if (U_SUCCESS(success)) {
                success = LE_OUT_OF_BOUNDS_ERROR;
            }
            continue;
        }
        glyphStorage[i] = (glyph & 0xFFFF0000u) | static_cast<uint32_t>(substitute);
    }
}

template class LookupValueProcessor2<SimpleArrayLookupTable>;
template class LookupValueProcessor2<SegmentSingleLookupTable>;
template class LookupValueProcessor2<SingleTableLookupTable>;
template class LookupValueProcessor2<TrimmedArrayLookupTable>;
template class LookupValueProcessor2<ExtendedTrimmedArrayLookupTable>;

} // namespace zembri_48
