// What checkMorx finds, in words, as morx-subst --check prints it.
#include <cstdio>

#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/MorxCheck.h"
#include "morph/MorxFaultText.h"

namespace zembri_48 {

namespace {

// Turns one finding into one English sentence in the caller's buffer and returns the sentence's
// full length, as snprintf counts it. describeMorxFinding first words the place and the lookup,
// then picks a sentence by the finding's kind. Most kinds leave their length in n for the shared
// return; those that list glyphs, states or entries hand n to a Sentence, which appends the rest,
// and return its length. The finding's number fields change meaning with the kind, so each case
// must agree with the check that filled them.
unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }
// uint64_t and int64_t may be long or long long by platform; the casts give %llu and %lld exactly
// the type they read.
long long sll(int64_t v) { return static_cast<long long>(v); }

// Appends to a sentence of `size` bytes at most, counting what would not
// fit, as snprintf counts it.
class Sentence {
public:
    // `written` is what snprintf returned for the words already in `text`. A negative one counts
    // as nothing, so the first append then starts at the beginning of the buffer.
    Sentence(char *text, size_t size, int written)
        : text_(text), size_(size), length_(written < 0 ? 0 : static_cast<size_t>(written))
    {
    }

    // The "%s" prints a percent sign in `words` as it stands. Each append starts on the terminator
    // of the one before and overwrites it.
    void add(const char *words) { counted(std::snprintf(room(), roomSize(), "%s", words)); }
    void add(uint32_t number) { counted(std::snprintf(room(), roomSize(), "%u", number)); }
    // The deep check's values, a space between each.
    void addValues(const MorxFinding &f)
    {
        // The deep check points `values` at a vector local to the function that reports the
        // finding, so this must run before that function returns.
        for (uint32_t i = 0; i < f.valueCount; i += 1) {
            add(i == 0 ? "" : " ");
            add(f.values[i]);
        }
    }
    // Leaves out the terminator and may reach or pass the buffer's size, which tells the caller
    // that the text was cut.
    size_t length() const { return length_; }

private:
    // Once the text is full, snprintf gets a null pointer and size 0: it writes nothing but still
    // returns the length. With size 10 and length 12, adding " more" writes nothing and makes the
    // length 17.
    char *room() const { return length_ < size_ ? text_ + length_ : nullptr; }
    // Without the test the unsigned subtraction would wrap to a huge size as soon as the length
    // passed the buffer's.
    size_t roomSize() const { return length_ < size_ ? size_ - length_ : 0; }
    void counted(int n) { length_ += n < 0 ? 0 : static_cast<size_t>(n); }

    char *text_;
    size_t size_;
    size_t length_;
};

} // namespace

