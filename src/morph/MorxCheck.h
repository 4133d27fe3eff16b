// A check of a whole 'morx' table that applies nothing: every chain,
// feature entry and subtable, and in each subtable its lookup table or its
// state table, every record and every value array, whatever glyphs a run
// would hold. Each fault and each harmless oddity (a note) goes to the
// observer with where it lies.
#ifndef ZEMBRI_MORPH_MORXCHECK_H
#define ZEMBRI_MORPH_MORXCHECK_H

#include <cstddef>
#include <cstdint>

#include "common/ZembriExport.h"
#include "morph/MorxDriver.h"
#include "tables/LETableReference.h"
#include "tables/StateTableFault.h"

namespace zembri_48 {

struct FontFileFault; // sfnt/FontFile.h

// What the check finds inside a subtable. Offsets count from the
// subtable's first byte (its 12-byte header included) and are signed: a
// format-4 array may begin before the subtable.
struct MorxFinding {
    enum Kind : uint8_t {
        // Faults.
        lookupHead,       // the lookup's head (`size` bytes at `offset`) runs past the subtable's `available` bytes
        lookupFormat,     // `value` at `offset` is no lookup format
        unitSize,         // unitSize `value` is below the `size`-byte record: a search finds nothing
        records,          // `count` records `value` bytes apart from `offset` run past the subtable (`available`)
        recordInverted,   // record `record` (at `offset`): its first glyph `value` is above its last `count`
        recordOrder,      // record `record` (at `offset`, first glyph `value`) does not come after glyph `count`
                          // of the one before: out of order or overlapping
        pastTerminator,   // nUnits `count` counts records past the terminator, record `record` at `offset`
        arrayOutside,     // format 4: segment `record`'s glyph array (`size` bytes at `offset`) lies outside the
                          // subtable's `available` bytes
        arrayOverRecords, // format 4: segment `record`'s glyph array (`size` bytes at `offset`) overlaps the
                          // lookup's head and records, which end at byte `available`
        valueArray,       // formats 8, 10: `count` values of `value` bytes at `offset` run past the subtable
        simpleArrayShort, // format 0: the array holds `count` values, fewer than the font's `value` glyphs
        valueSize,        // format 10: unitSize `value` is not 1, 2, 4 or 8
        valueTooWide,     // format 10: the value of glyph `record` (at `offset`) does not fit 16 bits
        glyphRange,       // formats 8, 10: `count` glyphs from `value` run past glyph 0xFFFF
        stateTable,       // a state table: `state` says what lies outside its body (offsets from the body)
        stateOffset,      // a state table's offset `record` (see stateOffsetName) `offset` lies past its body's
                          // `available` bytes
        stateOverHeader,  // a state table's offset `record` (classTableOffset, stateArrayOffset or entryTableOffset)
                          // `value` lies inside the type's `size`-byte header: its table would be read from the
                          // header's fields
        stateArrayShort,  // the state array (`available` bytes at `offset`, up to the next table or the body's end)
                          // holds no whole row of `count` classes (`size` bytes): state 0, where every run starts,
                          // has none
        stateCell,        // state `record`, class `value`: entry `count` is past the `size` entries that fit
                          // between the entry table and the table after it
        entryNewState,    // entry `record` goes to state `value`, past the `count` states the state array holds
        substitutionLookup, // contextual: entry `record` names per-glyph lookup `value`, past the `count` offsets
                            // the offset array holds before its first lookup (`offset`: where its offset would lie)
        ligatureAction,   // ligature: entry `record`'s action list from action `value` holds no last action
                          // among the `count` up to the body's end or the component stack's depth
        insertionGlyphs,  // insertion: entry `record`'s `count` glyphs from index `value` (`size` bytes at `offset`)
                          // run past the body
        // Notes: harmless, the tables read as they are.
        searchFields,     // searchRange `value`, entrySelector, rangeShift disagree with unitSize `size`, nUnits `count`
        reservedCoverage, // coverage bits `value` are reserved
        unknownType,      // subtable type `value` is none that 'morx' defines
        offsetBase,       // format 4: every glyph array lies clear under the other reading of segment values
        // What checkMorxDeep finds by running a state machine; `values` holds the glyphs (`valueCount` of them)
        // that, given to the subtable on their own, reach it from state 0.
        reachedFault,     // faults: `state` is the fault the run meets at state `record`, class `value`; `count` 1
                          // when it hangs on glyph values (found with one glyph of each class)
        dontAdvanceLoop,  // state `record`, class `value` loops through `count` states without advancing
        // Notes.
        unreachedStates,  // `count` of the `size` states the table's cells name no input reaches: `values`
        unreachedEntries, // `count` of the `size` entries the reached states name no input reaches: `values`
        searchCut         // the search stopped at a bound (MorxDeepCheckLimits) with `count` nodes and `size` units of
                          // work: past it, unchecked
    };
    static constexpr Kind kFirstNote = searchFields;
    static constexpr Kind kFirstDeep = reachedFault;
    static constexpr Kind kFirstDeepNote = unreachedStates;

    Kind kind;
    uint32_t chain;
    uint32_t subtable;
    // The lookup it lies in: a non-contextual subtable's, a state table's
    // class lookup, or a contextual subtable's per-glyph lookup `lookupIndex`.
    enum Lookup : uint8_t { subtableLookup, classLookup, perGlyphLookup };
    Lookup lookup;
    uint32_t lookupIndex;
    uint32_t record;
    int64_t offset;
    uint64_t size;
    uint64_t available;
    uint32_t count;
    uint32_t value;
    StateTableFault state;
    const uint32_t *values = nullptr; // the deep check's glyphs, states or entries; valid during the call
    uint32_t valueCount = 0;

    bool isNote() const { return (kind >= kFirstNote && kind < kFirstDeep) || kind >= kFirstDeepNote; }
};

// The offsets of a state table that stateOffset names by `record`.
ZEMBRI_EXPORT const char *stateOffsetName(uint32_t record);

// The finding in words, placed at "chain C, subtable S", written into
// `text` (at most `size` bytes, NUL-terminated) as describeMorxFault
// writes a fault; gives the sentence's length.
ZEMBRI_EXPORT size_t describeMorxFinding(const MorxFinding &finding, char *text, size_t size);

struct MorxCheckResult {
    uint32_t faults = 0; // the walk's (MorxObserver::fault) and the findings that are faults
    uint32_t notes = 0;
};

// Checks the 'morx' table `morx`: `settings.offsets` is the reading of
// format 4 and `settings.glyphCount` bounds format 0; features and the
// direction play no part, every subtable is checked.
// A 'mort' table (`table`) is walked alike, its structure checked (header,
// chains, feature entries, subtable lengths, reserved coverage bits) and
// each subtable's heads as its processor reads them.
ZEMBRI_EXPORT MorxCheckResult checkMorx(const LETableReference &morx, const MorxSettings &settings,
                                        MorxObserver *observer = nullptr, MorphTable table = MorphTable::morx);

// Finds font `fontIndex` of a font file and checks its 'morx' table, with
// the glyph count from 'maxp' unless the settings give one. What it found
// as applyFontMorx says it (FontMorx::applied: the table was checked); a
// fault in the file sets `success` and `fontFault`.
ZEMBRI_EXPORT FontMorx checkFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                                     MorxCheckResult &result, LEErrorCode &success,
                                     MorxObserver *observer = nullptr, FontFileFault *fontFault = nullptr);

} // namespace zembri_48

#endif
