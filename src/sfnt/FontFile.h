// A font file: one sfnt font, font N of a 'ttcf' collection, or the Nth
// 'sfnt' resource of a Mac resource fork kept in the data fork (.dfont); and its
// tables found by tag. Every offset and length is checked against the
// file before a byte behind it is read; the file's bytes are only read.
#ifndef ZEMBRI_SFNT_FONTFILE_H
#define ZEMBRI_SFNT_FONTFILE_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "sfnt/SfntTables.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// What was wrong with a font file, with the numbers that say where.
struct FontFileFault {
    enum Kind : uint8_t {
        none,
        collectionHeader,  // a 'ttcf' file shorter than its 12-byte header
        fontIndex,         // `index` is not below `count` fonts (or 1, outside a collection)
        collectionOffsets, // `count` offsets (`size` bytes at `offset`) run past the file
        fontHeader,        // the 12-byte header at `offset` runs past the file
        notAFont,          // the font begins with `word`, no sfnt version
        directory,         // `count` records (`size` bytes at `offset`) run past the file
        tableMissing,      // no table `word` among `count` tables: not a fault
        tableOutside,      // table `word` (`size` bytes at `offset`) runs past the file, or is empty
        resourceMap        // a resource fork (.dfont) whose map or 'sfnt' resource runs past the file
    };
    Kind kind = none;
    uint32_t fileLength = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t count = 0;
    uint32_t index = 0;
    uint32_t word = 0;
    bool inCollection = false; // a 'ttcf' collection or a resource fork
};

class ZEMBRI_EXPORT FontFile {
public:
    // Finds font `fontIndex` (0 outside a collection). On a fault `success`
    // holds LE_OUT_OF_BOUNDS_ERROR, `fault` (if given) says what, and the
    // font has no tables.
    FontFile(const LETableReference &file, uint32_t fontIndex, LEErrorCode &success, FontFileFault *fault = nullptr);

    // The table with `tag`, bounded to its length; cleared when the font
    // has none (not a fault: `fault` says tableMissing) or when it runs
    // past the file (LE_OUT_OF_BOUNDS_ERROR).
    LETableReference getTable(uint32_t tag, LEErrorCode &success, FontFileFault *fault = nullptr) const;

    // The tables with `tags[0]` to `tags[count - 1]`, found in one walk of
    // the directory: `tables[k]` as getTable would give it, with its fault
    // in `statuses[k]` and, if given, `faults[k]`.
    void getTables(const uint32_t *tags, uint32_t count, LETableReference *tables, LEErrorCode *statuses,
                   FontFileFault *faults = nullptr) const;

    // The font's glyph count from 'maxp', or kUnknownGlyphCount.
    uint32_t getGlyphCount() const;

    // The glyph count that a 'maxp' table gives, or kUnknownGlyphCount.
    static uint32_t glyphCountOf(const LETableReference &maxp);

    // Whether the font was found; its directory may still hold no table.
    bool isValid() const { return found; }

private:
    LETableReference file;
    LETableReference directory; // the table records
    bool found = false;
};

} // namespace zembri_48

#endif
