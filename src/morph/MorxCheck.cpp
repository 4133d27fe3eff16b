/*
 * Checks a font's 'morx' or 'mort' table without shaping any text, and reports what in it lies
 * outside its bounds or contradicts itself. Control runs from the font file to the table, then
 * chain by chain and subtable by subtable; there a lookup table is checked by its format, and a
 * 'morx' state machine by its header, cells, entries and what the entries point to. Reads go
 * through a bounds-checked view of one subtable, while a shared findings sink remembers the chain,
 * subtable and lookup being checked, so that place has to be set before anything is added. Walk
 * and construction faults take a second route, a reporter whose count joins the result at the end.
 * A 'mort' subtable gets a lighter check: its processor is built and thrown away, and the
 * construction status is the verdict.
 */
#include "morph/MorxCheck.h"

#include <initializer_list>
#include <type_traits>

#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/MorxWalk.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/SegmentArrayOffsets.h"
#include "morph/SegmentOffsetCheck.h"
#include "morph/StateMachineProcessor2.h"
#include "tables/LookupTables.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

// The order is a contract with layoutOf and checkStateTable: 0 to 2 are the offsets all state
// tables share, 3 is the contextual type's, 4 to 6 the ligature type's and 7 the insertion type's.
// Reordering the names means changing firstExtra too.
const char *stateOffsetName(uint32_t record)
{
    static const char *const names[] = {"classTableOffset", "stateArrayOffset", "entryTableOffset",
                                        "substitutionTable", "ligActionOffset",  "componentOffset",
                                        "ligatureOffset",    "insertionActionOffset"};
    // An index past the list gets a generic name, never a read beyond the array.
    return record < sizeof names / sizeof names[0] ? names[record] : "offset";
}

namespace {

using namespace morx_walk;

constexpr uint32_t kReservedCoverage = 0x0FFFFF00u; // between the four flags and the type
// State-table offsets count from the byte after the 12-byte 'morx' subtable header. The 'mort'
// header has 8 bytes, so code that uses this constant must not see a 'mort' subtable;
// checkSubtable branches off before that.
constexpr uint64_t kStateBodyOffset = sizeof(MorphSubtableHeader2);

// The subtable's bytes, read only where they are first proven to lie.
class Bytes {
public:
    // Keeps a reference, not a copy: the table reference has to outlive this object, and a
    // temporary would dangle.
    explicit Bytes(const LETableReference &subtable) : subtable_(subtable) {}

    uint64_t length() const { return subtable_.length; }
    bool holds(uint64_t offset, uint64_t size) const
    {
        // Subtracts instead of adding, so a huge offset plus size cannot wrap around and pass.
        // With length 100, offset 98 and size 4, the first test holds and the second compares 4
        // with 2 and fails; the first test also keeps the subtraction from going below zero.
        return offset <= subtable_.length && size <= subtable_.length - offset;
    }
    // 0 where the word does not lie inside.
    uint16_t word(uint64_t at) const
    {
        uint16_t value = 0;
        // The outcome of the read is dropped, so a stored 0 and a word outside look the same.
        // Where the difference matters, as for a lookup's format, the caller asks holds first.
        wordAt(subtable_, at, value);
        return value;
    }
    uint32_t longWord(uint64_t at) const
    {
        uint32_t value = 0;
        longAt(subtable_, at, value);
        return value;
    }
    // No bounds test here: fieldAt takes byte 0 as its base address and reads nothing through it.
    const uint8_t *at(uint64_t offset) const { return subtable_.start + offset; }
    const LETableReference &reference() const { return subtable_; }

private:
    const LETableReference &subtable_;
};

// Where findings go: the observer, and the counts.
class Findings {
public:
    Findings(MorxObserver *observer, MorxCheckResult &result) : observer_(observer), result_(result) {}

