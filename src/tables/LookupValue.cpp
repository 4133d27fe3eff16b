/*
 * Finds the value an AAT lookup gives a glyph by reading the table's head, choosing a record
 * search by its format, and then reading the value's bytes. A single search can fill a
 * LookupValueRecord with offsets on the way, while ResolvedLookup does the head work once and
 * keeps the outcome, fault included, for many glyphs. Format 4 needs one step more than the rest:
 * its segment is found first, and the glyph's entry is placed before anything is read.
 * lookupCoverage starts from the same heads but lists the glyphs covered instead of searching for
 * one.
 */
#include "tables/LookupValue.h"

#include "common/ReportFault.h"
#include "tables/LookupTables.h"

namespace zembri_48 {

namespace {

// Subtracts addresses as integers, so `at` may have any pointer type: a lookup at 0x1000 and a
// record at 0x100C give 12.
int64_t offsetIn(const LETableReference &lookup, const void *at)
{
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(at) - reinterpret_cast<uintptr_t>(lookup.start));
}

// The head of `Table` at the lookup's start; cleared, with the fault
// reported, when it runs past the lookup.
template <class Table>
LEReferenceTo<Table> headOf(const LETableReference &lookup, LEErrorCode &success)
{
    // Starts clean, so the test below sees only this head's outcome, whatever `success` already
    // holds.
    LEErrorCode headStatus = LE_NO_ERROR;
    const LEReferenceTo<Table> table(lookup, headStatus);
    if (U_FAILURE(headStatus)) {
        reportFault(success, headStatus);
    }
    return table;
}

// The value array of formats 0, 8 and 10, resolved against the lookup;
// false when the table's head runs past it.
template <class Table>
bool resolveValueArray(const LETableReference &lookup, uint32_t glyphCount, LookupValueArray &array,
                       LEErrorCode &success)
{
    const LEReferenceTo<Table> table = headOf<Table>(lookup, success);
    if (table.isEmpty()) {
        return false;
    }
    // True says only that the head was read. The array may still hold fewer values inside the
    // table than it claims, so callers compare with `array.inside`.
    array = table->valueArray(lookup, glyphCount, success);
    return true;
}

template <class Table>
bool arrayRecord(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount, LookupValueRecord &record,
                 LEErrorCode &success)
{
    // Set before any test, so a miss still tells what the table's records are.
    record.kind = LookupValueRecord::arrayValue;
    LookupValueArray array;
    if (!resolveValueArray<Table>(lookup, glyphCount, array, success)) {
        return false;
    }
    const uint32_t index = array.indexOf(glyph);
    // The claimed count is tested before `inside`: a glyph beyond the claim is a plain miss, and
    // only a claimed value that lies outside is a fault. With count 10 and inside 6, index 12 is a
    // quiet miss and index 7 is reported.
    if (index >= array.count) {
        return false;
    }
    record.found = true;
    record.firstGlyph = static_cast<uint16_t>(glyph & 0xFFFFu);
    record.lastGlyph = record.firstGlyph;
    record.valueSize = array.size;
    if (index >= array.inside) {
        // Claimed by the head but outside the table, or an array that
        // holds no value at all (format 10 of another unitSize).
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return true;
    }
    // Widened to 64 bits before multiplying, so a large index cannot wrap. Values at offset 12
    // with size 2 put index 3 at 12 + 3 * 2 = 18.
    record.valueOffset = offsetIn(lookup, array.values) + int64_t{index} * array.size;
    record.recordOffset = record.valueOffset;
    record.valueInside = true;
    return true;
}

// Formats 2 and 4: the segment that holds the glyph.
template <class Table>
bool segmentRecord(const LETableReference &lookup, uint32_t glyph, LookupValueRecord &record, LEErrorCode &success)
{
    const LEReferenceTo<Table> table = headOf<Table>(lookup, success);
    if (table.isEmpty()) {
        return false;
    }
    // Both segment formats keep their segments right after the shared binary-search head.
    const auto *segments = reinterpret_cast<const LookupSegment *>(lookup.start + sizeof(BinarySearchLookupTable));
    const LookupSegment *segment = table->lookupSegment(lookup, segments, glyph, success);
    if (segment == nullptr) {
        return false;
    }
    record.found = true;
    record.firstGlyph = segment->firstGlyph.get();
    record.lastGlyph = segment->lastGlyph.get();
    record.stored = readBigEndianWord(segment->value.bytes);
    record.recordOffset = offsetIn(lookup, segment);
    // Relies on the caller having set `kind`. In format 2 the field is the value itself; in format
    // 4 it only leads to an array, so `valueInside` stays false until placeSegmentEntry runs.
    if (record.kind == LookupValueRecord::segmentValue) {
        record.valueOffset = offsetIn(lookup, segment->value.bytes);
        record.valueInside = true;
    }
    return true;
}

// The value is part of the pair that was found, so finding the pair is enough to mark it inside;
// `valueSize` keeps its default of 2.
bool singleRecord(const LETableReference &lookup, uint32_t glyph, LookupValueRecord &record, LEErrorCode &success)
{
    const LEReferenceTo<SingleTableLookupTable> table = headOf<SingleTableLookupTable>(lookup, success);
    if (table.isEmpty()) {
        return false;
    }
    const LookupSingle *single = table->lookupSingle(lookup, table->entries(), glyph, success);
    if (single == nullptr) {
        return false;
    }
    record.found = true;
    record.firstGlyph = single->glyph.get();
    record.lastGlyph = record.firstGlyph;
    record.recordOffset = offsetIn(lookup, single);
    record.valueOffset = offsetIn(lookup, single->value.bytes);
    record.valueInside = true;
    return true;
}

} // namespace

