// morx-subst: applies a font's 'morx' table, every subtable type, to a run of
// glyphs, and shows what each subtable did.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "common/ZembriVersion.h"
#include "morph/MorxCheck.h"
#include "morph/MorxDriver.h"
#include "sfnt/CharacterMap.h"
#include "sfnt/FontFile.h"
#include "sfnt/GlyphNames.h"
#include "tools/morx-subst/ShapingText.h"
#include "tools/morx-subst/TextReport.h"
#include "tools/morx-subst/Utf8.h"

using namespace zembri_48;

namespace {

constexpr const char *kVersion = "morx-subst " ZEMBRI_MORX_VERSION_STRING;

constexpr const char *kUsage =
    "usage: morx-subst [--font FILE [--index N] | --subtable FILE] [OPTION...] [GLYPH...]\n"
    "       morx-subst --font FILE [--index N] --list\n"
    "       morx-subst --font FILE [--index N] --check [--offsets BASE] [--json]\n"
    "\n"
    "Applies a font's 'morx' table (every subtable type: rearrangement,\n"
    "contextual, ligature, non-contextual, insertion) to a run of glyphs and\n"
    "prints the run on one line.\n"
    "\n"
    "  --font FILE        a TrueType/OpenType font or collection (- for standard\n"
    "                     input): every enabled subtable, in chain and\n"
    "                     subtable order\n"
    "  --index N          the font of a collection (default 0)\n"
    "  --subtable FILE    one raw morph subtable, from the first byte of its\n"
    "                     12-byte header\n"
    "                     with neither, a built-in example subtable (10..12 -> 100..102)\n"
    "  --offsets BASE     where a format-4 segment's value counts from: 'lookup'\n"
    "                     (default: unsigned, from the lookup table, as fonts\n"
    "                     store it) or 'subtable' (signed, from the morph\n"
    "                     subtable's first byte, 0 substitutes nothing)\n"
    "  --features F,..    features to apply to each chain's default flags: AAT\n"
    "                     TYPE:SETTING, or OpenType tags as hb-shape takes them\n"
    "                     (smcp, +smcp, -liga, smcp=0), mapped to AAT settings\n"
    "                     as Apple's feature registry maps them\n"
    "  --direction DIR    the text direction: ltr (default), rtl, ttb or btt\n"
    "                     (h and v stand for ltr and ttb); subtables for the\n"
    "                     other orientation only are skipped, and state machines\n"
    "                     run over the run reversed where their coverage says\n"
    "  --text STRING      the glyphs of a UTF-8 string, through the font's 'cmap'\n"
    "  --unicodes LIST    the same for code points in hb-shape's notation:\n"
    "                     U+0041,U+0042 (or 0x41 41, commas or spaces)\n"
    "  --text-file FILE   the same for the UTF-8 text of a file (- for standard\n"
    "                     input), for texts too long for an argument; its last\n"
    "                     line break is not part of the text\n"
    "  --clusters         print each glyph as GLYPH=CLUSTER: the index of the\n"
    "                     code point (or input glyph) it came from, merged as\n"
    "                     hb-shape merges them\n"
    "  --keep-deleted     keep deleted glyphs (0xFFFF) in the run; by default\n"
    "                     they are removed at the end of the pass\n"
    "  --names            print glyph names from the font's 'post' (gidN without)\n"
    "  --json             one JSON document: runs, subtables, changes, faults\n"
    "  --dump             each applied lookup's mapping (first..last -> substitutes)\n"
    "  --explain          a line per glyph and subtable: the record found, the\n"
    "                     entry's byte offset from the subtable's first byte, and\n"
    "                     the result or why the glyph was left alone; for a state\n"
    "                     machine, the run before and after and the glyphs it\n"
    "                     replaced, formed, deleted, inserted or moved\n"
    "  --list             the font's chains, their features (with registry names\n"
    "                     and OpenType tags) and subtables, and which a run uses\n"
    "  --check            check the whole 'morx' table, applying nothing: every\n"
    "                     fault a line, then notes of harmless oddities; exit 1\n"
    "                     if there is a fault\n"
    "  --hex              print glyph values in hexadecimal\n"
    "  -h, --help, --version\n"
    "\n"
    "Options take their value as --opt VALUE or --opt=VALUE; -- ends the options.\n"
    "GLYPH values are decimal or 0x hexadecimal, 32 bits each, or glyph names of\n"
    "the font (or gidN); with none given, whitespace-separated values are read\n"
    "from standard input. A font may also be a .dfont resource fork.\n"
    "\n"
    "Exit status: 0 success, 1 a fault in the font data or a file that cannot be\n"
    "read (the run is still printed where one could be made), 2 a usage error.\n";

// The built-in example: a 100-byte subtable whose one segment covers the
// glyphs 10 to 12 with its glyph array (100, 101, 102) at byte 40, its
// value 28 counted from the lookup table, as fonts are written.
const uint8_t kExampleSubtable[100] = {
    0, 0, 0, 100, 0, 0, 0, 4, 0, 0, 0, 1,          // length 100, type 4, sub-feature flags 1
    0, 4, 0, 6, 0, 2, 0, 12, 0, 1, 0, 0,           // lookup format 4; unitSize 6, nUnits 2
    0, 12, 0, 10, 0, 28,                           // segment 10..12, glyph array at lookup byte 28
    0xFF, 0xFF, 0xFF, 0xFF, 0, 0,                  // terminator
    0, 0, 0, 0,                                    // padding to byte 40
    0, 100, 0, 101, 0, 102,                        // glyph array
};

bool parseNumber(const std::string &text, uint64_t limit, uint64_t &value)
{
    size_t at = 0;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
    }
    if (at >= text.size()) {
        return false;
    }
    value = 0;
    for (; at < text.size(); at += 1) {
        const char c = text[at];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        value = value * base + digit;
        if (value > limit) {
            return false;
        }
    }
    return true;
}