    void in(uint32_t chain, uint32_t subtable)
    {
        // The lookup is reset along with the subtable, so a finding is not credited to a lookup of
        // the subtable checked before.
        chain_ = chain;
        subtable_ = subtable;
        lookup_ = MorxFinding::subtableLookup;
        lookupIndex_ = 0;
    }
    // The lookup that what follows lies in.
    void inLookup(MorxFinding::Lookup lookup, uint32_t index = 0)
    {
        // Stays in force until changed: whoever enters a class or per-glyph lookup sets it back to
        // subtableLookup afterwards.
        lookup_ = lookup;
        lookupIndex_ = index;
    }
    void add(MorxFinding::Kind kind, uint32_t record, int64_t offset, uint64_t size, uint64_t available,
             uint32_t count, uint32_t value, const StateTableFault &state = StateTableFault())
    {
        // The initialisers are positional, so they follow the field order of MorxFinding. What
        // count and value mean depends on the kind: recordOrder, for one, passes the highest
        // earlier glyph as count and the offending first glyph as value.
        const MorxFinding finding{kind,   chain_, subtable_, lookup_, lookupIndex_, record, offset,
                                  size,   available, count, value,   state};
        countFinding(finding, result_, observer_);
    }

private:
    MorxObserver *observer_;
    MorxCheckResult &result_;
    uint32_t chain_ = 0;
    uint32_t subtable_ = 0;
    MorxFinding::Lookup lookup_ = MorxFinding::subtableLookup;
    uint32_t lookupIndex_ = 0;
};

using K = MorxFinding::Kind;

// Whether the derived search fields fit nUnits, counted with or without
// the terminator (fonts do both).
bool searchFieldsFit(uint32_t unitSize, uint32_t nUnits, uint32_t searchRange, uint32_t entrySelector,
                     uint32_t rangeShift)
{
    // Example with 6-byte units and nUnits 5: n = 5 gives selector 2, range 24 and shift 30 - 24 =
    // 6, while n = 4 gives selector 2, range 24 and shift 0. Either set is accepted, but not a mix
    // of the two.
    for (uint32_t n : {nUnits, nUnits == 0 ? 0 : nUnits - 1}) {
        uint32_t selector = 0;
        // Ends on the greatest selector whose power of two does not exceed n.
        while ((2u << selector) <= n) {
            selector += 1;
        }
        // For n = 0 the loop leaves selector 0, which would give a range of one unit; with no
        // units all three fields have to be 0.
        const uint32_t range = n == 0 ? 0 : unitSize << selector;
        if (searchRange == range && entrySelector == (n == 0 ? 0 : selector) && rangeShift == unitSize * n - range) {
            return true;
        }
    }
    return false;
}

// The lookup table at byte `lookup` of the subtable, to the subtable's end.
LETableReference lookupAt(const Bytes &bytes, uint64_t lookup)
{
    // Starts as an empty reference and the slice's own result is not looked at; the callers find
    // out when they lay a head over the table and test the status.
    LETableReference table(nullptr, 0);
    sliceTable(bytes.reference(), lookup, bytesLeft(bytes.reference(), lookup), table);
    return table;
}

// Where a field of a record at `table`'s start lies in the subtable.
int64_t fieldAt(const Bytes &bytes, const void *field)
{
    // Meaningful only for a pointer into this same subtable, since it is a plain difference of
    // addresses. It lets findings name a field's byte without repeating the record layouts here.
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(field) - reinterpret_cast<uintptr_t>(bytes.at(0)));
}

// Format 4: where a segment's glyph array lies, against the subtable and
// the lookup's own head and records.
void checkSegmentArray(const Bytes &bytes, uint64_t lookup, const LookupSegment &segment, uint32_t record,
                       SegmentOffsetBase reading, uint64_t recordsEnd, Findings &out)
{
    int64_t start;
    // Under either reading the start is taken to count from the subtable's first byte, the base
    // that the span and the findings use.
    if (!segmentArrayStart(segment, reading, start)) {
        return; // a segment that substitutes nothing has no array
    }
    if (reading == SegmentOffsetBase::lookupTable) {
        // The rule counts from a lookup 12 bytes into its subtable.
        start += static_cast<int64_t>(lookup) - int64_t{kNonContextualLookupTableOffset};
    }
    const LookupSegmentSpan span = lookupSegmentSpan(start, segment, static_cast<int64_t>(bytes.length()));
    const int64_t end = span.end;
    if (!span.inside) {
        out.add(K::arrayOutside, record, start, static_cast<uint64_t>(end - start), bytes.length(), 0, 0);
    } else if (start < static_cast<int64_t>(recordsEnd) && end > static_cast<int64_t>(lookup)) {
        // Two half-open ranges overlap where each begins before the other ends. With a lookup at
        // 12 whose records end at 64, an array from 60 to 70 is reported and one that begins at 64
        // is not. The available field carries the end of the records here, not the subtable's
        // length.
        out.add(K::arrayOverRecords, record, start, static_cast<uint64_t>(end - start), recordsEnd, 0, 0);
    }
}

