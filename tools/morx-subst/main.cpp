// morx-subst: applies a font's segment-array non-contextual substitutions
// ('morx' subtables of type 4 with lookup format 4) to a run of glyphs.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/morx-subst/MorxDriver.h"

using namespace zembri_48;

namespace {

constexpr const char *kVersion = "morx-subst 0.1.0";

constexpr const char *kUsage =
    "usage: morx-subst [--font FILE [--index N] | --subtable FILE] [--explain] [--hex] [GLYPH...]\n"
    "       morx-subst --font FILE [--index N] --list\n"
    "\n"
    "Applies the segment-array non-contextual substitutions (morph subtables of\n"
    "type 4 with lookup format 4) of a font's 'morx' table to a run of glyphs\n"
    "and prints the substituted run on one line.\n"
    "\n"
    "  --font FILE      a TrueType/OpenType font or collection: every enabled\n"
    "                   segment-array subtable, in chain and subtable order\n"
    "  --index N        the font of a collection (default 0)\n"
    "  --subtable FILE  one raw morph subtable, from the first byte of its\n"
    "                   12-byte header\n"
    "                   with neither, a built-in example subtable (10..12 -> 100..102)\n"
    "  --explain        a line per glyph and subtable: the segment found, the\n"
    "                   glyph-array entry's byte offset from the subtable's first\n"
    "                   byte, and the result or why the glyph was left alone\n"
    "  --list           the font's chains and subtables and which a run uses\n"
    "  --hex            print glyph values in hexadecimal\n"
    "  --help, --version\n"
    "\n"
    "GLYPH values are decimal or 0x hexadecimal, 32 bits each; with none given,\n"
    "whitespace-separated values are read from standard input. A segment's value\n"
    "is a signed byte offset from the first byte of the morph subtable.\n"
    "\n"
    "Exit status: 0 success, 1 a fault in the font data or a file that cannot be\n"
    "read (the run is still printed where one could be made), 2 a usage error.\n";

// The built-in example: a 100-byte subtable whose one segment covers the
// glyphs 10 to 12 with its glyph array (100, 101, 102) at byte 40.
const uint8_t kExampleSubtable[100] = {
    0, 0, 0, 100, 0, 0, 0, 4, 0, 0, 0, 1,          // length 100, type 4, sub-feature flags 1
    0, 4, 0, 6, 0, 2, 0, 12, 0, 1, 0, 0,           // lookup format 4; unitSize 6, nUnits 2
    0, 12, 0, 10, 0, 40,                           // segment 10..12, glyph array at byte 40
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
// end is a fault the sanitizers see.
bool readFile(const std::string &path, std::unique_ptr<uint8_t[]> &bytes, uint32_t &size, std::string &error)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    const std::streamoff end = in.tellg();
    if (end < 0 || static_cast<uint64_t>(end) >= 0xFFFFFFFFu) {
        error = path + ": cannot read: not a regular file or larger than 4 GiB";
        return false;
    }
    size = static_cast<uint32_t>(end);
    bytes.reset(new uint8_t[size == 0 ? 1 : size]);
    in.seekg(0);
    if (size != 0 && !in.read(reinterpret_cast<char *>(bytes.get()), static_cast<std::streamsize>(size))) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    return true;
}

struct Options {
    std::string font;
    std::string subtable;
    bool hasIndex = false;
    uint32_t index = 0;
    bool list = false;
    DriverSettings settings;
    std::vector<uint32_t> glyphs;
    bool glyphsGiven = false;
};

// False with `usage` set on a usage error.
bool parseArguments(int argc, char **argv, Options &options, bool &done, std::string &usage)
{
    done = false;
    for (int i = 1; i < argc; i += 1) {
        const std::string arg = argv[i];
        const char *needs = arg == "--font" || arg == "--subtable" ? "a FILE" : arg == "--index" ? "a font index N" : nullptr;
        if (needs != nullptr && i + 1 >= argc) {
            usage = arg + " needs " + needs;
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
        } else if (arg == "--font") {
            options.font = argv[++i];
        } else if (arg == "--subtable") {
            options.subtable = argv[++i];
        } else if (arg == "--index") {
            const std::string text = argv[++i];
            uint64_t n;
            if (!parseNumber(text, 0xFFFFFFFFu, n)) {
                usage = "--index '" + text + "' is not a font index";
            return false;
            }
            options.hasIndex = true;
            options.index = static_cast<uint32_t>(n);
        } else if (arg == "--explain") {
            options.settings.explain = true;
        } else if (arg == "--hex") {
            options.settings.hex = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (!arg.empty() && arg[0] == '-') {
            usage = "unknown option '" + arg + "' (see --help)";
            return false;
        } else {
            uint32_t glyph;
            if (!parseGlyph(arg, glyph)) {
                usage = badGlyph(arg);
            return false;
            }
            options.glyphs.push_back(glyph);
            options.glyphsGiven = true;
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
    if (options.list && options.font.empty()) {
        usage = "--list needs --font";
            return false;
    }
    if (options.list && (options.glyphsGiven || options.settings.explain)) {
        usage = "--list takes no glyphs and no --explain";
            return false;
    }
    return true;
}

bool readGlyphsFromInput(std::vector<uint32_t> &glyphs, std::string &usage)
{
    std::string token;
    while (std::cin >> token) {
        uint32_t glyph;
        if (!parseGlyph(token, glyph)) {
            usage = "standard input: " + badGlyph(token);
            return false;
        }
        glyphs.push_back(glyph);
    }
    return true;
}

int finish(MorxDriver &driver, const std::vector<uint32_t> *run)
{
    DriverReport &report = driver.report();
    for (const std::string &line : report.lines) {
        std::cout << line << "\n";
    }
    if (run != nullptr) {
        std::string text;
        for (size_t i = 0; i < run->size(); i += 1) {
            text += (i == 0 ? "" : " ") + driver.formatGlyph((*run)[i]);
        }
        std::cout << text << "\n";
    }
    std::cout.flush();
    for (const std::string &fault : report.faults) {
        std::cerr << "morx-subst: " << fault << "\n";
    }
    if (report.usageFault) {
        return 2;
    }
    return report.faults.empty() ? 0 : 1;
}

int run(int argc, char **argv)
{
    bool done;
    Options options;
    std::string usage;
    if (!parseArguments(argc, argv, options, done, usage) ||
        (!done && !options.list && !options.glyphsGiven && !readGlyphsFromInput(options.glyphs, usage))) {
        std::cerr << "morx-subst: " << usage << "\n";
        return 2;
    }
    if (done) {
        return 0;
    }
    std::vector<uint32_t> &glyphs = options.glyphs;

    if (options.font.empty()) {
        std::unique_ptr<uint8_t[]> bytes;
        uint32_t size = sizeof kExampleSubtable;
        const uint8_t *data = kExampleSubtable;
        std::string source = "example subtable";
        if (!options.subtable.empty()) {
            std::string error;
            if (!readFile(options.subtable, bytes, size, error)) {
                std::cerr << "morx-subst: " << error << "\n";
                return 1;
            }
            data = bytes.get();
            source = options.subtable;
        }
        MorxDriver driver(source, options.settings);
        driver.applyRawSubtable(LETableReference(data, size), glyphs);
        return finish(driver, &glyphs);
    }

    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;
    std::string error;
    if (!readFile(options.font, bytes, size, error)) {
        std::cerr << "morx-subst: " << error << "\n";
        return 1;
    }
    MorxDriver driver(options.font, options.settings);
    const LETableReference file(bytes.get(), size);
    uint32_t morxOffset = 0;
    uint32_t morxLength = 0;
    if (!driver.locateMorx(file, options.index, morxOffset, morxLength)) {
        return finish(driver, nullptr);
    }
    LEErrorCode success = LE_NO_ERROR;
    const LETableReference morx(file, morxOffset, morxLength, success);
    if (options.list) {
        driver.listMorx(morx);
        return finish(driver, nullptr);
    }
    driver.applyMorx(morx, glyphs);
    return finish(driver, &glyphs);
}

} // namespace

int main(int argc, char **argv)
{
    return run(argc, argv);
}