bool parseGlyph(const std::string &text, uint32_t &glyph)
{
    uint64_t value;
    if (!parseNumber(text, 0xFFFFFFFFu, value)) {
        return false;
    }
    glyph = static_cast<uint32_t>(value);
    return true;
}

std::string badGlyph(const std::string &text)
{
    return "'" + text + "' is not a glyph value (decimal or 0x hexadecimal, 32 bits)";
}

// The whole file in a block of exactly its size, so that a read past its
// end is a fault the sanitizers see. Read without seeking, so that pipes
// and /dev/stdin work.
bool readFile(const std::string &path, std::unique_ptr<uint8_t[]> &bytes, uint32_t &size, std::string &error)
{
    const bool standardInput = path == "-";
    FILE *in = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        data.insert(data.end(), chunk, chunk + got);
        if (data.size() >= 0xFFFFFFFFu) {
            if (!standardInput) {
                std::fclose(in);
            }
            error = "cannot read: larger than 4 GiB";
            return false;
        }
    }
    const bool failed = std::ferror(in) != 0;
    const int readErrno = errno;
    if (!standardInput) {
        std::fclose(in);
    }
    if (failed) {
        error = std::string("cannot read: ") + std::strerror(readErrno);
        return false;
    }
    size = static_cast<uint32_t>(data.size());
    bytes.reset(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(bytes.get(), data.data(), size);
    }
    return true;
}

struct Options {
    std::string font;
    std::string subtable;
    bool hasIndex = false;
    uint32_t index = 0;
    ReportSettings report;
    std::vector<MorxFeature> features;
    std::vector<OpenTypeFeature> openTypeFeatures;
    TextDirection direction = TextDirection::ltr;
    std::vector<std::string> tokens; // glyph values or names, resolved once the font is read
    bool glyphsGiven = false;
    bool hasText = false;
    std::string text;
    std::string textOption; // --text, --unicodes or --text-file: where the text came from
    std::string textFile;   // --text-file: the text's file, or - for standard input
    std::vector<std::string> ignoredByList; // options --list has no use for
    bool clusters = false;    // print GLYPH=CLUSTER
    bool keepDeleted = false; // keep deleted glyphs (0xFFFF) in the run
};