bool lookupGlyphRecord(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount, LookupValueRecord &record,
                       LEErrorCode &success)
{
    // Clears what an earlier glyph left, so a caller may reuse one record and a false return never
    // shows old offsets.
    record = LookupValueRecord();
    const LEReferenceTo<LookupTable> head = headOf<LookupTable>(lookup, success);
    if (head.isEmpty()) {
        return false;
    }
    switch (head->format.get()) {
    case ltfSimpleArray: return arrayRecord<SimpleArrayLookupTable>(lookup, glyph, glyphCount, record, success);
    case ltfSegmentSingle:
        // The kind must be set before the call, since segmentRecord reads it to decide whether the
        // value lies in the segment.
        record.kind = LookupValueRecord::segmentValue;
        return segmentRecord<SegmentSingleLookupTable>(lookup, glyph, record, success);
    case ltfSegmentArray:
        record.kind = LookupValueRecord::segmentEntry;
        return segmentRecord<SegmentArrayLookupTable>(lookup, glyph, record, success);
    case ltfSingleTable:
        record.kind = LookupValueRecord::singleValue;
        return singleRecord(lookup, glyph, record, success);
    case ltfTrimmedArray: return arrayRecord<TrimmedArrayLookupTable>(lookup, glyph, glyphCount, record, success);
    case ltfExtendedTrimmedArray:
        return arrayRecord<ExtendedTrimmedArrayLookupTable>(lookup, glyph, glyphCount, record, success);
    default: return false;
    }
}

bool placeSegmentEntry(const LookupSegment &segment, int64_t arrayStart, uint32_t glyph, int64_t limit,
                       LookupValueRecord &record, LEErrorCode &success)
{
    // Copied into the record whatever the result, so a caller can name the offset of an entry that
    // lies outside. lookupSegmentEntry therefore has to set it on failure too.
    int64_t entry;
    record.valueInside = lookupSegmentEntry(arrayStart, segment, glyph, limit, entry);
    record.valueOffset = entry;
    if (!record.valueInside) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
    }
    return record.valueInside;
}

// Resolves the head anew on each call; for many glyphs, keep one ResolvedLookup and call its
// value() instead.
bool lookupGlyphValue(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount, uint64_t &value,
                      LEErrorCode &success)
{
    return ResolvedLookup(lookup, glyphCount).value(glyph, value, success);
}

namespace {

// Drops the record type so one set of members serves segments and singles. records() puts the type
// back, so it must be asked for the type that `kind_` stands for.
template <class Record>
void takeRecords(const LookupRecords<Record> &records, const uint8_t *&first, uint32_t &stride, uint32_t &count)
{
    first = records.first;
    stride = records.stride;
    count = records.count;
}

} // namespace

