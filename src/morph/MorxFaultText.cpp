/*
 * Turns fault records into sentences with snprintf, one format for each kind. describeMorxFault
 * words the faults of a table, chain or subtable and starts those of a subtable with its Place;
 * where a state machine is to blame, it has describeStateTableFault word the reason into a local
 * buffer and appends that. The numeric fields change meaning with the kind, so a format and its
 * arguments must be changed together with the code that fills the fault.
 */
#include "morph/MorxFaultText.h"

#include <cstdio>

namespace zembri_48 {

namespace {

// The width of uint64_t's underlying type differs by platform (unsigned long on some), while %llu
// takes exactly unsigned long long; a mismatch in a variadic call is undefined.
unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// "chain 1, subtable 2", or "subtable" for one outside any chain.
struct Place {
    // The longest text, with two ten-digit numbers, is 37 characters and the terminator, so 48
    // bytes hold it.
    char text[48];
    explicit Place(const MorxFault &f) : text()
    {
        if (f.chain == UINT32_MAX) {
            std::snprintf(text, sizeof text, "subtable");
        } else {
            std::snprintf(text, sizeof text, "chain %u, subtable %u", f.chain, f.subtable);
        }
    }
};

} // namespace

size_t describeStateTableFault(const StateTableFault &f, char *text, size_t size)
{
    // Converted once for the %lld formats below. Depending on the kind it is a class, an entry, a
    // lookup, a table index or a limit that was passed.
    const long long index = static_cast<long long>(f.index);
    // Stays 0, and so gives length 0, for a kind that no case matches.
    int n = 0;
    switch (f.kind) {
    case StateTableFault::none: n = std::snprintf(text, size, "no fault"); break;
    case StateTableFault::header:
        // A size of 0 marks the second sort of header fault: the class count itself is unusable,
        // and index carries it. Otherwise size is the number of bytes the header needs.
        if (f.size == 0) {
            n = std::snprintf(text, size,
                              "nClasses %lld is under the 4 predefined classes, or its row is wider than 32 bits",
                              index);
        } else {
            n = std::snprintf(text, size, "its body holds %llu bytes, its header needs %llu", ull(f.available),
                              ull(f.size));
        }
        break;
    case StateTableFault::classLookup:
        n = std::snprintf(text, size, "its class lookup at body byte %llu runs past the body (%llu bytes)",
                          ull(f.offset), ull(f.available));
        break;
    case StateTableFault::stateArray:
        // Here index is the class, the column of the cell, and state is its row.
        n = std::snprintf(text, size,
                          "the cell of state %u, class %lld (body byte %llu) lies outside the body's %llu bytes",
                          f.state, index, ull(f.offset), ull(f.available));
        break;
    case StateTableFault::entryTable:
        n = std::snprintf(text, size, "entry %lld (%llu bytes at body byte %llu) lies outside the body's %llu bytes",
                          index, ull(f.size), ull(f.offset), ull(f.available));
        break;
    case StateTableFault::substitutionLookup:
        n = std::snprintf(text, size,
                          "per-glyph lookup %lld (%llu bytes at body byte %llu) lies outside the body's %llu bytes",
                          index, ull(f.size), ull(f.offset), ull(f.available));
        break;
    case StateTableFault::wideSubstitute:
        // Here size is not a byte count but the value read from the lookup, which is too large for
        // a glyph index.
        n = std::snprintf(text, size, "per-glyph lookup %lld at body byte %llu gives %llu, wider than a glyph index",
                          index, ull(f.offset), ull(f.size));
        break;
    case StateTableFault::ligatureAction:
        n = std::snprintf(text, size, "ligature action %lld (body byte %llu) lies outside the body's %llu bytes",
                          index, ull(f.offset), ull(f.available));
        break;
    case StateTableFault::componentIndex:
        n = std::snprintf(text, size, "component %lld (body byte %llu) lies outside the body's %llu bytes", index,
                          ull(f.offset), ull(f.available));
        break;
    case StateTableFault::ligatureIndex:
        n = std::snprintf(text, size, "ligature %lld (body byte %llu) lies outside the body's %llu bytes", index,
                          ull(f.offset), ull(f.available));
        break;
    case StateTableFault::stackUnderflow:
        n = std::snprintf(text, size, "an action list wants a component the stack does not hold");
        break;
    case StateTableFault::insertionGlyphs:
        // Here size counts glyphs, and the range is printed with its last glyph included: index 10
        // and size 3 give "10 to 12". The cast keeps the sum signed, as %lld expects.
        n = std::snprintf(text, size,
                          "insertion glyphs %lld to %lld (body byte %llu) lie outside the body's %llu bytes", index,
                          index + static_cast<long long>(f.size) - 1, ull(f.offset), ull(f.available));
        break;
    case StateTableFault::stepLimit:
        // Here index is the step limit, not a place in the table.
        n = std::snprintf(text, size, "it took more than %lld dontAdvance steps: the font loops, and dontAdvance "
                                      "was ignored from there", index);
        break;
    case StateTableFault::runLimit:
        n = std::snprintf(text, size, "an insertion would grow the run past its bound");
        break;
    case StateTableFault::moveLimit:
        // As for stepLimit, index holds the limit, here of glyphs moved.
        n = std::snprintf(text, size,
                          "insertions moved more than %lld glyphs: the font inserts far behind the current glyph "
                          "without end",
                          index);
        break;
    }
    // snprintf gives a negative number on an encoding error, which would become a huge size_t if
    // cast. Otherwise n is the length of the whole sentence, so a result of `size` or more tells
    // the caller that the text was cut.
    return n < 0 ? 0 : static_cast<size_t>(n);
}

size_t describeMorxFault(const MorxFault &f, char *text, size_t size)
{
    const Place at(f);
    int n = 0;
    switch (f.kind) {
    case MorxFault::morxHeader:
        n = std::snprintf(text, size, "'morx' header needs 8 bytes, the table holds %llu", ull(f.available));
        break;
    case MorxFault::morxVersion:
        n = std::snprintf(text, size, "'morx' version %u is not supported (2 and 3 are)", f.value);
        break;
    case MorxFault::chainHeader:
        // For the chain kinds the offset counts from the start of the table; for the subtable
        // kinds below it counts from the start of the chain.
        n = std::snprintf(text, size, "chain %u: header (16 bytes at offset %llu) runs past the 'morx' table (%llu bytes)",
                          f.chain, ull(f.offset), ull(f.available));
        break;
    case MorxFault::chainLength:
        // One kind covers both ways a chain length can be wrong, and only a value under 16 adds
        // the second: length 12 with 200 bytes left ends in "or is shorter than its 16-byte
        // header".
        n = std::snprintf(text, size, "chain %u: length %u at offset %llu runs past the 'morx' table (%llu bytes left)%s",
                          f.chain, f.value, ull(f.offset), ull(f.available),
                          f.value < 16 ? " or is shorter than its 16-byte header" : "");
        break;
    case MorxFault::featureEntries:
        n = std::snprintf(text, size,
                          "chain %u: %u feature entries (%llu bytes at offset 16) run past the chain (%llu bytes)",
                          f.chain, f.count, ull(f.size), ull(f.available));
        break;
    case MorxFault::subtableHeader:
        n = std::snprintf(text, size, "%s: header (12 bytes at offset %llu of the chain) runs past the chain (%llu bytes)",
                          at.text, ull(f.offset), ull(f.available));
        break;
    case MorxFault::subtableLength:
        // Unlike chainLength, this names just one cause: length 8 "is shorter than its 12-byte
        // header", while length 300 with 100 bytes left "runs past the chain".
        n = std::snprintf(text, size, "%s: length %u at offset %llu of the chain %s (%llu bytes left)", at.text,
                          f.value, ull(f.offset),
                          f.value < 12 ? "is shorter than its 12-byte header" : "runs past the chain", ull(f.available));
        break;
    case MorxFault::lookupFormat:
        n = std::snprintf(text, size, "%s: %u bytes hold no lookup table", at.text, f.value);
        break;
    case MorxFault::construction:
        // A state machine that could not be made brings its own fault, which says more than the
        // general sentence below. The break inside this block leaves the switch, so that sentence
        // does not overwrite it.
        if (f.machine.kind != StateTableFault::none) {
            char why[160];
            describeStateTableFault(f.machine, why, sizeof why);
            n = std::snprintf(text, size, "%s: construction failed: %s", at.text, why);
            break;
        }
        n = std::snprintf(text, size,
                          "%s: construction failed with LE_OUT_OF_BOUNDS_ERROR: its %u bytes do not hold the header "
                          "and the lookup table's head",
                          at.text, f.value);
        break;
    case MorxFault::pass:
        n = std::snprintf(text, size, "%s: the pass reported LE_OUT_OF_BOUNDS_ERROR", at.text);
        break;
    // The braces give the case's locals a scope of their own inside the switch.
    case MorxFault::stateMachine: {
        char why[160];
        describeStateTableFault(f.machine, why, sizeof why);
        // The fault itself says whether the machine continued, so the wording does not depend on a
        // list of kinds kept here.
        const char *what = f.machine.machineWentOn() ? "went on past a fault" : "stopped";
        n = std::snprintf(text, size, "%s: the state machine %s at glyph %u in state %u: %s", at.text, what,
                          f.machine.position, f.machine.state, why);
        break;
    }
    }
    // The length counts a nested reason as `why` held it, within its 160 bytes.
    return n < 0 ? 0 : static_cast<size_t>(n);
}

} // namespace zembri_48