// hb-shape's --unicodes notation: code points in hexadecimal, each
// U+XXXX, 0xXXXX or bare, separated by commas or spaces.
bool parseUnicodes(const std::string &text, std::string &utf8)
{
    size_t at = 0;
    bool any = false;
    while (at < text.size()) {
        if (text[at] == ',' || text[at] == ' ' || text[at] == '\t') {
            at += 1;
            continue;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t') {
            end += 1;
        }
        std::string item = text.substr(at, end - at);
        if (item.size() > 2 && (item[0] == 'U' || item[0] == 'u') && item[1] == '+') {
            item = "0x" + item.substr(2);
        } else if (item.compare(0, 2, "0x") != 0 && item.compare(0, 2, "0X") != 0) {
            item = "0x" + item;
        }
        uint64_t cp;
        if (!parseNumber(item, 0x10FFFF, cp) || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        // Encoded as UTF-8, so that every text option takes one path.
        const uint32_t c = static_cast<uint32_t>(cp);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
        any = true;
        at = end;
    }
    return any;
}

// hb-shape's names, and h and v, the names of the two directions before
// there were four.
bool parseDirection(const std::string &text, TextDirection &direction)
{
    const struct {
        const char *name;
        TextDirection direction;
    } names[] = {{"ltr", TextDirection::ltr}, {"rtl", TextDirection::rtl}, {"ttb", TextDirection::ttb},
                 {"btt", TextDirection::btt}, {"h", TextDirection::ltr},   {"v", TextDirection::ttb}};
    for (const auto &name : names) {
        if (text == name.name) {
            direction = name.direction;
            return true;
        }
    }
    return false;
}

// A comma-separated list of AAT TYPE:SETTING pairs and OpenType tags in
// hb-shape's forms; false with the bad item in `bad`.
bool parseFeatures(const std::string &text, Options &options, std::string &bad)
{
    size_t at = 0;
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        FeatureRequest request;
        if (!parseFeatureRequest(item.data(), item.size(), request)) {
            bad = item;
            return false;
        }
        if (request.isOpenType) {
            options.openTypeFeatures.push_back(request.openType);
        } else {
            options.features.push_back({request.type, request.setting});
        }
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return true;
}

// False with `usage` set on a usage error; `done` after --help or --version.
bool parseArguments(int argc, char **argv, Options &options, bool &done, std::string &usage)
{
    done = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; i += 1) {
        std::string arg = argv[i];
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
        if (!isOption) {
            options.tokens.push_back(arg);
            options.glyphsGiven = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            hasValue = true;
        }
        const char *needs = arg == "--font" || arg == "--subtable"                     ? "a FILE"
                            : arg == "--index"                     ? "a font index N"
                            : arg == "--offsets"                   ? "'subtable' or 'lookup'"
                            : arg == "--features"                  ? "FEATURE[,...]"
                            : arg == "--direction"                 ? "ltr, rtl, ttb or btt"
                            : arg == "--text"                      ? "a STRING"
                            : arg == "--unicodes"                  ? "code points such as U+0041,U+0042"
                            : arg == "--text-file"                 ? "a FILE"
                                                                   : nullptr;
        if (needs != nullptr && !hasValue) {
            if (i + 1 >= argc) {
                usage = arg + " needs " + needs;
                return false;
            }
            value = argv[++i];
        } else if (needs == nullptr && hasValue) {
            usage = arg + " takes no value";
            return false;
        }
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            done = true;
            return true;
        } else if (arg == "--version") {
            std::cout << kVersion << "\n";
            done = true;
            return true;
        } else if ((arg == "--font" && !options.font.empty()) || (arg == "--subtable" && !options.subtable.empty()) ||
                   ((arg == "--text" || arg == "--text-file" || arg == "--unicodes") && options.hasText)) {
            // One text: --text, --unicodes and --text-file are three ways to give it.
            usage = arg + " '" + value + "': a second " +
                    (options.hasText ? options.textOption : arg) + " (one is read)";
            return false;
        } else if (arg == "--font") {
            options.font = value;
        } else if (arg == "--subtable") {
            options.subtable = value;
        } else if (arg == "--index") {
            uint64_t n;
            if (!parseNumber(value, 0xFFFFFFFFu, n)) {
                usage = "--index '" + value + "' is not a font index";
                return false;
            }
            options.hasIndex = true;
            options.index = static_cast<uint32_t>(n);
        } else if (arg == "--offsets") {
            if (value != "subtable" && value != "lookup") {
                usage = "--offsets '" + value + "' is neither 'subtable' nor 'lookup'";
                return false;
            }
            options.report.offsets = value == "lookup" ? SegmentOffsetBase::lookupTable : SegmentOffsetBase::subtable;
        } else if (arg == "--features") {
            std::string bad;
            if (!parseFeatures(value, options, bad)) {
                usage = "--features '" + value + "': " +
                        (bad.empty() ? std::string("an empty item")
                                     : "'" + bad + "' is neither TYPE:SETTING (16-bit numbers) nor an OpenType tag "
                                                   "(smcp, +smcp, -liga, smcp=0)");
                return false;
            }
        } else if (arg == "--direction") {
            if (!parseDirection(value, options.direction)) {
                usage = "--direction '" + value + "' is not ltr, rtl, ttb or btt (or h, v)";
                return false;
            }
        } else if (arg == "--text" || arg == "--unicodes" || arg == "--text-file") {
            options.hasText = true;
            options.textOption = arg;
            if (arg == "--text") {
                options.text = value;
            } else if (arg == "--text-file") {
                options.textFile = value;
            } else if (!parseUnicodes(value, options.text)) {
                usage = "--unicodes '" + value + "' is not a list of code points (U+0041,U+0042)";
                return false;
            }
        } else if (arg == "--clusters") {
            options.clusters = true;
        } else if (arg == "--keep-deleted") {
            options.keepDeleted = true;
        } else if (arg == "--names") {
            options.report.names = true;
            options.ignoredByList.push_back(arg);
        } else if (arg == "--json") {
            options.report.json = true;
        } else if (arg == "--dump") {
            options.report.dump = true;
            options.ignoredByList.push_back(arg);
        } else if (arg == "--explain") {
            options.report.explain = true;
        } else if (arg == "--hex") {
            options.report.hex = true;
            options.ignoredByList.push_back(arg);
        } else if (arg == "--list") {
            options.report.list = true;
        } else if (arg == "--check") {
            options.report.check = true;
        } else {
            usage = "unknown option '" + arg + "' (see --help)";
            return false;
        }
    }
    if (!options.font.empty() && !options.subtable.empty()) {
        usage = "--subtable cannot be used with --font";
        return false;
    }
    if (options.hasIndex && options.font.empty()) {
        usage = "--index needs --font";
        return false;
    }
    if (options.report.list && options.font.empty()) {
        usage = "--list needs --font";
        return false;
    }
    if (options.report.list && (options.glyphsGiven || options.hasText || options.report.explain)) {
        usage = "--list takes no glyphs, --text or --explain";
        return false;
    }
    if (options.report.check && (options.font.empty() || options.glyphsGiven || options.hasText ||
                                 options.report.list || options.report.explain || options.report.dump)) {
        usage = "--check needs --font and takes no glyphs, --text, --list, --explain or --dump";
        return false;
    }
    if (options.hasText && options.font.empty()) {
        usage = options.textOption + " needs --font (its 'cmap' maps the text)";
        return false;
    }
    if (options.hasText && options.glyphsGiven) {
        usage = options.textOption + " takes no glyphs besides";
        return false;
    }
    const bool readsGlyphs = !options.report.list && !options.report.check && !options.glyphsGiven &&
                             !(options.hasText && options.textFile != "-") && !options.report.dump;
    if ((options.font == "-" || options.subtable == "-") && (readsGlyphs || options.textFile == "-")) {
        usage = std::string(options.font == "-" ? "--font" : "--subtable") +
                " - reads standard input: give the glyphs as arguments or with --text";
        return false;
    }
    return true;
}

