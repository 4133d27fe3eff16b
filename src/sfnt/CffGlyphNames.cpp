/*
 * Finds glyph names in a 'CFF ' table, and glyphs by name. The constructor walks the table once
 * and keeps only the counts and offsets that later calls need. A name then takes two steps:
 * stringIdOf turns the glyph into a string ID through the charset, and stringFor turns the ID into
 * text, from the standard strings or the font's own. findString goes the other way over the same
 * charset, from ID to glyph. A lookup can return false without a fault, when there is simply no
 * name to give, so callers have to look at success to tell the two apart.
 */
#include "sfnt/CffGlyphNames.h"

#include <cstring>

#include "common/ReportFault.h"
#include "sfnt/CffData.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

// Indexed by string ID, so the order is part of the data: ID 34 is "A" and ID 390, the last, is
// "Semibold". One string added or dropped would rename each one after it.
const char *const CffGlyphNames::kStandardStrings[391] = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two",
    "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
    "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency", "quotesingle",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "endash", "dagger",
    "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase", "quotedblbase", "quotedblright",
    "guillemotright", "ellipsis", "perthousand", "questiondown", "grave", "acute", "circumflex", "tilde",
    "macron", "breve", "dotaccent", "dieresis", "ring", "cedilla", "hungarumlaut", "ogonek", "caron", "emdash",
    "AE", "ordfeminine", "Lslash", "Oslash", "OE", "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe",
    "germandbls", "onesuperior", "logicalnot", "mu", "trademark", "Eth", "onehalf", "plusminus", "Thorn",
    "onequarter", "divide", "brokenbar", "degree", "thorn", "threequarters", "twosuperior", "registered",
    "minus", "eth", "multiply", "threesuperior", "copyright", "Aacute", "Acircumflex", "Adieresis", "Agrave",
    "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex", "Odieresis", "Ograve", "Otilde", "Scaron",
    "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute", "Ydieresis", "Zcaron", "aacute", "acircumflex",
    "adieresis", "agrave", "aring", "atilde", "ccedilla", "eacute", "ecircumflex", "edieresis", "egrave",
    "iacute", "icircumflex", "idieresis", "igrave", "ntilde", "oacute", "ocircumflex", "odieresis", "ograve",
    "otilde", "scaron", "uacute", "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis", "zcaron",
    "exclamsmall", "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior", "ampersandsmall", "Acutesmall",
    "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader", "zerooldstyle",
    "oneoldstyle", "twooldstyle", "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle",
    "sevenoldstyle", "eightoldstyle", "nineoldstyle", "commasuperior", "threequartersemdash", "periodsuperior",
    "questionsmall", "asuperior", "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior",
    "lsuperior", "msuperior", "nsuperior", "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "ffi",
    "ffl", "parenleftinferior", "parenrightinferior", "Circumflexsmall", "hyphensuperior", "Gravesmall",
    "Asmall", "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall",
    "Ksmall", "Lsmall", "Msmall", "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall",
    "Usmall", "Vsmall", "Wsmall", "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah",
    "Tildesmall", "exclamdownsmall", "centoldstyle", "Lslashsmall", "Scaronsmall", "Zcaronsmall",
    "Dieresissmall", "Brevesmall", "Caronsmall", "Dotaccentsmall", "Macronsmall", "figuredash",
    "hypheninferior", "Ogoneksmall", "Ringsmall", "Cedillasmall", "questiondownsmall", "oneeighth",
    "threeeighths", "fiveeighths", "seveneighths", "onethird", "twothirds", "zerosuperior", "foursuperior",
    "fivesuperior", "sixsuperior", "sevensuperior", "eightsuperior", "ninesuperior", "zeroinferior",
    "oneinferior", "twoinferior", "threeinferior", "fourinferior", "fiveinferior", "sixinferior",
    "seveninferior", "eightinferior", "nineinferior", "centinferior", "dollarinferior", "periodinferior",
    "commainferior", "Agravesmall", "Aacutesmall", "Acircumflexsmall", "Atildesmall", "Adieresissmall",
    "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall", "Eacutesmall", "Ecircumflexsmall",
    "Edieresissmall", "Igravesmall", "Iacutesmall", "Icircumflexsmall", "Idieresissmall", "Ethsmall",
    "Ntildesmall", "Ogravesmall", "Oacutesmall", "Ocircumflexsmall", "Otildesmall", "Odieresissmall", "OEsmall",
    "Oslashsmall", "Ugravesmall", "Uacutesmall", "Ucircumflexsmall", "Udieresissmall", "Yacutesmall",
    "Thornsmall", "Ydieresissmall", "001.000", "001.001", "001.002", "001.003", "Black", "Bold", "Book",
    "Light", "Medium", "Regular", "Roman", "Semibold",
};

