/*
 * Settles which bytes of a file are the wanted font, then hands out bounded views of its tables.
 * The constructor follows one of three routes, a collection's offset list, a resource map or the
 * file as it stands, and all of them meet at the check of the font's own header. What it leaves
 * behind is `directory`, a view of the table records, and `found`, without which getTables
 * resolves nothing. For a resource, `file` itself is narrowed to the resource, so that table
 * offsets can be taken from `file` in all three cases. getTable and getGlyphCount both go through
 * getTables.
 */
#include "sfnt/FontFile.h"

#include "common/ReportFault.h"
#include "tables/LookupTables.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kCollectionTag = makeTag('t', 't', 'c', 'f');

// The status is a local one, so a file too short to hold a tag just answers false and the caller's
// `success` stays as it was.
bool isCollection(const LETableReference &file)
{
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<BigEndianUInt32> tag(file, success);
    return U_SUCCESS(success) && tag.isValid() && tag->get() == kCollectionTag;
}

// Sets the status whether or not the caller asked for details; `what` is copied out only when
// there is somewhere to put it.
void report(LEErrorCode &success, FontFileFault *fault, const FontFileFault &what)
{
    reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
    if (fault != nullptr) {
        *fault = what;
    }
}

// Used twice: to decide whether a file might be a resource fork instead, and to check the header
// of the font finally chosen.
bool isSfntVersion(uint32_t version)
{
    return version == 0x00010000u || version == makeTag('t', 'r', 'u', 'e') || version == makeTag('O', 'T', 'T', 'O');
}

// A Mac resource fork kept in the data fork (.dfont): finds its 'sfnt'
// resources. `count` is how many there are; `font` becomes the one at
// `index`. False when the file is no resource fork with sfnt resources.
bool findSfntResource(const LETableReference &file, uint32_t index, LETableReference &font, uint32_t &count,
                      bool &broken)
{
    // Set before the first return, because the constructor reads `broken` even after a false
    // answer.
    count = 0;
    broken = false;
    uint32_t dataOffset, mapOffset, dataLength, mapLength;
    if (!longAt(file, 0, dataOffset) || !longAt(file, 4, mapOffset) || !longAt(file, 8, dataLength) ||
        !longAt(file, 12, mapLength)) {
        // Leaving `broken` false here means "some other kind of file", not a damaged fork, so the
        // constructor goes on and judges the bytes as a plain font.
        return false;
    }
    LETableReference data(nullptr, 0);
    LETableReference map(nullptr, 0);
    // The map's head is 28 bytes: a copy of the header, a handle, a file
    // reference, attributes, and the offsets of the type and name lists.
    if (mapLength < 28 || !sliceTable(file, dataOffset, dataLength, data) || !sliceTable(file, mapOffset, mapLength, map)) {
        return false;
    }
    // The list begins with its number of types less one, and its entries follow that word.
    uint16_t typeListOffset, typesLessOne;
    if (!wordAt(map, 24, typeListOffset) || !wordAt(map, typeListOffset, typesLessOne)) {
        broken = true;
        return false;
    }
    // `t` is wider than the 16-bit bound, so the loop still ends when the bound is 0xFFFF.
    for (uint32_t t = 0; t <= typesLessOne; t += 1) {
        // Entries are 8 bytes each, after the 2-byte count: with the list at 28, entry 1 lies at
        // 28 + 2 + 8 = 38.
        const uint64_t entry = uint64_t{typeListOffset} + 2 + 8 * uint64_t{t};
        uint32_t type;
        uint16_t refsLessOne, refListOffset;
        if (!longAt(map, entry, type) || !wordAt(map, entry + 4, refsLessOne) || !wordAt(map, entry + 6, refListOffset)) {
            broken = true;
            return false;
        }
        if (type != makeTag('s', 'f', 'n', 't')) {
            continue;
        }
        // The sum is made in int, so a stored 65535 gives 65536 and does not wrap to 0.
        count = refsLessOne + 1;
        // True with `font` untouched: the resources exist, and the caller must compare `index`
        // with `count` before it uses `font`.
        if (index >= count) {
            return true;
        }
        // A reference: id, name offset, then attributes and a 24-bit data offset.
        const uint64_t reference = uint64_t{typeListOffset} + refListOffset + 12 * uint64_t{index};
        // The low 24 bits are the offset in the data area, where a 4-byte length precedes the
        // bytes. For 0x20000100 the length is read at 0x100 and the font begins at 0x104.
        uint32_t attributesAndOffset, length;
        if (!longAt(map, reference + 4, attributesAndOffset) || !longAt(data, attributesAndOffset & 0xFFFFFFu, length) ||
            !sliceTable(data, uint64_t{attributesAndOffset & 0xFFFFFFu} + 4, length, font)) {
            broken = true;
        }
        // Also true when `broken` was just set, so callers have to test `broken` before they trust
        // `font`.
        return true;
    }
    return false;
}

} // namespace

