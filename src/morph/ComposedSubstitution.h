// Consecutive non-contextual subtables composed into one glyph mapping.
//
// A non-contextual pass maps each glyph index on its own, so a sequence of
// them (small caps, then old-style figures, then superiors) is one
// function of the glyph's low 16 bits. It is computed once, from the
// subtables' own passes, into a two-level table: 256 pages of 256 glyphs,
// of which only the pages some pass changes are stored. Applying it costs
// one or two loads a glyph whatever the number of subtables.
//
// A glyph for which one of the passes reports a fault (an entry outside its
// subtable) is marked, and a run that meets it reports
// LE_OUT_OF_BOUNDS_ERROR, as the passes one by one would.
#ifndef ZEMBRI_MORPH_COMPOSEDSUBSTITUTION_H
#define ZEMBRI_MORPH_COMPOSEDSUBSTITUTION_H

#include <cstddef>
#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/LEGlyphStorage.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"

namespace zembri_48 {

class ZEMBRI_EXPORT ComposedSubstitution {
public:
    static constexpr uint32_t kPageCount = 256;
    static constexpr uint32_t kPageSize = 256;

    ComposedSubstitution();
    ~ComposedSubstitution();
    ComposedSubstitution(const ComposedSubstitution &) = delete;
    ComposedSubstitution &operator=(const ComposedSubstitution &) = delete;

    // Composes the passes of `processors[0]` to `processors[count − 1]`, in
    // that order, over every glyph index, in at most `budget` bytes
    // (bytes()); replaces what was composed before. False with
    // LE_MEMORY_ALLOCATION_ERROR in a successful `success` when a page
    // cannot be allocated, and false with `success` as it was when the
    // mapping needs more than `budget` (the mapping is then the identity
    // either way). Does nothing when `success` holds a failure.
    bool compose(NonContextualGlyphSubstitutionProcessor2 *const *processors, uint32_t count, LEErrorCode &success,
                 size_t budget = ~size_t{0});

    // Replaces the low 16 bits of every glyph of the run with what the
    // composed passes give it; the upper 16 bits stay. Does nothing when
    // `success` holds a failure on entry.
    void apply(LEGlyphStorage &glyphs, LEErrorCode &success) const;

    // The composed value of a glyph index, and whether a pass faults on it.
    uint16_t map(uint16_t glyph, bool &faults) const;

    // Whether some glyph other than the deleted glyph maps to it: a run
    // that held none before apply holds none after when this is false.
    bool writesDeleted() const { return writesDeleted_; }

    // Pages stored, and the bytes they and the page index take.
    uint32_t pagesStored() const;
    size_t bytes() const;

private:
    void release();

    // Each entry: the substitute XOR the glyph in the low 16 bits, kFaults
    // when a pass reported a fault on the glyph. A page that no pass
    // changes is the shared page of zeros, so that every glyph costs the
    // same two loads, with no branch to mispredict on text that mixes
    // changed and unchanged pages.
    static constexpr uint32_t kFaults = 0x80000000u;
    static const uint32_t kUnchangedPage[kPageSize];
    const uint32_t *pages_[kPageCount];
    uint32_t stored_ = 0; // pages not the shared one
    bool writesDeleted_ = false;
};

} // namespace zembri_48

#endif