// A result of `size` or more means the sentence was cut.
size_t describeMorxFinding(const MorxFinding &f, char *text, size_t size)
{
    // The longest text, two ten-digit numbers in "chain %u, subtable %u", takes 37 characters and
    // a terminator, so 48 bytes hold it.
    char at[48];
    // UINT32_MAX marks a subtable that stands in no chain; its subtable number is then left out as
    // well.
    if (f.chain == UINT32_MAX) {
        std::snprintf(at, sizeof at, "subtable");
    } else {
        std::snprintf(at, sizeof at, "chain %u, subtable %u", f.chain, f.subtable);
    }
    char lookup[40];
    if (f.lookup == MorxFinding::perGlyphLookup) {
        std::snprintf(lookup, sizeof lookup, "per-glyph lookup %u", f.lookupIndex);
    } else {
        std::snprintf(lookup, sizeof lookup, "%s", f.lookup == MorxFinding::classLookup ? "the class lookup" : "the lookup");
    }
    const long long first = sll(f.offset);
    // The last byte itself, not the one after: offset 12 and size 6 give 17.
    const long long last = first + static_cast<long long>(f.size) - 1;
    // Stays 0 for a kind that no case handles: the result is then 0 and `text` is not written.
    int n = 0;
    switch (f.kind) {
    case MorxFinding::lookupHead:
        n = std::snprintf(text, size, "%s: %s's head (%llu bytes at byte %lld) runs past the subtable's %llu bytes", at,
                          lookup, ull(f.size), first, ull(f.available));
        break;
    case MorxFinding::lookupFormat:
        n = std::snprintf(text, size, "%s: %s's format %u (byte %lld) is no lookup format", at, lookup, f.value, first);
        break;
    case MorxFinding::unitSize:
        n = std::snprintf(text, size, "%s: %s's unitSize %u is below its %llu-byte record: a search finds nothing", at,
                          lookup, f.value, ull(f.size));
        break;
    // `value` is the bytes of one item and `size` those of the whole array: 10 records of 6 bytes
    // from byte 12 read "bytes 12 to 71".
    case MorxFinding::records:
    case MorxFinding::valueArray:
        n = std::snprintf(text, size, "%s: %s's %u %s of %u bytes (bytes %lld to %lld) run past the subtable's %llu bytes",
                          at, lookup, f.count, f.kind == MorxFinding::records ? "records" : "values", f.value, first,
                          last, ull(f.available));
        break;
    // `count` is no count here but the record's last glyph; in the next case it is the glyph of
    // the record before.
    case MorxFinding::recordInverted:
        n = std::snprintf(text, size, "%s: %s's record %u (byte %lld): its first glyph %u is above its last glyph %u", at,
                          lookup, f.record, first, f.value, f.count);
        break;
    case MorxFinding::recordOrder:
        n = std::snprintf(text, size,
                          "%s: %s's record %u (byte %lld): glyph %u does not come after glyph %u of the record before: "
                          "records out of order or overlapping",
                          at, lookup, f.record, first, f.value, f.count);
        break;
    case MorxFinding::pastTerminator:
        n = std::snprintf(text, size, "%s: %s's nUnits %u counts records past its terminator, record %u (byte %lld)", at,
                          lookup, f.count, f.record, first);
        break;
    case MorxFinding::arrayOutside:
        n = std::snprintf(text, size,
                          "%s: %s's segment %u: its glyph array (bytes %lld to %lld) lies outside the subtable's %llu "
                          "bytes",
                          at, lookup, f.record, first, last, ull(f.available));
        break;
    // `available` is the end of the head and records, one past their last byte, hence the minus 1:
    // 48 prints as "up to byte 47".
    case MorxFinding::arrayOverRecords:
        n = std::snprintf(text, size,
                          "%s: %s's segment %u: its glyph array (bytes %lld to %lld) overlaps the lookup's head and "
                          "records (up to byte %llu)",
                          at, lookup, f.record, first, last, ull(f.available - 1));
        break;
    case MorxFinding::simpleArrayShort:
        n = std::snprintf(text, size, "%s: %s's format-0 array holds %u values, fewer than the font's %u glyphs", at,
                          lookup, f.count, f.value);
        break;
    case MorxFinding::valueSize:
        n = std::snprintf(text, size, "%s: %s's unitSize %u is not 1, 2, 4 or 8", at, lookup, f.value);
        break;
    // `record` holds the glyph here, not a record's number.
    case MorxFinding::valueTooWide:
        n = std::snprintf(text, size, "%s: %s's value for glyph %u (bytes %lld to %lld) does not fit 16 bits", at, lookup,
                          f.record, first, last);
        break;
    case MorxFinding::glyphRange:
        n = std::snprintf(text, size, "%s: %s covers %u glyphs from glyph %u, past glyph 65535", at, lookup, f.count,
                          f.value);
        break;
    case MorxFinding::stateTable: {
        // The fault gets a buffer of its own because snprintf's arguments must not overlap the
        // text it writes.
        char why[160];
        describeStateTableFault(f.state, why, sizeof why);
        n = std::snprintf(text, size, "%s: its state table: %s", at, why);
        break;
    }
    // `record` selects the name of the offset through stateOffsetName.
    case MorxFinding::stateOffset:
        n = std::snprintf(text, size, "%s: its state table's %s %u (byte %lld) lies past the state table's %llu bytes",
                          at, stateOffsetName(f.record), f.value, first, ull(f.available));
        break;
    case MorxFinding::stateOverHeader:
        n = std::snprintf(text, size, "%s: its state table's %s %u (byte %lld) lies inside its %llu-byte header", at,
                          stateOffsetName(f.record), f.value, first, ull(f.size));
        break;
    case MorxFinding::stateArrayShort:
        n = std::snprintf(text, size,
                          "%s: its state table's state array (%llu bytes from byte %lld) holds no whole row of its %u "
                          "classes (%llu bytes), not even state 0's",
                          at, ull(f.available), first, f.count, ull(f.size));
        break;
    case MorxFinding::stateCell:
        n = std::snprintf(text, size,
                          "%s: its state table's state %u, class %u (byte %lld) names entry %u, past the %llu entries "
                          "its entry table holds",
                          at, f.record, f.value, first, f.count, ull(f.size));
        break;
    // `count` is the number of states, so the highest state an entry may name is `count` - 1.
    case MorxFinding::entryNewState:
        n = std::snprintf(text, size,
                          "%s: its state table's entry %u (byte %lld) goes to state %u, past the %u states its state "
                          "array holds",
                          at, f.record, first, f.value, f.count);
        break;
    case MorxFinding::substitutionLookup:
        n = std::snprintf(text, size,
                          "%s: entry %u names per-glyph lookup %u, past the %u offsets its offset array holds (byte "
                          "%lld)",
                          at, f.record, f.value, f.count, first);
        break;
    // The depth is a constant, not a field: each action pops one component, so a list can't run
    // longer than the stack is deep.
    case MorxFinding::ligatureAction:
        n = std::snprintf(text, size,
                          "%s: entry %u's action list from action %u (byte %lld) holds no last action among the %u "
                          "up to the subtable's end (%llu bytes) or the component stack's depth (%u)",
                          at, f.record, f.value, first, f.count, ull(f.available), kLigatureStackDepth);
        break;
    case MorxFinding::insertionGlyphs:
        n = std::snprintf(text, size,
                          "%s: entry %u's %u glyphs to insert from index %u (bytes %lld to %lld) run past the "
                          "subtable's %llu bytes",
                          at, f.record, f.count, f.value, first, last, ull(f.available));
        break;
    case MorxFinding::searchFields:
        n = std::snprintf(text, size,
                          "%s: %s's searchRange %u, entrySelector and rangeShift disagree with unitSize %llu and "
                          "nUnits %u (they are not used)",
                          at, lookup, f.value, ull(f.size), f.count);
        break;
    case MorxFinding::reservedCoverage:
        n = std::snprintf(text, size, "%s: coverage bits 0x%08X are reserved", at, f.value);
        break;
    case MorxFinding::unknownType:
        n = std::snprintf(text, size, "%s: type %u is none that 'morx' defines", at, f.value);
        break;
    case MorxFinding::offsetBase:
        n = std::snprintf(text, size,
                          "%s: segment %u..%u's glyph array (bytes %lld to %lld) is misplaced, and every glyph array "
                          "lies clear under the other reading of segment values",
                          at, f.value, f.count, first, last);
        break;
    case MorxFinding::reachedFault:
    case MorxFinding::dontAdvanceLoop: {
        char why[200];
        describeStateTableFault(f.state, why, sizeof why);
        if (f.kind == MorxFinding::reachedFault) {
            n = std::snprintf(text, size, "%s: a run meets, in state %u on class %u: %s", at, f.record, f.value, why);
        } else {
            n = std::snprintf(text, size,
                              "%s: state %u on class %u loops through %u states without advancing: %s", at, f.record,
                              f.value, f.count, why);
        }
        Sentence sentence(text, size, n);
        // For a reached fault `count` is a flag, 1 when the fault depends on glyph values; for a
        // loop it is the number of states, so the kind must be tested first.
        if (f.kind == MorxFinding::reachedFault && f.count != 0) {
            sentence.add(" (it hangs on glyph values: found with one glyph of each class)");
        }
        // No glyphs means that the fault was met at the end of text of an empty run.
        if (f.valueCount == 0) {
            sentence.add("; the subtable's input: no glyphs, an empty run");
        } else {
            sentence.add("; the subtable's input: glyphs ");
            // For a subtable processed backward the deep check has already reversed these, so they
            // are in the run's order, not the order read.
            sentence.addValues(f);
        }
        // Returns here because n counts only the first part of the sentence.
        return sentence.length();
    }
    case MorxFinding::unreachedStates:
    case MorxFinding::unreachedEntries: {
        const bool states = f.kind == MorxFinding::unreachedStates;
        // `count` is how many were missed and `size` how many there are; the values are state or
        // entry numbers, not glyphs.
        n = std::snprintf(text, size, "%s: %u of the %llu %s no input reaches:", at, f.count, ull(f.size),
                          states ? "states its cells name" : "entries its reached states name");
        Sentence sentence(text, size, n);
        sentence.add(" ");
        sentence.addValues(f);
        // The deep check lists at most 64 values but counts them all: 70 missed ones print 64
        // numbers and " and 6 more".
        if (f.valueCount < f.count) {
            sentence.add(" and ");
            sentence.add(f.count - f.valueCount);
            sentence.add(" more");
        }
        return sentence.length();
    }
    case MorxFinding::searchCut:
        n = std::snprintf(text, size,
                          "%s: the search of its states stopped at its bound (%u nodes, %llu units of work): what "
                          "lies past it is unchecked",
                          at, f.count, ull(f.size));
        break;
    }
    // A negative n, snprintf's failure, would turn into a huge size_t if cast as it is.
    return n < 0 ? 0 : static_cast<size_t>(n);
}

} // namespace zembri_48