// Formats 2, 4 and 6: the records as the search resolves them, their
// order, the terminator, and for format 4 where each glyph array lies.
template <class Record>
void checkRecords(const Bytes &bytes, uint64_t lookup, const LETableReference &table,
                  const BinarySearchLookupTable &head, bool segmentArrays, SegmentOffsetBase reading, Findings &out)
{
    const uint32_t unitSize = head.unitSize.get();
    const uint32_t nUnits = head.nUnits.get();
    // A unit too small for the record's fields makes the records unreadable, so the check ends
    // here. A larger unit passes.
    if (unitSize < sizeof(Record)) {
        out.add(K::unitSize, 0, fieldAt(bytes, &head.unitSize), sizeof(Record), bytes.length(), nUnits, unitSize);
        return;
    }
    LEErrorCode status = LE_NO_ERROR;
    // The status is local and not read again; records.cut says whether the declared units run past
    // the table, and the whole ones are still checked below.
    const LookupRecords<Record> records = resolveLookupRecords<Record>(table, status);
    const uint64_t recordsAt = lookup + sizeof(BinarySearchLookupTable);
    if (records.cut) {
        out.add(K::records, 0, static_cast<int64_t>(recordsAt), uint64_t{nUnits} * unitSize, bytes.length(), nUnits,
                unitSize);
    }
    // The records in use: up to the first terminator, which holds no glyph.
    const uint64_t whole = records.whole;
    // Stays equal to whole where no terminator turns up, which is how the tests below tell the two
    // cases apart.
    uint64_t used = whole;
    for (uint32_t i = 0; i < whole; i += 1) {
        if (isLookupTerminator(records[i])) {
            used = i;
            break;
        }
    }
    // A terminator in the last unit is the normal layout. With nUnits 5, one at index 4 gives 5 <
    // 5 and passes, while one at index 2 gives 3 < 5: the units after it are never reached.
    if (used + 1 < nUnits && used < whole) {
        out.add(K::pastTerminator, static_cast<uint32_t>(used), static_cast<int64_t>(recordsAt + used * unitSize),
                unitSize, bytes.length(), nUnits, 0);
    }
    // The terminator counts as part of the records, so an array over it is an overlap as well.
    // With records at 24, 6-byte units and the terminator at index 2, the end is 24 + 3 * 6 = 42.
    const uint64_t recordsEnd = recordsAt + (used < whole ? used + 1 : whole) * unitSize;

    bool havePrevious = false;
    uint32_t previousLast = 0;
    for (uint32_t i = 0; i < used; i += 1) {
        const int64_t at = fieldAt(bytes, &records[i]);
        uint16_t first;
        uint16_t last;
        lookupRecordGlyphs(records[i], first, last);
        // An inverted record is left out of the order check and does not become the previous one,
        // so it causes no second finding at its neighbour. Its glyph array is not checked either.
        if (first > last) {
            out.add(K::recordInverted, i, at, unitSize, bytes.length(), last, first);
            continue;
        }
        if (havePrevious && first <= previousLast) {
            out.add(K::recordOrder, i, at, unitSize, bytes.length(), previousLast, first);
        }
        havePrevious = true;
        // Keeps the highest last glyph so far, not the latest. After 10-50 and 20-30 it remains
        // 50, so a following 40-60 is still reported as overlapping; plain assignment would
        // compare it with 30 and let it through.
        previousLast = last > previousLast || i == 0 ? last : previousLast;
        if (segmentArrays) {
            // The flag is set only when Record is LookupSegment, so the cast changes nothing then;
            // it is there so that the LookupSingle instantiation compiles.
            checkSegmentArray(bytes, lookup, *reinterpret_cast<const LookupSegment *>(&records[i]), i, reading,
                              recordsEnd, out);
        }
    }
}

// Formats 2, 4 and 6: the head, then the records. `reading` applies to a
// non-contextual subtable's format 4; a state table's lookups are read
// the AAT way.
void checkBinarySearch(const Bytes &bytes, uint64_t lookup, uint16_t format, SegmentOffsetBase reading,
                       Findings &out)
{
    const LETableReference table = lookupAt(bytes, lookup);
    LEErrorCode status = LE_NO_ERROR;
    const LEReferenceTo<BinarySearchLookupTable> head(table, status);
    // Without a whole head there is no unit size or count to go on, so this is the lookup's one
    // finding.
    if (U_FAILURE(status) || head.isEmpty()) {
        out.add(K::lookupHead, 0, static_cast<int64_t>(lookup), sizeof(BinarySearchLookupTable), bytes.length(), 0,
                format);
        return;
    }
    const uint32_t unitSize = head->unitSize.get();
    const uint32_t nUnits = head->nUnits.get();
    // These fields are derived from unitSize and nUnits, so a mismatch is reported and the records
    // are still checked.
    if (!searchFieldsFit(unitSize, nUnits, head->searchRange.get(), head->entrySelector.get(),
                         head->rangeShift.get())) {
        out.add(K::searchFields, 0, fieldAt(bytes, &head->searchRange), unitSize, bytes.length(), nUnits,
                head->searchRange.get());
    }
    if (format == ltfSingleTable) {
        checkRecords<LookupSingle>(bytes, lookup, table, *head.getAlias(), false, reading, out);
    } else {
        // Formats 2 and 4 share the segment record, but only in format 4 does its value locate a
        // glyph array; in format 2 it is the value itself.
        checkRecords<LookupSegment>(bytes, lookup, table, *head.getAlias(), format == ltfSegmentArray, reading, out);
    }
}

