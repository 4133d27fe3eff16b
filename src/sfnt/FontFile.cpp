#include "sfnt/FontFile.h"

#include "tables/LookupTables.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kCollectionTag = makeTag('t', 't', 'c', 'f');

bool isCollection(const LETableReference &file)
{
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<BigEndianUInt32> tag(file, success);
    return U_SUCCESS(success) && tag.isValid() && tag->get() == kCollectionTag;
}

void report(LEErrorCode &success, FontFileFault *fault, const FontFileFault &what)
{
    if (U_SUCCESS(success)) {
        success = LE_OUT_OF_BOUNDS_ERROR;
    }
    if (fault != nullptr) {
        *fault = what;
    }
}

} // namespace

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
        what.size = uint64_t{what.count} * 4;
        if (!sliceTable(file, what.offset, what.size, offsets)) {
            what.kind = FontFileFault::collectionOffsets;
            report(success, fault, what);
            return;
        }
        const LEReferenceTo<BigEndianUInt32> offset(offsets, success, offsets.start + 4 * uint64_t{fontIndex});
        fontOffset = offset->get();
    } else if (fontIndex != 0) {
        what.kind = FontFileFault::fontIndex;
        what.count = 1;
        what.index = fontIndex;
        report(success, fault, what);
        return;
    }

    LETableReference font(nullptr, 0);
    what.offset = fontOffset;
    what.size = sizeof(SfntHeader);
    if (!sliceTable(file, fontOffset, bytesLeft(file, fontOffset), font) || font.length < sizeof(SfntHeader)) {
        what.kind = FontFileFault::fontHeader;
        report(success, fault, what);
        return;
    }
    const LEReferenceTo<SfntHeader> header(font, success);
    const uint32_t version = header->sfntVersion.get();
    if (version != 0x00010000u && version != makeTag('t', 'r', 'u', 'e') && version != makeTag('O', 'T', 'T', 'O')) {
        what.kind = FontFileFault::notAFont;
        what.word = version;
        report(success, fault, what);
        return;
    }
    what.count = header->numTables.get();
    what.offset = fontOffset + sizeof(SfntHeader);
    what.size = uint64_t{what.count} * sizeof(TableRecord);
    if (what.count != 0 && !sliceTable(font, sizeof(SfntHeader), what.size, directory)) {
        what.kind = FontFileFault::directory;
        report(success, fault, what);
        return;
    }
    found = true;
}

LETableReference FontFile::getTable(uint32_t tag, LEErrorCode &success, FontFileFault *fault) const
{
    LETableReference table(nullptr, 0);
    if (U_FAILURE(success) || !found) {
        return table;
    }
    FontFileFault what;
    what.fileLength = file.length;
    what.word = tag;
    what.count = directory.length / sizeof(TableRecord);
    for (uint32_t i = 0; i < what.count; i += 1) {
        const LEReferenceTo<TableRecord> record(directory, success, directory.start + sizeof(TableRecord) * i);
        if (U_FAILURE(success) || record->tag.get() != tag) {
            continue;
        }
        what.offset = record->offset.get();
        what.size = record->length.get();
        if (!sliceTable(file, what.offset, what.size, table)) {
            what.kind = FontFileFault::tableOutside;
            report(success, fault, what);
        }
        return table;
    }
    what.kind = FontFileFault::tableMissing;
    if (fault != nullptr) {
        *fault = what;
    }
    return table;
}

uint32_t FontFile::getGlyphCount() const
{
    LEErrorCode success = LE_NO_ERROR;
    const LETableReference maxp = getTable(makeTag('m', 'a', 'x', 'p'), success);
    const LEReferenceTo<MaxpHeader> header(maxp, success);
    if (U_FAILURE(success) || header.isEmpty()) {
        return kUnknownGlyphCount;
    }
    return header->numGlyphs.get();
}

} // namespace zembri_48
