// morx-subst --check: what the library's check of a whole 'morx' table
// finds, one line each, and the document --json makes of it.
#include <string>

#include "morph/MorxCheck.h"
#include "tools/morx-subst/TextReport.h"

namespace zembri_48 {

namespace {

// The casts give %llu and %lld exactly the types they expect, since uint64_t and int64_t are plain
// long on some platforms.
unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }
long long sll(int64_t v) { return static_cast<long long>(v); }

// Words a state-table fault so that it can follow the place prefix checkFinding puts before it.
// The kind decides which of the numbers in s are read.
std::string stateTableFault(const StateTableFault &s)
{
    switch (s.kind) {
    case StateTableFault::header:
        // A header fault takes two forms, told apart by size: non-zero means the body is too short
        // for the header, zero means the class count, carried in index, is below 4.
        return s.size != 0 ? formatText("its state table's header needs %llu bytes, its body holds %llu", ull(s.size),
                                        ull(s.available))
                           : formatText("nClasses %lld is below the 4 predefined classes", sll(s.index));
    case StateTableFault::classLookup:
        return formatText("its class lookup at body byte %llu runs past the body's %llu bytes", ull(s.offset),
                          ull(s.available));
    default:
        // Kinds without a case of their own get this general wording, which needs only the body's
        // length.
        return formatText("its state table reads outside its body's %llu bytes", ull(s.available));
    }
}

} // namespace

// Turns one finding into one line and files it as a note or a fault. The finding's number fields
// have no fixed meaning: value, count, record and size hold different things from kind to kind, so
// a case here must agree with the code that fills that kind.
void TextReport::checkFinding(const MorxFinding &f)
{
    // A chain of UINT32_MAX marks a finding that belongs to no chain, which reads 'subtable'
    // rather than, say, 'chain 0, subtable 2'.
    const std::string at = f.chain == UINT32_MAX ? std::string("subtable")
                                                 : formatText("chain %u, subtable %u", f.chain, f.subtable);
    const char *lookup = f.classLookup ? "the class lookup" : "the lookup";
    // The last byte of the range, inclusive: offset 12 and size 6 give bytes 12 to 17. Only the
    // kinds that print a range use it.
    const long long last = sll(f.offset) + static_cast<long long>(f.size) - 1;
    std::string what;
    // There is no default case, so a kind added without one here would print nothing after its
    // place.
    switch (f.kind) {
    case MorxFinding::lookupHead:
        what = formatText("%s's head (%llu bytes at byte %lld) runs past the subtable's %llu bytes", lookup, ull(f.size),
                          sll(f.offset), ull(f.available));
        break;
    case MorxFinding::lookupFormat:
        what = formatText("%s's format %u (byte %lld) is no lookup format", lookup, f.value, sll(f.offset));
        break;
    case MorxFinding::unitSize:
        what = formatText("%s's unitSize %u is below its %llu-byte record: a search finds nothing", lookup, f.value,
                          ull(f.size));
        break;
    case MorxFinding::records:
    case MorxFinding::valueArray:
        // Both kinds describe count items of value bytes each; only the noun differs.
        what = formatText("%s's %u %s of %u bytes (bytes %lld to %lld) run past the subtable's %llu bytes", lookup,
                          f.count, f.kind == MorxFinding::records ? "records" : "values", f.value, sll(f.offset), last,
                          ull(f.available));
        break;
    case MorxFinding::recordInverted:
        // For this kind value is the record's first glyph and count its last, not a number of
        // items.
        what = formatText("%s's record %u (byte %lld): its first glyph %u is above its last glyph %u", lookup, f.record,
                          sll(f.offset), f.value, f.count);
        break;
    case MorxFinding::recordOrder:
        // Here value is this record's glyph and count the glyph of the record before it.
        what = formatText("%s's record %u (byte %lld): glyph %u does not come after glyph %u of the record before: "
                          "records out of order or overlapping",
                          lookup, f.record, sll(f.offset), f.value, f.count);
        break;
    case MorxFinding::pastTerminator:
        what = formatText("%s's nUnits %u counts records past its terminator, record %u (byte %lld)", lookup, f.count,
                          f.record, sll(f.offset));
        break;
    case MorxFinding::arrayOutside:
        what = formatText("%s's segment %u: its glyph array (bytes %lld to %lld) lies outside the subtable's %llu bytes",
                          lookup, f.record, sll(f.offset), last, ull(f.available));
        break;
    case MorxFinding::arrayOverRecords:
        // The limit in available is one past the head and records, so one less is the last byte
        // they take: 24 prints as 'up to byte 23'.
        what = formatText("%s's segment %u: its glyph array (bytes %lld to %lld) overlaps the lookup's head and "
                          "records (up to byte %llu)",
                          lookup, f.record, sll(f.offset), last, ull(f.available - 1));
        break;
    case MorxFinding::simpleArrayShort:
        what = formatText("%s's format-0 array holds %u values, fewer than the font's %u glyphs", lookup, f.count,
                          f.value);
        break;
    case MorxFinding::valueSize:
        what = formatText("%s's unitSize %u is not 1, 2, 4 or 8", lookup, f.value);
        break;
    case MorxFinding::valueTooWide:
        // For this kind record carries a glyph id, not a record's index.
        what = formatText("%s's value for glyph %u (bytes %lld to %lld) does not fit 16 bits", lookup, f.record,
                          sll(f.offset), last);
        break;
    case MorxFinding::glyphRange:
        what = formatText("%s covers %u glyphs from glyph %u, past glyph 65535", lookup, f.count, f.value);
        break;
    case MorxFinding::stateTable: what = stateTableFault(f.state); break;
    case MorxFinding::stateOffset:
        what = formatText("its state table's %s %u (byte %lld) lies past the state table's %llu bytes",
                          stateOffsetName(f.record), f.value, sll(f.offset), ull(f.available));
        break;
    case MorxFinding::searchFields:
        what = formatText("%s's searchRange %u, entrySelector and rangeShift disagree with unitSize %llu and nUnits "
                          "%u (they are not used)",
                          lookup, f.value, ull(f.size), f.count);
        break;
    case MorxFinding::reservedCoverage:
        what = formatText("coverage bits 0x%08X are reserved", f.value);
        break;
    case MorxFinding::unknownType: what = formatText("type %u is none that 'morx' defines", f.value); break;
    case MorxFinding::offsetBase:
        // The suggestion is the reading not now in use: with offsets counted from the lookup table
        // it prints 'subtable', otherwise 'lookup'.
        what = formatText("segment %u..%u's glyph array (bytes %lld to %lld) is misplaced, and every glyph array lies "
                          "clear under the other reading of segment values: try --offsets %s",
                          f.value, f.count, sll(f.offset), last,
                          settings_.offsets == SegmentOffsetBase::lookupTable ? "subtable" : "lookup");
        break;
    }
    // The finding itself says whether it is a note; checkText relies on the two lists being kept
    // apart.
    if (f.isNote()) {
        addNote(at + ": " + what);
    } else {
        addFault(at + ": " + what);
    }
}

std::string TextReport::checkText() const
{
    // Faults come first and then notes, each list in the order it was filled. With neither, the
    // result is an empty string.
    std::string out;
    for (const std::string &fault : faults) {
        out += fault + "\n";
    }
    // The suffix is added only here, so the stored note stays free of it.
    for (const std::string &note : notes) {
        out += note + " (note)\n";
    }
    return out;
}

} // namespace zembri_48
