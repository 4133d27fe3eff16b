// morx-subst: applies a font's 'morx' table, every subtable type, to a run of
// glyphs, and shows what each subtable did. run() takes it step by step:
// the command line, the file, the font's own tables, the glyphs or the
// text, then the check or the pass, and the report.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "morph/MorxCheck.h"
#include "morph/MorxDeepCheck.h"
#include "morph/MorphTables.h"
#include "morph/MorxDriver.h"
#include "sfnt/FontFile.h"
#include "sfnt/GlyphNames.h"
#include "sfnt/NameTable.h"
#include "text/TextRun.h"
#include "tools/morx-subst/CommandLine.h"
#include "tools/morx-subst/FileBytes.h"
#include "tools/morx-subst/GlyphInput.h"
#include "tools/morx-subst/InspectorPage.h"
#include "tools/morx-subst/ReportText.h"
#include "tools/morx-subst/StatusName.h"
#include "tools/morx-subst/TextReport.h"

using namespace zembri_48;

namespace {

// A fault's sentence from a describer of the library's, however long.
template <class Fault, class Describe>
std::string describe(const Fault &fault, Describe describer)
{
    std::string text(describer(fault, nullptr, 0), '\0');
    describer(fault, &text[0], text.size() + 1);
    return text;
}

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

// The bytes the tool applies: a font, a raw subtable, or the built-in
// example.
struct Source {
    std::string name;
    std::unique_ptr<uint8_t[]> bytes;
    const uint8_t *data = kExampleSubtable;
    uint32_t size = sizeof kExampleSubtable;
};

// False with `error` when the file cannot be read.
bool readSource(const Options &options, Source &source, std::string &error)
{
    const bool builtIn = options.font.empty() && options.subtable.empty();
    source.name = builtIn ? std::string("example subtable") : options.font.empty() ? options.subtable : options.font;
    if (builtIn) {
        return true;
    }
    if (!readFile(source.name, source.bytes, source.size, error)) {
        return false;
    }
    source.data = source.bytes.get();
    return true;
}

// The font's glyph count and names, for the run and the explanations; the
// driver reads the same tables itself. A font that cannot be read has
// neither, and the driver reports why; without --font there is no font.
struct FontTables {
    FontTables(const LETableReference &file, const Options &options)
        : given(!options.font.empty()), font(file, given ? options.index : 0, status, &openFault),
          read(given && U_SUCCESS(status)), glyphCount(read ? font.getGlyphCount() : kUnknownGlyphCount),
          names(read ? font.getTable(makeTag('p', 'o', 's', 't'), namesStatus) : LETableReference(nullptr, 0),
                read ? font.getTable(makeTag('C', 'F', 'F', ' '), namesStatus) : LETableReference(nullptr, 0),
                glyphCount, namesStatus),
          characters(read ? font.getTable(makeTag('c', 'm', 'a', 'p'), cmapStatus) : LETableReference(nullptr, 0),
                     cmapStatus)
    {
    }