// `what` is filled in as the work goes on, ahead of the checks, so that a report carries the
// numbers known by then. Every fault returns before `found` is set.
FontFile::FontFile(const LETableReference &fileRef, uint32_t fontIndex, LEErrorCode &success, FontFileFault *fault)
    : file(fileRef), directory(nullptr, 0)
{
    if (U_FAILURE(success)) {
        return;
    }
    FontFileFault what;
    what.fileLength = file.length;
    uint64_t fontOffset = 0;

    if (isCollection(file)) {
        what.inCollection = true;
        // Proves that the collection header lies inside the file before `numFonts` is read from
        // it.
        const LEReferenceTo<CollectionHeader> collection(file, success);
        if (U_FAILURE(success)) {
            what.kind = FontFileFault::collectionHeader;
            report(success, fault, what);
            return;
        }
        what.count = collection->numFonts.get();
        what.index = fontIndex;
        if (fontIndex >= what.count) {
            what.kind = FontFileFault::fontIndex;
            report(success, fault, what);
            return;
        }
        LETableReference offsets(nullptr, 0);
        what.offset = sizeof(CollectionHeader);
        // Widened before the multiplication: 0x40000000 fonts need 0x100000000 bytes, which 32
        // bits would turn into 0 and let through.
        what.size = uint64_t{what.count} * 4;
        if (!sliceTable(file, what.offset, what.size, offsets)) {
            what.kind = FontFileFault::collectionOffsets;
            report(success, fault, what);
            return;
        }
        // `fontIndex` is below `count` and the slice holds 4 bytes per font, so the word lies
        // inside it: index 2 of 3 takes bytes 8 to 11 of 12.
        const LEReferenceTo<BigEndianUInt32> offset(offsets, success, offsets.start + 4 * uint64_t{fontIndex});
        fontOffset = offset->get();
    } else if (uint32_t version; !longAt(file, 0, version) || !isSfntVersion(version)) {
        // Not an sfnt: perhaps a resource fork holding some.
        LETableReference resource(nullptr, 0);
        uint32_t count;
        bool broken;
        // When both are false the file is no resource fork, and control falls through to the
        // header check below, which names the fault.
        if (findSfntResource(file, fontIndex, resource, count, broken) || broken) {
            what.inCollection = true;
            what.count = count;
            what.index = fontIndex;
            if (broken) {
                what.kind = FontFileFault::resourceMap;
                report(success, fault, what);
                return;
            }
            if (fontIndex >= count) {
                what.kind = FontFileFault::fontIndex;
                report(success, fault, what);
                return;
            }
            // Offsets inside the font count from the resource's first byte.
            file = resource;
        }
    }
    // Outside a collection there is just font 0, so any other index is refused here, before the
    // header is looked at.
    if (fontIndex != 0 && !what.inCollection) {
        what.kind = FontFileFault::fontIndex;
        what.count = 1;
        what.index = fontIndex;
        report(success, fault, what);
        return;
    }

    LETableReference font(nullptr, 0);
    what.offset = fontOffset;
    what.size = sizeof(SfntHeader);
    // The header does not give the font's length, so the view runs from its offset to the end of
    // `file`; the second test makes sure that a whole header fits.
    if (!sliceTable(file, fontOffset, bytesLeft(file, fontOffset), font) || font.length < sizeof(SfntHeader)) {
        what.kind = FontFileFault::fontHeader;
        report(success, fault, what);
        return;
    }
    const LEReferenceTo<SfntHeader> header(font, success);
    const uint32_t version = header->sfntVersion.get();
    // Needed on each route: a collection offset or a resource may lead to anything, and a plain
    // file with an unknown version also ends up here.
    if (!isSfntVersion(version)) {
        what.kind = FontFileFault::notAFont;
        what.word = version;
        report(success, fault, what);
        return;
    }
    // From here `count` means tables; until now it meant fonts.
    what.count = header->numTables.get();
    what.offset = fontOffset + sizeof(SfntHeader);
    what.size = uint64_t{what.count} * sizeof(TableRecord);
    // A font with no tables skips the slice and is still found, with an empty `directory`. The
    // slice is taken within `font`, while `what.offset` counts from the start of `file`.
    if (what.count != 0 && !sliceTable(font, sizeof(SfntHeader), what.size, directory)) {
        what.kind = FontFileFault::directory;
        report(success, fault, what);
        return;
    }
    // Set last, since getTables relies on it to mean that `directory` was checked whole.
    found = true;
}