void readTokensFromInput(std::vector<std::string> &tokens)
{
    std::string token;
    while (std::cin >> token) {
        tokens.push_back(token);
    }
}

// A glyph value, a name from the font's 'post', or gidN.
bool resolveGlyph(const std::string &token, const GlyphNames &names, bool haveFont, uint32_t &glyph,
                  std::string &usage)
{
    if (parseGlyph(token, glyph)) {
        return true;
    }
    LEErrorCode status = LE_NO_ERROR;
    GlyphName name;
    name.text = token.c_str();
    name.length = static_cast<uint32_t>(token.size());
    if (names.findGlyph(name, glyph, status)) {
        return true;
    }
    uint64_t n;
    if (token.compare(0, 3, "gid") == 0 && parseNumber(token.substr(3), 0xFFFF, n) && token.substr(3, 2) != "0x") {
        glyph = static_cast<uint32_t>(n);
        return true;
    }
    usage = badGlyph(token) + (haveFont ? " or a glyph name of the font" : "");
    return false;
}

// The code points of UTF-8 text; false for bytes that are no UTF-8.
bool decodeUtf8(const std::string &text, std::vector<uint32_t> &codePoints)
{
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = utf8Sequence(text, i, codePoint);
        if (length == 0) {
            return false;
        }
        codePoints.push_back(codePoint);
        i += length;
    }
    return true;
}

