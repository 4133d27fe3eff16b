// The 'name' table: the strings a font gives its names in, by platform,
// encoding, language and name ID. Strings are views into the table's
// bytes with their encoding (UTF-16BE for platforms 0 and 3, Mac Roman
// for platform 1 encoding 0); nameToUtf8 converts one. Every record and
// string is checked against the table before it is read.
#ifndef ZEMBRI_SFNT_NAMETABLE_H
#define ZEMBRI_SFNT_NAMETABLE_H

#include <cstddef>
#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// What was wrong with a 'name' table, with the numbers that say where.
struct NameFault {
    enum Kind : uint8_t {
        none,
        header,  // a table shorter than its 6-byte header
        records, // `count` name records (`size` bytes at `offset`) run past the table
        string   // record `index`'s string (`size` bytes at `offset`) runs past the table
    };
    Kind kind = none;
    uint32_t tableLength = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t count = 0;
    uint32_t index = 0;
};

enum class NameEncoding : uint8_t {
    unsupported, // a legacy encoding the reader does not convert
    utf16BigEndian,
    macRoman
};

// One name record and its string, inside the table.
struct NameString {
    const uint8_t *bytes = nullptr;
    uint32_t length = 0; // in bytes
    NameEncoding encoding = NameEncoding::unsupported;
    uint16_t platform = 0;
    uint16_t platformEncoding = 0;
    uint16_t language = 0; // the platform's language code
    uint16_t nameId = 0;

    bool isEmpty() const { return bytes == nullptr; }
};

class ZEMBRI_EXPORT NameTable {
public:
    // No table: no names, no fault.
    NameTable() = default;

    // Checks the header and the records. An empty `name` gives no names
    // and no fault; on a fault `success` holds LE_OUT_OF_BOUNDS_ERROR,
    // `fault` (if given) says what, and the table gives no names.
    NameTable(const LETableReference &name, LEErrorCode &success, NameFault *fault = nullptr);

    uint32_t recordCount() const { return count; }

    // Record `index` (below recordCount()) with its string; false with
    // LE_OUT_OF_BOUNDS_ERROR and `fault` when the string runs past the
    // table.
    bool getRecord(uint32_t index, NameString &name, LEErrorCode &success, NameFault *fault = nullptr) const;

    // The string of `nameId` in `language` (a language tag: "en", "fr",
    // "de-CH"; only its first part is compared), else in English, else in
    // any language, of the records in an encoding nameToUtf8 converts;
    // false when the font has none. A null `language` asks for English.
    bool findName(uint16_t nameId, const char *language, NameString &name, LEErrorCode &success,
                  NameFault *fault = nullptr) const;

private:
    LETableReference table{nullptr, 0};
    uint32_t count = 0;
    uint32_t storage = 0; // the strings' offset from the table's start
};

// The language tag ("en", "fr", "zh") of a record's language code on its
// platform, or null for a code the reader does not know (and for
// platform 0, which gives none).
ZEMBRI_EXPORT const char *nameLanguageTag(const NameString &name);

// Writes `name` as UTF-8 into `text` (at most `size` bytes, NUL-terminated;
// null when `size` is 0) and gives the UTF-8 length, as snprintf does, so
// that a caller may ask again with room for it all. A lone surrogate
// becomes U+FFFD, as does an odd last byte; an unsupported encoding gives
// the empty string.
ZEMBRI_EXPORT size_t nameToUtf8(const NameString &name, char *text, size_t size);

// A NameFault in words, as describeFontFileFault writes one.
ZEMBRI_EXPORT size_t describeNameFault(const NameFault &fault, char *text, size_t size);

} // namespace zembri_48

#endif