// Formats 8 and 10: the head, the glyph range and the value array; for a
// non-contextual subtable, each format-10 value fits a glyph index.
template <class Table>
void checkTrimmedArray(const Bytes &bytes, uint64_t lookup, uint16_t format, bool valuesAreGlyphs, Findings &out)
{
    const LETableReference table = lookupAt(bytes, lookup);
    LEErrorCode status = LE_NO_ERROR;
    const LEReferenceTo<Table> head(table, status);
    if (U_FAILURE(status) || head.isEmpty()) {
        out.add(K::lookupHead, 0, static_cast<int64_t>(lookup), sizeof(Table), bytes.length(), 0, format);
        return;
    }
    const uint32_t size = lookupValueSize(*head.getAlias());
    if constexpr (std::is_same<Table, ExtendedTrimmedArrayLookupTable>::value) {
        // Only format 10 stores its value size.
        if (!isLookupValueSize(size)) {
            out.add(K::valueSize, 0, fieldAt(bytes, &head->unitSize), 0, bytes.length(), 0, size);
            // No value can be located without a usable size, so the glyph range and the array go
            // unchecked.
            return;
        }
    }
    const uint32_t first = head->firstGlyph.get();
    const uint32_t count = head->glyphCount.get();
    // Glyph indices end at 0xFFFF. A first glyph of 0xFFF0 with count 16 reaches exactly 0x10000
    // and passes; count 17 is reported.
    if (first + count > 0x10000u) {
        out.add(K::glyphRange, 0, fieldAt(bytes, &head->firstGlyph), 0, bytes.length(), count, first);
    }
    const LookupValueArray array = head->valueArray(table, kUnknownGlyphCount, status);
    const int64_t valuesAt = fieldAt(bytes, array.values);
    // inside counts the values that lie in the table, so fewer than the head claims means the
    // array is cut short.
    if (array.inside < count) {
        out.add(K::valueArray, 0, valuesAt, uint64_t{count} * size, bytes.length(), count, size);
    }
    // A value of 1 or 2 bytes fits 16 bits by its size, so only wider ones are read. Stopping at
    // inside keeps the reads within the table after a short array was reported. The finding's
    // record is the glyph, first + i, not the array index.
    for (uint32_t i = 0; valuesAreGlyphs && size > 2 && i < array.inside; i += 1) {
        if (!isSubstituteGlyph(readLookupValue(array.values + uintptr_t{i} * size, size))) {
            out.add(K::valueTooWide, first + i, valuesAt + int64_t{i} * size, size, bytes.length(), 0, 0);
        }
    }
}

// The lookup table at byte `lookup` of the subtable, of any format.
void checkLookup(const Bytes &bytes, uint64_t lookup, SegmentOffsetBase reading, uint32_t glyphCount,
                 bool valuesAreGlyphs, Findings &out)
{
    // Has to precede the read of the format: a word outside comes back as 0, which would pass for
    // format 0.
    if (!bytes.holds(lookup, 2)) {
        out.add(K::lookupHead, 0, static_cast<int64_t>(lookup), 2, bytes.length(), 0, 0);
        return;
    }
    const uint16_t format = bytes.word(lookup);
    switch (format) {
    case ltfSimpleArray: {
        // No count of its own: the font's glyph count says what it must hold.
        const uint64_t values = (bytes.length() - lookup - 2) / 2;
        // The test at the top keeps the subtraction above from wrapping. With length 114 and the
        // lookup at 12 there is room for 50 values, so a font of 60 glyphs gets a finding and one
        // of 50 does not. An unknown glyph count leaves nothing to compare.
        if (glyphCount != kUnknownGlyphCount && values < glyphCount) {
            out.add(K::simpleArrayShort, 0, static_cast<int64_t>(lookup + 2), uint64_t{glyphCount} * 2,
                    bytes.length(), static_cast<uint32_t>(values), glyphCount);
        }
        break;
    }
    case ltfSegmentSingle:
    case ltfSegmentArray:
    case ltfSingleTable: checkBinarySearch(bytes, lookup, format, reading, out); break;
    case ltfTrimmedArray:
        checkTrimmedArray<TrimmedArrayLookupTable>(bytes, lookup, format, valuesAreGlyphs, out);
        break;
    case ltfExtendedTrimmedArray:
        checkTrimmedArray<ExtendedTrimmedArrayLookupTable>(bytes, lookup, format, valuesAreGlyphs, out);
        break;
    default: out.add(K::lookupFormat, 0, static_cast<int64_t>(lookup), 2, bytes.length(), 0, format); break;
    }
}

// The header of each state-machine type: its size, and the 32-bit
// offsets it holds after the STXHeader.
struct StateMachineLayout {
    uint32_t headerSize;
    uint32_t extraOffsets;
    uint32_t firstExtra; // the first one's name in stateOffsetName
};