// `clusters`, where given, go into the JSON document, and with
// `showClusters` beside each glyph of the text.
int finish(const TextReport &report, const std::vector<uint32_t> &input, const std::vector<uint32_t> *run,
           bool json, const std::vector<uint32_t> *clusters = nullptr, bool showClusters = false)
{
    if (json) {
        std::cout << report.json(input, run, clusters);
    } else {
        for (const std::string &line : report.lines) {
            std::cout << line << "\n";
        }
        if (run != nullptr) {
            std::string text;
            for (size_t i = 0; i < run->size(); i += 1) {
                text += (i == 0 ? "" : " ") + report.formatGlyph((*run)[i]);
                if (showClusters && clusters != nullptr) {
                    text += formatText("=%u", (*clusters)[i]);
                }
            }
            std::cout << text << "\n";
        }
    }
    std::cout.flush();
    for (const auto *list : {&report.notes, &report.warnings, &report.faults}) {
        for (const std::string &message : *list) {
            std::cerr << "morx-subst: " << message << "\n";
        }
    }
    if (report.usageFault) {
        return 2;
    }
    return report.faults.empty() ? 0 : 1;
}

// One raw subtable, outside any chain, through the driver's own step;
// one that nothing could apply is a fault.
void applyRawSubtable(const LETableReference &bytes, const MorxSettings &settings, GlyphRun &run,
                      TextReport &report)
{
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(bytes, success);
    if (U_FAILURE(success)) {
        report.addFault(formatText("%u bytes do not hold a 12-byte morph subtable header", bytes.length));
        return;
    }
    MorxSubtableInfo info{kNoChain, 0, 0, subtable.length, subtable->coverage.get(), subtable->subtableFeatures.get(),
                          0xFFFFFFFFu, subtable->getType(), -1, SubtableOutcome::applied, false, StateTableShape()};
    applyMorphSubtable(subtable, info, settings, run, success, &report);
    if (info.outcome == SubtableOutcome::unsupportedType) {
        report.addFault(formatText("subtable type %u has no processor", info.type));
    } else if (info.outcome == SubtableOutcome::unknownLookupFormat) {
        report.addFault(formatText("lookup format %d has no processor", info.lookupFormat));
    } else if (info.outcome == SubtableOutcome::directionOff) {
        report.addNote("its coverage rules out the direction: the run is unchanged");
    }
}

int usageError(const std::string &usage)
{
    std::cerr << "morx-subst: " << usage << "\n";
    return 2;
}

