// What a state machine reports: where and why it stopped, and what a
// listing says of its table. Kept apart from the table's reader so that
// the driver's reports carry them without the reader.
#ifndef ZEMBRI_TABLES_STATETABLEFAULT_H
#define ZEMBRI_TABLES_STATETABLEFAULT_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ReportFault.h"

namespace zembri_48 {

// Where and why a state machine stopped: what it needed to read, at which
// step. Offsets count from the body's first byte (the STXHeader's).
struct StateTableFault {
    enum Kind : uint8_t {
        none,
        header,             // the body, or a type's header, does not hold its fields (`size` needed, `available` held)
        classLookup,        // the class lookup runs past the body
        stateArray,         // the cell of (`state`, `index` = class) lies outside the body
        entryTable,         // entry `index` lies outside the body
        substitutionLookup, // contextual: per-glyph lookup `index` (its offset at `offset`, or its table there) lies outside the body
        wideSubstitute,     // contextual: per-glyph lookup `index` at `offset` gives `size`, wider than a glyph index
        ligatureAction,     // ligature: action word `index` lies outside the body
        componentIndex,     // ligature: component `index` (signed) lies outside the body
        ligatureIndex,      // ligature: ligature `index` lies outside the body
        stackUnderflow,     // ligature: an action list pops an empty stack (only the list ends)
        insertionGlyphs,    // insertion: glyphs `index` to `index` + `size` − 1 lie outside the body
        stepLimit,          // dontAdvance steps passed their budget: the font loops (dontAdvance is ignored)
        runLimit,           // an insertion would grow the run past its bound
        moveLimit           // insertions moved glyphs past their budget (`index`): far behind the current glyph, without end
    };
    Kind kind = none;
    uint32_t position = 0; // in the run, in processing order
    uint32_t state = 0;
    int64_t index = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t available = 0; // the body's length

    // Whether the machine went on past the fault, which ended only part
    // of a step, rather than stopping there.
    bool machineWentOn() const { return kind == stackUnderflow || kind == stepLimit; }

    // Says what the machine wanted and where, and writes
    // LE_OUT_OF_BOUNDS_ERROR into a successful status. Position and state
    // are the driver's to fill.
    void report(Kind what, int64_t wanted, uint64_t at, uint64_t bytes, uint64_t held, LEErrorCode &success)
    {
        kind = what;
        index = wanted;
        offset = at;
        size = bytes;
        available = held;
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
    }
};

// What a listing says of a state table. The font stores no count of
// states or entries: these are the rows a machine can reach from state 0
// and the entries those rows name, found by following every cell and
// every entry's newState until nothing new turns up.
struct StateTableShape {
    uint32_t classes = 0;
    int32_t classLookupFormat = -1;
    uint32_t states = 0;  // one past the highest state reached
    uint32_t entries = 0; // one past the highest entry named
    StateTableFault fault; // kind none when every reachable cell and entry lies inside the body
};

} // namespace zembri_48

#endif
