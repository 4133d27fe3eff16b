// The processor of a non-contextual glyph substitution subtable whose
// lookup table is a segment array (lookup format 4), reading each
// segment's value as this library does: a signed byte offset from the
// morph subtable's first byte, 0 meaning no substitution.
//
// Everything a caller needs to make, run and delete one comes in with this
// header: the status, the references, the records and the glyph storage.
#ifndef ZEMBRI_MORPH_SEGMENTARRAYPROCESSOR2_H
#define ZEMBRI_MORPH_SEGMENTARRAYPROCESSOR2_H

#include "common/LEErrorCode.h"
#include "common/LESwaps.h"
#include "common/UMemory.h"
#include "common/ZembriExport.h"
#include "morph/LEGlyphStorage.h"
#include "morph/MorphTables.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "tables/LETableReference.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

class ZEMBRI_EXPORT SegmentArrayProcessor2 : public NonContextualGlyphSubstitutionProcessor2 {
public:
    // Replaces the low 16 bits of every glyph that a segment holds with
    // the substitute from that segment's glyph array. Does nothing when
    // `success` holds a failure on entry.
    void process(LEGlyphStorage &glyphStorage, LEErrorCode &success) override;

    // A processor with no subtable; its pass changes nothing.
    SegmentArrayProcessor2();

    // Checks that the subtable holds its header and the head of its lookup
    // table. On a fault `success` holds the failure and the processor's
    // pass does nothing; the subtable reference may end on return, the
    // font bytes must outlive the processor.
    SegmentArrayProcessor2(const LEReferenceTo<MorphSubtableHeader2> &morphSubtableHeader, LEErrorCode &success,
                           MorphTable table = MorphTable::morx);

    ~SegmentArrayProcessor2() override;

    static UClassID getStaticClassID();
    UClassID getDynamicClassID() const override;

protected:
    // The pass of both readings of format 4; `Offsets` says where a
    // segment's glyph array lies.
    template <class Offsets>
    ZEMBRI_INTERNAL void substitute(LEGlyphStorage &glyphStorage, LEErrorCode &success) const;

private:
    friend class SegmentArrayProcessor2Inspector; // tests read lookupTable

    LEReferenceTo<SegmentArrayLookupTable> lookupTable;
};

} // namespace zembri_48

#endif
