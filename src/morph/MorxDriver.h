// Applies a font's 'morx' table to a glyph run: every subtable that the
// requested features and the text direction enable, in chain and subtable
// order, each with the processor for its type (and, for non-contextual
// subtables, its lookup format).
//
// Every chain and subtable is read through a bounded reference after its
// length has been checked against what holds it. Faults come back through
// the status and, for a caller that asks, as events with the numbers that
// say where; a fault in one subtable, a state machine that stops among
// them, does not stop the later ones unless the chain's own structure is
// broken. The font bytes are only read; the run allocates only when it
// grows and owns its storage.
#ifndef ZEMBRI_MORPH_MORXDRIVER_H
#define ZEMBRI_MORPH_MORXDRIVER_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/FeatureTags.h"
#include "morph/GlyphRun.h"
#include "morph/LEGlyphStorage.h"
#include "morph/MorphTables.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "morph/SegmentOffsetCheck.h"
#include "sfnt/FontFile.h"
#include "tables/ExtendedStateTable.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// An AAT feature the caller asks for: its type and setting.
struct MorxFeature {
    uint16_t type;
    uint16_t setting;
};

// The text's direction, by hb-shape's names. The run is always stored in
// logical order; rtl and btt runs are backward, which decides which state
// machines see the run reversed.
enum class TextDirection : uint8_t {
    ltr,
    rtl,
    ttb,
    btt,
    horizontal = ltr, // the names of the two directions before there were four
    vertical = ttb
};

inline bool isVertical(TextDirection direction)
{
    return direction == TextDirection::ttb || direction == TextDirection::btt;
}

inline bool isBackward(TextDirection direction)
{
    return direction == TextDirection::rtl || direction == TextDirection::btt;
}

// Whether a subtable of `coverage` processes a run of `direction`, stored
// in logical order, from its end: the descending bit (0x40000000) alone
// when the subtable asks for logical order (0x10000000), else the
// descending bit against the run's own direction.
ZEMBRI_EXPORT bool processesBackward(uint32_t coverage, TextDirection direction);

// The end of a 'morx' pass over a run of `direction`: its deleted glyphs
// go (GlyphRun::removeDeleted), their clusters joining their neighbours'
// in the order the run is shown, as hb-shape joins them once it has put a
// backward run (rtl, btt) in visual order.
ZEMBRI_EXPORT void removeDeletedGlyphs(GlyphRun &run, TextDirection direction);

struct MorxSettings {
    const MorxFeature *features = nullptr; // AAT features to turn on or off, `featureCount` of them
    uint32_t featureCount = 0;
    // OpenType features, each mapped to its AAT feature (FeatureTags.h),
    // applied with the AAT ones in each chain's order.
    const OpenTypeFeature *openTypeFeatures = nullptr;
    uint32_t openTypeFeatureCount = 0;
    TextDirection direction = TextDirection::ltr;
    SegmentOffsetBase offsets = SegmentOffsetBase::lookupTable; // the reading of lookup format 4, as fonts are written
    uint32_t glyphCount = kUnknownGlyphCount;                // the font's; bounds format-0 lookups
    // Deleted glyphs (0xFFFF) stay in the run through the whole pass, so
    // that later subtables see them (class 2); at its end they are
    // removed, their clusters joining their neighbours', as HarfBuzz and
    // CoreText do. Set this to keep them, for a tool that shows every step.
    bool keepDeleted = false;
};

struct MorxChainInfo {
    uint32_t chain;
    uint64_t offset; // in the 'morx' table
    uint32_t length;
    uint32_t defaultFlags;
    uint32_t flags; // after the requested features
    uint32_t nFeatureEntries;
    uint32_t nSubtables;
};

enum class SubtableOutcome : uint8_t {
    applied,
    unsupportedType,     // a type no processor reads (3, or past 5)
    flagsOff,            // its sub-feature flags miss the chain's flags
    directionOff,        // its coverage rules out the text direction
    unknownLookupFormat, // no processor reads its lookup format
    fault                // construction or the pass reported a fault
};