    const bool given; // --font
    LEErrorCode status = LE_NO_ERROR;
    FontFileFault openFault;
    const FontFile font;
    const bool read;
    const uint32_t glyphCount;
    LEErrorCode namesStatus = LE_NO_ERROR;
    const GlyphNames names;
    LEErrorCode cmapStatus = LE_NO_ERROR;
    const CharacterMap characters; // for text
};

// The font's feature settings, for --list; a broken 'feat' or 'name'
// table is a fault, and the listing goes on without it.
void listFontFeaturesOf(const FontFile &font, TextReport &report)
{
    LEErrorCode status = LE_NO_ERROR;
    FontFeaturesFault fault;
    std::vector<FontFeatureSetting> settings(listFontFeatures(font, "en", nullptr, 0, status, &fault));
    status = LE_NO_ERROR;
    fault = FontFeaturesFault();
    settings.resize(listFontFeatures(font, "en", settings.data(), static_cast<uint32_t>(settings.size()), status, &fault));
    for (const auto &text : {describe(fault.feat, describeFeatFault), describe(fault.name, describeNameFault)}) {
        if (!text.empty()) {
            report.addFault(text);
        }
    }
    LEErrorCode nameStatus = LE_NO_ERROR;
    const NameTable names(font.getTable(makeTag('n', 'a', 'm', 'e'), nameStatus), nameStatus);
    report.setFontFeatures(std::move(settings), names);
}

// What the report knows of the font before any run: the options --list
// ignores, names that could not be read, the glyph count and names, and
// for --list the chains' feature entries.
void describeFont(const Options &options, const FontTables &tables, TextReport &report)
{
    for (const std::string &ignored : options.ignoredByList) {
        if (options.report.list) {
            report.addNote("--list ignores " + ignored);
        }
    }
    if (U_FAILURE(tables.namesStatus) && options.report.names) {
        report.addNote("its 'post' or 'CFF ' table runs past its bounds: glyphs are named gidN");
    }
    report.setGlyphCount(tables.glyphCount);
    if (tables.read) {
        // The table the walk will read, for what is said before it: the
        // 'mort' of a font that has no 'morx'.
        LEErrorCode tableStatus = LE_NO_ERROR;
        if (tables.font.getTable(makeTag('m', 'o', 'r', 'x'), tableStatus).isEmpty() && U_SUCCESS(tableStatus) &&
            !tables.font.getTable(makeTag('m', 'o', 'r', 't'), tableStatus).isEmpty()) {
            report.setTable(MorphTable::mort);
        }
    }
    if ((options.report.list || options.report.html) && tables.read) {
        // The chains' feature entries, which the listing shows under each
        // chain and the page beside each subtable.
        LEErrorCode listStatus = LE_NO_ERROR;
        LETableReference morx = tables.font.getTable(makeTag('m', 'o', 'r', 'x'), listStatus);
        MorphTable kind = MorphTable::morx;
        if (morx.isEmpty() && U_SUCCESS(listStatus)) {
            // The 'mort' of a font that has no 'morx', as the walk reads it.
            morx = tables.font.getTable(makeTag('m', 'o', 'r', 't'), listStatus);
            kind = MorphTable::mort;
        }
        if (!morx.isEmpty()) {
            std::vector<MorxFeatureEntry> entries(listMorxFeatures(morx, nullptr, 0, listStatus, kind));
            listStatus = LE_NO_ERROR;
            listMorxFeatures(morx, entries.data(), static_cast<uint32_t>(entries.size()), listStatus, kind);
            report.setFeatureEntries(std::move(entries));
        }
        if (options.report.list) {
            listFontFeaturesOf(tables.font, report);
        }
    }
    report.setGlyphNames(&tables.names);
    report.setCharacterMap(&tables.characters);
}

// The glyphs given as values or names, in `glyphs`; false with `usage` set.
bool resolveTokens(const Options &options, const FontTables &tables, std::vector<uint32_t> &glyphs,
                   std::string &usage)
{
    for (const std::string &token : options.tokens) {
        uint32_t glyph;
        if (!resolveGlyph(token, tables.names, tables.given, glyph, usage)) {
            usage = (options.glyphsGiven ? "" : "standard input: ") + usage;
            return false;
        }
        glyphs.push_back(glyph);
    }
    return true;
}

// The run's glyphs as one line (GLYPH=CLUSTER with `showClusters`),
// written from the run in pieces as they are made.
void writeRun(const TextReport &report, const GlyphRun &run, bool showClusters)
{
    std::string piece;
    for (uint32_t i = 0; i < run.size(); i += 1) {
        if (i != 0) {
            piece += ' ';
        }
        report.appendGlyph(piece, run.glyph(i));
        if (showClusters) {
            piece += '=';
            appendNumber(piece, run.cluster(i));
        }
        if (piece.size() >= kOutputPiece) {
            std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    }
    piece += '\n';
    std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

// The run in hb-shape's text or JSON format: `[name=cluster|...]` or
// `[{"g":name,"cl":cluster},...]`, in visual order (a backward run
// reversed), and an empty line for an empty run, as hb-shape prints them.
void writeHbRun(const TextReport &report, const GlyphRun &run, const Options &options, bool backward)
{
    const bool json = options.output == Options::Output::hbJson;
    const uint32_t size = run.size();
    std::string piece;
    if (size != 0) {
        piece += '[';
    }
    for (uint32_t k = 0; k < size; k += 1) {
        const uint32_t i = backward ? size - 1 - k : k;
        if (k != 0) {
            piece += json ? ',' : '|';
        }
        if (json) {
            piece += "{\"g\":";
            if (options.hbNames) {
                piece += jsonString(report.formatGlyph(run.glyph(i)));
            } else {
                report.appendGlyph(piece, run.glyph(i));
            }
        } else {
            report.appendGlyph(piece, run.glyph(i));
        }
        if (options.hbClusters) {
            piece += json ? ",\"cl\":" : "=";
            appendNumber(piece, run.cluster(i));
        }
        if (json) {
            piece += '}';
        }
        if (piece.size() >= kOutputPiece) {
            std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            piece.clear();
        }
    }
    if (size != 0) {
        piece += ']';
    }
    piece += '\n';
    std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

// What a run's report puts on standard output: the JSON document, or the
// listing and explanation lines, then the run (when `run` is given and
// `printRun` says so) in the format asked for.
void writeOutput(const TextReport &report, const std::vector<uint32_t> &input, const Options &options,
                 const GlyphRun *run = nullptr, bool printRun = false, bool backward = false)
{
    if (options.report.json) {
        report.writeJson(std::cout, input, run, printRun);
        return;
    }
    for (const std::string &line : report.lines) {
        std::cout << line << "\n";
    }
    if (run != nullptr && printRun) {
        if (options.output == Options::Output::own) {
            writeRun(report, *run, options.clusters);
        } else {
            writeHbRun(report, *run, options, backward);
        }
    }
}

// The report's messages on standard error, and the exit status they make.
int finishMessages(const TextReport &report)
{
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

int finish(const TextReport &report, const std::vector<uint32_t> &input, const Options &options)
{
    writeOutput(report, input, options);
    return finishMessages(report);
}

// One raw subtable, outside any chain, through the driver's own step;
// one that nothing could apply is a fault. It is given to be applied:
// there is no chain whose flags could leave it off, and its coverage
// decides only against a direction the caller gave (`directionGiven`).
// A note says what a chain or the direction would have decided.
void applyRawSubtable(const LETableReference &bytes, const MorxSettings &settings, const std::string &directionGiven,
                      GlyphRun &run, TextReport &report)
{
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(bytes, success);
    if (U_FAILURE(success)) {
        report.addFault(formatText("%u bytes do not hold a 12-byte morph subtable header", bytes.length));
        return;
    }
    const uint32_t coverage = subtable->coverage.get();
    const uint32_t flags = subtable->subtableFeatures.get();
    MorxSubtableInfo info{kNoChain, 0, 0, subtable.length, coverage, flags,
                          0xFFFFFFFFu, subtable->getType(), -1, SubtableOutcome::applied, false, StateTableShape()};
    report.setRawHeader(coverage, flags);
    if (flags == 0) {
        info.subFeatureFlags = 0xFFFFFFFFu; // any flag meets the chain flags 0xFFFFFFFF
        report.addNote(formatText("sub-feature flags 0x%08X would leave it off in a chain: it runs all the same", flags));
    }
    const bool vertical = isVertical(settings.direction);
    const char *coverageSays = (coverage & kCoverageVertical) != 0 ? "vertical" : "horizontal";
    const bool coverageRulesOut =
        (coverage & kCoverageAllDirections) == 0 && ((coverage & kCoverageVertical) != 0) != vertical;
    if (coverageRulesOut && directionGiven.empty()) {
        // Bit 29 lets it run; the order bits, which say whether a state
        // machine runs backward, stay as they are.
        info.coverage |= kCoverageAllDirections;
        report.addNote(formatText("coverage 0x%08X says %s text only: a chain would leave it off on this %s run; it "
                                  "runs all the same (give --direction to keep to the coverage)",
                                  coverage, coverageSays, vertical ? "vertical" : "horizontal"));
    }
    applyMorphSubtable(subtable, info, settings, run, success, &report);
    if (info.outcome == SubtableOutcome::unsupportedType) {
        report.addFault(formatText("subtable type %u has no processor", info.type));
    } else if (info.outcome == SubtableOutcome::unknownLookupFormat) {
        report.addFault(formatText("lookup format %d has no processor", info.lookupFormat));
    } else if (info.outcome == SubtableOutcome::directionOff) {
        report.addNote(formatText("coverage 0x%08X says %s text only, and --direction %s is %s: the run is unchanged",
                                  coverage, coverageSays, directionGiven.c_str(), vertical ? "vertical" : "horizontal"));
    }
}

int usageError(const std::string &usage)
{
    std::cerr << "morx-subst: " << usage << "\n";
    return 2;
}

// --check: the whole table checked, nothing applied, every fault and note
// a line.
int checkTable(const LETableReference &file, const Options &options, const std::vector<uint32_t> &input,
               TextReport &report)
{
    MorxSettings checkSettings;
    checkSettings.offsets = options.report.offsets;
    MorxCheckResult result;
    LEErrorCode checkStatus = LE_NO_ERROR;
    FontFileFault checkFault;
    const FontMorx found = checkFontMorx(file, options.index, checkSettings, result, checkStatus, &report, &checkFault);
    report.fontFault(checkFault);
    if (options.report.deepCheck && found == FontMorx::applied) {
        // The structure's faults are said above; the deep check adds what
        // a run of the state machines can meet, then one summary line.
        MorxDeepCheckResult deep;
        LEErrorCode deepStatus = LE_NO_ERROR;
        checkFontMorxDeep(file, options.index, checkSettings, deep, deepStatus, &report);
        report.lines.push_back(formatText(
            "deep check: %u %s, %u %s (%u state %s), %llu %s reached, %llu %s taken%s", deep.chains,
            deep.chains == 1 ? "chain" : "chains", deep.subtables, deep.subtables == 1 ? "subtable" : "subtables",
            deep.stateMachines, deep.stateMachines == 1 ? "machine" : "machines",
            static_cast<unsigned long long>(deep.states), deep.states == 1 ? "state" : "states",
            static_cast<unsigned long long>(deep.entries), deep.entries == 1 ? "entry" : "entries",
            deep.cut ? "; a search stopped at its bound" : ""));
    }
    if (options.report.json) {
        report.writeJson(std::cout, input);
    } else {
        std::cout << report.checkText();
        for (const std::string &line : report.lines) {
            std::cout << line << "\n";
        }
    }
    std::cout.flush();
    return report.usageFault ? 2 : report.faults.empty() ? 0 : 1;
}

// The driver's settings as the options give them; they point into
// `options`, which must outlive them.
MorxSettings driverSettings(const Options &options, TextDirection direction)
{
    MorxSettings settings;
    settings.features = options.features.data();
    settings.featureCount = static_cast<uint32_t>(options.features.size());
    settings.openTypeFeatures = options.openTypeFeatures.data();
    settings.openTypeFeatureCount = static_cast<uint32_t>(options.openTypeFeatures.size());
    settings.direction = direction;
    settings.offsets = options.report.offsets;
    settings.keepDeleted = options.keepDeleted;
    return settings;
}

// The pass over one run: every chain of the font's 'morx' table (--font),
// or the one subtable of --subtable or the built-in example, its deleted
// glyphs then removed unless kept; then the characters hb-shape hides,
// hidden (`textMap`, for text). Says whether the run is to be printed:
// unless the font itself could not be read, or only a listing or the
// lookups were asked for.
bool applyPass(const LETableReference &file, const MorxSettings &settings, bool fontGiven, bool dumpOnly,
               const Options &options, const CharacterMap *textMap, GlyphRun &run, TextReport &report)
{
    bool printRun = !dumpOnly;
    if (fontGiven) {
        LEErrorCode success = LE_NO_ERROR;
        FontFileFault fontFault;
        const bool hasMorx =
            applyFontMorx(file, options.index, settings, run, success, &report, &fontFault) == FontMorx::applied;
        report.fontFault(fontFault);
        if (options.report.list) {
            report.listFontFeatures();
        }
        printRun = !options.report.list && !dumpOnly && (hasMorx || fontFault.kind == FontFileFault::tableMissing);
        if (U_FAILURE(success) && report.faults.empty()) {
            report.addFault(unreportedStatusFault(success));
        }
    } else {
        applyRawSubtable(file, settings, options.directionGiven, run, report);
        if (!options.keepDeleted) {
            removeDeletedGlyphs(run, settings.direction); // the end of this one-subtable pass
        }
    }
    if (textMap != nullptr) {
        LEErrorCode hidden = LE_NO_ERROR;
        finishText(run, *textMap, hidden);
    }
    return printRun;
}

// The messages of many runs' reports, each once, in the order first said.
// A fault or warning that names its run's line (setRunLabel) is the same
// message on another line: it is said once, for the first line, with how
// many more lines gave it.
class Messages {
public:
    explicit Messages(TextReport &into) : into_(into)
    {
        for (const auto *list : {&into.notes, &into.warnings, &into.faults}) {
            for (const std::string &message : *list) {
                repeats_.emplace(message, Repeat());
            }
        }
    }
    void add(const TextReport &from, const std::string &label)
    {
        const std::string labelled = from.source() + ": " + label;
        const std::pair<const std::vector<std::string> *, std::vector<std::string> *> lists[] = {
            {&from.notes, &into_.notes}, {&from.warnings, &into_.warnings}, {&from.faults, &into_.faults}};
        for (const auto &list : lists) {
            for (const std::string &message : *list.first) {
                std::string key = message;
                if (!label.empty() && message.compare(0, labelled.size(), labelled) == 0) {
                    key = from.source() + ": " + message.substr(labelled.size());
                }
                const auto found = repeats_.emplace(key, Repeat{list.second, list.second->size(), 0});
                if (found.second) {
                    list.second->push_back(message);
                } else if (found.first->second.list == list.second && key != message) {
                    found.first->second.more += 1;
                }
            }
        }
        into_.usageFault = into_.usageFault || from.usageFault;
    }
    // The counts, once every run has been added.
    void finish()
    {
        for (const auto &repeat : repeats_) {
            const Repeat &r = repeat.second;
            if (r.more != 0) {
                (*r.list)[r.at] += formatText(" (and on %zu more %s)", r.more, r.more == 1 ? "line" : "lines");
            }
        }
    }

private:
    struct Repeat {
        std::vector<std::string> *list = nullptr; // where it was said first
        size_t at = 0;
        size_t more = 0; // other lines that gave it
    };
    TextReport &into_;
    std::unordered_map<std::string, Repeat> repeats_;
};

// Standard output to --output-file's file; false with the fault in `error`.
bool redirectOutput(const std::string &path, std::string &error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        error = "--output-file " + path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    std::cout.flush();
    std::fflush(stdout);
    const bool moved = dup2(fd, STDOUT_FILENO) >= 0;
    if (!moved) {
        error = "--output-file " + path + ": " + std::strerror(errno);
    }
    close(fd);
    return moved;
}

// One line's pass, for standard output and for the page.
struct LinePass {
    explicit LinePass(const TextReport &fontReport) : report(fontReport) {}
    TextReport report;
    GlyphRun run;
    std::vector<uint32_t> input; // the run as given, for --json and --html, with no marks of the text layer's
    bool printRun = false;
    TextDirection direction = TextDirection::ltr;
    MissingCodePoints missing;

    // --html: the run's document and the glyphs it shows.
    std::string document() const
    {
        std::ostringstream out;
        report.writeJson(out, input, &run, printRun);
        return out.str();
    }
    void addGlyphsShown(std::vector<uint32_t> &glyphs) const
    {
        glyphs.insert(glyphs.end(), input.begin(), input.end());
        glyphs.insert(glyphs.end(), run.glyphs(), run.glyphs() + run.size());
        report.addGlyphsShown(glyphs);
    }
};

// Shapes one line of the text, `text`, or without text the glyphs of
// `glyphs`, with the font that `file` and `tables` hold, as `options` ask.
void passLine(const LETableReference &file, const FontTables &tables, const Options &options, const std::string &text,
              std::vector<uint32_t> glyphs, bool dumpOnly, const std::string &sourceName, LinePass &pass)
{
    std::vector<uint32_t> runGlyphs, textClusters;
    pass.direction = options.direction;
    const CharacterMap *textMap = options.hasText ? &tables.characters : nullptr;
    if (options.hasText) {
        mapText(text, tables.characters, tables.cmapStatus, options.utf8Clusters, !options.directionGiven.empty(),
                options.script, pass.direction, runGlyphs, textClusters, pass.missing, pass.report);
    } else {
        runGlyphs.swap(glyphs); // the one run
    }
    if (options.report.json || options.report.html) {
        pass.input = runGlyphs;
        for (uint32_t &glyph : pass.input) {
            glyph &= ~kHiddenGlyphBit;
        }
    }
    const MorxSettings settings = driverSettings(options, pass.direction);
    pass.report.setRequest(settings);
    if (options.report.html) {
        std::vector<uint32_t> clusters = textClusters;
        for (uint32_t i = static_cast<uint32_t>(clusters.size()); i < runGlyphs.size(); i += 1) {
            clusters.push_back(i);
        }
        pass.report.setInputClusters(std::move(clusters));
    }
    LEErrorCode success = LE_NO_ERROR;
    pass.run.assign(runGlyphs.data(), textClusters.empty() ? nullptr : textClusters.data(),
                    static_cast<uint32_t>(runGlyphs.size()), success);
    if (U_FAILURE(success)) {
        pass.report.addFault(formatText("a run of %zu glyphs cannot be held", runGlyphs.size()));
        return;
    }
    // --num-iterations: the passes before the one reported, each on a copy
    // of the run, with a report that keeps nothing.
    for (uint32_t k = 1; k < options.iterations && !options.report.list && !dumpOnly; k += 1) {
        GlyphRun again;
        again.assign(runGlyphs.data(), textClusters.empty() ? nullptr : textClusters.data(),
                     static_cast<uint32_t>(runGlyphs.size()), success);
        TextReport quiet(sourceName, ReportSettings());
        applyPass(file, settings, tables.given, dumpOnly, options, textMap, again, quiet);
    }
    std::vector<uint32_t>().swap(runGlyphs); // the run holds them now
    pass.printRun = applyPass(file, settings, tables.given, dumpOnly, options, textMap, pass.run, pass.report);
}

// --html's other side: the same text with other features (the same font)
// or with another font, with what is said of its font. Made once, never
// moved: `file` points into `source`.
struct CompareSide {
    Options options;
    Source source;
    LETableReference file{nullptr, 0};
    std::unique_ptr<FontTables> ownTables; // the other font's
    const FontTables *tables = nullptr;
    std::unique_ptr<TextReport> fontReport;
    bool sameFont = true;
};

std::unique_ptr<CompareSide> makeCompareSide(const Options &options, const LETableReference &file,
                                             const FontTables &tables, const TextReport &fontReport,
                                             std::string &error)
{
    std::unique_ptr<CompareSide> side(new CompareSide);
    side->options = options;
    side->options.htmlFile.clear();
    if (options.compareFont.empty()) {
        side->options.features = options.compareFeatures;
        side->options.openTypeFeatures = options.compareOpenTypeFeatures;
        side->options.featuresText = options.compareFeaturesText;
        side->file = file;
        side->tables = &tables;
        side->fontReport.reset(new TextReport(fontReport));
        return side;
    }
    side->sameFont = false;
    side->options.font = options.compareFont;
    side->options.hasIndex = false;
    side->options.index = 0;
    if (!readSource(side->options, side->source, error)) {
        error = "--compare-font: " + error;
        return nullptr;
    }
    side->file = LETableReference(side->source.data, side->source.size);
    side->ownTables.reset(new FontTables(side->file, side->options));
    side->tables = side->ownTables.get();
    if (!side->tables->read) {
        error = "--compare-font " + options.compareFont + ": the font cannot be read";
        return nullptr;
    }
    side->fontReport.reset(new TextReport(side->source.name, options.report));
    describeFont(side->options, *side->tables, *side->fontReport);
    return side;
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
    if (!options.outputFile.empty()) {
        std::string error;
        if (!redirectOutput(options.outputFile, error)) {
            std::cerr << "morx-subst: " << error << "\n";
            return 1;
        }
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

    Source source;
    std::string error;
    if (!readSource(options, source, error)) {
        // Still one JSON document with --json, holding the fault.
        TextReport unread(source.name, options.report);
        unread.addFault(error);
        return finish(unread, {}, options);
    }
    const LETableReference file(source.data, source.size);
    TextReport report(source.name, options.report);
    const FontTables tables(file, options);
    if (tables.given && tables.openFault.kind == FontFileFault::fontIndex) {
        // A bad --index first, before anything is said of the font's tables.
        report.fontFault(tables.openFault);
        return finish(report, {}, options);
    }
    describeFont(options, tables, report);

    std::vector<uint32_t> glyphs;
    if (!resolveTokens(options, tables, glyphs, usage)) {
        return usageError(usage);
    }
    std::vector<std::string>().swap(options.tokens); // resolved into `glyphs`
    noteUnusualGlyphs(glyphs, tables.glyphCount, report);
    for (const std::string &note : options.noEffect) {
        report.addNote(note);
    }
    // The text's lines: --text and --unicodes are one run, a file's text a
    // run a line, as hb-shape shapes them.
    std::vector<std::pair<size_t, size_t>> lines{{0, options.text.size()}};
    if (options.hasText) {
        if (!options.textFile.empty()) {
            if (!readTextFile(options.textFile, options.text, report)) {
                return finish(report, {}, options);
            }
            lines = textLines(options.text);
        }
        size_t badAt = 0;
        if (!isUtf8(options.text, badAt)) {
            if (options.textFile.empty()) {
                return usageError(options.textOption + ": the string is not UTF-8");
            }
            const auto line = std::count(options.text.begin(), options.text.begin() + static_cast<long>(badAt), '\n');
            return usageError(formatText("--text-file %s: the text is not UTF-8: line %zu, byte %zu",
                                         options.textFile.c_str(), static_cast<size_t>(line) + 1, badAt));
        }
    }
    if (options.report.check) {
        return checkTable(file, options, {}, report);
    }
    if (!options.hasText && options.directionGiven.empty() && options.script != 0) {
        // Glyphs take the script's direction, as text does (text guesses
        // its own, a line at a time, where no script is given).
        options.direction = scriptDirection(options.script);
    }
    // What is said of the font before any run, which each run's report
    // starts from; `report` gathers the messages of every run.
    TextReport fontReport = report;
    Messages messages(report);
    std::vector<InspectorRun> pageRuns; // --html
    std::vector<uint32_t> pageGlyphs, comparePageGlyphs;
    std::unique_ptr<CompareSide> compare; // --compare-features or --compare-font
    if (options.report.html && (options.compareFeaturesGiven || !options.compareFont.empty())) {
        std::string compareError;
        compare = makeCompareSide(options, file, tables, fontReport, compareError);
        if (compare == nullptr) {
            report.addFault(compareError);
            return finishMessages(report);
        }
    }
    MissingCodePoints missing;
    for (const auto &line : lines) {
        // Each run its own report, which starts with what is said of the font.
        LinePass pass(fontReport);
        const std::string label = lines.size() > 1 ? formatText("line %zu: ", static_cast<size_t>(&line - &lines[0]) + 1)
                                                   : std::string();
        pass.report.setRunLabel(label);
        // The whole text, when it is one line, is not copied again.
        const bool whole = line.first == 0 && line.second == options.text.size();
        const std::string piece = whole ? std::string() : options.text.substr(line.first, line.second - line.first);
        const std::string &text = whole ? options.text : piece;
        std::vector<uint32_t> compareGlyphs = compare != nullptr ? glyphs : std::vector<uint32_t>();
        passLine(file, tables, options, text, std::move(glyphs), dumpOnly, source.name, pass);
        messages.add(pass.report, label);
        missing.add(pass.missing);
        if (!pass.missing.empty()) {
            pass.report.addNote(pass.missing.note()); // the run's own, in its document
        }
        if (options.report.html) {
            InspectorRun pageRun;
            pageRun.document = pass.document();
            pageRun.text = options.hasText ? text : std::string();
            pass.addGlyphsShown(pageGlyphs);
            if (compare != nullptr) {
                // The other side of the page: the same line, with the other
                // features or the other font; its messages stay on its page.
                LinePass other(*compare->fontReport);
                other.report.setRunLabel(label);
                passLine(compare->file, *compare->tables, compare->options, text, std::move(compareGlyphs), dumpOnly,
                         compare->source.name, other);
                pageRun.compareDocument = other.document();
                other.addGlyphsShown(compare->sameFont ? pageGlyphs : comparePageGlyphs);
            }
            pageRuns.push_back(std::move(pageRun));
        }
        writeOutput(pass.report, pass.input, options, &pass.run, pass.printRun, isBackward(pass.direction));
        fontReport.stopDumping(); // the lookups once, before the first run
    }
    messages.finish();
    if (!missing.empty()) {
        report.addNote(missing.note());
    }
    if (options.report.html && tables.read) {
        // A side is named by what it asked for, or by its font where the
        // other side is another font.
        const auto featuresLabel = [](const Options &asked) {
            return asked.features.empty() && asked.openTypeFeatures.empty() ? std::string("the default features")
                                                                            : "features " + asked.featuresText;
        };
        InspectorSide side;
        side.font.source = source.name;
        side.label = featuresLabel(options);
        side.glyphs = drawInspectorGlyphs(tables.font, tables.names, pageGlyphs, side.font);
        InspectorSide otherSide;
        if (compare != nullptr) {
            otherSide.font.source = compare->source.name;
            otherSide.label = compare->sameFont ? featuresLabel(compare->options) : compare->source.name;
            if (!compare->sameFont) {
                side.label = source.name;
                otherSide.glyphs = drawInspectorGlyphs(compare->tables->font, compare->tables->names, comparePageGlyphs,
                                                       otherSide.font);
            }
        }
        // A glyph the page cannot draw is an empty box there, and a note here.
        size_t undrawn = 0;
        for (const InspectorSide *drawnSide : {&side, &otherSide}) {
            for (const InspectorGlyph &glyph : drawnSide->glyphs) {
                if (!glyph.fault.empty() && glyph.path.empty() && undrawn++ < 8) {
                    report.addNote(formatText("--html: glyph %u (%s) of %s is an empty box: ", glyph.id,
                                              glyph.name.c_str(), drawnSide->font.source.c_str()) +
                                   glyph.fault);
                }
            }
        }
        if (undrawn > 8) {
            report.addNote(formatText("--html: %zu more glyphs are empty boxes", undrawn - 8));
        }
        std::ofstream page(options.htmlFile, std::ios::binary);
        page << inspectorPage(side, compare != nullptr ? &otherSide : nullptr, compare != nullptr && compare->sameFont,
                              pageRuns);
        page.close();
        if (!page) {
            report.addFault(formatText("--html %s: cannot write the page", options.htmlFile.c_str()));
        }
    }
    return finishMessages(report);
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
