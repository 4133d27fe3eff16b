// Base of the processors of non-contextual glyph substitution subtables:
// their virtual interface, the reference to the morph subtable, and the
// factory that picks a processor by lookup format.
#ifndef ZEMBRI_MORPH_NONCONTEXTUALGLYPHSUBSTITUTIONPROCESSOR2_H
#define ZEMBRI_MORPH_NONCONTEXTUALGLYPHSUBSTITUTIONPROCESSOR2_H

#include <cstddef>
#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/UMemory.h"
#include "common/ZembriExport.h"
#include "morph/LEGlyphStorage.h"
#include "morph/MorphTables.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SegmentOffsetBase.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

// Room for any processor that createInstance makes, for callers that make
// processors without the heap (the morx driver, on the glyph pass).
struct NonContextualProcessorSlot {
    alignas(std::max_align_t) unsigned char bytes[128];
};

class ZEMBRI_EXPORT NonContextualGlyphSubstitutionProcessor2 : public UMemory {
public:
    virtual void process(LEGlyphStorage &glyphStorage, LEErrorCode &success) = 0;
    virtual ~NonContextualGlyphSubstitutionProcessor2();
    virtual UClassID getDynamicClassID() const = 0;

    // The processor for the subtable's lookup format (0, 2, 4, 6, 8, 10),
    // or null. Null with `success` unchanged for a format no processor
    // handles (the caller reports the subtable as skipped); null with
    // LE_OUT_OF_BOUNDS_ERROR when the subtable is too short to hold its
    // lookup format (a cleared subtable reference among them). `offsets` chooses the reading of format 4,
    // by default the AAT one that fonts are written with;
    // `glyphCount`, the font's glyph count where known, bounds format 0.
    // Delete the result.
    // A 'mort' subtable (`table`) holds its lookup at byte 8, and reads
    // format 4 the AAT way whatever `offsets` says.
    static NonContextualGlyphSubstitutionProcessor2 *
    createInstance(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success,
                   SegmentOffsetBase offsets = SegmentOffsetBase::lookupTable,
                   uint32_t glyphCount = kUnknownGlyphCount, MorphTable table = MorphTable::morx);

    // As createInstance, with the processor made inside `slot` rather than
    // on the heap. End it with destroyInstanceIn, never with delete.
    static NonContextualGlyphSubstitutionProcessor2 *
    createInstanceIn(NonContextualProcessorSlot &slot, const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                     LEErrorCode &success, SegmentOffsetBase offsets = SegmentOffsetBase::lookupTable,
                     uint32_t glyphCount = kUnknownGlyphCount, MorphTable table = MorphTable::morx);
    static void destroyInstanceIn(NonContextualGlyphSubstitutionProcessor2 *processor);

    // The subtable the processor was made from (empty for a default one),
    // for readers that ask which glyphs its lookup holds.
    const LEReferenceTo<MorphSubtableHeader2> &getMorphSubtable() const { return morphSubtable; }
    // The table the subtable is in, which says where its lookup begins.
    MorphTable morphTable() const { return morphTable_; }

protected:
    NonContextualGlyphSubstitutionProcessor2();
    NonContextualGlyphSubstitutionProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                                             LEErrorCode &success, MorphTable table = MorphTable::morx);

    // The reference to the lookup table that begins 12 bytes into the
    // subtable, running to the subtable's end, with the subtable's header
    // and the table's head of `Table` verified; cleared on a fault. No
    // step tests the status: each reference made after a failure comes out
    // cleared and leaves the failure in place.
    // For 'mort' (`table`) the lookup begins 8 bytes in, after the
    // narrower header, and only its head is verified.
    template <class Table>
    static LEReferenceTo<Table> lookupTableOf(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader,
                                              LEErrorCode &success, MorphTable table = MorphTable::morx)
    {
        if (table == MorphTable::mort) {
            const uintptr_t at = reinterpret_cast<uintptr_t>(morphSubtableHeader.getAliasRAW()) +
                                 morphSubtableHeaderSize(MorphTable::mort);
            return LEReferenceTo<Table>(morphSubtableHeader, success, reinterpret_cast<const void *>(at));
        }
        const LEReferenceTo<NonContextualGlyphSubstitutionHeader2> header(morphSubtableHeader, success);
        // The header's address is null when it came out cleared, so the
        // table's address is formed as an integer and only handed on as a
        // pointer; the reference below refuses it.
        const uintptr_t tableAddress = reinterpret_cast<uintptr_t>(header.operator->()) + kNonContextualLookupTableOffset;
        return LEReferenceTo<Table>(morphSubtableHeader, success, reinterpret_cast<const void *>(tableAddress));
    }

    // The whole morph subtable; glyph-array offsets count from its start.
    LEReferenceTo<MorphSubtableHeader2> morphSubtable;
    MorphTable morphTable_ = MorphTable::morx;

private:
    NonContextualGlyphSubstitutionProcessor2(const NonContextualGlyphSubstitutionProcessor2 &) = delete;
    NonContextualGlyphSubstitutionProcessor2 &operator=(const NonContextualGlyphSubstitutionProcessor2 &) = delete;
};

} // namespace zembri_48

#endif