// A subtable's chain number when it is applied on its own, outside a chain.
constexpr uint32_t kNoChain = 0xFFFFFFFFu;

struct MorxSubtableInfo {
    uint32_t chain; // kNoChain: a subtable applied on its own
    uint32_t subtable;
    uint64_t offset; // in its chain
    uint32_t length;
    uint32_t coverage;
    uint32_t subFeatureFlags;
    uint32_t chainFlags; // a subtable applied on its own: 0xFFFFFFFF, any sub-feature flag enables it
    uint8_t type;
    int32_t lookupFormat; // -1: not read (another type, or no room for it)
    SubtableOutcome outcome;
    bool backward = false;       // a state machine that ran over the run reversed
    StateTableShape stateTable;  // a state machine's, when an observer is told (classes 0: none read)
};

struct MorxFault {
    enum Kind : uint8_t {
        morxHeader,      // the table holds `available` bytes, fewer than its 8-byte header
        morxVersion,     // `value` is not 2 or 3
        chainHeader,     // 16 bytes at `offset` run past the table (`available` bytes)
        chainLength,     // `value` at `offset` is under 16 or runs past the table (`available` left)
        featureEntries,  // `count` entries (`size` bytes) run past the chain (`available` bytes)
        subtableHeader,  // 12 bytes at `offset` of the chain run past it (`available` bytes)
        subtableLength,  // `value` at `offset` of the chain is under 12 or runs past it (`available` left)
        lookupFormat,    // `value` bytes hold no lookup format
        construction,    // `value` bytes do not hold the header and lookup head, or a state machine's heads (`machine`)
        pass,            // the pass reported a fault (an entry or records outside the subtable)
        stateMachine     // a state machine stopped, or went past a fault, where `machine` says; `status`: its report
    };
    Kind kind;
    uint32_t chain;
    uint32_t subtable;
    uint64_t offset;
    uint64_t size;
    uint64_t available;
    uint32_t count;
    uint32_t value;
    StateTableFault machine = StateTableFault(); // a state machine's construction or stop
    LEErrorCode status = LE_OUT_OF_BOUNDS_ERROR;
};

struct MorxFinding; // what the check finds inside a subtable (morph/MorxCheck.h)

// Told what the driver does, for a caller that wants a report. Every
// method does nothing by default.
class ZEMBRI_EXPORT MorxObserver {
public:
    virtual ~MorxObserver();
    virtual void table(uint16_t version, uint32_t nChains, uint32_t length);
    virtual void chain(const MorxChainInfo &info);
    // An enabled subtable, just before its pass; a state machine that runs
    // backward sees the run here already reversed.
    virtual void subtableStarting(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                  const GlyphRun &run);
    // Every subtable, once the driver is done with it.
    virtual void subtable(const MorxSubtableInfo &info);
    virtual void fault(const MorxFault &fault);
    // A format-4 subtable that looks written for the other reading of its
    // segment values, just before its pass: not a fault, the pass still runs.
    virtual void offsetBaseSuspect(const MorxSubtableInfo &info, const SegmentOffsetSuspect &suspect);
    // A fault or a note that checkMorx finds inside a subtable.
    virtual void checkFinding(const MorxFinding &finding);
    // A requested feature that no chain of the table has: not a fault.
    virtual void featureNotFound(const MorxFeature &feature);
    // A requested OpenType feature whose AAT setting (and fallback) no
    // chain has, or, with a null `mapping`, one that no AAT feature maps
    // to: not a fault.
    virtual void openTypeFeatureNotFound(const OpenTypeFeature &feature, const FeatureMapping *mapping);
};