// Returns false, with the layout untouched, for a type that has no state machine; checkSubtable
// reports such a type as unknown.
bool layoutOf(uint8_t type, StateMachineLayout &layout)
{
    // Where each type's offsets stand among stateOffsetName's.
    uint32_t firstExtra = 0;
    switch (type) {
    case mstIndicRearrangement: firstExtra = 0; break;
    case mstContextualGlyphSubstitution: firstExtra = 3; break;
    case mstLigatureSubstitution: firstExtra = 4; break;
    case mstContextualGlyphInsertion: firstExtra = 7; break;
    default: return false;
    }
    const uint32_t extra = stateMachineHeaderOffsets(type);
    // For the ligature type this is 16 + 4 * 3 = 28 bytes, the same as kLigatureHeaderSize.
    layout = {static_cast<uint32_t>(sizeof(STXHeader)) + 4 * extra, extra, firstExtra};
    return true;
}

// A state table's body, read through the subtable's bytes: offsets count
// from the body's first byte, findings from the subtable's.
class StateBody {
public:
    explicit StateBody(const Bytes &bytes) : bytes_(bytes) {}
    // Requires a subtable that holds its 12-byte header: the subtraction is unsigned and would
    // wrap on a shorter one.
    uint64_t length() const { return bytes_.length() - kStateBodyOffset; }
    bool holds(uint64_t offset, uint64_t size) const { return bytes_.holds(kStateBodyOffset + offset, size); }
    uint16_t word(uint64_t at) const { return bytes_.word(kStateBodyOffset + at); }
    uint32_t longWord(uint64_t at) const { return bytes_.longWord(kStateBodyOffset + at); }
    // Body byte 4 becomes subtable byte 16, the form in which findings give their offsets.
    static int64_t inSubtable(uint64_t at) { return static_cast<int64_t>(kStateBodyOffset + at); }

private:
    const Bytes &bytes_;
};

// What a type's entries hold beyond newState and flags: the contextual
// per-glyph lookups, the ligature action lists, the insertion glyphs;
// each entry in use is checked against the body, and each per-glyph lookup
// as any lookup.
void checkEntryPayloads(const Bytes &bytes, uint8_t type, const uint64_t *offsets, uint64_t entryTable,
                        uint32_t entrySize, uint32_t entriesUsed, uint32_t glyphCount, Findings &out)
{
    const StateBody body(bytes);
    // The contextual offset array runs up to the first lookup it locates.
    uint64_t lookups = 0;
    if (type == mstContextualGlyphSubstitution) {
        // The caller has shown that offsets[3] lies inside the body, so this does not wrap. The
        // array stores no count: each offset read can pull the end closer. Offsets of 12, 40 and
        // 60 set the end to 12 at the first step, which leaves room for three.
        uint64_t arrayEnd = body.length() - offsets[3];
        while (4 * lookups < arrayEnd && body.holds(offsets[3] + 4 * lookups, 4)) {
            const uint64_t lookupAt = body.longWord(offsets[3] + 4 * lookups);
            arrayEnd = lookupAt < arrayEnd ? lookupAt : arrayEnd;
            lookups += 1;
        }
    }
    // One past the highest valid index an entry names. Checking after the entry loop visits a
    // lookup once however many entries share it, and also covers lower ones that no entry names.
    uint32_t lookupsUsed = 0;
    for (uint32_t e = 0; e < entriesUsed; e += 1) {
        const uint64_t entry = entryTable + uint64_t{e} * entrySize;
        const uint16_t flags = body.word(entry + kEntryFlagsOffset);
        if (type == mstContextualGlyphSubstitution) {
            for (uint64_t field : {uint64_t{kContextualMarkIndexOffset}, uint64_t{kContextualCurrentIndexOffset}}) {
                const uint16_t index = body.word(entry + field);
                if (index == kContextualNoLookup) {
                    continue;
                }
                // An index past the array stays out of lookupsUsed, so the loop at the end reads
                // only offsets already shown to lie inside.
                if (index >= lookups) {
                    out.add(K::substitutionLookup, e, StateBody::inSubtable(offsets[3] + 4 * uint64_t{index}), 4,
                            bytes.length(), static_cast<uint32_t>(lookups), index);
                } else if (index + 1u > lookupsUsed) {
                    lookupsUsed = index + 1u;
                }
            }
        } else if (type == mstLigatureSubstitution && (flags & kLigaturePerformAction) != 0) {
            // The list runs from the entry's action to the one marked last;
            // each action pops a component, so one longer than the stack
            // is never performed whole (and the walk stays short).
            const uint16_t first = body.word(entry + kLigatureEntryActionIndexOffset);
            uint64_t at = offsets[3] + 4 * uint64_t{first};
            uint32_t actions = 0;
            bool last = false;
            while (!last && actions < kLigatureStackDepth && body.holds(at, 4)) {
                last = (body.longWord(at) & kLigatureActionLast) != 0;
                at += 4;
                actions += 1;
            }
            // The count in the finding tells the two causes apart: 64 where the list is longer
            // than the stack, fewer where the body ended first.
            if (!last) {
                out.add(K::ligatureAction, e, StateBody::inSubtable(offsets[3] + 4 * uint64_t{first}), 4,
                        bytes.length(), actions, first);
            }
        } else if (type == mstContextualGlyphInsertion) {
            // The flags hold one count for the current glyph and one for the marked glyph, paired
            // by position with the index fields below.
            const uint32_t counts[] = {insertionCurrentCount(flags), insertionMarkedCount(flags)};
            const uint64_t fields[] = {kInsertionEntryCurrentIndexOffset, kInsertionEntryMarkedIndexOffset};
            for (int i = 0; i < 2; i += 1) {
                const uint16_t index = body.word(entry + fields[i]);
                const uint64_t at = offsets[3] + 2 * uint64_t{index};
                // With no index or a count of 0 nothing is inserted, so the index may hold
                // anything. Otherwise the whole list has to fit: index 10 with count 3 needs bytes
                // 20 to 25 of the insertion table.
                if (index != kInsertionNoGlyphs && counts[i] != 0 && !body.holds(at, 2 * uint64_t{counts[i]})) {
                    out.add(K::insertionGlyphs, e, StateBody::inSubtable(at), 2 * uint64_t{counts[i]}, bytes.length(),
                            counts[i], index);
                }
            }
        }
    }
    // Lookup i's offset counts from the first byte of the offset array.
    for (uint32_t i = 0; i < lookupsUsed; i += 1) {
        const uint64_t lookupAt = offsets[3] + uint64_t{body.longWord(offsets[3] + 4 * uint64_t{i})};
        out.inLookup(MorxFinding::perGlyphLookup, i);
        // The offset itself has not been tested yet; checkLookup does that first and reports a
        // lookup that begins outside.
        checkLookup(bytes, kStateBodyOffset + lookupAt, SegmentOffsetBase::lookupTable, glyphCount, true, out);
        out.inLookup(MorxFinding::subtableLookup);
    }
}

