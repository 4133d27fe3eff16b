/*
 * Reads a font's 'name' table and picks a string from it by name ID and language. The constructor
 * proves that the header and the record array lie inside the table and only then fills the
 * members; getRecord relies on that proof and checks each record's string itself. findName runs
 * getRecord over the records and ranks what matches, and nameToUtf8 turns the chosen view into
 * text. The views point into the table's own bytes, so those bytes must outlive them.
 */
#include "sfnt/NameTable.h"

#include <cstdio>

#include "common/ReportFault.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kHeaderSize = 6;  // format, count, stringOffset
constexpr uint32_t kRecordSize = 12; // platform, encoding, language, name ID, length, offset

constexpr uint16_t kPlatformUnicode = 0;
constexpr uint16_t kPlatformMac = 1;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kMacEnglish = 0;
constexpr uint16_t kWindowsEnglish = 0x09; // the primary language of 0x0409 and the like

// Languages by tag: the Macintosh code and the Windows primary language
// (the low ten bits of a Windows language ID).
struct Language {
    const char *tag;
    uint16_t mac;
    uint16_t windows;
};

// Row order matters to nameLanguageTag, which takes the first row that fits: "no" and "nb" share
// both codes, so such a record is tagged "no", and Windows code 0x1A gives "hr" although "sr" has
// it too. Tags must be lower case, since languageOf folds only the caller's letters.
const Language kLanguages[] = {
    {"en", 0, 0x09},     {"fr", 1, 0x0C},  {"de", 2, 0x07},     {"it", 3, 0x10},  {"nl", 4, 0x13},
    {"sv", 5, 0x1D},     {"es", 6, 0x0A},  {"da", 7, 0x06},     {"pt", 8, 0x16},  {"no", 9, 0x14},
    {"nb", 9, 0x14},     {"he", 10, 0x0D}, {"ja", 11, 0x11},    {"ar", 12, 0x01}, {"fi", 13, 0x0B},
    {"el", 14, 0x08},    {"is", 15, 0x0F}, {"mt", 16, 0x3A},    {"tr", 17, 0x1F}, {"hr", 18, 0x1A},
    {"zh", 19, 0x04},    {"ur", 20, 0x20}, {"hi", 21, 0x39},    {"th", 22, 0x1E}, {"ko", 23, 0x12},
    {"lt", 24, 0x27},    {"pl", 25, 0x15}, {"hu", 26, 0x0E},    {"et", 27, 0x25}, {"lv", 28, 0x26},
    {"fa", 31, 0x29},    {"ru", 32, 0x19}, {"ro", 37, 0x18},    {"cs", 38, 0x05}, {"sk", 39, 0x1B},
    {"sl", 40, 0x24},    {"sr", 42, 0x1A}, {"bg", 44, 0x02},    {"uk", 45, 0x22}, {"ca", 130, 0x03},
    {"id", 81, 0x21},    {"vi", 80, 0x2A}, {"eu", 129, 0x2D},   {"cy", 128, 0x52}, {"ga", 35, 0x3C},
};

// Indexed by the byte minus 0x80, for the upper half of Mac Roman only; nameToUtf8 passes lower
// bytes through as ASCII.
const uint16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// An unsupported record still comes out of getRecord, but findName passes over it and nameToUtf8
// gives no text for it.
NameEncoding encodingOf(uint16_t platform, uint16_t encoding)
{
    if (platform == kPlatformUnicode || platform == kPlatformWindows) {
        // Windows' symbol (0), BMP (1) and full (10) encodings all store UTF-16BE.
        return platform == kPlatformUnicode || encoding == 0 || encoding == 1 || encoding == 10
                   ? NameEncoding::utf16BigEndian
                   : NameEncoding::unsupported;
    }
    return platform == kPlatformMac && encoding == 0 ? NameEncoding::macRoman : NameEncoding::unsupported;
}

