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
#include "morph/GlyphRun.h"
#include "morph/MorxReports.h"
#include "morph/MorxSettings.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

struct FontFileFault; // sfnt/FontFile.h
struct MorphSubtableHeader2;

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

// Applies the 'morx' table `morx` to `run`, which may grow and shrink;
// then removes its deleted glyphs unless the settings keep them. Does
// nothing when `success` holds a failure on entry.
ZEMBRI_EXPORT void applyMorx(const LETableReference &morx, const MorxSettings &settings, GlyphRun &run,
                             LEErrorCode &success, MorxObserver *observer = nullptr);

// The same for a 'mort' table (the original metamorphosis table of older
// Apple fonts): its chains, features and subtables of every type through
// the same processors, its coverage read as 'mort' defines it.
ZEMBRI_EXPORT void applyMort(const LETableReference &mort, const MorxSettings &settings, GlyphRun &run,
                             LEErrorCode &success, MorxObserver *observer = nullptr);

// A caller with a fixed array lends it to a GlyphRun whose capacity is its
// length: a subtable that would lengthen the run then stops with
// LE_BUFFER_OVERFLOW_ERROR (the run whole, later subtables still run), and
// MorxSettings::keepDeleted keeps the length where the array must keep it.

// One subtable's step, as the chain walk takes it: reads the lookup
// format, runs the subtable when its sub-feature flags meet
// `info.chainFlags` and its coverage allows the text direction, and tells
// the observer what became of it (`subtable`), with its faults. The caller
// has read the header into `info` (chain, subtable, offset, length,
// coverage, flags, type); `subtable` views its `info.length` bytes.
// `info.outcome`, `info.lookupFormat` (`info.stateTable` with an
// observer that wants it) and `info.backward` come out set. Does nothing when `success`
// holds a failure on entry.
ZEMBRI_EXPORT void applyMorphSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                                      const MorxSettings &settings, GlyphRun &run, LEErrorCode &success,
                                      MorxObserver *observer = nullptr);

// What applyFontMorx found.
enum class FontMorx : uint8_t {
    applied,   // the font's 'morx' table, or its 'mort' where it has no 'morx', was applied (its own faults are in the status)
    noMorx,    // the font has neither a 'morx' nor a 'mort' table: the run is as it was, and that is no fault
    unreadable // the file, the font or its 'morx' table record could not be read: a fault
};

// Finds font `fontIndex` of a font file or collection, and applies its
// 'morx' table (its 'mort' where it has no 'morx'), with the glyph count from its 'maxp' unless the settings
// give one. A fault in the file (a table record running past its end
// among them) sets `success` and, if given, `fontFault`, and gives
// FontMorx::unreadable; a status that holds a failure on entry gives it
// too, and nothing is read.
ZEMBRI_EXPORT FontMorx applyFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                                     GlyphRun &run, LEErrorCode &success, MorxObserver *observer = nullptr,
                                     FontFileFault *fontFault = nullptr);

} // namespace zembri_48

#endif
