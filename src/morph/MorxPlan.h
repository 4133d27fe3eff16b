// A 'morx' table prepared once for its features, the text direction and
// the offset reading, then applied to any number of runs.
//
// Making a plan walks the table as applyMorx does: the chains' flags from
// the features, the subtables that the flags and the direction enable, in
// order, each with its processor made and checked. Consecutive
// non-contextual subtables are composed into one mapping
// (ComposedSubstitution); a state machine ends such a sequence, and reads
// its classes and cells from caches made here. Applying
// the plan then runs only the passes: the runs, the statuses and the
// faults are those of applyMorx with the same settings, every fault of the
// table reported again where a run meets it. A plan applied with an
// observer takes the subtable-by-subtable walk, so that the observer is
// told of each subtable as applyMorx tells it.
//
// A plan allocates when it is made, never when it is applied. It copies
// the settings' feature arrays, which may then end; the font bytes must
// outlive it. It changes nothing once made: threads may share one, each
// with its own runs.
#ifndef ZEMBRI_MORPH_MORXPLAN_H
#define ZEMBRI_MORPH_MORXPLAN_H

#include <cstddef>
#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"
#include "morph/MorxDriver.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

struct FontFileFault; // sfnt/FontFile.h

class ZEMBRI_EXPORT MorxPlan {
public:
    // The plan of the 'morx' table `morx`, whose glyph count is the
    // settings'. The table's faults go to `success` and, if given, the
    // observer, as applyMorx reports them; the plan keeps them to report
    // on every run. A failed allocation leaves LE_MEMORY_ALLOCATION_ERROR
    // in a successful `success`, and a plan that applies the table
    // subtable by subtable. Nothing is read when `success` holds a failure
    // on entry: the plan then holds that failure and reports it on every
    // run.
    MorxPlan(const LETableReference &morx, const MorxSettings &settings, LEErrorCode &success,
             MorxObserver *observer = nullptr);

    // The plan of the 'morx' table `morx` of a font whose 'feat' table is
    // `feat`, which says which feature types are exclusive (the first
    // request of such a type wins); an empty `feat` says none is.
    MorxPlan(const LETableReference &morx, const LETableReference &feat, const MorxSettings &settings,
             LEErrorCode &success, MorxObserver *observer = nullptr);

    // The plan of `bytes`, a 'morx' or a 'mort' table (`table`), with the
    // font's 'feat' (or an empty one) beside it.
    MorxPlan(MorphTable table, const LETableReference &bytes, const LETableReference &feat,
             const MorxSettings &settings, LEErrorCode &success, MorxObserver *observer = nullptr);

    // The plan of font `fontIndex`'s 'morx' table ('mort' where it has no
    // 'morx': table() says which), with the glyph count
    // from its 'maxp' unless the settings give one: found() says, as
    // applyFontMorx would, whether the font has the table. A fault in the
    // file goes to `success` and `fontFault`, and every run reports it.
    MorxPlan(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings, LEErrorCode &success,
             MorxObserver *observer = nullptr, FontFileFault *fontFault = nullptr);

    ~MorxPlan();
    MorxPlan(const MorxPlan &) = delete;
    MorxPlan &operator=(const MorxPlan &) = delete;

    // A plan moves with all it holds, and leaves `other` a plan of no
    // table: found() gives FontMorx::noMorx and its runs stay as they are.
    MorxPlan(MorxPlan &&other) noexcept;
    MorxPlan &operator=(MorxPlan &&other) noexcept;

    // What applyFontMorx would say of the font; FontMorx::applied for a
    // plan made from a table.
    FontMorx found() const { return found_; }

    // The table the plan applies: 'morx', or a font's 'mort'.
    MorphTable table() const { return table_; }

    // Applies the plan to `run`, as applyMorx does: a run that may grow
    // and shrink, or one over a caller's fixed array (GlyphRun over lent
    // storage). Does nothing when `success` holds a failure on entry.
    void apply(GlyphRun &run, LEErrorCode &success, MorxObserver *observer = nullptr) const;

    // The caches a plan makes (the state machines' class pages and cells,
    // the composed mappings) hold at most kCacheBytesPerMorxByte bytes for
    // each byte of the 'morx' table plus kCacheBytes, whatever the table:
    // the state machines' caches are made first, in the table's order,
    // then the composed mappings, and a page, row of cells or composed
    // mapping that would pass the bound is not made (its processor reads
    // the table as it does without a plan; a sequence not composed runs
    // pass by pass).
    static constexpr size_t kCacheBytesPerMorxByte = 4;
    static constexpr size_t kCacheBytes = size_t{128} << 10;

    // What applying runs: passes (a composed sequence counts once), of
    // them composed sequences, and the bytes the plan holds: cacheBytes()
    // and the plan's steps and processors, which cost at most a few
    // hundred bytes for each subtable and fault the walk met.
    uint32_t passCount() const;
    uint32_t composedCount() const;
    size_t bytes() const;
    size_t cacheBytes() const;

private:
    struct Step;

    void prepare(const LETableReference &morx, const MorxSettings &settings, LEErrorCode &success,
                 MorxObserver *observer);
    bool copySettings(const MorxSettings &settings);
    bool compose(size_t &cacheLeft);
    void release();
    void releaseSettings();
    void take(MorxPlan &other);

    LETableReference morx_;
    LETableReference feat_; // the font's, which says which feature types are exclusive; empty for a table's plan
    MorxSettings settings_;     // its feature arrays the plan's own copies
    FontMorx found_ = FontMorx::applied;
    MorphTable table_ = MorphTable::morx;
    LEErrorCode fileStatus_ = LE_NO_ERROR; // the file's fault, or the failure the plan was made with
    bool stepwise_ = false;     // allocation failed: every run takes the walk
    Step *steps_ = nullptr;
    uint32_t stepCount_ = 0;
    uint32_t stepCapacity_ = 0;

    friend class MorxPlanRecorder;
};

} // namespace zembri_48

#endif