// Codes 32 to 126 are strings 1 to 95; the rest name the strings after
// them, in order, with gaps.
const uint8_t CffGlyphNames::kStandardEncoding[256] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 0
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 16
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  // 32
    17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  // 48
    33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  // 64
    49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  // 80
    65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  // 96
    81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  0,   // 112
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 128
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 144
    0,   96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, // 160
    0,   111, 112, 113, 114, 0,   115, 116, 117, 118, 119, 120, 121, 122, 0,   123, // 176
    0,   124, 125, 126, 127, 128, 129, 130, 131, 0,   132, 133, 0,   134, 135, 136, // 192
    137, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   // 208
    0,   138, 0,   139, 0,   0,   0,   0,   140, 141, 142, 143, 0,   0,   0,   0,   // 224
    0,   144, 0,   0,   0,   145, 0,   0,   146, 147, 148, 149, 0,   0,   0,   0,   // 240
};

namespace {

// The size of kStandardStrings, and the ID where the font's own strings begin: 391 is entry 0 of
// its String INDEX, 395 is entry 4.
constexpr uint32_t kStandardCount = 391;

// What the Top DICT says of the charset and the glyphs.
struct TopDict {
    // 0 stands when the DICT has no charset operator, and selects the ISOAdobe charset.
    int64_t charset = 0;
    // -1 stands for a missing offset, which the constructor treats as a fault, since without
    // CharStrings there is no glyph count.
    int64_t charStrings = -1;
    bool cidKeyed = false;
};

// The Top DICT's charset and CharStrings offsets and whether it is
// CID-keyed; false for a DICT that runs past its bounds.
bool readTopDict(const LETableReference &cff, uint64_t at, uint64_t end, TopDict &dict)
{
    // The visitor never stops early, so the DICT is checked to its end, and an operator given
    // twice keeps its last operand.
    return readCffDict(cff, at, end, [&dict](const CffDictEntry &entry) {
        uint64_t value = 0;
        // A missing, negative or fractional operand becomes -1. The constructor takes that as a
        // fault for CharStrings, but for the charset it just leaves the font without names.
        const int64_t operand = entry.lastAsOffset(value) ? static_cast<int64_t>(value) : -1;
        if (entry.op == 15) {
            dict.charset = operand;
        } else if (entry.op == 17) {
            dict.charStrings = operand;
        } else if (entry.op == 1230) {
            dict.cidKeyed = true; // ROS
        }
        return true;
    });
}

} // namespace

