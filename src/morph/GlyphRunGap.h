// A glyph run opened for a pass that inserts as it goes (insertion
// subtables), as a gap buffer: the glyphs before the gap lie at the front
// of the run's storage and the rest at its end, so that glyphs inserted at
// the gap move none, and moving the gap moves only the glyphs it passes.
// A pass whose insertions follow its cursor forward is then linear in the
// run's length, where inserting into the plain run would shift the whole
// tail each time.
//
// While the gap is open the run must be reached only through it; closing
// it (or its end) leaves the run contiguous again.
#ifndef ZEMBRI_MORPH_GLYPHRUNGAP_H
#define ZEMBRI_MORPH_GLYPHRUNGAP_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"

namespace zembri_48 {

class ZEMBRI_EXPORT GlyphRunGap {
public:
    // Opens a gap after the run's last glyph: nothing moves yet.
    explicit GlyphRunGap(GlyphRun &run);
    ~GlyphRunGap() { close(); }
    GlyphRunGap(const GlyphRunGap &) = delete;
    GlyphRunGap &operator=(const GlyphRunGap &) = delete;

    uint32_t size() const { return run_.size_; }
    bool isEmpty() const { return run_.size_ == 0; }
    uint32_t bound() const { return run_.bound_; }
    RunWork &work() { return run_.work_; }

    // Unchecked, as GlyphRun's: the caller keeps `index` below size().
    uint32_t glyph(uint32_t index) const { return run_.glyphs_[slot(index)]; }
    void setGlyph(uint32_t index, uint32_t value)
    {
        run_.glyphs_[slot(index)] = value;
        run_.mayHoldDeleted_ |= GlyphRun::isDeletedGlyph(value);
    }
    uint32_t cluster(uint32_t index) const { return run_.clusters_ == nullptr ? 0 : run_.clusters_[slot(index)]; }

    // As GlyphRun::insert: `count` glyphs of value 0 and cluster `cluster`
    // before position `at`; false, with the run unchanged, past the bound
    // or when room cannot be allocated.
    bool insert(uint32_t at, uint32_t count, uint32_t cluster, LEErrorCode &success);

    // Glyphs moved so far to shift the gap: the work the pass has cost
    // beyond its steps.
    uint64_t moved() const { return moved_; }

    // Moves the gap past the last glyph: the run is contiguous again.
    void close();

private:
    uint32_t slot(uint32_t index) const { return index < gapAt_ ? index : index + gapLength_; }
    void moveGap(uint32_t at);
    void moveSlots(uint32_t to, uint32_t from, uint32_t count);

    GlyphRun &run_;
    uint32_t gapAt_;
    uint32_t gapLength_;
    uint64_t moved_ = 0;
};

} // namespace zembri_48

#endif