// A state-machine subtable's body: its header, the offsets it holds, its
// class lookup; each cell of the state array, each entry in use (up to
// the highest a cell names) and what it holds. The font stores no count of
// states or entries: the state array and the entry table each run up to
// the next table the header locates, or to the body's end.
void checkStateTable(const Bytes &bytes, uint8_t type, const StateMachineLayout &layout, uint32_t glyphCount,
                     Findings &out)
{
    LETableReference bodyRef(nullptr, 0);
    sliceTable(bytes.reference(), kStateBodyOffset, bytes.length() - kStateBodyOffset, bodyRef);
    const uint32_t entrySize = stateMachineEntrySize(type);
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    // Built for the checks in its constructor and for classCount; no glyph is run through it.
    const ExtendedStateTable table(bodyRef, entrySize, glyphCount, status, fault);
    if (U_FAILURE(status)) {
        // The fault's offset counts from the body, so it is moved to the subtable's bytes for the
        // finding, while the original fault goes along unchanged.
        out.add(K::stateTable, 0, StateBody::inSubtable(fault.offset), fault.size, bytes.length(), 0, 0, fault);
        return;
    }
    const StateBody body(bytes);
    const uint64_t bodyLength = body.length();
    // The type's own offsets lie after the common header. Reading them from a shorter body would
    // give zeros that look like stored offsets.
    if (bodyLength < layout.headerSize) {
        fault.kind = StateTableFault::header;
        fault.size = layout.headerSize;
        fault.available = bodyLength;
        out.add(K::stateTable, 0, StateBody::inSubtable(0), layout.headerSize, bytes.length(), 0, 0, fault);
        return;
    }
    // Slots 0 to 2 hold the class, state array and entry table offsets, and the type's own follow
    // from 3. Six is enough for the ligature type, which has three of its own.
    uint64_t offsets[6] = {};
    const uint32_t nOffsets = 3 + layout.extraOffsets;
    bool inside = true;
    for (uint32_t i = 0; i < nOffsets; i += 1) {
        // The offsets begin at body byte 4, after the class count. The loop goes on past a bad one
        // so that all of them are reported.
        offsets[i] = body.longWord(4 + 4 * uint64_t{i});
        if (offsets[i] >= bodyLength) {
            inside = false;
            // The record is an index for stateOffsetName: the ligature type's i = 4 gives 4 + 4 -
            // 3 = 5, its componentOffset.
            out.add(K::stateOffset, i < 3 ? i : layout.firstExtra + i - 3, StateBody::inSubtable(4 + 4 * uint64_t{i}),
                    offsets[i], bodyLength, 0, static_cast<uint32_t>(offsets[i]));
        } else if (i < 3 && offsets[i] < layout.headerSize) {
            // Every run reads these three tables; a type's own may go unused.
            inside = false;
            out.add(K::stateOverHeader, i, StateBody::inSubtable(4 + 4 * uint64_t{i}), layout.headerSize, bodyLength, 0,
                    static_cast<uint32_t>(offsets[i]));
        }
    }
    // Comes before the early return, so the class lookup is checked even where another offset is
    // bad. Its values are classes, hence no test that they fit a glyph index.
    if (offsets[0] >= layout.headerSize) {
        out.inLookup(MorxFinding::classLookup);
        checkLookup(bytes, kStateBodyOffset + offsets[0], SegmentOffsetBase::lookupTable, glyphCount, false, out);
        out.inLookup(MorxFinding::subtableLookup);
    }
    // The sizes below are unsigned differences from a start inside the body; an offset past the
    // end would make them wrap.
    if (!inside) {
        return;
    }

    // The nearest table that begins after start ends its run. With offsets 28, 100 and 300 in a
    // body of 500 bytes, the run from 100 ends at 300 and the one from 300 at 500. Tables at an
    // equal offset do not end each other.
    const auto endOf = [&](uint64_t start) {
        uint64_t end = bodyLength;
        for (uint32_t i = 0; i < nOffsets; i += 1) {
            if (offsets[i] > start && offsets[i] < end) {
                end = offsets[i];
            }
        }
        return end;
    };
    const uint32_t nClasses = table.classCount();
    const uint64_t row = 2 * uint64_t{nClasses};
    // Division drops a partial row or entry at the end. With 4 classes a row has 8 bytes, so a run
    // of 200 bytes holds 25 states.
    const uint64_t states = (endOf(offsets[1]) - offsets[1]) / row;
    const uint64_t entries = (endOf(offsets[2]) - offsets[2]) / entrySize;
    if (states == 0) {
        out.add(K::stateArrayShort, 0, StateBody::inSubtable(offsets[1]), row, endOf(offsets[1]) - offsets[1], nClasses,
                0);
        return;
    }
    uint32_t entriesUsed = 0;
    for (uint64_t state = 0; state < states; state += 1) {
        for (uint32_t c = 0; c < nClasses; c += 1) {
            const uint64_t cell = offsets[1] + state * row + 2 * uint64_t{c};
            const uint16_t entry = body.word(cell);
            // An entry number past the table is reported but not counted as used, so the loops
            // over entries below stay inside the entry table.
            if (entry >= entries) {
                out.add(K::stateCell, static_cast<uint32_t>(state), StateBody::inSubtable(cell), entries, bytes.length(),
                        entry, c);
            } else if (entry + 1u > entriesUsed) {
                entriesUsed = entry + 1u;
            }
        }
    }
    for (uint32_t e = 0; e < entriesUsed; e += 1) {
        const uint64_t at = offsets[2] + uint64_t{e} * entrySize;
        const uint16_t newState = body.word(at + kEntryNewStateOffset);
        // newState is compared as a row number, and the finding carries the number of rows as its
        // count.
        if (newState >= states) {
            out.add(K::entryNewState, e, StateBody::inSubtable(at), entrySize, bytes.length(),
                    static_cast<uint32_t>(states), newState);
        }
    }
    checkEntryPayloads(bytes, type, offsets, offsets[2], entrySize, entriesUsed, glyphCount, out);
}