int run(int argc, char **argv)
{
    bool done;
    Options options;
    std::string usage;
    if (!parseArguments(argc, argv, options, done, usage)) {
        return usageError(usage);
    }
    if (done) {
        return 0;
    }
    // --dump alone prints the lookups and no run.
    const bool dumpOnly = options.report.dump && !options.glyphsGiven && !options.hasText;
    if (!options.report.list && !options.report.check && !options.glyphsGiven && !options.hasText && !dumpOnly) {
        if (isatty(STDIN_FILENO) != 0) {
            // Nobody is typing glyphs at a terminal that called us bare.
            std::cerr << kUsage;
            return 2;
        }
        readTokensFromInput(options.tokens);
    }

    const bool builtIn = options.font.empty() && options.subtable.empty();
    const std::string source = builtIn ? std::string("example subtable")
                               : options.font.empty() ? options.subtable
                                                      : options.font;
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = sizeof kExampleSubtable;
    const uint8_t *data = kExampleSubtable;
    if (!builtIn) {
        std::string error;
        if (!readFile(source, bytes, size, error)) {
            // Still one JSON document with --json, holding the fault.
            TextReport unread(source, options.report);
            unread.addFault(error);
            return finish(unread, {}, nullptr, options.report.json);
        }
        data = bytes.get();
    }
    const LETableReference file(data, size);
    TextReport report(source, options.report);

    // The font's glyph count, names and character map, for the run and
    // the explanations; the driver reads the same tables itself.
    // A font that cannot be read has none of them; the driver reports why.
    LEErrorCode fontStatus = LE_NO_ERROR;
    const bool haveFont = !options.font.empty();
    FontFileFault openFault;
    const FontFile font(file, haveFont ? options.index : 0, fontStatus, &openFault);
    if (haveFont && openFault.kind == FontFileFault::fontIndex) {
        // A bad --index first, before anything is said of the font's tables.
        report.fontFault(openFault);
        return finish(report, {}, nullptr, options.report.json);
    }
    for (const std::string &ignored : options.ignoredByList) {
        if (options.report.list) {
            report.addNote("--list ignores " + ignored);
        }
    }
    const bool fontRead = haveFont && U_SUCCESS(fontStatus);
    const uint32_t glyphCount = fontRead ? font.getGlyphCount() : kUnknownGlyphCount;
    LEErrorCode namesStatus = LE_NO_ERROR;
    const GlyphNames names(fontRead ? font.getTable(makeTag('p', 'o', 's', 't'), namesStatus)
                                    : LETableReference(nullptr, 0),
                           fontRead ? font.getTable(makeTag('C', 'F', 'F', ' '), namesStatus)
                                    : LETableReference(nullptr, 0),
                           glyphCount, namesStatus);
    if (U_FAILURE(namesStatus) && options.report.names) {
        report.addNote("its 'post' or 'CFF ' table runs past its bounds: glyphs are named gidN");
    }
    report.setGlyphCount(glyphCount);
    if (options.report.list && fontRead) {
        // The chains' feature entries, which the listing shows under each chain.
        LEErrorCode listStatus = LE_NO_ERROR;
        const LETableReference morx = font.getTable(makeTag('m', 'o', 'r', 'x'), listStatus);
        if (!morx.isEmpty()) {
            std::vector<MorxFeatureEntry> entries(listMorxFeatures(morx, nullptr, 0, listStatus));
            listStatus = LE_NO_ERROR;
            listMorxFeatures(morx, entries.data(), static_cast<uint32_t>(entries.size()), listStatus);
            report.setFeatureEntries(std::move(entries));
        }
    }
    report.setGlyphNames(&names);

    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> textClusters; // for text: each glyph's code point cluster
    for (const std::string &token : options.tokens) {
        uint32_t glyph;
        if (!resolveGlyph(token, names, haveFont, glyph, usage)) {
            return usageError((options.glyphsGiven ? "" : "standard input: ") + usage);
        }
        glyphs.push_back(glyph);
    }
    if (options.hasText) {
        if (!options.textFile.empty()) {
            std::unique_ptr<uint8_t[]> textBytes;
            uint32_t textSize = 0;
            std::string error;
            if (!readFile(options.textFile, textBytes, textSize, error)) {
                report.addFault("--text-file " + options.textFile + ": " + error);
                return finish(report, {}, nullptr, options.report.json);
            }
            options.text.assign(reinterpret_cast<const char *>(textBytes.get()), textSize);
            // The file's last line break ends the text; it is not part of it.
            if (!options.text.empty() && options.text.back() == '\n') {
                options.text.pop_back();
                if (!options.text.empty() && options.text.back() == '\r') {
                    options.text.pop_back();
                }
            }
        }
        std::vector<uint32_t> codePoints;
        if (!decodeUtf8(options.text, codePoints)) {
            return usageError(options.textFile.empty() ? options.textOption + ": the string is not UTF-8"
                                                       : "--text-file " + options.textFile + ": the text is not UTF-8");
        }
        std::string().swap(options.text);
        LEErrorCode cmapStatus = LE_NO_ERROR;
        const CharacterMap characters(font.getTable(makeTag('c', 'm', 'a', 'p'), cmapStatus), cmapStatus);
        if (!characters.isValid()) {
            report.addNote("the font has no Unicode 'cmap' subtable (formats 4 and 12): every code point is glyph 0");
        }
        // Clusters, mirroring, decomposition, mark order and composition
        // as hb-shape makes them before 'morx'.
        prepareText(codePoints, textClusters, characters, isBackward(options.direction), cmapStatus);
        // One note for each code point with no glyph, in the order they
        // first appear, with how often.
        std::vector<std::pair<uint32_t, size_t>> unmapped;
        std::unordered_map<uint32_t, size_t> unmappedAt;
        glyphs.reserve(codePoints.size());
        for (const uint32_t codePoint : codePoints) {
            const uint32_t glyph = characters.glyphFor(codePoint, cmapStatus);
            if (glyph == 0) {
                const auto found = unmappedAt.emplace(codePoint, unmapped.size());
                if (found.second) {
                    unmapped.push_back({codePoint, 0});
                }
                unmapped[found.first->second].second += 1;
            }
            glyphs.push_back(glyph);
        }
        std::vector<uint32_t>().swap(codePoints);
        for (const auto &u : unmapped) {
            report.addNote(formatText("U+%04X has no glyph in the font's 'cmap': glyph 0 stands for it (%zu %s)",
                                      u.first, u.second, u.second == 1 ? "time" : "times"));
        }
        if (U_FAILURE(cmapStatus)) {
            report.addFault("its 'cmap' table runs past its bounds: code points it could not map are glyph 0");
        }
    }
    // The run as given, which only --json prints beside the result.
    const std::vector<uint32_t> input = options.report.json ? glyphs : std::vector<uint32_t>();

    if (options.report.check) {
        MorxSettings checkSettings;
        checkSettings.offsets = options.report.offsets;
        MorxCheckResult result;
        LEErrorCode checkStatus = LE_NO_ERROR;
        FontFileFault checkFault;
        checkFontMorx(file, options.index, checkSettings, result, checkStatus, &report, &checkFault);
        report.fontFault(checkFault);
        std::cout << (options.report.json ? report.json(input, nullptr) : report.checkText());
        std::cout.flush();
        return report.usageFault ? 2 : report.faults.empty() ? 0 : 1;
    }

    MorxSettings settings;
    settings.features = options.features.data();
    settings.featureCount = static_cast<uint32_t>(options.features.size());
    settings.openTypeFeatures = options.openTypeFeatures.data();
    settings.openTypeFeatureCount = static_cast<uint32_t>(options.openTypeFeatures.size());
    settings.direction = options.direction;
    settings.offsets = options.report.offsets;
    settings.keepDeleted = options.keepDeleted;
    GlyphRun run;
    LEErrorCode success = LE_NO_ERROR;
    run.assign(glyphs.data(), textClusters.empty() ? nullptr : textClusters.data(),
               static_cast<uint32_t>(glyphs.size()), success);
    if (U_FAILURE(success)) {
        report.addFault(formatText("a run of %zu glyphs cannot be held", glyphs.size()));
        return finish(report, input, nullptr, options.report.json);
    }

    if (!haveFont) {
        applyRawSubtable(file, settings, run, report);
        if (!options.keepDeleted) {
            removeDeletedGlyphs(run, settings.direction); // the end of this one-subtable pass
        }
        glyphs.assign(run.glyphs(), run.glyphs() + run.size());
        const std::vector<uint32_t> clusters(run.clusters(), run.clusters() + run.size());
        return finish(report, input, dumpOnly ? nullptr : &glyphs, options.report.json, &clusters, options.clusters);
    }

    FontFileFault fontFault;
    const bool hasMorx =
        applyFontMorx(file, options.index, settings, run, success, &report, &fontFault) == FontMorx::applied;
    glyphs.assign(run.glyphs(), run.glyphs() + run.size());
    const std::vector<uint32_t> clusters(run.clusters(), run.clusters() + run.size());
    report.fontFault(fontFault);
    // A run is printed unless the font itself could not be read.
    const bool printRun =
        !options.report.list && !dumpOnly && (hasMorx || fontFault.kind == FontFileFault::tableMissing);
    if (U_FAILURE(success) && report.faults.empty()) {
        report.addFault("the driver reported LE_OUT_OF_BOUNDS_ERROR");
    }
    return finish(report, input, printRun ? &glyphs : nullptr, options.report.json, &clusters, options.clusters);
}

} // namespace

int main(int argc, char **argv)
{
    const int status = run(argc, argv);
    // A result that never reached standard output (a full disk, a closed
    // pipe) is a failure, whatever the run said.
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int writeErrno = errno;
    if (!std::cout || !flushed || std::ferror(stdout) != 0) {
        std::cerr << "morx-subst: cannot write to standard output"
                  << (writeErrno != 0 ? std::string(": ") + std::strerror(writeErrno) : std::string()) << "\n";
        return 1;
    }
    return status;
}