// The one-tag case of getTables: the locals serve as arrays of length one, and `success` is both
// the incoming and the outgoing status.
LETableReference FontFile::getTable(uint32_t tag, LEErrorCode &success, FontFileFault *fault) const
{
    LETableReference table(nullptr, 0);
    getTables(&tag, 1, &table, &success, fault);
    return table;
}

// `left` counts the requests still open, and the walk ends once it reaches 0. A request whose
// status has already failed is skipped and its table stays cleared. The same tag may be asked for
// twice; both slots are then filled from the same record.
void FontFile::getTables(const uint32_t *tags, uint32_t count, LETableReference *tables, LEErrorCode *statuses,
                         FontFileFault *faults) const
{
    const uint32_t records = directory.length / sizeof(TableRecord);
    uint32_t left = 0;
    for (uint32_t k = 0; k < count; k += 1) {
        // Cleared first, because a valid `tables[k]` later means that the request has been met.
        tables[k].clear();
        if (U_SUCCESS(statuses[k]) && found) {
            left += 1;
        }
    }
    // Most records hold no table asked for: where up to four tags are
    // asked for (the one-call functions ask for three, on every call), a
    // tight loop over copies of them in locals skips those records, and
    // the rest of the test runs only on a match.
    constexpr uint32_t kQuickTags = 4;
    const bool quickly = count != 0 && count <= kQuickTags;
    // Unused slots repeat the first tag, so the loop can make four comparisons for any count
    // without a false match: for three tags, `quick3` equals `quick0`.
    const uint32_t quick0 = quickly ? tags[0] : 0;
    const uint32_t quick1 = quickly && count > 1 ? tags[1] : quick0;
    const uint32_t quick2 = quickly && count > 2 ? tags[2] : quick0;
    const uint32_t quick3 = quickly && count > 3 ? tags[3] : quick0;
    const uint8_t *const first = directory.start;
    // The directory was sliced whole when the font was found: each record
    // lies inside it.
    for (uint32_t i = 0; i < records && left != 0; i += 1) {
        if (quickly) {
            while (i < records) {
                const uint32_t skipped = readBigEndianLong(first + sizeof(TableRecord) * i);
                if (skipped == quick0 || skipped == quick1 || skipped == quick2 || skipped == quick3) {
                    break;
                }
                i += 1;
            }
            // The inner loop moves `i` itself, so the end must be tested again before the record
            // is read.
            if (i == records) {
                break;
            }
        }
        const auto *record = reinterpret_cast<const TableRecord *>(first + sizeof(TableRecord) * i);
        const uint32_t tag = record->tag.get();
        for (uint32_t k = 0; k < count; k += 1) {
            // The first record with a tag decides. A later duplicate finds either a valid table or
            // a failed status, so `left` goes down once for each request.
            if (tag != tags[k] || U_FAILURE(statuses[k]) || !found || tables[k].isValid()) {
                continue;
            }
            FontFileFault what;
            what.fileLength = file.length;
            what.word = tag;
            what.count = records;
            what.offset = record->offset.get();
            what.size = record->length.get();
            // Table offsets count from the start of `file`, even for a font deep inside a
            // collection, so the slice is taken from `file` and not from the font's header.
            if (!sliceTable(file, what.offset, what.size, tables[k])) {
                what.kind = FontFileFault::tableOutside;
                report(statuses[k], faults != nullptr ? &faults[k] : nullptr, what);
            }
            left -= 1;
        }
    }
    // Only a finished walk can tell that a table is missing. The status stays good, and
    // `faults[k]` alone carries the news.
    for (uint32_t k = 0; k < count && faults != nullptr; k += 1) {
        if (U_SUCCESS(statuses[k]) && found && !tables[k].isValid()) {
            FontFileFault what;
            what.fileLength = file.length;
            what.word = tags[k];
            what.count = records;
            what.kind = FontFileFault::tableMissing;
            faults[k] = what;
        }
    }
}

// The status is dropped: a missing or damaged 'maxp' comes back as a cleared table, which
// glyphCountOf turns into kUnknownGlyphCount.
uint32_t FontFile::getGlyphCount() const
{
    LEErrorCode success = LE_NO_ERROR;
    return glyphCountOf(getTable(makeTag('m', 'a', 'x', 'p'), success));
}

uint32_t FontFile::glyphCountOf(const LETableReference &maxp)
{
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MaxpHeader> header(maxp, success);
    if (U_FAILURE(success) || header.isEmpty()) {
        return kUnknownGlyphCount;
    }
    return header->numGlyphs.get();
}

} // namespace zembri_48