// The language of `tag` (its first part, letters compared without case), or null.
const Language *languageOf(const char *tag)
{
    if (tag == nullptr) {
        return nullptr;
    }
    for (const Language &language : kLanguages) {
        size_t i = 0;
        // A shorter tag stops here safely by its own NUL: "d" differs from "de" at index 1, so
        // nothing past its end is read.
        for (; language.tag[i] != '\0'; i += 1) {
            const char c = tag[i] >= 'A' && tag[i] <= 'Z' ? static_cast<char>(tag[i] - 'A' + 'a') : tag[i];
            if (c != language.tag[i]) {
                break;
            }
        }
        // The whole table tag must match and the caller's first part must end there: "de-CH" finds
        // "de" because a hyphen follows, while "deu" does not.
        if (language.tag[i] == '\0' && (tag[i] == '\0' || tag[i] == '-' || tag[i] == '_')) {
            return &language;
        }
    }
    return nullptr;
}

// Macintosh codes are compared whole, Windows ones by their low ten bits: 0x0409 and 0x0809 both
// give 0x09, English. A platform 0 record speaks no language here, so findName can take it only as
// its last choice.
bool speaks(const NameString &name, uint16_t mac, uint16_t windows)
{
    if (name.platform == kPlatformMac) {
        return name.language == mac;
    }
    return name.platform == kPlatformWindows && (name.language & 0x3FF) == windows;
}

void note(NameFault *fault, const NameFault &what)
{
    if (fault != nullptr) {
        *fault = what;
    }
}

// Appends code point `c` as UTF-8 to `text` at `used`, as room allows.
void putUtf8(uint32_t c, char *text, size_t size, size_t &used)
{
    char bytes[4];
    size_t n;
    if (c < 0x80) {
        bytes[0] = static_cast<char>(c);
        n = 1;
    } else if (c < 0x800) {
        // U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    for (size_t i = 0; i < n; i += 1) {
        // One byte is kept back for the NUL that nameToUtf8 writes. The count goes on when nothing
        // more fits, which is how the caller learns the full length.
        if (used + 1 < size) {
            text[used] = bytes[i];
        }
        used += 1;
    }
}

} // namespace