// A lookup without bounds gets INT64_MAX as its limit, so the same comparison serves both cases.
ResolvedLookup::ResolvedLookup(const LETableReference &lookup, uint32_t glyphCount)
    : start_(lookup.start), limit_(lookup.hasBounds() ? int64_t{lookup.length} : INT64_MAX)
{
    // The head is read here, with lookupGlyphRecord's tests in its order;
    // what it reports for every glyph is kept in fault_.
    const LEReferenceTo<LookupTable> head = headOf<LookupTable>(lookup, fault_);
    // Leaves `kind_` at none and the records empty, with the reason held in `fault_`.
    if (head.isEmpty()) {
        return;
    }
    switch (head->format.get()) {
    case ltfSimpleArray:
        // If the array's head cannot be read the kind falls back to none, so `array_` is not taken
        // for a usable array; `fault_` still tells this from an unknown format.
        kind_ = resolveValueArray<SimpleArrayLookupTable>(lookup, glyphCount, array_, fault_)
                    ? LookupValueRecord::arrayValue
                    : LookupValueRecord::none;
        break;
    case ltfTrimmedArray:
        kind_ = resolveValueArray<TrimmedArrayLookupTable>(lookup, glyphCount, array_, fault_)
                    ? LookupValueRecord::arrayValue
                    : LookupValueRecord::none;
        break;
    case ltfExtendedTrimmedArray:
        kind_ = resolveValueArray<ExtendedTrimmedArrayLookupTable>(lookup, glyphCount, array_, fault_)
                    ? LookupValueRecord::arrayValue
                    : LookupValueRecord::none;
        break;
    case ltfSegmentSingle:
    // The two formats share one segment layout and differ here only in the kind, which later
    // decides how the value field is read.
    case ltfSegmentArray:
        kind_ = head->format.get() == ltfSegmentSingle ? LookupValueRecord::segmentValue
                                                       : LookupValueRecord::segmentEntry;
        takeRecords(resolveLookupRecords<LookupSegment>(lookup, fault_), records_, stride_, count_);
        break;
    case ltfSingleTable:
        kind_ = LookupValueRecord::singleValue;
        takeRecords(resolveLookupRecords<LookupSingle>(lookup, fault_), records_, stride_, count_);
        break;
    default: break;
    }
}

bool ResolvedLookup::recordRange(uint32_t maxRecords, uint32_t &low, uint32_t &high) const
{
    // On false, `low` and `high` are left untouched, so callers must test the result before using
    // them.
    if (U_FAILURE(fault_) || count_ > maxRecords) {
        return false;
    }
    switch (kind_) {
    case LookupValueRecord::segmentValue:
    case LookupValueRecord::segmentEntry:
        lookupRecordRange(records<LookupSegment>(), low, high);
        return true;
    case LookupValueRecord::singleValue:
        lookupRecordRange(records<LookupSingle>(), low, high);
        return true;
    case LookupValueRecord::none:
    case LookupValueRecord::arrayValue: break;
    }
    return false;
}

bool lookupGlyphValue(const LETableReference &lookup, uint32_t glyph, uint32_t glyphCount, uint64_t &value,
                      LookupValueRecord &record, LEErrorCode &success)
{
    if (!lookupGlyphRecord(lookup, glyph, glyphCount, record, success)) {
        return false;
    }
    // Must come before the `valueInside` test, because a format 4 segment arrives with it false.
    // The result can be ignored, as placeSegmentEntry also stores it in the record.
    if (record.kind == LookupValueRecord::segmentEntry) {
        // The AAT reading: from the lookup table's first byte, unsigned.
        const auto &segment = *reinterpret_cast<const LookupSegment *>(lookup.start + record.recordOffset);
        const int64_t limit = lookup.hasBounds() ? int64_t{lookup.length} : INT64_MAX;
        placeSegmentEntry(segment, lookupSegmentArrayStart(segment), glyph, limit, record, success);
    }
    // The glyph may have a record and still no readable value; that fault was reported where the
    // value was placed, so none is added here.
    if (!record.valueInside) {
        return false;
    }
    value = readLookupValue(lookup.start + record.valueOffset, record.valueSize);
    return true;
}

