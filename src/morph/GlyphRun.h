// A glyph run that state-machine subtables may lengthen and shorten, with
// each glyph's cluster: the index of the first character it came from.
//
// The caller either lends fixed storage (nothing is allocated; growing past
// it is LE_BUFFER_OVERFLOW_ERROR) or lets the run allocate. Either way the
// run never grows past its bound, a multiple of the length it was given,
// so a font that inserts without end stops with a status, not with the
// memory of the process. A failed operation leaves the run as it was.
#ifndef ZEMBRI_MORPH_GLYPHRUN_H
#define ZEMBRI_MORPH_GLYPHRUN_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/LEGlyphStorage.h"

namespace zembri_48 {

// dontAdvance steps the state machines may take over a run of n glyphs,
// all its subtables together, before a machine is taken to loop:
// max(kDontAdvanceStepsPerGlyph × n, kDontAdvanceMinimumSteps). Past them
// dontAdvance is ignored, and the loop is reported (stepLimit).
constexpr uint32_t kDontAdvanceStepsPerGlyph = 64;
constexpr uint32_t kDontAdvanceMinimumSteps = 4096;

// Glyphs that insertions may move over a run of n glyphs, all its
// subtables together, before the font is taken to shuffle it without end:
// max(kInsertionMovesPerGlyph × n, kInsertionMinimumMoves). Insertions at
// or near the current glyph move next to none (the run is a gap buffer
// while an insertion subtable runs); a marked insertion moves the glyphs
// between the mark and the current glyph.
constexpr uint32_t kInsertionMovesPerGlyph = 1024;
constexpr uint32_t kInsertionMinimumMoves = 65536;

// The work a run's pass may do beyond a step a glyph a subtable, one
// budget for the whole run as HarfBuzz keeps one a buffer, so that a font
// of many looping subtables costs no more than one.
struct RunWork {
    uint64_t steps = 0;     // dontAdvance steps, all told
    uint64_t stepsLeft = 0;
    uint64_t moves = 0;     // glyphs insertions may move, all told
    uint64_t movesLeft = 0;
};

class ZEMBRI_EXPORT GlyphRun {
public:
    // The bound of a run of n glyphs: max(kGrowthFactor × n, kMinimumBound),
    // and never more than kMaximumBound (a glyph index must fit int32_t).
    static constexpr uint32_t kGrowthFactor = 64;
    static constexpr uint32_t kMinimumBound = 4096;
    static constexpr uint32_t kMaximumBound = 0x7FFFFFFFu;

    // The glyph index of AAT's deleted-glyph marker.
    static constexpr uint16_t kDeletedGlyph = 0xFFFF;

    // An empty run that allocates as it grows.
    GlyphRun() = default;

    // A run over lent storage: `capacity` glyph values and clusters, of
    // which the first `count` are in use. `clusters` may be null: the run
    // then keeps no clusters (every cluster reads 0). Nothing is allocated.
    GlyphRun(uint32_t *glyphs, uint32_t *clusters, uint32_t count, uint32_t capacity);

    ~GlyphRun();
    GlyphRun(const GlyphRun &) = delete;
    GlyphRun &operator=(const GlyphRun &) = delete;

    // A run moves with its storage, owned or lent, and leaves `other` an
    // empty run that allocates as it grows. Nothing is copied.
    GlyphRun(GlyphRun &&other) noexcept;
    GlyphRun &operator=(GlyphRun &&other) noexcept;

    // Replaces the run with `count` glyphs; clusters from `clusters`, or
    // 0 to count − 1 where it is null. Sets the bound from `count`.
    void assign(const uint32_t *glyphs, const uint32_t *clusters, uint32_t count, LEErrorCode &success);

    uint32_t size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }

    // Most glyphs the run may hold. setBound lowers or raises it, within
    // the lent capacity where storage is lent.
    uint32_t bound() const { return bound_; }
    void setBound(uint32_t bound);