// A 'mort' subtable: its reserved coverage bits (0x1FF8), and its heads
// as its processor reads them.
void checkMortSubtable(const LETableReference &subtableBytes, const MorxSubtableInfo &info,
                       const MorxSettings &settings, Reporter &reporter, Findings &out)
{
    const Bytes bytes(subtableBytes);
    out.in(info.chain, info.subtable);
    constexpr uint32_t kMortReservedCoverage = 0x1FF8u;
    if ((info.coverage & kMortReservedCoverage) != 0) {
        // The 'mort' coverage is the 16-bit word at byte 2; in 'morx' it is 32 bits at byte 4.
        out.add(K::reservedCoverage, 0, 2, 2, bytes.length(), 0, info.coverage & kMortReservedCoverage);
    }
    LEErrorCode status = LE_NO_ERROR;
    // The 12-byte record covers the 8-byte 'mort' header and 4 bytes of body, so its fields do not
    // match their names here. Passing MorphTable::mort below tells the processors which layout to
    // read.
    const LEReferenceTo<MorphSubtableHeader2> subtable(subtableBytes, status);
    if (info.type == mstNonContextualGlyphSubstitution) {
        NonContextualProcessorSlot slot;
        // The processor exists only for the checks its constructor makes: it is destroyed at once,
        // while its slot is still in scope, and the status is what counts.
        NonContextualGlyphSubstitutionProcessor2 *processor = NonContextualGlyphSubstitutionProcessor2::createInstanceIn(
            slot, subtable, status, settings.offsets, settings.glyphCount, MorphTable::mort);
        NonContextualGlyphSubstitutionProcessor2::destroyInstanceIn(processor);
        if (U_FAILURE(status)) {
            reporter.fault(MorxFault::construction, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
        }
    } else if (stateMachineEntrySize(info.type, MorphTable::mort) != 0) {
        StateMachineProcessorSlot slot;
        StateTableFault fault;
        StateMachineProcessor2 *processor = StateMachineProcessor2::createInstanceIn(
            slot, subtable, settings.glyphCount, status, fault, MorphTable::mort);
        StateMachineProcessor2::destroyInstanceIn(processor);
        if (U_FAILURE(status)) {
            // Unlike the non-contextual case, this fault also carries the state table's own fault
            // and the status.
            reporter.fault({MorxFault::construction, info.chain, info.subtable, info.offset, 0, 0, 0, info.length,
                            fault, status});
        }
    } else {
        // Byte 3 is the low byte of the 'mort' coverage, where the type bits are.
        out.add(K::unknownType, 0, 3, 1, bytes.length(), 0, info.type);
    }
}

void checkSubtable(const LETableReference &subtableBytes, const MorxSubtableInfo &info, const MorxSettings &settings,
                   Reporter &reporter, Findings &out)
{
    // Has to come first: the reserved bits, the lookup's place and the body offset used below are
    // those of 'morx'.
    if (info.table == MorphTable::mort) {
        checkMortSubtable(subtableBytes, info, settings, reporter, out);
        return;
    }
    const Bytes bytes(subtableBytes);
    out.in(info.chain, info.subtable);
    if ((info.coverage & kReservedCoverage) != 0) {
        out.add(K::reservedCoverage, 0, 4, 4, bytes.length(), 0, info.coverage & kReservedCoverage);
    }
    StateMachineLayout layout;
    if (info.type == mstNonContextualGlyphSubstitution) {
        if (!bytes.holds(kNonContextualLookupTableOffset, 2)) {
            reporter.fault(MorxFault::lookupFormat, info.chain, info.subtable, info.offset, 0, 0, 0, info.length);
            return;
        }
        checkLookup(bytes, kNonContextualLookupTableOffset, settings.offsets, settings.glyphCount, true, out);
        LEErrorCode status = LE_NO_ERROR;
        const LEReferenceTo<MorphSubtableHeader2> subtable(subtableBytes, status);
        SegmentOffsetSuspect suspect;
        // Asks about the lookup as a whole, under the same reading as the check above, and adds at
        // most one finding. The suspect's last glyph goes in as count and its first as value.
        if (findSegmentOffsetSuspect(subtable, settings.offsets, suspect)) {
            out.add(K::offsetBase, 0, suspect.arrayStart, static_cast<uint64_t>(suspect.arrayEnd - suspect.arrayStart),
                    bytes.length(), suspect.lastGlyph, suspect.firstGlyph);
        }
    } else if (layoutOf(info.type, layout)) {
        checkStateTable(bytes, info.type, layout, settings.glyphCount, out);
    } else {
        // Byte 7 is the low byte of the 32-bit coverage, which holds the type.
        out.add(K::unknownType, 0, 7, 1, bytes.length(), 0, info.type);
    }
}

} // namespace