NameTable::NameTable(const LETableReference &name, LEErrorCode &success, NameFault *fault)
{
    // The members keep their defaults, so the count is 0 and getRecord refuses every index.
    if (U_FAILURE(success) || name.isEmpty()) {
        return;
    }
    NameFault what;
    what.tableLength = name.length;
    uint16_t records = 0;
    uint16_t stringOffset = 0;
    if (name.length < kHeaderSize) {
        what.kind = NameFault::header;
        what.size = kHeaderSize;
        note(fault, what);
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    wordAt(name, 2, records);
    wordAt(name, 4, stringOffset);
    const uint64_t size = uint64_t{records} * kRecordSize;
    // Ten records need 6 + 120 = 126 bytes, so a table of 125 is a fault.
    if (kHeaderSize + size > name.length) {
        what.kind = NameFault::records;
        what.offset = kHeaderSize;
        what.size = size;
        what.count = records;
        note(fault, what);
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    // Set only after both checks, so a faulty table holds no records. The string offset is not
    // checked here; getRecord tests it together with each string.
    table = name;
    count = records;
    storage = stringOffset;
}

bool NameTable::getRecord(uint32_t index, NameString &name, LEErrorCode &success, NameFault *fault) const
{
    // An index past the end gives false but leaves `success` alone, so a caller can tell it from a
    // broken string.
    if (U_FAILURE(success) || index >= count) {
        return false;
    }
    // The constructor proved every record lies inside.
    const uint64_t at = kHeaderSize + uint64_t{index} * kRecordSize;
    // Filled apart from `name`, which stays unchanged unless the record and its string pass.
    NameString read;
    uint16_t length = 0;
    uint16_t offset = 0;
    wordAt(table, at, read.platform);
    wordAt(table, at + 2, read.platformEncoding);
    wordAt(table, at + 4, read.language);
    wordAt(table, at + 6, read.nameId);
    wordAt(table, at + 8, length);
    wordAt(table, at + 10, offset);
    // A record's offset counts from the string storage, not from the table: storage at 126 and
    // offset 20 put a 10-byte string at bytes 146 to 155, which needs a table of at least 156. An
    // empty string that starts past the table's end is a fault too.
    const uint64_t start = uint64_t{storage} + offset;
    if (start + length > table.length) {
        NameFault what;
        what.kind = NameFault::string;
        what.tableLength = table.length;
        what.offset = start;
        what.size = length;
        what.index = index;
        note(fault, what);
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    // An empty string is a view of nothing, at the table's start.
    read.bytes = table.start + (length != 0 ? start : 0);
    read.length = length;
    read.encoding = encodingOf(read.platform, read.platformEncoding);
    name = read;
    return true;
}

// One pass keeps the first match of each rank, so the result does not depend on whether English or
// the wanted language comes first. Since getRecord checks a string before its ID is compared, a
// broken string anywhere in the table ends the search.
bool NameTable::findName(uint16_t nameId, const char *language, NameString &name, LEErrorCode &success,
                         NameFault *fault) const
{
    // A null or unknown tag leaves this null; slot 0 then stays empty and English is the first
    // choice.
    const Language *wanted = languageOf(language);
    // 0: the language asked for, 1: English, 2: any.
    NameString best[3];
    for (uint32_t i = 0; i < count; i += 1) {
        NameString record;
        if (!getRecord(i, record, success, fault)) {
            if (U_FAILURE(success)) {
                return false;
            }
            continue;
        }
        if (record.nameId != nameId || record.encoding == NameEncoding::unsupported) {
            continue;
        }
        // isEmpty() tests the pointer, not the length, so a matching record with a zero-length
        // string can fill a slot.
        if (wanted != nullptr && best[0].isEmpty() && speaks(record, wanted->mac, wanted->windows)) {
            best[0] = record;
        }
        if (best[1].isEmpty() && speaks(record, kMacEnglish, kWindowsEnglish)) {
            best[1] = record;
        }
        if (best[2].isEmpty()) {
            best[2] = record;
        }
    }
    for (const NameString &found : best) {
        if (!found.isEmpty()) {
            name = found;
            return true;
        }
    }
    return false;
}

const char *nameLanguageTag(const NameString &name)
{
    for (const Language &language : kLanguages) {
        if (speaks(name, language.mac, language.windows)) {
            return language.tag;
        }
    }
    return nullptr;
}

size_t nameToUtf8(const NameString &name, char *text, size_t size)
{
    size_t used = 0;
    if (name.encoding == NameEncoding::macRoman) {
        for (uint32_t i = 0; i < name.length; i += 1) {
            const uint8_t b = name.bytes[i];
            putUtf8(b < 0x80 ? b : kMacRoman[b - 0x80], text, size, used);
        }
    } else if (name.encoding == NameEncoding::utf16BigEndian) {
        uint32_t i = 0;
        for (; i + 1 < name.length; i += 2) {
            // Stored high byte first, whatever the host's byte order.
            uint32_t c = uint32_t{name.bytes[i]} << 8 | name.bytes[i + 1];
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < name.length) {
                const uint32_t low = uint32_t{name.bytes[i + 2]} << 8 | name.bytes[i + 3];
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    // Skips the low half; the loop's own step skips the high one. When no low half
                    // follows, only the high one is consumed, and the next unit is read on its
                    // own.
                    i += 2;
                }
            }
            putUtf8(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c, text, size, used);
        }
        // An odd length leaves the loop with one byte over: for 5 bytes, i ends at 4.
        if (i < name.length) {
            putUtf8(0xFFFD, text, size, used);
        }
    }
    if (size != 0) {
        // With 12 bytes of text and a size of 8, the NUL goes to text[7].
        text[used < size ? used : size - 1] = '\0';
    }
    return used;
}

size_t describeNameFault(const NameFault &f, char *text, size_t size)
{
    int n = 0;
    // Widened because %llu takes an unsigned long long, which uint64_t need not be.
    const unsigned long long offset = f.offset;
    const unsigned long long bytes = f.size;
    switch (f.kind) {
    case NameFault::none: n = std::snprintf(text, size, "%s", ""); break;
    case NameFault::header:
        n = std::snprintf(text, size, "the 'name' table's %u bytes hold no 6-byte header", f.tableLength);
        break;
    case NameFault::records:
        n = std::snprintf(text, size,
                          "the 'name' table's %u records (%llu bytes at byte %llu) run past its %u bytes", f.count,
                          bytes, offset, f.tableLength);
        break;
    case NameFault::string:
        n = std::snprintf(text, size, "'name' record %u's string (%llu bytes at byte %llu) runs past the table's %u bytes",
                          f.index, bytes, offset, f.tableLength);
        break;
    }
    // A negative result is snprintf's error and becomes length 0; otherwise this is the full
    // length, even when the text was cut.
    return n < 0 ? 0 : static_cast<size_t>(n);
}

} // namespace zembri_48