// Applies the 'morx' table `morx` to `run`, which may grow and shrink;
// then removes its deleted glyphs unless the settings keep them. Does
// nothing when `success` holds a failure on entry.
ZEMBRI_EXPORT void applyMorx(const LETableReference &morx, const MorxSettings &settings, GlyphRun &run,
                             LEErrorCode &success, MorxObserver *observer = nullptr);

// The same over a caller's fixed array, whose length cannot change: a
// subtable that would lengthen the run stops with LE_BUFFER_OVERFLOW_ERROR
// (the run whole, later subtables still run), and deleted glyphs stay in
// it as 0xFFFF. No cluster is kept.
ZEMBRI_EXPORT void applyMorx(const LETableReference &morx, const MorxSettings &settings, LEGlyphStorage &glyphs,
                             LEErrorCode &success, MorxObserver *observer = nullptr);

// One subtable's step, as the chain walk takes it: reads the lookup
// format, runs the subtable when its sub-feature flags meet
// `info.chainFlags` and its coverage allows the text direction, and tells
// the observer what became of it (`subtable`), with its faults. The caller
// has read the header into `info` (chain, subtable, offset, length,
// coverage, flags, type); `subtable` views its `info.length` bytes.
// `info.outcome`, `info.lookupFormat` (`info.stateTable` with an
// observer) and `info.backward` come out set. Does nothing when `success`
// holds a failure on entry. Over a fixed array, as applyMorx above.
ZEMBRI_EXPORT void applyMorphSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                                      const MorxSettings &settings, GlyphRun &run, LEErrorCode &success,
                                      MorxObserver *observer = nullptr);
ZEMBRI_EXPORT void applyMorphSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                                      const MorxSettings &settings, LEGlyphStorage &glyphs, LEErrorCode &success,
                                      MorxObserver *observer = nullptr);

// What applyFontMorx found.
enum class FontMorx : uint8_t {
    applied,   // the font's 'morx' table was applied (its own faults are in the status)
    noMorx,    // the font has no 'morx' table: the run is as it was, and that is no fault
    unreadable // the file, the font or its 'morx' table record could not be read: a fault
};

// Finds font `fontIndex` of a font file or collection, and applies its
// 'morx' table, with the glyph count from its 'maxp' unless the settings
// give one. A fault in the file (a table record running past its end
// among them) sets `success` and, if given, `fontFault`, and gives
// FontMorx::unreadable; a status that holds a failure on entry gives it
// too, and nothing is read. Over a run that may change length, or a fixed
// array as applyMorx above.
ZEMBRI_EXPORT FontMorx applyFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                                     GlyphRun &run, LEErrorCode &success, MorxObserver *observer = nullptr,
                                     FontFileFault *fontFault = nullptr);
ZEMBRI_EXPORT FontMorx applyFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                                     LEGlyphStorage &glyphs, LEErrorCode &success, MorxObserver *observer = nullptr,
                                     FontFileFault *fontFault = nullptr);

// One feature entry of a chain, as listMorxFeatures gives it.
struct MorxFeatureEntry {
    uint32_t chain;
    uint16_t type;
    uint16_t setting;
    uint32_t enableFlags;
    uint32_t disableFlags;
    bool onByDefault; // the entry leaves its chain's default flags as they are
    uint32_t openTypeTag; // the OpenType tag that maps to this setting (openTypeTagFor), or 0
    bool openTypeOn;      // whether the setting turns that tag on or off
};

// The feature entries of every chain of the 'morx' table `morx`, in chain
// order: writes the first `capacity` of them to `entries` and gives how
// many there are, so that a caller may ask again with room for all. A
// chain whose structure is broken ends the list with
// LE_OUT_OF_BOUNDS_ERROR; the entries before it are given. Allocates
// nothing. OpenType tags and registry names are in FeatureTags.h and
// FeatureNames.h.
ZEMBRI_EXPORT uint32_t listMorxFeatures(const LETableReference &morx, MorxFeatureEntry *entries, uint32_t capacity,
                                        LEErrorCode &success);

} // namespace zembri_48

#endif