CffGlyphNames::CffGlyphNames(const LETableReference &table, LEErrorCode &success)
{
    if (U_FAILURE(success) || table.isEmpty()) {
        return;
    }
    uint8_t major = 0;
    uint8_t headerSize = 0;
    if (!byteAt(table, 0, major) || major != 1) {
        return; // CFF2 and others name no glyphs
    }
    CffIndex names, top, strings, charStrings;
    uint64_t topBegin = 0;
    uint64_t topEnd = 0;
    TopDict dict;
    // The order is fixed: an INDEX is found only by the end of the one before it, from the header
    // through names and top to strings. CharStrings comes last because its offset is known only
    // once the Top DICT is read. An offset of 0 would point at the table's own header, so it is
    // refused with the negative ones.
    if (!byteAt(table, 2, headerSize) || !readCffIndex(table, headerSize, names, success) ||
        !readCffIndex(table, names.end, top, success) || !readCffIndex(table, top.end, strings, success) ||
        !cffIndexEntry(table, top, 0, topBegin, topEnd) || !readTopDict(table, topBegin, topEnd, dict) ||
        dict.charStrings <= 0 || !readCffIndex(table, static_cast<uint64_t>(dict.charStrings), charStrings, success)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    // Must come before the format byte is read: 1 and 2 select predefined charsets and are not
    // offsets, and -1 would become a huge offset once cast. No fault is set, as the table itself
    // may be sound.
    if (dict.cidKeyed || dict.charset == 1 || dict.charset == 2 || dict.charset < 0) {
        return; // CIDs, or the expert charsets: no names read here
    }
    if (dict.charset != 0 && (!byteAt(table, static_cast<uint64_t>(dict.charset), charsetFormat) || charsetFormat > 2)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    // These fields are set only after the tests above have passed, so a return before this point
    // leaves them as they were. An INDEX's end is not kept, and stringFor works it out again.
    cff = table;
    charset = static_cast<uint32_t>(dict.charset);
    glyphCount = charStrings.count;
    stringCount = strings.count;
    stringOffsets = strings.offsets;
    stringData = strings.data;
    stringOffSize = strings.offSize;
}

bool CffGlyphNames::stringFor(uint32_t sid, GlyphName &name, LEErrorCode &success) const
{
    if (sid < kStandardCount) {
        // A standard name ends in a zero byte, so strlen can measure it. A name from the font, set
        // further down, points into the table's bytes with no zero after it, so users of GlyphName
        // must go by length.
        name.text = kStandardStrings[sid];
        name.length = static_cast<uint32_t>(std::strlen(name.text));
        return true;
    }
    CffIndex strings;
    strings.count = stringCount;
    strings.offSize = stringOffSize;
    strings.offsets = stringOffsets;
    strings.data = stringData;
    uint64_t last = 0;
    uint64_t begin = 0;
    uint64_t end = 0;
    // A string ID past the font's strings names a string the table does
    // not hold: a fault, as a string outside it is.
    if (stringCount == 0 || !cffIndexOffset(cff, strings, stringCount, last)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    // cffIndexEntry holds an entry against end, which would otherwise still be 0 here and fail
    // each string of the font. The last offset gives it, just as in readCffIndex.
    strings.end = stringData + last;
    if (!cffIndexEntry(cff, strings, sid - kStandardCount, begin, end)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    name.text = reinterpret_cast<const char *>(cff.start + begin);
    name.length = static_cast<uint32_t>(end - begin);
    return true;
}

// Formats 1 and 2: ranges of consecutive string IDs, a first ID and how
// many follow it (a byte, or a word), covering glyphs from 1 on.
bool CffGlyphNames::rangeAt(uint64_t at, uint32_t &first, uint32_t &inRange, LEErrorCode &success) const
{
    uint16_t firstWord = 0;
    uint16_t more = 0;
    uint8_t moreByte = 0;
    // The format decides the width of the second field, so a record takes 3 bytes in format 1 and
    // 4 in format 2; the callers step by the same sizes.
    if (!wordAt(cff, at, firstWord, success) ||
        (charsetFormat == 1 ? !byteAt(cff, at + 2, moreByte) : !wordAt(cff, at + 2, more))) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    first = firstWord;
    // The stored number leaves out the first ID: first 100 with 4 more is 100 to 104, 5 glyphs. A
    // range therefore holds at least one glyph, which is what makes the loops in stringIdOf and
    // findString end.
    inRange = (charsetFormat == 1 ? moreByte : more) + 1u;
    return true;
}

bool CffGlyphNames::stringIdOf(uint32_t glyph, uint32_t &sid, LEErrorCode &success) const
{
    // The charset has no record for glyph 0, and glyph - 1 below would wrap round for it; getName
    // answers for that glyph itself.
    if (glyph == 0 || glyph >= glyphCount) {
        return false;
    }
    if (charset == 0) {
        // ISOAdobe: glyph g is string g, for the 228 glyphs it names.
        sid = glyph;
        return glyph < 229;
    }
    if (charsetFormat == 0) {
        uint16_t word = 0;
        // One word a glyph from glyph 1 on, after the format byte: glyph 3 lies at charset + 1 + 2
        // * 2, five bytes in.
        if (!wordAt(cff, charset + 1 + 2 * uint64_t{glyph - 1}, word, success)) {
            return false;
        }
        sid = word;
        return true;
    }
    const uint64_t rangeSize = charsetFormat == 1 ? 3 : 4;
    uint64_t at = charset + 1;
    // left is how many glyphs still lie between the current range's start and the wanted one. Take
    // ranges of 5 IDs from 100 and 10 IDs from 300, and glyph 8: left is 7, the first range takes
    // 5 off it, and the 2 that remain fall in the second, giving ID 302.
    uint32_t left = glyph - 1;
    for (uint32_t covered = 1; covered < glyphCount; at += rangeSize) {
        uint32_t first = 0;
        uint32_t inRange = 0;
        if (!rangeAt(at, first, inRange, success)) {
            return false;
        }
        if (left < inRange) {
            sid = first + left;
            // String IDs are 16 bits wide, so a range that runs past 65535 names nothing there:
            // first 65530 with left 10 gives 65540 and false, with no fault reported.
            return first + left <= 0xFFFFu;
        }
        left -= inRange;
        covered += inRange;
    }
    return false;
}

bool CffGlyphNames::getName(uint32_t glyph, GlyphName &name, LEErrorCode &success) const
{
    if (glyph >= glyphCount) {
        return false;
    }
    if (glyph == 0) {
        return stringFor(0, name, success); // .notdef, which the charset leaves out
    }
    uint32_t sid = 0;
    // sid means something only when stringIdOf returns true, since it may be written on the way to
    // a false; the && keeps stringFor from using it then.
    return stringIdOf(glyph, sid, success) && stringFor(sid, name, success);
}

bool CffGlyphNames::findString(uint32_t sid, uint32_t &glyph, LEErrorCode &success) const
{
    if (glyphCount == 0) {
        return false;
    }
    // ID 0 is .notdef, which belongs to glyph 0 and has no charset record for the searches below
    // to meet.
    if (sid == 0) {
        glyph = 0;
        return true;
    }
    // charset is tested first because charsetFormat is read from the table only when there is a
    // charset offset.
    if (charset == 0 || charsetFormat == 0) {
        // A string ID a glyph, each found at once.
        for (uint32_t g = 1; g < glyphCount; g += 1) {
            uint32_t at = 0;
            // Stopping at the first glyph without an ID loses nothing. In ISOAdobe that is glyph
            // 229, and no later glyph has an ID either; in format 0 it is a word that could not be
            // read.
            if (!stringIdOf(g, at, success)) {
                return false;
            }
            if (at == sid) {
                // The lowest glyph wins when several share an ID; the range search below keeps to
                // the same rule.
                glyph = g;
                return true;
            }
        }
        return false;
    }
    // Ranges: each record read once.
    const uint64_t rangeSize = charsetFormat == 1 ? 3 : 4;
    // Calling stringIdOf for each glyph would walk the ranges from the start again each time, so
    // this loop goes over the records itself.
    uint64_t at = charset + 1;
    for (uint32_t covered = 1; covered < glyphCount; at += rangeSize) {
        uint32_t first = 0;
        uint32_t inRange = 0;
        if (!rangeAt(at, first, inRange, success)) {
            return false;
        }
        // sid >= first has to come first, or the unsigned subtraction would wrap. With covered 6
        // and first 300, ID 302 gives glyph 8, the reverse of the walk in stringIdOf. The last
        // test is for a final range that runs past the font's glyphs: with a glyphCount of 8,
        // glyph 8 does not exist and the search goes on to return false.
        if (sid >= first && sid - first < inRange && covered + (sid - first) < glyphCount) {
            glyph = covered + (sid - first);
            return true;
        }
        covered += inRange;
    }
    return false;
}

bool CffGlyphNames::findGlyph(const GlyphName &wanted, uint32_t &glyph, LEErrorCode &success) const
{
    // Matching by text is left to findGlyphNamed, which gets this object to ask and glyphCount as
    // the limit.
    return findGlyphNamed(*this, glyphCount, wanted, glyph, success);
}

} // namespace zembri_48
