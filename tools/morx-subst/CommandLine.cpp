/*
 * Turns the command line into an Options value, or into one usage message when it cannot be
 * accepted. parseArguments walks the arguments once, splits each option from its value, maps
 * aliases to one name and stores the result, leaving scripts, directions, features and code points
 * to small parsers. Rules that involve several options wait until the walk is over, so the order
 * in which options are given does not matter to them. Options may be partly filled when parsing
 * fails, so a caller should use it only after success with done unset.
 */
#include "tools/morx-subst/CommandLine.h"

#include <iostream>

#include "common/ZembriVersion.h"
#include "morph/FeatureTags.h"
#include "text/TextRun.h"
#include "tools/morx-subst/Utf8.h"

namespace zembri_48 {

// The version macro must expand to a string literal, because the compiler joins it to the text
// before it.
const char kVersion[] = "morx-subst " ZEMBRI_MORX_VERSION_STRING;

// Printed whole by --help. Nothing ties this text to the parser, so an option added, renamed or
// given another default has to be changed here by hand as well.
const char kUsage[] =
    "usage: morx-subst [--font FILE [--index N] | --subtable FILE] [OPTION...] [GLYPH...]\n"
    "       morx-subst --font FILE [--index N] --list\n"
    "       morx-subst --font FILE [--index N] --check[=deep] [--offsets BASE] [--json]\n"
    "\n"
    "Applies a font's 'morx' table (every subtable type: rearrangement,\n"
    "contextual, ligature, non-contextual, insertion) to a run of glyphs and\n"
    "prints the run on one line (a text file: a run and a line for each of its\n"
    "lines).\n"
    "\n"
    "  --font FILE        a TrueType/OpenType font or collection (- for standard\n"
    "                     input): every enabled subtable, in chain and\n"
    "                     subtable order\n"
    "  --index N          the font of a collection (default 0)\n"
    "  --subtable FILE    one raw morph subtable, from the first byte of its\n"
    "                     12-byte header, applied whatever its flags say, and\n"
    "                     its coverage unless --direction is given\n"
    "                     with neither, a built-in example subtable (10..12 -> 100..102)\n"
    "  --offsets BASE     where a format-4 segment's value counts from: 'lookup'\n"
    "                     (default: unsigned, from the lookup table, as fonts\n"
    "                     store it) or 'subtable' (signed, from the morph\n"
    "                     subtable's first byte, 0 substitutes nothing)\n"
    "  --features F,..    features to apply to each chain's default flags: AAT\n"
    "                     TYPE:SETTING, or OpenType tags as hb-shape takes them\n"
    "                     (smcp, +smcp, -liga, smcp=0), mapped to AAT settings\n"
    "                     as Apple's feature registry maps them\n"
    "  --direction DIR    the text direction: ltr, rtl, ttb or btt (default: for\n"
    "                     text, that of its script, as hb-shape guesses it; else ltr)\n"
    "                     (h and v stand for ltr and ttb); subtables for the\n"
    "                     other orientation only are skipped, and state machines\n"
    "                     run over the run reversed where their coverage says\n"
    "  --text STRING      the glyphs of a UTF-8 string, through the font's 'cmap'\n"
    "  --unicodes LIST    the same for code points in hb-shape's notation:\n"
    "                     U+0041,U+0042 (or 0x41 41, commas or spaces)\n"
    "  --text-file FILE   the same for the UTF-8 text of a file (- for standard\n"
    "                     input), shaped a line at a time as hb-shape shapes it:\n"
    "                     a run and an output line for each line\n"
    "  --clusters         print each glyph as GLYPH=CLUSTER: the index of the\n"
    "                     code point (or input glyph) it came from, merged as\n"
    "                     hb-shape merges them\n"
    "  --utf8-clusters    the same with text clusters as byte offsets in its UTF-8\n"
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
    "  --trace            every step of every state machine: position, glyph,\n"
    "                     class, state before and after, the entry, its flags\n"
    "                     and indices, and what the step did (mark set,\n"
    "                     components pushed and popped, glyphs substituted,\n"
    "                     formed, deleted, inserted or moved, a loop guard);\n"
    "                     and each glyph a non-contextual subtable changed\n"
    "  --html FILE        also write one self-contained web page to FILE that draws\n"
    "                     the run before 'morx' and after each subtable that\n"
    "                     changed it, from the font's outlines, the changed glyphs\n"
    "                     marked, each state machine's steps folded beside it\n"
    "  --compare-features FEATURE[,...], --compare-font FILE\n"
    "                     with --html: the same run beside it with these features\n"
    "                     (or with this font), where the two differ marked\n"
    "  --list             the font's chains, their features (with registry names\n"
    "                     and OpenType tags) and subtables, and which a run uses\n"
    "  --check            check the whole 'morx' table, applying nothing: every\n"
    "                     fault a line, then notes of harmless oddities; exit 1\n"
    "                     if there is a fault\n"
    "  --check=deep       the same, then every state machine run from state 0 over\n"
    "                     the classes the font's glyphs take: each fault a run can\n"
    "                     meet with the shortest glyphs (and text) that meet it,\n"
    "                     dontAdvance loops, states and entries no input reaches\n"
    "                     (notes), and a summary line\n"
    "  --hex              print glyph values in hexadecimal\n"
    "\n"
    "hb-shape's conventions (the tool's own format above is the default):\n"
    "  --hb               print runs as hb-shape does: [name=cluster|...], in\n"
    "                     visual order (a rtl or btt run reversed)\n"
    "  -O, --output-format text|json\n"
    "                     hb-shape's text format (as --hb) or its JSON lines\n"
    "  --no-glyph-names, --no-clusters, --ned\n"
    "                     glyph ids for names; no clusters (with --hb or -O)\n"
    "  --no-positions, --no-advances\n"
    "                     accepted: the tool makes no positions\n"
    "  -o, --output-file FILE\n"
    "                     standard output to FILE\n"
    "  --font-file, --face-index, -u\n"
    "                     --font, --index and --unicodes\n"
    "  --script TAG       the script (ISO 15924): for 'morx' it chooses only the\n"
    "                     direction where --direction is not given\n"
    "  --language TAG     accepted; 'morx' has no language, so it changes nothing\n"
    "  --cluster-level 0  the level built (HarfBuzz's default); 1 and 2 are not\n"
    "  --show-flags       accepted with --hb; 'morx' gives glyphs no flags\n"
    "  -n, --num-iterations N\n"
    "                     each run's pass N times (for timing), printed once\n"
    "  -h, --help, --version\n"
    "\n"
    "Options take their value as --opt VALUE or --opt=VALUE; -- ends the options.\n"
    "GLYPH values are decimal or 0x hexadecimal, 32 bits each, or glyph names of\n"
    "the font (or gidN); with none given, whitespace-separated values are read\n"
    "from standard input. A font may also be a .dfont resource fork.\n"
    "\n"
    "Exit status: 0 success, 1 a fault in the font data or a file that cannot be\n"
    "read (the run is still printed where one could be made), 2 a usage error.\n";

namespace {

// The options that take no value.
bool isFlag(const std::string &arg)
{
    // This list only chooses the message for an option given a value it cannot take: '--json=1' is
    // told that --json takes no value, while a misspelt '--jsn=1' is called unknown. Being listed
    // does not make an option work; that needs a branch in parseArguments.
    for (const char *flag : {"--help", "-h", "--version", "--clusters", "--utf8-clusters", "--keep-deleted", "--names", "--json", "--dump",
                             "--explain", "--trace", "--hex", "--list", "--check", "--hb", "--no-glyph-names", "--no-clusters", "--ned",
                             "--show-flags", "--no-positions", "--no-advances"}) {
        if (arg == flag) {
            return true;
        }
    }
    return false;
}

// hb-shape's --unicodes notation: code points in hexadecimal, each
// U+XXXX, 0xXXXX or bare, separated by commas or spaces.
bool parseUnicodes(const std::string &text, std::string &utf8)
{
    // The code points are appended to utf8 as they are read, so a bad item leaves the earlier ones
    // in place and the caller must drop the text on false.
    size_t at = 0;
    bool any = false;
    while (at < text.size()) {
        // Separators are skipped one by one, so runs of them, or some at either end, make no empty
        // items.
        if (text[at] == ',' || text[at] == ' ' || text[at] == '\t') {
            at += 1;
            continue;
        }
        size_t end = at;
        while (end < text.size() && text[end] != ',' && text[end] != ' ' && text[end] != '\t') {
            end += 1;
        }
        std::string item = text.substr(at, end - at);
        // The three spellings are brought to the 0x form that parseNumber reads as hexadecimal:
        // 'U+0041', '0x41' and '41' all become U+0041. Without the added prefix a bare 41 could be
        // taken for a decimal number.
        if (item.size() > 2 && (item[0] == 'U' || item[0] == 'u') && item[1] == '+') {
            item = "0x" + item.substr(2);
        } else if (item.compare(0, 2, "0x") != 0 && item.compare(0, 2, "0X") != 0) {
            item = "0x" + item;
        }
        uint32_t c;
        // The limit is the last Unicode code point, and the surrogates D800 to DFFF are refused
        // because they are not characters and have no valid UTF-8 form. The test of c comes after
        // parseNumber so that it is read only once it has been set.
        if (!parseNumber(item.data(), item.size(), 0x10FFFF, c) || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        // Encoded as UTF-8, so that every text option takes one path.
        appendUtf8(utf8, c);
        any = true;
        at = end;
    }
    // A list of nothing but separators, or an empty one, is an error rather than an empty text.
    return any;
}

// hb-shape's names, and h and v, the names of the two directions before
// there were four.
bool parseDirection(const std::string &text, TextDirection &direction)
{
    // Names match exactly and in lower case. On false the direction is left as it was.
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
    // The test is <= so that an empty item at the very end is still seen: 'smcp,' gives 'smcp',
    // then at equals the length and the item is empty. For the same reason an empty list is parsed
    // as one empty item.
    while (at <= text.size()) {
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        FeatureRequest request;
        // Items accepted before a bad one stay in options, so false means the whole result is to
        // be dropped.
        if (!parseFeatureRequest(item.data(), item.size(), request)) {
            bad = item;
            return false;
        }
        // The two kinds go to separate lists, each in the order given, so the order between an AAT
        // pair and an OpenType tag is not kept.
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

// hb-shape's spellings of the tool's own options, and its short options.
std::string canonicalName(const std::string &arg)
{
    // Aliases are mapped before any option is tested, so the rest of the parser needs to know only
    // the name on the right. An argument that is no alias comes back unchanged.
    const struct {
        const char *alias, *name;
    } aliases[] = {{"--font-file", "--font"}, {"--face-index", "--index"}, {"-u", "--unicodes"},
                   {"-o", "--output-file"},   {"-O", "--output-format"},  {"-n", "--num-iterations"}};
    for (const auto &alias : aliases) {
        if (arg == alias.alias) {
            return alias.name;
        }
    }
    return arg;
}

// An ISO 15924 tag of four letters, in any case, as the title-case tag.
bool parseScript(const std::string &text, uint32_t &script)
{
    if (text.size() != 4) {
        return false;
    }
    // The letters are gathered here first, so a bad one at any place leaves script untouched.
    char letters[4];
    for (size_t i = 0; i < 4; i += 1) {
        const char c = text[i];
        // The ranges are spelled out in ASCII, so the result does not depend on the locale as
        // isalpha or toupper would.
        const bool upper = c >= 'A' && c <= 'Z';
        if (!upper && !(c >= 'a' && c <= 'z')) {
            return false;
        }
        // Each letter is lowered first and only the first is raised again: 'aRAB' becomes 'Arab'.
        const char lower = upper ? static_cast<char>(c - 'A' + 'a') : c;
        letters[i] = i == 0 ? static_cast<char>(lower - 'a' + 'A') : lower;
    }
    script = scriptTag(letters[0], letters[1], letters[2], letters[3]);
    return true;
}

} // namespace

// False with `usage` set on a usage error; `done` after --help or --version.
bool parseArguments(int argc, char **argv, Options &options, bool &done, std::string &usage)
{
    // Cleared at the start so that the caller need not set it; it becomes true only on the --help
    // and --version returns.
    done = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; i += 1) {
        std::string arg = argv[i];
        // A lone '-' and anything that starts with a minus and a digit, such as '-5', count as
        // glyph tokens and not as options. After '--' everything does.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
        if (!isOption) {
            // Tokens are kept as text, as they may be numbers or glyph names.
            options.tokens.push_back(arg);
            options.glyphsGiven = true;
            continue;
        }
        // Only the first '--' ends the options; a second one is then a glyph token.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // Only the first '=' splits, so '--features=smcp=0' gives the value 'smcp=0'. Short
        // options are not split: '-o=FILE' stays whole and ends as an unknown option.
        const size_t equals = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            hasValue = true;
        }
        const std::string spelled = arg; // as given, for the messages
        arg = canonicalName(arg);
        // This table does two jobs: a non-null entry says that the option takes a value, and its
        // text completes the 'needs' message. An option that takes a value but is missing here
        // would leave its value to be read as the next argument.
        const char *needs = arg == "--font" || arg == "--subtable"                     ? "a FILE"
                            : arg == "--index"                     ? "a font index N"
                            : arg == "--offsets"                   ? "'subtable' or 'lookup'"
                            : arg == "--features"                  ? "FEATURE[,...]"
                            : arg == "--direction"                 ? "ltr, rtl, ttb or btt"
                            : arg == "--text"                      ? "a STRING"
                            : arg == "--unicodes"                  ? "code points such as U+0041,U+0042"
                            : arg == "--text-file"                 ? "a FILE"
                            : arg == "--output-file"               ? "a FILE"
                            : arg == "--html"                      ? "a FILE"
                            : arg == "--compare-font"              ? "a FILE"
                            : arg == "--compare-features"          ? "FEATURE[,...]"
                            : arg == "--output-format"             ? "'text' or 'json'"
                            : arg == "--script"                    ? "an ISO 15924 tag such as Arab"
                            : arg == "--language"                  ? "a BCP 47 tag"
                            : arg == "--cluster-level"             ? "a level (0)"
                            : arg == "--num-iterations"            ? "a count N"
                                                                   : nullptr;
        // A value after '=' counts even when it is empty, so '--text=' is a valid empty text and
        // the next argument is not taken.
        if (needs != nullptr && !hasValue) {
            if (i + 1 >= argc) {
                usage = spelled + " needs " + needs;
                return false;
            }
            // The next argument is taken whatever it looks like. This is what lets '--font -' name
            // standard input and '--features -liga' turn a feature off.
            value = argv[++i];
        } else if (arg == "--check" && hasValue) {
            // --check=deep runs the state machines besides; the plain
            // check takes no value.
            if (value != "deep") {
                usage = "--check takes no value, or 'deep' (--check=deep), not '" + value + "'";
                return false;
            }
            // Only the depth is set here; the --check branch below still runs and turns the check
            // itself on.
            options.report.deepCheck = true;
        } else if (needs == nullptr && hasValue) {
            // Only an option the tool has can take no value: any other is
            // unknown, with a value or without.
            usage = isFlag(arg) ? spelled + " takes no value" : "unknown option '" + spelled + "' (see --help)";
            return false;
        }
        // One chain stores each option. Its order matters in one place: the test for a repeated
        // font, subtable or text stands before the branches that store them, since it looks at
        // what is already held.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            // Returning at once skips the remaining arguments and the checks after the loop, so
            // '--list --help' prints the help although --list alone would be refused. An error in
            // an earlier argument still comes first.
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
            // A repeat is recognised by this string being non-empty. Options without such a test,
            // like --index or --direction, simply let the last one win.
            options.font = value;
        } else if (arg == "--subtable") {
            options.subtable = value;
        } else if (arg == "--index") {
            if (!parseNumber(value.data(), value.size(), 0xFFFFFFFFu, options.index)) {
                usage = "--index '" + value + "' is not a font index";
                return false;
            }
            // Recorded apart from the number, because 0 is a valid index and could not show
            // whether --index was given.
            options.hasIndex = true;
        } else if (arg == "--offsets") {
            if (value != "subtable" && value != "lookup") {
                usage = "--offsets '" + value + "' is neither 'subtable' nor 'lookup'";
                return false;
            }
            options.report.offsets = value == "lookup" ? SegmentOffsetBase::lookupTable : SegmentOffsetBase::subtable;
        } else if (arg == "--features" || arg == "--compare-features") {
            std::string bad;
            Options compared;
            // The parser writes into an Options, so the compared features go through a temporary
            // one and are then copied to the compare lists. For --features the temporary stays
            // empty and those copies add nothing.
            Options &into = arg == "--features" ? options : compared;
            if (arg == "--features") {
                // Repeated options add up: '--features smcp --features -liga' leaves the text
                // 'smcp,-liga', and the parsed lists grow in the same way.
                options.featuresText += (options.featuresText.empty() ? "" : ",") + value;
            } else {
                options.compareFeaturesGiven = true;
                // The comparison keeps its own text, joined in the same way, so the two sets never
                // mix.
                options.compareFeaturesText += (options.compareFeaturesText.empty() ? "" : ",") + value;
            }
            const bool parsed = parseFeatures(value, into, bad);
            options.compareFeatures.insert(options.compareFeatures.end(), compared.features.begin(),
                                           compared.features.end());
            options.compareOpenTypeFeatures.insert(options.compareOpenTypeFeatures.end(),
                                                   compared.openTypeFeatures.begin(), compared.openTypeFeatures.end());
            // The lists already hold the items before the bad one at this point, which does no
            // harm as false ends the parsing.
            if (!parsed) {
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
            // The value is kept as typed, so 'h' stays 'h' here while direction holds ltr.
            options.directionGiven = value;
        } else if (arg == "--text" || arg == "--unicodes" || arg == "--text-file") {
            options.hasText = true;
            // Kept for later messages, so that they name the option the user gave. It is the full
            // name, --unicodes for -u.
            options.textOption = arg;
            if (arg == "--text") {
                // Both --text and --unicodes end in options.text as UTF-8, while --text-file
                // leaves only a name here and the file is not opened.
                options.text = value;
            } else if (arg == "--text-file") {
                options.textFile = value;
            } else if (!parseUnicodes(value, options.text)) {
                usage = "--unicodes '" + value + "' is not a list of code points (U+0041,U+0042)";
                return false;
            }
        } else if (arg == "--clusters") {
            options.clusters = true;
        } else if (arg == "--utf8-clusters") {
            // Byte offsets are a way of printing clusters, so this option turns clusters on as
            // well.
            options.clusters = true;
            options.utf8Clusters = true;
        } else if (arg == "--keep-deleted") {
            options.keepDeleted = true;
        } else if (arg == "--names") {
            options.report.names = true;
            // Some output options add their name to this list as they are read, and a repeated
            // option is added again.
            options.ignoredByList.push_back(arg);
        } else if (arg == "--json") {
            options.report.json = true;
        } else if (arg == "--dump") {
            options.report.dump = true;
            options.ignoredByList.push_back(arg);
        } else if (arg == "--explain") {
            options.report.explain = true;
        } else if (arg == "--trace") {
            options.report.trace = true;
        } else if (arg == "--hex") {
            options.report.hex = true;
            options.ignoredByList.push_back(arg);
        } else if (arg == "--list") {
            options.report.list = true;
        } else if (arg == "--check") {
            options.report.check = true;
        } else if (arg == "--hb" || arg == "--output-format") {
            // Only --output-format has a value to check: --hb takes none, so its value is empty
            // and the line that sets the output picks text.
            if (arg == "--output-format" && value != "text" && value != "json") {
                usage = spelled + " '" + value + "' is neither 'text' nor 'json' (hb-shape's formats)";
                return false;
            }
            options.output = value == "json" ? Options::Output::hbJson : Options::Output::hbText;
            options.ignoredByList.push_back(spelled);
        } else if (arg == "--no-glyph-names" || arg == "--no-clusters" || arg == "--ned" || arg == "--show-flags") {
            // They shape hb-shape's format; the tool's own has options of its own.
            options.hbOnly = arg;
            if (arg == "--no-glyph-names") {
                options.hbNames = false;
            } else if (arg == "--show-flags") {
                // Accepted with a remark rather than refused, so that a command line written for
                // hb-shape still runs.
                options.noEffect.push_back("--show-flags: 'morx' gives a glyph no flags, so none are printed");
            } else {
                // Reached by both --no-clusters and --ned, which therefore have the same effect
                // here.
                options.hbClusters = false;
            }
        } else if (arg == "--no-positions" || arg == "--no-advances") {
            // Nothing to leave out: the tool makes no positions.
        } else if (arg == "--output-file") {
            // Only the name is stored; nothing is opened while arguments are parsed, so a later
            // usage error cannot leave an empty file behind.
            options.outputFile = value;
        } else if (arg == "--compare-font") {
            options.compareFont = value;
        } else if (arg == "--html") {
            options.htmlFile = value;
            // The flag goes with the file name: the name says where the page goes, the flag tells
            // the report settings that a page is wanted.
            options.report.html = true;
        } else if (arg == "--script") {
            if (!parseScript(value, options.script)) {
                usage = "--script '" + value + "' is not an ISO 15924 tag of four letters (such as Arab, latn)";
                return false;
            }
        } else if (arg == "--num-iterations") {
            // Zero parses as a number but would mean no pass at all, so it is refused on its own.
            // The comparison runs only after a successful parse has set the count.
            if (!parseNumber(value.data(), value.size(), 0xFFFFFFFFu, options.iterations) || options.iterations == 0) {
                usage = spelled + " '" + value + "' is not a count of 1 or more";
                return false;
            }
        } else if (arg == "--language") {
            options.noEffect.push_back("--language " + value + ": 'morx' chains have no language; it changes nothing");
        } else if (arg == "--cluster-level") {
            // Levels 1 and 2 are told apart from nonsense so that the message can say they exist
            // but are not built. Level 0 passes and stores nothing, as it is the only behaviour
            // there is.
            if (value == "1" || value == "2") {
                usage = "--cluster-level " + value + ": only level 0, HarfBuzz's default, is built (clusters of "
                        "marks merged with their base)";
                return false;
            }
            if (value != "0") {
                usage = "--cluster-level '" + value + "' is not a level (0; 1 and 2 are not built)";
                return false;
            }
        } else {
            // An option listed as taking a value or as a flag still needs its branch above, or it
            // ends here.
            usage = "unknown option '" + arg + "' (see --help)";
            return false;
        }
    }
    // From here on the checks concern combinations. They run after the loop, so '--no-clusters
    // --hb' is as good as '--hb --no-clusters'. The first rule broken gives the message.
    if (!options.hbOnly.empty() && options.output == Options::Output::own) {
        usage = options.hbOnly + " is for hb-shape's output format: give --hb or --output-format text|json";
        return false;
    }
    // Both are JSON but different documents, so one run can print only one of them.
    if (options.output != Options::Output::own && options.report.json) {
        usage = "--json is the tool's own document; hb-shape's JSON is --output-format json, without --json";
        return false;
    }
    if (options.output != Options::Output::own) {
        // hb-shape names glyphs unless told not to.
        options.report.names = options.hbNames;
    }
    if (!options.font.empty() && !options.subtable.empty()) {
        usage = "--subtable cannot be used with --font";
        return false;
    }
    // An index chooses a font within a collection, which a raw subtable or the built-in example is
    // not.
    if (options.hasIndex && options.font.empty()) {
        usage = "--index needs --font";
        return false;
    }
    if (options.report.list && options.font.empty()) {
        usage = "--list needs --font";
        return false;
    }
    // Listing describes the font and shapes nothing, so input for a run and reports about one are
    // refused rather than silently dropped.
    if (options.report.list && (options.glyphsGiven || options.hasText || options.report.explain ||
                                options.report.trace)) {
        usage = "--list takes no glyphs, --text, --explain or --trace";
        return false;
    }
    // A check applies nothing either, so the same holds. --json and --offsets are not in this test
    // and may go with it.
    if (options.report.check && (options.font.empty() || options.glyphsGiven || options.hasText ||
                                 options.report.list || options.report.explain || options.report.dump ||
                                 options.report.trace)) {
        usage = "--check needs --font and takes no glyphs, --text, --list, --explain, --trace or --dump";
        return false;
    }
    // The page is drawn from the font's outlines and from a run, so it needs a font, and neither
    // --list nor --check makes a run.
    if (!options.htmlFile.empty() && (options.font.empty() || options.report.list || options.report.check)) {
        usage = "--html needs --font and takes no --list or --check";
        return false;
    }
    // A comparison appears only on the page. When both compare options were given, the message
    // names --compare-font.
    if (options.htmlFile.empty() && (options.compareFeaturesGiven || !options.compareFont.empty())) {
        usage = std::string(options.compareFont.empty() ? "--compare-features" : "--compare-font") + " needs --html";
        return false;
    }
    // With both, a marked difference could not be put down to the features or to the font.
    if (options.compareFeaturesGiven && !options.compareFont.empty()) {
        usage = "--compare-features and --compare-font: compare one thing at a time";
        return false;
    }
    if (options.hasText && options.font.empty()) {
        usage = options.textOption + " needs --font (its 'cmap' maps the text)";
        return false;
    }
    // Text and glyph tokens are two sources for the same run, and there is no rule for joining
    // them.
    if (options.hasText && options.glyphsGiven) {
        usage = options.textOption + " takes no glyphs besides";
        return false;
    }
    // True when the glyphs would have to come from standard input: nothing was given as arguments
    // or text, and the mode is not one that runs without glyphs. Text from '-' leaves it true,
    // since that is standard input too.
    const bool readsGlyphs = !options.report.list && !options.report.check && !options.glyphsGiven &&
                             !(options.hasText && options.textFile != "-") && !options.report.dump;
    // Standard input can be read only once. '--font -' alone is refused, as the glyphs would come
    // from there too, while '--font - --text A' passes. The separate test of textFile is needed
    // with --dump, which makes readsGlyphs false although the text would still be read.
    if ((options.font == "-" || options.subtable == "-") && (readsGlyphs || options.textFile == "-")) {
        usage = std::string(options.font == "-" ? "--font" : "--subtable") +
                " - reads standard input: give the glyphs as arguments or with --text";
        return false;
    }
    return true;
}

} // namespace zembri_48