MorxCheckResult checkMorx(const LETableReference &morx, const MorxSettings &settings, MorxObserver *observer,
                          MorphTable table)
{
    MorxCheckResult result;
    LEErrorCode status = LE_NO_ERROR;
    // The status is local, so faults met on the walk reach the caller through the result's count
    // and the observer, not as an error code.
    Reporter reporter(status, observer);
    Findings findings(observer, result);
    uint16_t version;
    uint32_t nChains;
    if (readMorxHeader(morx, reporter, version, nChains, table)) {
        ChainCursor chains(morx, nChains, table);
        LETableReference chain(nullptr, 0);
        MorxChainInfo chainInfo;
        while (chains.next(chain, chainInfo, &reporter)) {
            // A chain whose features fail the check has its subtables passed over, and the walk
            // goes on with the next chain.
            if (!checkFeatures(chainInfo, reporter)) {
                continue;
            }
            forEachSubtable(chain, chainInfo, reporter, [&](const LETableReference &bytes, MorxSubtableInfo &info) {
                checkSubtable(bytes, info, settings, reporter, findings);
            });
        }
    }
    // Added once, after the walk and also when the header could not be read; a return before this
    // line would lose the reporter's count.
    result.faults += reporter.faults();
    return result;
}

FontMorx checkFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                       MorxCheckResult &result, LEErrorCode &success, MorxObserver *observer, FontFileFault *fontFault)
{
    LETableReference morx(nullptr, 0);
    MorxSettings withCount;
    MorphTable table = MorphTable::morx;
    // Fills morx, withCount and table. The settings it hands back are the ones to check with, not
    // the caller's.
    const FontMorx found = findFontMorx(file, fontIndex, settings, success, fontFault, morx, withCount, nullptr, &table);
    // Here applied means that the table was found and can be walked; no glyph run is involved. For
    // any other answer the caller's result stays as it was.
    if (found == FontMorx::applied) {
        result = checkMorx(morx, withCount, observer, table);
    }
    return found;
}

} // namespace zembri_48