    // Unchecked: the caller keeps `index` below size().
    uint32_t glyph(uint32_t index) const { return glyphs_[index]; }
    void setGlyph(uint32_t index, uint32_t value)
    {
        glyphs_[index] = value;
        mayHoldDeleted_ |= isDeletedGlyph(value);
    }
    uint32_t cluster(uint32_t index) const { return clusters_ == nullptr ? 0 : clusters_[index]; }
    void setCluster(uint32_t index, uint32_t value)
    {
        if (clusters_ != nullptr) {
            clusters_[index] = value;
        }
    }
    bool isDeleted(uint32_t index) const { return isDeletedGlyph(glyphs_[index]); }
    static bool isDeletedGlyph(uint32_t glyph) { return (glyph & 0xFFFFu) == kDeletedGlyph; }

    const uint32_t *glyphs() const { return glyphs_; }
    // Whoever writes through the pointer may write the deleted glyph.
    uint32_t *glyphs()
    {
        mayHoldDeleted_ = true;
        return glyphs_;
    }

    // False only when the run surely holds no deleted glyph: none was in
    // the glyphs it was given, and none was written since (setGlyph, an
    // insertion's glyphs, a view that may write one) or all were removed.
    // The end of a pass skips the removal when it is false.
    bool mayHoldDeleted() const { return mayHoldDeleted_; }
    const uint32_t *clusters() const { return clusters_; }

    // The run's work budget: set for its length when it is made or
    // assigned, and by startWork, which the driver and the plan call as a
    // pass over the run begins; the state machines draw on it.
    void startWork();
    RunWork &work() { return work_; }
    const RunWork &work() const { return work_; }

    // A view for the passes that keep the run's length. Its writes are not
    // watched: unless the caller says its pass writes no deleted glyph,
    // the run may hold one from then on.
    LEGlyphStorage storage(bool writesDeleted = true)
    {
        mayHoldDeleted_ |= writesDeleted;
        return LEGlyphStorage(glyphs_, static_cast<int32_t>(size_));
    }

    // Makes room for `count` glyphs before position `at` (at ≤ size()), each
    // of value 0 and of cluster `cluster`. False, with the run unchanged,
    // when the run would pass its bound (LE_BUFFER_OVERFLOW_ERROR) or room
    // cannot be allocated (LE_MEMORY_ALLOCATION_ERROR).
    bool insert(uint32_t at, uint32_t count, uint32_t cluster, LEErrorCode &success);

    // Removes `count` glyphs from position `at`; the range must lie inside.
    void erase(uint32_t at, uint32_t count);

    // Reverses the run, or glyphs `begin` to `end` − 1 of it (`end` is
    // clamped to the run), each glyph keeping its cluster.
    void reverse();
    void reverse(uint32_t begin, uint32_t end);

    // Glyphs `begin` to `end` − 1 join one cluster, the lowest among them,
    // and so does every glyph beside the range that shares a cluster with
    // its first or last glyph.
    void mergeClusters(uint32_t begin, uint32_t end);

    // Removes every deleted glyph (0xFFFF). A removed glyph's cluster
    // lives on: where the next glyph shares it nothing changes; otherwise
    // it joins the previous kept glyph's cluster when lower, or, at the
    // run's start, the next glyph's. `backward` reads "next" and "previous"
    // from the run's end (rtl and btt text): the clusters are those of
    // reversing the run, removing and reversing it back. Always scans the
    // run; see mayHoldDeleted.
    void removeDeleted(bool backward = false);

private:
    friend class GlyphRunGap;
    bool reserve(uint32_t capacity, LEErrorCode &success);
    template <bool backward>
    void removeDeletedIn();
    // Leaves the run empty and owning nothing, its storage moved away.
    void forget();

    uint32_t *glyphs_ = nullptr;
    uint32_t *clusters_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint32_t bound_ = kMinimumBound;
    bool owned_ = true;
    bool mayHoldDeleted_ = false;
    RunWork work_ = {kDontAdvanceMinimumSteps, kDontAdvanceMinimumSteps, kInsertionMinimumMoves,
                     kInsertionMinimumMoves};
};

} // namespace zembri_48

#endif
