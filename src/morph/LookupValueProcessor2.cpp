#include "morph/LookupValueProcessor2.h"

#include <type_traits>
#include <utility>

#include "morph/NonContextualGlyphSubstitution.h"

namespace zembri_48 {

template <class Table>
LookupValueProcessor2<Table>::LookupValueProcessor2()
    : NonContextualGlyphSubstitutionProcessor2(), lookupTable(), fontGlyphCount(kUnknownGlyphCount)
{
}

template <class Table>
LookupValueProcessor2<Table>::LookupValueProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                                                    LEErrorCode &success, uint32_t glyphCount, MorphTable table)
    : NonContextualGlyphSubstitutionProcessor2(morphSubtableHeader, success, table), lookupTable(),
      fontGlyphCount(glyphCount)
{
    lookupTable = lookupTableOf<Table>(morphSubtableHeader, success, table);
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

namespace {

// Whether the format's values lie in one array (formats 0, 8, 10), which a
// pass resolves once, rather than in records it searches per glyph.
template <class Table, class = void>
struct HasValueArray : std::false_type {
};
template <class Table>
struct HasValueArray<Table, std::void_t<decltype(std::declval<const Table &>().valueArray(
                                std::declval<const LETableReference &>(), 0u, std::declval<LEErrorCode &>()))>>
    : std::true_type {
};

// The substitution rule of the searched formats (2, 6), whose values are
// 16-bit glyph indices: the value found for each glyph replaces its low
// 16 bits.
template <class Find>
inline void substituteEach(LEGlyphStorage &glyphStorage, int32_t glyphCount, const Find &find, LEErrorCode &success)
{
    for (int32_t i = 0; i < glyphCount; i += 1) {
        const uint32_t glyph = glyphStorage[i];
        const uint8_t *value = find(glyph, success);
        if (value != nullptr) {
            glyphStorage[i] = withGlyphIndex(glyph, readBigEndianWord(value));
        }
    }
}

// The rule over a value array (formats 0, 8, 10): one test per glyph in
// the common case, a value inside the table; a value that does not fit 16
// bits is no glyph index and a fault, rather than a cut substitute. `Size` is the value's size when it is known at
// compile time (2), else 0 and `array.size` holds it.
template <uint32_t Size>
inline void substituteFromArray(LEGlyphStorage &glyphStorage, int32_t glyphCount, const LookupValueArray &array,
                                LEErrorCode &success)
{
    const uint8_t *const values = array.values;
    const uint32_t first = array.first;
    const uint32_t inside = array.inside;
    const uint32_t count = array.count;
    const uint32_t size = Size != 0 ? Size : array.size;
    for (int32_t i = 0; i < glyphCount; i += 1) {
        const uint32_t glyph = glyphStorage[i];
        // Unsigned: a glyph below `first` wraps to a large index.
        const uint32_t index = (glyph & 0xFFFFu) - first;
        if (index < inside) {
            const uint64_t substitute = readLookupValue(values + uintptr_t{index} * size, size);
            if (isSubstituteGlyph(substitute)) {
                glyphStorage[i] = withGlyphIndex(glyph, static_cast<uint32_t>(substitute));
                continue;
            }
        } else if (index >= count) {
            continue;
        }
        // Claimed by the head but outside the table, or wider than a glyph.
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
    }
}

} // namespace

// Flattened as the format-4 pass is: the search it calls inlines here.
template <class Table>
ZEMBRI_FLATTEN void LookupValueProcessor2<Table>::process(LEGlyphStorage &glyphStorage, LEErrorCode &success)
{
    const int32_t glyphCount = glyphStorage.getGlyphCount();
    if (U_FAILURE(success) || lookupTable.isEmpty()) {
        return;
    }
    // The head was verified at construction.
    const Table &table = *lookupTable.getAlias();
    if constexpr (HasValueArray<Table>::value) {
        // The array is resolved against the table's bounds once a pass.
        const LookupValueArray array = table.valueArray(lookupTable, fontGlyphCount, success);
        if (array.size == 2) {
            // The common size, as a constant, so that the read is one load.
            substituteFromArray<2>(glyphStorage, glyphCount, array, success);
        } else {
            substituteFromArray<0>(glyphStorage, glyphCount, array, success);
        }
    } else {
        const auto find = [this, &table](uint32_t glyph, LEErrorCode &status) {
            return table.findValue(lookupTable, glyph, fontGlyphCount, status);
        };
        substituteEach(glyphStorage, glyphCount, find, success);
    }
}

template class LookupValueProcessor2<SimpleArrayLookupTable>;
template class LookupValueProcessor2<SegmentSingleLookupTable>;
template class LookupValueProcessor2<SingleTableLookupTable>;
template class LookupValueProcessor2<TrimmedArrayLookupTable>;
template class LookupValueProcessor2<ExtendedTrimmedArrayLookupTable>;

} // namespace zembri_48