namespace {

template <class Record>
void coverRecords(const LETableReference &lookup, LookupValueRecord::Kind kind, LookupCoverage &coverage,
                  LEErrorCode &success)
{
    const LookupRecords<Record> records = resolveLookupRecords<Record>(lookup, success);
    coverage.kind = kind;
    // `count` is what may be walked and `claimed` what the head says; they are kept apart so a
    // listing stays within the first and can name the second.
    coverage.count = records.count;
    coverage.claimed = records.claimed;
    coverage.stride = records.stride;
    coverage.room = records.room;
    coverage.recordsCut = records.cut;
    coverage.records = records.first;
}

template <class Table>
void coverArray(const LETableReference &lookup, uint32_t glyphCount, bool claimsCount, LookupCoverage &coverage,
                LEErrorCode &success)
{
    coverage.kind = LookupValueRecord::arrayValue;
    LookupValueArray array;
    if (!resolveValueArray<Table>(lookup, glyphCount, array, success)) {
        return;
    }
    // Keeps `firstGlyph` + index within 16 bits. An array starting at 0xFFF0 has room for 0x10000
    // - 0xFFF0 = 16 glyphs, so a claim of 20 is listed as 16.
    const uint32_t upToLastGlyph = 0x10000u - array.first;
    // Format 0 takes the smaller figure: 100 glyphs with 60 values inside list 60. The other
    // formats keep the claimed 100, so the shortfall shows in `arrayCut`.
    uint32_t count = claimsCount ? array.count : (array.inside < array.count ? array.inside : array.count);
    if (count > upToLastGlyph) {
        count = upToLastGlyph;
    }
    coverage.count = count;
    coverage.firstGlyph = array.first;
    coverage.claimed = array.count;
    coverage.stride = array.size;
    coverage.room = uint64_t{array.inside} * array.size;
    // Compared with the trimmed count, so values missing only beyond glyph 0xFFFF do not count as
    // cut. For format 0 the count never exceeds `inside`, so this stays false.
    coverage.arrayCut = array.inside < count;
}

} // namespace

// `index` is not checked against `count`; the caller must keep it below.
bool LookupCoverage::glyphs(uint32_t index, uint16_t &first, uint16_t &last) const
{
    switch (kind) {
    case LookupValueRecord::segmentValue:
    case LookupValueRecord::segmentEntry:
        // Steps by the table's own stride rather than the size of the struct, and multiplies at
        // pointer width.
        lookupRecordGlyphs(*reinterpret_cast<const LookupSegment *>(records + uintptr_t{index} * stride), first, last);
        // A reversed segment such as 20 to 10 returns false, though `first` and `last` are still
        // set to what it says.
        return first <= last;
    case LookupValueRecord::singleValue:
        lookupRecordGlyphs(*reinterpret_cast<const LookupSingle *>(records + uintptr_t{index} * stride), first, last);
        return true;
    case LookupValueRecord::arrayValue:
        first = static_cast<uint16_t>(firstGlyph + index);
        last = first;
        return true;
    case LookupValueRecord::none: break;
    }
    return false;
}

// The result points into the lookup's bytes for the binary-search formats, so those bytes must
// outlive it. An unreadable head or unknown format gives kind none and count 0.
LookupCoverage lookupCoverage(const LETableReference &lookup, uint32_t glyphCount, LEErrorCode &success)
{
    LookupCoverage coverage;
    const LEReferenceTo<LookupTable> head = headOf<LookupTable>(lookup, success);
    if (head.isEmpty()) {
        return coverage;
    }
    switch (head->format.get()) {
    case ltfSimpleArray:
        // Format 0 claims no count of its own: it holds what lies inside.
        coverArray<SimpleArrayLookupTable>(lookup, glyphCount, false, coverage, success);
        break;
    case ltfSegmentSingle: coverRecords<LookupSegment>(lookup, LookupValueRecord::segmentValue, coverage, success); break;
    case ltfSegmentArray: coverRecords<LookupSegment>(lookup, LookupValueRecord::segmentEntry, coverage, success); break;
    case ltfSingleTable: coverRecords<LookupSingle>(lookup, LookupValueRecord::singleValue, coverage, success); break;
    case ltfTrimmedArray: coverArray<TrimmedArrayLookupTable>(lookup, glyphCount, true, coverage, success); break;
    case ltfExtendedTrimmedArray:
        coverArray<ExtendedTrimmedArrayLookupTable>(lookup, glyphCount, true, coverage, success);
        break;
    default: break;
    }
    return coverage;
}

} // namespace zembri_48
