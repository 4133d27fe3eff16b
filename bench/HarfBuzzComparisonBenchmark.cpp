// The library's 'morx' application against HarfBuzz's, in ns per glyph, on
// Debian fonts converted to AAT by FontForge (scripts/make-aat-fonts.py;
// the directory comes from ZEMBRI_BENCH_AAT_FONTS) and English prose, the
// GPL-3 text from base-files: its words wrapped at 50 columns (718 lines of
// about 47 characters) and at 1000 columns (long runs), each line a run.
//
// Per row (a font, a feature set, a kind of run), over the same runs:
//   hb+morx, hb-morx  hb_shape on the font, and on a copy whose 'morx' is
//                     renamed 'xrom'; same features, same buffer setup; the
//                     two in turn within each iteration of one benchmark;
//   hb cost           their difference, a repetition at a time (a change in
//                     the machine's load falls on both): what applying
//                     'morx' costs HarfBuzz;
//   ours              applyFontMorx over a GlyphRun (clusters kept, length
//                     free to change) holding the glyphs that the font's
//                     'cmap' gives for the text, mapped once before timing;
//   plan              the library's prepared plan (MorxPlan), made once per
//                     row before timing, applied to the same GlyphRun;
//   floor             one flat 65536-entry table composed of the subtables
//                     that applied, made by running every glyph id through
//                     the library once, alone;
//   font              the font object's one call, MorxFont::shape, on the
//                     same GlyphRun: the font made once per row and shaped
//                     once before timing, so that its plan is in the cache;
//   text              the whole text path: each line's UTF-8 through
//                     shapeText (the font's 'cmap', its cached plan, the
//                     hidden characters hidden) to glyphs and clusters;
//   hb text           hb_shape's whole time on the same UTF-8 text
//                     (hb_buffer_add_utf8, the same buffer setup, hb_shape),
//                     timed alone, to set beside the text path.
// Making a plan against HarfBuzz making its face and shape plan, with the
// bytes of each: a table of its own, after the others (see "making a plan"
// below).
// The text rows need the text layer (zembri::morx_text, on ICU); a build
// without it says so and leaves them out.
// The row's "(k)" is the number of subtables that ours applies; "(k of n)"
// says that the font enables n, of which the library skips some (a type
// or lookup format it does not read), while HarfBuzz applies all n. A font
// whose enabled subtables are not all non-contextual also has "/nc" rows:
// the same font with only the non-contextual subtables in its 'morx' (each
// kept byte for byte), the case that one composed table can replace.
//
// No converted font has a rearrangement or an insertion subtable, so two
// fixture fonts, built here with the tests' table builders (tests/support),
// have rows of their own (default features, both kinds of run, every
// strategy above): 97 glyphs (.notdef, printable ASCII, a combining mark),
// 'cmap', 'maxp', 'post', and a 'morx' of one subtable:
//   fixture-rearrangement  a pre-base vowel sign: an 'i' after a cluster of
//                          consonants moved before it ("string" => "istrng",
//                          xD => Dx), as Indic scripts reorder one
//   fixture-insertion      a mark inserted after every word-final 'e' (the
//                          'e' marked, the glyph after the word inserting)
// `harfbuzz_comparison_benchmark --write-fixtures DIR` writes them as
// DIR/NAME.ttf and exits (for hb-shape and morx-subst).
//
// Each state-machine pass of every long row is also timed on its own:
//   alone             a plan of that subtable alone (its chain's header
//                     and feature entries kept, deleted glyphs kept, as
//                     between the subtables of the whole plan) over the
//                     runs as they reach it: the row's runs through a plan
//                     of the subtables before it, made before timing;
//   walk              the walk floor: the same machine walked over the same
//                     runs, in the same direction, through flat tables
//                     made by the library's own reads of the subtable once
//                     (ExtendedStateTable::lookUpClass for every glyph id,
//                     lookUpEntry for every cell of the states reached), no
//                     action and no dontAdvance: a class load and a
//                     next-state load a glyph, each copying the run in;
// printed beside each other in ns per glyph that reaches the pass (the
// target: alone within 2x walk). Before timing, each pass checks that it
// gives, after the subtables before it, what the plan of the subtables up
// to it gives.
//
// Before timing, every row checks that ours and the floor give the same
// glyphs where every subtable applied is non-contextual (elsewhere the
// floor forms no ligature: it is the bound, not the answer), and that
// ours gives HarfBuzz's glyphs, deleted glyphs removed, where both apply
// the same subtables; that the font object gives ours; and that the text
// path gives HarfBuzz's glyph ids and clusters where both apply the same
// subtables. A disagreement ends the benchmark with a message and exit
// status 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#if defined(__linux__)
#include <malloc.h>
#endif
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "morph/FeatureTags.h"
#include "morph/GlyphRun.h"
#include "morph/MorphTables.h"
#include "morph/MorxDriver.h"
#include "morph/MorxFont.h"
#include "morph/MorxPlan.h"
#include "morph/StateMachineProcessor2.h"
#include "sfnt/CharacterMap.h"
#include "sfnt/FontFile.h"
#include "tables/BigEndianWords.h"
#include "tables/ExtendedStateTable.h"
#include "tests/support/MorxBuilder.h"
#include "tests/support/StateMachineFixture.h"

#ifdef ZEMBRI_BENCH_TEXT
#include "text/TextShaping.h"
#endif

#ifdef ZEMBRI_BENCH_HARFBUZZ
#include <hb.h>
#endif

using namespace zembri_48;

namespace {

// A run of glyph values (the library's own GlyphRun is another thing).
using Glyphs = std::vector<uint32_t>;

// A run's glyphs and their clusters, for the text rows' check.
struct Shaped {
    Glyphs glyphs;
    Glyphs clusters;
    bool operator==(const Shaped &other) const { return glyphs == other.glyphs && clusters == other.clusters; }
    bool operator!=(const Shaped &other) const { return !(*this == other); }
};

// The converted fonts, one of each Debian package the comparison names.
const char *const kFontNames[] = {"LinLibertine_R", "FreeSerif", "DejaVuSans", "KacstBook"};

// A feature set: OpenType tags, which HarfBuzz and the library each map
// to the font's AAT features.
struct FeatureSet {
    std::string label;
    std::vector<std::string> tags;
    std::vector<OpenTypeFeature> openType;
};

const std::vector<FeatureSet> &featureSets()
{
    static const std::vector<FeatureSet> sets = [] {
        std::vector<FeatureSet> made = {{"default", {}, {}}, {"smcp+onum+sups", {"smcp", "onum", "sups"}, {}}};
        for (FeatureSet &set : made) {
            for (const std::string &tag : set.tags) {
                FeatureRequest request;
                if (!parseFeatureRequest(tag.data(), tag.size(), request) || !request.isOpenType) {
                    std::fprintf(stderr, "benchmark: %s is no OpenType feature\n", tag.c_str());
                    std::exit(1);
                }
                set.openType.push_back(request.openType);
            }
        }
        return made;
    }();
    return sets;
}

// ---- the text

std::vector<std::string> wrapWords(const std::string &text, size_t columns)
{
    std::istringstream words(text);
    std::vector<std::string> lines;
    std::string word, line;
    while (words >> word) {
        if (line.empty()) {
            line = word;
        } else if (line.size() + 1 + word.size() <= columns) {
            line += ' ';
            line += word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

const std::string &proseText()
{
    static const std::string text = [] {
        const char *path = "/usr/share/common-licenses/GPL-3";
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) {
            std::fprintf(stderr, "benchmark: %s is missing; it gives the prose\n", path);
            std::exit(1);
        }
        return bytes;
    }();
    return text;
}

struct RunKind {
    std::string label;
    size_t columns;
};

const std::vector<RunKind> &runKinds()
{
    static const std::vector<RunKind> kinds = {{"lines", 50}, {"long", 1000}};
    return kinds;
}

std::vector<uint32_t> codePoints(const std::string &utf8)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t lead = static_cast<uint8_t>(utf8[i]);
        const size_t extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra && i + k < utf8.size(); k += 1) {
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3Fu);
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// ---- font bytes

uint32_t readU32(const std::vector<uint8_t> &b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

uint16_t readU16(const std::vector<uint8_t> &b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

void writeU32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; k += 1) {
        b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (24 - 8 * k));
    }
}

// The offset of the directory record of `tag` in a single font, or 0.
size_t tableRecord(const std::vector<uint8_t> &font, uint32_t tag)
{
    const uint16_t numTables = readU16(font, 4);
    for (size_t k = 0; k < numTables; k += 1) {
        if (readU32(font, 12 + 16 * k) == tag) {
            return 12 + 16 * k;
        }
    }
    return 0;
}

// The font with its 'morx' renamed 'xrom', the directory sorted again.
std::vector<uint8_t> withoutMorx(std::vector<uint8_t> font)
{
    writeU32(font, tableRecord(font, makeTag('m', 'o', 'r', 'x')), makeTag('x', 'r', 'o', 'm'));
    const size_t numTables = readU16(font, 4);
    std::vector<std::array<uint8_t, 16>> records(numTables);
    for (size_t k = 0; k < numTables; k += 1) {
        std::memcpy(records[k].data(), &font[12 + 16 * k], 16);
    }
    std::sort(records.begin(), records.end(), [](const auto &a, const auto &b) {
        return std::memcmp(a.data(), b.data(), 4) < 0;
    });
    for (size_t k = 0; k < numTables; k += 1) {
        std::memcpy(&font[12 + 16 * k], records[k].data(), 16);
    }
    return font;
}

// The font with its 'morx' replaced by `morx`, appended at the end.
std::vector<uint8_t> withMorx(std::vector<uint8_t> font, const std::vector<uint8_t> &morx)
{
    font.resize((font.size() + 3) & ~size_t{3});
    const size_t record = tableRecord(font, makeTag('m', 'o', 'r', 'x'));
    writeU32(font, record + 8, static_cast<uint32_t>(font.size()));
    writeU32(font, record + 12, static_cast<uint32_t>(morx.size()));
    font.insert(font.end(), morx.begin(), morx.end());
    return font;
}

// What the driver says of a table's chains and subtables.
class Census : public MorxObserver {
public:
    void chain(const MorxChainInfo &info) override { chains.push_back(info); }
    void subtable(const MorxSubtableInfo &info) override { subtables.push_back(info); }
    void fault(const MorxFault &) override { faults += 1; }

    // Whether the flags and the direction enable the subtable, whatever
    // its type.
    static bool enabled(const MorxSubtableInfo &s)
    {
        const bool direction = (s.coverage & kCoverageAllDirections) != 0 || (s.coverage & kCoverageVertical) == 0;
        return (s.subFeatureFlags & s.chainFlags) != 0 && direction;
    }
    static bool nonContextual(const MorxSubtableInfo &s) { return s.type == mstNonContextualGlyphSubstitution; }
    static bool enabledStateMachine(const MorxSubtableInfo &s) { return enabled(s) && !nonContextual(s); }
    int count(bool (*test)(const MorxSubtableInfo &)) const
    {
        return static_cast<int>(std::count_if(subtables.begin(), subtables.end(), test));
    }

    std::vector<MorxChainInfo> chains;
    std::vector<MorxSubtableInfo> subtables;
    int faults = 0;
};

// The 'morx' table with only its non-contextual subtables, byte for byte,
// chain headers adjusted.
std::vector<uint8_t> subtablesOnly(const LETableReference &morx, const Census &census,
                                   const std::function<bool(size_t)> &keep);
std::vector<uint8_t> nonContextualOnly(const LETableReference &morx, const Census &census)
{
    return subtablesOnly(morx, census, [&](size_t k) { return Census::nonContextual(census.subtables[k]); });
}

// ---- rows

// A font as the benchmark shapes it: its bytes, the same with 'morx'
// renamed, and HarfBuzz's objects for both.
struct Face {
    std::string label;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> renamed;
#ifdef ZEMBRI_BENCH_HARFBUZZ
    hb_font_t *withMorx = nullptr;
    hb_font_t *withoutMorx = nullptr;
#endif
    // The font object over `bytes`, made once, as a layout engine keeps
    // one; its plan cache is warmed by each row before timing.
    std::unique_ptr<MorxFont> font;
    LETableReference file() const { return LETableReference(bytes.data(), static_cast<uint32_t>(bytes.size())); }
};

struct Row {
    const Face *face;
    const FeatureSet *features;
    std::string kind;
    std::vector<std::string> texts;
    std::vector<Glyphs> runs;
    size_t glyphs = 0; // in all runs
    MorxSettings settings;
    std::vector<uint32_t> floor; // 65536 entries
    int applied = 0;             // subtables that ours applies
    int enabled = 0;             // subtables that the flags and direction enable
    bool perGlyph = true;        // every subtable applied is non-contextual
    std::string label;
};

std::vector<std::unique_ptr<Face>> gFaces;
std::vector<std::unique_ptr<Row>> gRows;

// Processes every run of a row once; with `out`, keeps what each gives.
using Strategy = std::function<void(std::vector<Glyphs> *out)>;

void fail(const Row &row, const std::string &what)
{
    std::fprintf(stderr, "benchmark: %s: %s\n", row.label.c_str(), what.c_str());
    std::exit(1);
}

Strategy oursOf(const Row &row)
{
    const Row *r = &row;
    // One run, reused as a layout engine would: it allocates only to grow.
    auto glyphRun = std::make_shared<GlyphRun>();
    return [r, glyphRun](std::vector<Glyphs> *out) {
        const LETableReference file = r->face->file();
        GlyphRun &run = *glyphRun;
        for (const Glyphs &glyphs : r->runs) {
            LEErrorCode success = LE_NO_ERROR;
            run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), success);
            applyFontMorx(file, 0, r->settings, run, success);
            if (out != nullptr) {
                if (U_FAILURE(success)) {
                    fail(*r, "applyFontMorx reported a fault on \"" + r->texts[out->size()] + "\"");
                }
                out->push_back(Glyphs(run.glyphs(), run.glyphs() + run.size()));
            }
        }
        benchmark::DoNotOptimize(run.glyphs());
        benchmark::ClobberMemory();
    };
}

// The library's prepared plan, made from the row's font, features and
// direction here, outside the timing, and applied to each run as oursOf
// applies applyFontMorx.
Strategy planOf(const Row &row)
{
    const Row *r = &row;
    LEErrorCode made = LE_NO_ERROR;
    auto plan = std::make_shared<MorxPlan>(r->face->file(), 0, r->settings, made);
    if (U_FAILURE(made) || plan->found() != FontMorx::applied) {
        fail(row, "the plan reports a fault in the font");
    }
    auto glyphRun = std::make_shared<GlyphRun>();
    return [r, plan, glyphRun](std::vector<Glyphs> *out) {
        GlyphRun &run = *glyphRun;
        for (const Glyphs &glyphs : r->runs) {
            LEErrorCode success = LE_NO_ERROR;
            run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), success);
            plan->apply(run, success);
            if (out != nullptr) {
                if (U_FAILURE(success)) {
                    fail(*r, "the plan reported a fault on \"" + r->texts[out->size()] + "\"");
                }
                out->push_back(Glyphs(run.glyphs(), run.glyphs() + run.size()));
            }
        }
        benchmark::DoNotOptimize(run.glyphs());
        benchmark::ClobberMemory();
    };
}

Strategy floorOf(const Row &row)
{
    const Row *r = &row;
    return [r, scratch = Glyphs()](std::vector<Glyphs> *out) mutable {
        const uint32_t *table = r->floor.data();
        for (const Glyphs &run : r->runs) {
            scratch.assign(run.begin(), run.end());
            for (uint32_t &g : scratch) {
                g = table[g & 0xFFFF];
            }
            if (out != nullptr) {
                out->push_back(scratch);
            }
        }
        benchmark::DoNotOptimize(scratch.data());
        benchmark::ClobberMemory();
    };
}

// The font object's one call on the same runs and GlyphRun as oursOf.
// One call before returning puts the row's plan in the font's cache, so
// that the timing finds it there.
Strategy fontOf(const Row &row)
{
    const Row *r = &row;
    const MorxFont *font = row.face->font.get();
    auto glyphRun = std::make_shared<GlyphRun>();
    Strategy shape = [r, font, glyphRun](std::vector<Glyphs> *out) {
        GlyphRun &run = *glyphRun;
        for (const Glyphs &glyphs : r->runs) {
            LEErrorCode success = LE_NO_ERROR;
            run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), success);
            font->shape(run, r->settings, success);
            if (out != nullptr) {
                if (U_FAILURE(success)) {
                    fail(*r, "MorxFont::shape reported a fault on \"" + r->texts[out->size()] + "\"");
                }
                out->push_back(Glyphs(run.glyphs(), run.glyphs() + run.size()));
            }
        }
        benchmark::DoNotOptimize(run.glyphs());
        benchmark::ClobberMemory();
    };
    std::vector<Glyphs> warm;
    shape(&warm);
    if (!font->hasPlan(row.settings)) {
        fail(row, "the font object keeps no plan for the row's settings");
    }
    return shape;
}

// A GlyphRun's glyphs and clusters.
Shaped shapedOf(const GlyphRun &run)
{
    Shaped shaped;
    shaped.glyphs.assign(run.glyphs(), run.glyphs() + run.size());
    for (uint32_t i = 0; i < run.size(); i += 1) {
        shaped.clusters.push_back(run.cluster(i));
    }
    return shaped;
}

// Processes every line of a row once from its text; with `out`, keeps the
// glyphs and clusters of each.
using TextStrategy = std::function<void(std::vector<Shaped> *out)>;

#ifdef ZEMBRI_BENCH_TEXT
// The text path: UTF-8 to glyphs and clusters through the font object, the
// direction and script given as HarfBuzz's buffer is given them.
TextStrategy textOf(const Row &row)
{
    const Row *r = &row;
    const MorxFont *font = row.face->font.get();
    auto glyphRun = std::make_shared<GlyphRun>();
    TextSettings text;
    text.guessDirection = false;
    text.direction = TextDirection::ltr;
    text.script = scriptTag('L', 'a', 't', 'n');
    return [r, font, glyphRun, text](std::vector<Shaped> *out) {
        GlyphRun &run = *glyphRun;
        for (const std::string &line : r->texts) {
            LEErrorCode success = LE_NO_ERROR;
            TextProperties properties;
            shapeText(*font, utf8Text(line.data(), line.size()), text, r->settings, run, properties, success);
            if (out != nullptr) {
                if (U_FAILURE(success)) {
                    fail(*r, "shapeText reported a fault on \"" + line + "\"");
                }
                out->push_back(shapedOf(run));
            }
        }
        benchmark::DoNotOptimize(run.glyphs());
        benchmark::ClobberMemory();
    };
}
#endif

#ifdef ZEMBRI_BENCH_HARFBUZZ
// The row's features as HarfBuzz takes them.
std::vector<hb_feature_t> harfBuzzFeaturesOf(const Row &row)
{
    std::vector<hb_feature_t> features;
    for (const std::string &tag : row.features->tags) {
        hb_feature_t feature;
        hb_feature_from_string(tag.c_str(), -1, &feature);
        features.push_back(feature);
    }
    return features;
}

// One line through hb_shape, the buffer set up as every HarfBuzz row sets
// it up: left to right, Latin, English.
void shapeLine(hb_font_t *font, hb_buffer_t *b, const std::string &text, const std::vector<hb_feature_t> &features,
               hb_language_t english)
{
    hb_buffer_clear_contents(b);
    hb_buffer_add_utf8(b, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_set_direction(b, HB_DIRECTION_LTR);
    hb_buffer_set_script(b, HB_SCRIPT_LATIN);
    hb_buffer_set_language(b, english);
    hb_shape(font, b, features.data(), static_cast<unsigned>(features.size()));
}

// hb_shape on the font with its 'morx', the whole call from UTF-8 text:
// the buffer set up as harfBuzzOf sets it up.
TextStrategy harfBuzzTextOf(const Row &row)
{
    const Row *r = &row;
    hb_font_t *font = row.face->withMorx;
    const std::vector<hb_feature_t> features = harfBuzzFeaturesOf(row);
    std::shared_ptr<hb_buffer_t> buffer(hb_buffer_create(), hb_buffer_destroy);
    const hb_language_t english = hb_language_from_string("en", -1);
    return [r, font, features, buffer, english](std::vector<Shaped> *out) {
        hb_buffer_t *b = buffer.get();
        for (const std::string &text : r->texts) {
            shapeLine(font, b, text, features, english);
            if (out != nullptr) {
                unsigned count = 0;
                const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(b, &count);
                Shaped shaped;
                for (unsigned i = 0; i < count; i += 1) {
                    shaped.glyphs.push_back(info[i].codepoint);
                    shaped.clusters.push_back(info[i].cluster);
                }
                out->push_back(shaped);
            }
        }
        benchmark::DoNotOptimize(b);
        benchmark::ClobberMemory();
    };
}
#endif

#ifdef ZEMBRI_BENCH_HARFBUZZ
Strategy harfBuzzOf(const Row &row, bool morx)
{
    const Row *r = &row;
    hb_font_t *font = morx ? row.face->withMorx : row.face->withoutMorx;
    const std::vector<hb_feature_t> features = harfBuzzFeaturesOf(row);
    std::shared_ptr<hb_buffer_t> buffer(hb_buffer_create(), hb_buffer_destroy);
    const hb_language_t english = hb_language_from_string("en", -1);
    return [r, font, features, buffer, english](std::vector<Glyphs> *out) {
        hb_buffer_t *b = buffer.get();
        for (const std::string &text : r->texts) {
            shapeLine(font, b, text, features, english);
            if (out != nullptr) {
                unsigned count = 0;
                const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(b, &count);
                Glyphs glyphs;
                for (unsigned i = 0; i < count; i += 1) {
                    glyphs.push_back(info[i].codepoint);
                }
                out->push_back(glyphs);
            }
        }
    };
}

hb_font_t *harfBuzzFont(const std::vector<uint8_t> &bytes)
{
    hb_blob_t *blob = hb_blob_create(reinterpret_cast<const char *>(bytes.data()),
                                     static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t *face = hb_face_create(blob, 0);
    hb_font_t *font = hb_font_create(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return font;
}
#endif

// ---- making a plan
//
// Per font and feature set (the "lines" row; the run kind changes nothing
// here), what making the prepared state costs, made and destroyed again in
// each iteration from the font's bytes:
//   make plan  the library's MorxPlan of the file, font 0, the row's
//              settings (its table directory, 'maxp' and 'morx' read, the
//              chains' flags, every processor made and checked, the
//              class pages and cells, the composed mappings);
//   hb plan    hb_blob_create (read-only, no copy) + hb_face_create +
//              hb_font_create + hb_shape_plan_create_cached with the row's
//              features, direction LTR, script Latin, language "en": the
//              face and the plan hb_shape would use (HarfBuzz loads and
//              checks its 'morx' and compiles its feature flags there);
//              the plan, font, face and blob destroyed in turn.
// The bytes: the plan's own count (MorxPlan::bytes) and, for both, the
// heap the objects hold: the usable bytes (malloc_usable_size) of the
// blocks allocated and not freed while they are made, counted by the
// allocation functions below, which this program defines over glibc's
// and which count only while heapInUse's caller asks them to, once,
// outside the timing. HarfBuzz counts no bytes of its own.

} // namespace

#if defined(__GLIBC__)
// The allocation functions of the whole program, libharfbuzz's included,
// through glibc's own; they count while gCountHeap is set.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);
}
namespace {
bool gCountHeap = false;
long long gHeapHeld = 0;
void *counted(void *block)
{
    if (gCountHeap && block != nullptr) {
        gHeapHeld += static_cast<long long>(malloc_usable_size(block));
    }
    return block;
}
void uncount(void *block)
{
    if (gCountHeap && block != nullptr) {
        gHeapHeld -= static_cast<long long>(malloc_usable_size(block));
    }
}
} // namespace
extern "C" {
void *malloc(size_t size) noexcept { return counted(__libc_malloc(size)); }
void *calloc(size_t count, size_t size) noexcept { return counted(__libc_calloc(count, size)); }
void *realloc(void *block, size_t size) noexcept
{
    uncount(block);
    void *grown = __libc_realloc(block, size);
    if (grown == nullptr && size != 0) {
        counted(block); // the block stays
        return nullptr;
    }
    return counted(grown);
}
void free(void *block) noexcept
{
    uncount(block);
    __libc_free(block);
}
void *memalign(size_t alignment, size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
void *aligned_alloc(size_t alignment, size_t size) noexcept { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void **out, size_t alignment, size_t size) noexcept
{
    void *block = __libc_memalign(alignment, size);
    if (block == nullptr) {
        return ENOMEM;
    }
    *out = counted(block);
    return 0;
}
}
#endif

namespace {

// Starts counting the heap (true) or stops; the bytes held since the
// start, -1 where the allocator cannot be counted.
long long heapInUse(bool start)
{
#if defined(__GLIBC__)
    if (start) {
        gHeapHeld = 0;
    }
    gCountHeap = start;
    return gHeapHeld;
#else
    static_cast<void>(start);
    return -1;
#endif
}

struct PlanBytes {
    long long plan = -1;     // MorxPlan::bytes
    long long planHeap = -1; // the heap the plan holds
    long long hbHeap = -1;   // the heap HarfBuzz's face, font and plan hold
    long long morx = -1;     // the 'morx' table's bytes
};
std::vector<PlanBytes> gPlanBytes; // by gRows index, for the "lines" rows

std::string planMakingName(const Row &row, const char *what)
{
    return "harfbuzz/" + row.face->label + " " + row.features->label + "/" + what;
}

#ifdef ZEMBRI_BENCH_HARFBUZZ
// HarfBuzz's face, font and shape plan for the row's font and features, as
// the top of the section says; destroyed by the caller with destroyHarfBuzzPlan.
struct HarfBuzzPlan {
    hb_blob_t *blob;
    hb_face_t *face;
    hb_font_t *font;
    hb_shape_plan_t *plan;
};

HarfBuzzPlan makeHarfBuzzPlan(const Row &row, const std::vector<hb_feature_t> &features)
{
    HarfBuzzPlan made;
    const std::vector<uint8_t> &bytes = row.face->bytes;
    made.blob = hb_blob_create(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(bytes.size()),
                               HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    made.face = hb_face_create(made.blob, 0);
    made.font = hb_font_create(made.face);
    hb_segment_properties_t properties = HB_SEGMENT_PROPERTIES_DEFAULT;
    properties.direction = HB_DIRECTION_LTR;
    properties.script = HB_SCRIPT_LATIN;
    properties.language = hb_language_from_string("en", -1);
    made.plan = hb_shape_plan_create_cached(made.face, &properties, features.data(),
                                            static_cast<unsigned>(features.size()), nullptr);
    return made;
}

void destroyHarfBuzzPlan(const HarfBuzzPlan &made)
{
    hb_shape_plan_destroy(made.plan);
    hb_font_destroy(made.font);
    hb_face_destroy(made.face);
    hb_blob_destroy(made.blob);
}
#endif

// Registers the row's plan-making benchmarks (each iteration timed on its
// own, the counter "us" their mean) and measures the bytes.
void registerPlanMaking(const Row &row)
{
    PlanBytes bytes;
    {
        LEErrorCode success = LE_NO_ERROR;
        const FontFile font(row.face->file(), 0, success);
        bytes.morx = font.getTable(makeTag('m', 'o', 'r', 'x'), success).length;
        heapInUse(true);
        LEErrorCode made = LE_NO_ERROR;
        auto plan = std::make_unique<MorxPlan>(row.face->file(), 0, row.settings, made);
        const long long held = heapInUse(false);
        if (U_FAILURE(made) || plan->found() != FontMorx::applied) {
            fail(row, "the plan reports a fault in the font");
        }
        bytes.plan = static_cast<long long>(plan->bytes());
        // The plan object itself is held by the unique_ptr: counted too.
        bytes.planHeap = held;
    }
    const Row *r = &row;
    benchmark::RegisterBenchmark(planMakingName(row, "make plan").c_str(), [r](benchmark::State &state) {
        using Clock = std::chrono::steady_clock;
        double us = 0;
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            LEErrorCode made = LE_NO_ERROR;
            {
                MorxPlan plan(r->face->file(), 0, r->settings, made);
                benchmark::DoNotOptimize(&plan);
            }
            us += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
        state.counters["us"] = us / static_cast<double>(state.iterations());
    });
#ifdef ZEMBRI_BENCH_HARFBUZZ
    std::vector<hb_feature_t> features;
    for (const std::string &tag : row.features->tags) {
        hb_feature_t feature;
        hb_feature_from_string(tag.c_str(), -1, &feature);
        features.push_back(feature);
    }
    {
        heapInUse(true);
        const HarfBuzzPlan made = makeHarfBuzzPlan(row, features);
        const long long held = heapInUse(false);
        if (made.plan == nullptr || hb_shape_plan_get_shaper(made.plan) == nullptr) {
            fail(row, "HarfBuzz made no shape plan");
        }
        bytes.hbHeap = held;
        destroyHarfBuzzPlan(made);
    }
    benchmark::RegisterBenchmark(planMakingName(row, "hb plan").c_str(), [r, features](benchmark::State &state) {
        using Clock = std::chrono::steady_clock;
        double us = 0;
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            const HarfBuzzPlan made = makeHarfBuzzPlan(*r, features);
            benchmark::DoNotOptimize(made.plan);
            destroyHarfBuzzPlan(made);
            us += std::chrono::duration<double, std::micro>(Clock::now() - start).count();
        }
        state.counters["us"] = us / static_cast<double>(state.iterations());
    });
#endif
    gPlanBytes.resize(gRows.size());
    for (size_t i = 0; i < gRows.size(); i += 1) {
        if (gRows[i].get() == &row) {
            gPlanBytes[i] = bytes;
        }
    }
}

// The table of the section: time and bytes, ours beside HarfBuzz's.
void emitPlanMaking(const zembri_bench::RatioReporter &reporter)
{
    using zembri_bench::fixed;
    const auto count = [](long long v) { return v >= 0 ? std::to_string(v) : std::string("-"); };
    std::vector<std::vector<std::string>> rows = {{"font features", "make plan us", "hb plan us", "plan/hb",
                                                   "plan bytes", "plan heap", "hb heap", "morx bytes",
                                                   "plan/morx"}};
    for (size_t i = 0; i < gRows.size() && i < gPlanBytes.size(); i += 1) {
        const Row &row = *gRows[i];
        const PlanBytes &bytes = gPlanBytes[i];
        if (bytes.plan < 0) {
            continue; // not a "lines" row
        }
        const double ours = reporter.median(planMakingName(row, "make plan"), "us");
        const double hb = reporter.median(planMakingName(row, "hb plan"), "us");
        if (ours <= 0) {
            continue; // filtered out
        }
        rows.push_back({row.face->label + " " + row.features->label, fixed(ours), hb > 0 ? fixed(hb) : "-",
                        hb > 0 ? fixed(ours / hb) : "-", count(bytes.plan), count(bytes.planHeap),
                        count(bytes.hbHeap), count(bytes.morx),
                        bytes.morx > 0 ? fixed(static_cast<double>(bytes.plan) / static_cast<double>(bytes.morx))
                                       : "-"});
    }
    zembri_bench::emitTable("making a plan against HarfBuzz's face + shape plan: us (medians) and bytes", rows);
}

std::vector<std::pair<std::string, Strategy>> strategiesOf(const Row &row)
{
    std::vector<std::pair<std::string, Strategy>> strategies = {
        {"ours", oursOf(row)}, {"plan", planOf(row)}, {"floor", floorOf(row)}, {"font", fontOf(row)}};
    const auto timed = [](const TextStrategy &text) {
        return Strategy([text](std::vector<Glyphs> *) { text(nullptr); });
    };
#ifdef ZEMBRI_BENCH_TEXT
    strategies.push_back({"text", timed(textOf(row))});
#endif
#ifdef ZEMBRI_BENCH_HARFBUZZ
    strategies.push_back({"hb text", timed(harfBuzzTextOf(row))});
#endif
    static_cast<void>(timed);
    return strategies;
}

std::string benchmarkName(const Row &row, const std::string &strategy)
{
    return "harfbuzz/" + row.label + "/" + strategy;
}

#ifdef ZEMBRI_BENCH_HARFBUZZ
// HarfBuzz with and without the font's 'morx', in turn in each iteration
// (which goes first alternates), each timed on its own; the counters give
// both and their difference in ns/glyph.
void registerHarfBuzz(const Row &row)
{
    const Strategy with = harfBuzzOf(row, true);
    const Strategy without = harfBuzzOf(row, false);
    const double glyphs = static_cast<double>(row.glyphs);
    benchmark::RegisterBenchmark(benchmarkName(row, "hb").c_str(), [with, without, glyphs](benchmark::State &state) {
        using Clock = std::chrono::steady_clock;
        double withNs = 0, withoutNs = 0;
        bool withFirst = true;
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            (withFirst ? with : without)(nullptr);
            const Clock::time_point middle = Clock::now();
            (withFirst ? without : with)(nullptr);
            const Clock::time_point end = Clock::now();
            const double first = std::chrono::duration<double, std::nano>(middle - start).count();
            const double second = std::chrono::duration<double, std::nano>(end - middle).count();
            withNs += withFirst ? first : second;
            withoutNs += withFirst ? second : first;
            withFirst = !withFirst;
        }
        const double count = static_cast<double>(state.iterations()) * glyphs;
        state.counters["hb+morx"] = withNs / count;
        state.counters["hb-morx"] = withoutNs / count;
        state.counters["hb cost"] = (withNs - withoutNs) / count;
    });
}
#endif

std::vector<Glyphs> outputOf(const Strategy &strategy)
{
    std::vector<Glyphs> out;
    strategy(&out);
    return out;
}

// The check of a row before it is timed; see the top of the file.
void checkRow(const Row &row)
{
    const std::vector<Glyphs> ours = outputOf(oursOf(row));
    std::string said = "ours";
    if (row.perGlyph) {
        if (outputOf(floorOf(row)) != ours) {
            fail(row, "the floor's table and applyFontMorx give different glyphs");
        }
        said += " = floor";
    }
    if (const Strategy plan = planOf(row)) {
        if (outputOf(plan) != ours) {
            fail(row, "the plan and applyFontMorx give different glyphs");
        }
        said += " = plan";
    }
    if (outputOf(fontOf(row)) != ours) {
        fail(row, "the font object and applyFontMorx give different glyphs");
    }
    said += " = font";
#ifdef ZEMBRI_BENCH_TEXT
    std::vector<Shaped> text;
    textOf(row)(&text);
    for (size_t i = 0; i < text.size(); i += 1) {
        Glyphs mine = ours[i];
        mine.erase(std::remove(mine.begin(), mine.end(), 0xFFFFu), mine.end());
        if (text[i].glyphs != mine) {
            fail(row, "the text path and applyFontMorx give different glyphs for \"" + row.texts[i] + "\"");
        }
    }
    said += " = text";
#endif
#ifdef ZEMBRI_BENCH_HARFBUZZ
    if (row.applied == row.enabled) {
        // HarfBuzz removes deleted glyphs; so would a caller of ours.
        const std::vector<Glyphs> hb = outputOf(harfBuzzOf(row, true));
        std::vector<Glyphs> mine = ours;
        for (Glyphs &run : mine) {
            run.erase(std::remove(run.begin(), run.end(), 0xFFFFu), run.end());
        }
        for (size_t i = 0; i < hb.size(); i += 1) {
            if (hb[i] != mine[i]) {
                fail(row, "HarfBuzz and applyFontMorx give different glyphs for \"" + row.texts[i] + "\"");
            }
        }
        said += " = HarfBuzz";
#ifdef ZEMBRI_BENCH_TEXT
        std::vector<Shaped> hbText;
        harfBuzzTextOf(row)(&hbText);
        for (size_t i = 0; i < hbText.size(); i += 1) {
            if (hbText[i] != text[i]) {
                fail(row, "HarfBuzz and the text path give different glyphs or clusters for \"" + row.texts[i] +
                              "\"");
            }
        }
        said += " (glyphs and clusters from the text)";
#endif
    } else {
        said += "; HarfBuzz not compared: it applies " + std::to_string(row.enabled - row.applied) + " more";
    }
#endif
    bool changed = false;
    for (size_t i = 0; i < ours.size() && !changed; i += 1) {
        changed = ours[i] != row.runs[i];
    }
    std::printf("check: %s: %s, %zu runs, %zu glyphs%s\n", row.label.c_str(), said.c_str(), row.runs.size(),
                row.glyphs, changed ? "" : ", none changed");
}

std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const Face *addFace(const std::string &label, std::vector<uint8_t> bytes)
{
    auto face = std::make_unique<Face>();
    face->label = label;
    face->bytes = std::move(bytes);
    face->renamed = withoutMorx(face->bytes);
    LEErrorCode made = LE_NO_ERROR;
    face->font = std::make_unique<MorxFont>(face->file(), 0, made);
    if (face->font->status() != LE_NO_ERROR || face->font->found() != FontMorx::applied) {
        std::fprintf(stderr, "benchmark: %s: the font object reports a fault in the font\n", label.c_str());
        std::exit(1);
    }
#ifdef ZEMBRI_BENCH_HARFBUZZ
    face->withMorx = harfBuzzFont(face->bytes);
    face->withoutMorx = harfBuzzFont(face->renamed);
#endif
    gFaces.push_back(std::move(face));
    return gFaces.back().get();
}

MorxSettings settingsOf(const FeatureSet &features)
{
    MorxSettings settings;
    settings.openTypeFeatures = features.openType.data();
    settings.openTypeFeatureCount = static_cast<uint32_t>(features.openType.size());
    settings.offsets = SegmentOffsetBase::lookupTable; // FontForge writes format 4 the AAT way
    return settings;
}

Census censusOf(const Face &face, const MorxSettings &settings)
{
    Census census;
    GlyphRun empty;
    LEErrorCode success = LE_NO_ERROR;
    applyFontMorx(face.file(), 0, settings, empty, success, &census);
    if (U_FAILURE(success) || census.faults != 0) {
        std::fprintf(stderr, "benchmark: %s: the library reports a fault in the font\n", face.label.c_str());
        std::exit(1);
    }
    return census;
}

// Which subtables the flags and direction enable, in table order.
std::vector<bool> enabledOf(const Census &census)
{
    std::vector<bool> enabled;
    for (const MorxSubtableInfo &s : census.subtables) {
        enabled.push_back(Census::enabled(s));
    }
    return enabled;
}

// The rows of a face and a feature set, one per kind of run.
void addRows(const Face &face, const FeatureSet &features, const Census &census)
{
    LEErrorCode success = LE_NO_ERROR;
    const FontFile font(face.file(), 0, success);
    const LETableReference cmap = font.getTable(makeTag('c', 'm', 'a', 'p'), success);
    const CharacterMap characters(cmap, success);
    const MorxSettings settings = settingsOf(features);

    // The floor: each glyph id once through the library, alone, in a run
    // of one lent glyph that keeps its length (a deleted glyph stays).
    std::vector<uint32_t> floor(0x10000);
    MorxSettings keeping = settings;
    keeping.keepDeleted = true;
    // (An insertion cannot grow the lent run: that glyph's status, an
    // overflow, is no fault of the font's, and is left out of `success`.)
    for (uint32_t g = 0; g < floor.size(); g += 1) {
        uint32_t glyph = g;
        GlyphRun one(&glyph, nullptr, 1, 1);
        LEErrorCode alone = LE_NO_ERROR;
        applyFontMorx(face.file(), 0, keeping, one, alone);
        floor[g] = glyph;
    }

    for (const RunKind &kind : runKinds()) {
        auto row = std::make_unique<Row>();
        row->face = &face;
        row->features = &features;
        row->kind = kind.label;
        row->settings = settings;
        row->floor = floor;
        row->texts = wrapWords(proseText(), kind.columns);
        for (const std::string &text : row->texts) {
            Glyphs glyphs;
            for (uint32_t cp : codePoints(text)) {
                glyphs.push_back(characters.glyphFor(cp, success));
            }
            row->glyphs += glyphs.size();
            row->runs.push_back(std::move(glyphs));
        }
        for (const MorxSubtableInfo &s : census.subtables) {
            if (s.outcome == SubtableOutcome::applied) {
                row->applied += 1;
                row->perGlyph = row->perGlyph && s.type == mstNonContextualGlyphSubstitution;
            }
            row->enabled += Census::enabled(s) ? 1 : 0;
        }
        row->label = face.label + " " + features.label + " " + kind.label + " (" + std::to_string(row->applied) +
                     (row->applied == row->enabled ? "" : " of " + std::to_string(row->enabled)) + ")";
        if (U_FAILURE(success)) {
            std::fprintf(stderr, "benchmark: %s: the 'cmap' reports a fault\n", face.label.c_str());
            std::exit(1);
        }
        gRows.push_back(std::move(row));
    }
}

// ---- fixture fonts: the machines no converted font has

constexpr uint16_t kFixtureMark = 96;
constexpr uint16_t kFixtureGlyphs = 97;
constexpr uint16_t kFixtureOther = 1; // the class out of bounds

// A font of 97 glyphs: .notdef, the printable ASCII characters in order
// (glyph = code point - 0x1F, as 'cmap' maps them), and a combining mark
// (U+0301); its 'morx' one chain of `subtable` alone.
std::vector<uint8_t> fixtureFont(const std::vector<uint8_t> &subtable)
{
    using zembri_test::Bytes;
    // 'cmap' format 4: U+0020-U+007E, U+0301, and the closing segment.
    const std::vector<std::array<uint16_t, 3>> segments = {
        {0x20, 0x7E, 1}, {0x301, 0x301, kFixtureMark}, {0xFFFF, 0xFFFF, 0}};
    Bytes format4;
    const uint16_t segX2 = static_cast<uint16_t>(2 * segments.size());
    format4.u16(4).u16(static_cast<uint32_t>(16 + 4 * segX2)).u16(0).u16(segX2).u16(4).u16(1).u16(segX2 - 4u);
    for (const auto &s : segments) {
        format4.u16(s[1]);
    }
    format4.u16(0);
    for (const auto &s : segments) {
        format4.u16(s[0]);
    }
    for (const auto &s : segments) {
        format4.u16(static_cast<uint16_t>(s[2] - s[0])); // the delta, modulo 65536
    }
    for (size_t k = 0; k < segments.size(); k += 1) {
        format4.u16(0);
    }
    Bytes cmap;
    cmap.u16(0).u16(1).u16(3).u16(1).u32(12).append(format4.bytes());
    Bytes maxp;
    maxp.u32(0x00005000u).u16(kFixtureGlyphs);
    Bytes post; // format 3: no glyph names
    post.u32(0x00030000u).pad(28);
    return zembri_test::fontOf({{makeTag('c', 'm', 'a', 'p'), cmap},
                                {makeTag('m', 'a', 'x', 'p'), maxp},
                                {makeTag('m', 'o', 'r', 'x'), zembri_test::morxOfOneChain({Bytes(subtable)})},
                                {makeTag('p', 'o', 's', 't'), post}});
}

// Glyphs 1.. of the fixture, each given `classOf` its character's class.
std::vector<uint16_t> fixtureClasses(uint16_t (*classOf)(char))
{
    std::vector<uint16_t> classes;
    for (char c = 0x20; c <= 0x7E; c += 1) {
        classes.push_back(classOf(c));
    }
    classes.push_back(kFixtureOther); // the mark
    return classes;
}

bool isConsonant(char c)
{
    const char lower = static_cast<char>(c | 0x20);
    return lower >= 'a' && lower <= 'z' && std::strchr("aeiou", lower) == nullptr;
}

// A pre-base vowel sign, as Indic scripts reorder one: the vowel 'i'
// written after a cluster of consonants is shown before it ("string" =>
// "istrng": s to r marked, then the i moved before them, xD => Dx).
std::vector<uint8_t> rearrangementSubtable()
{
    constexpr uint16_t consonant = 4, vowelSign = 5;
    zembri_test::StateMachineFixture m;
    m.type = mstIndicRearrangement;
    m.nClasses = 6;
    m.firstGlyph = 1;
    m.classes = fixtureClasses([](char c) -> uint16_t {
        return c == 'i' ? vowelSign : isConsonant(c) ? consonant : kFixtureOther;
    });
    const uint16_t markFirst = 0x8000, markLast = 0x2000, xDtoDx = 2;
    //                 EOT OOB del EOL consonant vowelSign
    const std::vector<uint16_t> outside = {0, 0, 0, 0, 1, 0};
    m.states = {outside, outside, {0, 0, 2, 0, 2, 3}}; // state 2: in a cluster of consonants
    m.entries = {{0, 0}, {2, markFirst}, {2, 0}, {0, static_cast<uint16_t>(markLast | xDtoDx)}};
    return m.build();
}

// A mark inserted after each word-final 'e' (before the space, the
// punctuation or the end that follows it): the 'e' is marked, and the
// glyph after the word inserts the mark after it.
std::vector<uint8_t> insertionSubtable()
{
    constexpr uint16_t letterE = 4, letter = 5;
    zembri_test::StateMachineFixture m;
    m.type = mstContextualGlyphInsertion;
    m.nClasses = 6;
    m.firstGlyph = 1;
    m.classes = fixtureClasses([](char c) -> uint16_t {
        const char lower = static_cast<char>(c | 0x20);
        return c == 'e' ? letterE : lower >= 'a' && lower <= 'z' ? letter : kFixtureOther;
    });
    const uint16_t setMark = 0x8000, markedCountOne = 0x0001, none = 0xFFFF;
    //                 EOT OOB del EOL 'e' letter
    const std::vector<uint16_t> outside = {0, 0, 0, 0, 1, 0};
    m.states = {outside, outside, {2, 2, 3, 2, 1, 0}}; // state 2: after an 'e'
    m.entries = {{0, 0, none, none}, {2, setMark, none, none}, {0, markedCountOne, none, 0}, {2, 0, none, none}};
    m.tables = {zembri_test::StateMachineFixture::words({kFixtureMark})};
    return m.build();
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> fixtureFonts()
{
    return {{"fixture-rearrangement", fixtureFont(rearrangementSubtable())},
            {"fixture-insertion", fixtureFont(insertionSubtable())}};
}

// The fixture fonts' rows: default features, both kinds of run.
void addFixtureRows()
{
    for (const auto &fixture : fixtureFonts()) {
        const Face *face = addFace(fixture.first, fixture.second);
        const FeatureSet &features = featureSets().front();
        addRows(*face, features, censusOf(*face, settingsOf(features)));
    }
}

// ---- each state-machine pass of a long row, alone and beside its walk floor

// The 'morx' table with only the subtables whose place in the table
// (census order) `keep` accepts, byte for byte, chain headers adjusted.
std::vector<uint8_t> subtablesOnly(const LETableReference &morx, const Census &census,
                                   const std::function<bool(size_t)> &keep)
{
    const uint8_t *bytes = morx.start;
    std::vector<uint8_t> out(bytes, bytes + 8);
    for (const MorxChainInfo &chain : census.chains) {
        const uint8_t *at = bytes + chain.offset;
        const size_t head = 16 + 12 * size_t{chain.nFeatureEntries};
        std::vector<uint8_t> kept(at, at + head);
        uint32_t nKept = 0;
        for (size_t k = 0; k < census.subtables.size(); k += 1) {
            const MorxSubtableInfo &s = census.subtables[k];
            if (s.chain == chain.chain && keep(k)) {
                kept.insert(kept.end(), at + s.offset, at + s.offset + s.length);
                nKept += 1;
            }
        }
        writeU32(kept, 4, static_cast<uint32_t>(kept.size()));
        writeU32(kept, 12, nKept);
        out.insert(out.end(), kept.begin(), kept.end());
    }
    return out;
}

// One state-machine subtable of a row: a plan of it alone (deleted glyphs
// kept, as between the subtables of the whole plan), the runs as they
// reach it (the row's runs through the subtables before it), and the flat
// tables of its walk floor.
struct Pass {
    const Row *row = nullptr;
    std::string label;          // the row's, the subtable's place and type
    std::vector<uint8_t> alone; // the font with this subtable alone in its 'morx'
    std::unique_ptr<MorxPlan> plan;
    std::vector<Glyphs> input;
    size_t glyphs = 0; // in all of `input`
    bool backward = false;
    uint32_t nClasses = 0;
    std::vector<uint16_t> classes; // of every glyph id
    // A row of nClasses cells a state, each the next state's row: its
    // index times nClasses, so that a step is an add and a load.
    std::vector<uint32_t> next;
};

std::vector<std::unique_ptr<Pass>> gPasses;

const char *typeName(uint8_t type)
{
    return type == mstIndicRearrangement            ? "rearrangement"
           : type == mstContextualGlyphSubstitution ? "contextual"
           : type == mstLigatureSubstitution        ? "ligature"
           : type == mstContextualGlyphInsertion    ? "insertion"
                                                    : "other";
}

// The runs of `row` through a plan of `bytes`, deleted glyphs kept.
std::vector<Glyphs> throughPlan(const Row &row, const std::vector<uint8_t> &bytes, const std::vector<Glyphs> &runs)
{
    MorxSettings keeping = row.settings;
    keeping.keepDeleted = true;
    LEErrorCode made = LE_NO_ERROR;
    const MorxPlan plan(LETableReference(bytes.data(), static_cast<uint32_t>(bytes.size())), 0, keeping, made);
    if (U_FAILURE(made)) {
        fail(row, "a plan of some of its subtables reports a fault");
    }
    std::vector<Glyphs> out;
    GlyphRun run;
    for (const Glyphs &glyphs : runs) {
        LEErrorCode success = LE_NO_ERROR;
        run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), success);
        plan.apply(run, success);
        if (U_FAILURE(success)) {
            fail(row, "a plan of some of its subtables reported a fault");
        }
        out.push_back(Glyphs(run.glyphs(), run.glyphs() + run.size()));
    }
    return out;
}

// The flat tables of the walk floor, made by the library's own reads of
// the subtable: the class of every glyph id, and the new state's row of
// every cell of the states that a run can reach from state 0.
void makeWalkTables(Pass &pass, const LETableReference &subtable, uint8_t type, uint32_t states, uint32_t glyphCount)
{
    LEErrorCode success = LE_NO_ERROR;
    StateTableFault fault;
    const LETableReference body(subtable.start + 12, subtable.length - 12);
    const ExtendedStateTable table(body, stateMachineEntrySize(type), glyphCount, success, fault);
    if (U_FAILURE(success)) {
        fail(*pass.row, pass.label + ": the library reports a fault in the state table");
    }
    pass.nClasses = table.classCount();
    pass.classes.resize(0x10000);
    for (uint32_t g = 0; g < 0x10000; g += 1) {
        pass.classes[g] = static_cast<uint16_t>(table.lookUpClass(g, success, fault));
    }
    states = std::max<uint32_t>(states, 2);
    pass.next.assign(size_t{states} * pass.nClasses, 0);
    for (uint32_t s = 0; s < states; s += 1) {
        for (uint32_t c = 0; c < pass.nClasses; c += 1) {
            const uint8_t *entry = table.lookUpEntry(s, c, success, fault);
            const uint16_t newState = entry != nullptr ? readBigEndianWord(entry + kEntryNewStateOffset) : 0;
            pass.next[size_t{s} * pass.nClasses + c] = (newState < states ? newState : 0) * pass.nClasses;
        }
    }
    if (U_FAILURE(success)) {
        fail(*pass.row, pass.label + ": the library reports a fault in the state table");
    }
}

// The passes of every long row's state-machine subtables that apply.
// Each is checked first: the pass alone over the runs that reach it gives
// what the plan of the subtables up to it gives.
void addPasses(const Row &row)
{
    const Face &face = *row.face;
    const Census census = censusOf(face, row.settings);
    LEErrorCode success = LE_NO_ERROR;
    const FontFile font(face.file(), 0, success);
    const LETableReference morx = font.getTable(makeTag('m', 'o', 'r', 'x'), success);
    const uint32_t glyphCount = FontFile::glyphCountOf(font.getTable(makeTag('m', 'a', 'x', 'p'), success));
    if (U_FAILURE(success)) {
        fail(row, "its 'morx' or 'maxp' cannot be read");
    }
    std::vector<Glyphs> reaching = row.runs; // the runs as the next subtable gets them
    size_t done = 0;                         // subtables of the table through which `reaching` went
    for (size_t k = 0; k < census.subtables.size(); k += 1) {
        const MorxSubtableInfo &s = census.subtables[k];
        if (s.outcome != SubtableOutcome::applied || Census::nonContextual(s)) {
            continue;
        }
        if (done < k) {
            reaching = throughPlan(row, withMorx(face.bytes, subtablesOnly(morx, census, [k](size_t i) {
                                                     return i < k;
                                                 })),
                                   row.runs);
        }
        auto pass = std::make_unique<Pass>();
        pass->row = &row;
        pass->label = row.label + " #" + std::to_string(k) + " " + typeName(s.type);
        pass->alone = withMorx(face.bytes, subtablesOnly(morx, census, [k](size_t i) { return i == k; }));
        pass->backward = s.backward;
        pass->input = reaching;
        for (const Glyphs &run : reaching) {
            pass->glyphs += run.size();
        }
        MorxSettings keeping = row.settings;
        keeping.keepDeleted = true;
        LEErrorCode made = LE_NO_ERROR;
        pass->plan = std::make_unique<MorxPlan>(
            LETableReference(pass->alone.data(), static_cast<uint32_t>(pass->alone.size())), 0, keeping, made);
        if (U_FAILURE(made) || pass->plan->found() != FontMorx::applied) {
            fail(row, pass->label + ": the plan of the subtable alone reports a fault");
        }
        const MorxChainInfo *chain = nullptr;
        for (const MorxChainInfo &c : census.chains) {
            chain = c.chain == s.chain ? &c : chain;
        }
        const LETableReference subtable(morx.start + chain->offset + s.offset, s.length);
        makeWalkTables(*pass, subtable, s.type, s.stateTable.states, glyphCount);

        reaching = throughPlan(row, pass->alone, pass->input);
        done = k + 1;
        const std::vector<Glyphs> upTo = throughPlan(
            row, withMorx(face.bytes, subtablesOnly(morx, census, [k](size_t i) { return i <= k; })), row.runs);
        if (reaching != upTo) {
            fail(row, pass->label + ": the subtable alone, after those before it, and the plan of them all differ");
        }
        std::printf("check: %s: alone after the subtables before it = the plan up to it, %zu glyphs in\n",
                    pass->label.c_str(), pass->glyphs);
        gPasses.push_back(std::move(pass));
    }
}

// The pass alone: its plan over the runs that reach it.
Strategy passOf(const Pass &pass)
{
    const Pass *p = &pass;
    auto glyphRun = std::make_shared<GlyphRun>();
    return [p, glyphRun](std::vector<Glyphs> *) {
        GlyphRun &run = *glyphRun;
        for (const Glyphs &glyphs : p->input) {
            LEErrorCode success = LE_NO_ERROR;
            run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), success);
            p->plan->apply(run, success);
        }
        benchmark::DoNotOptimize(run.glyphs());
        benchmark::ClobberMemory();
    };
}

// The walk floor: the same machine over the same runs, in the order the
// pass takes them (a backward subtable from the end), through the flat
// tables, with no action and no dontAdvance: one class read and one
// next-state read a glyph, then the end of text; each next state waits on
// one load and an add. It copies each run in, as the pass does.
Strategy walkOf(const Pass &pass)
{
    const Pass *p = &pass;
    return [p, scratch = Glyphs()](std::vector<Glyphs> *) mutable {
        const uint16_t *classes = p->classes.data();
        const uint32_t *next = p->next.data();
        uint32_t states = 0;
        for (const Glyphs &run : p->input) {
            scratch.assign(run.begin(), run.end());
            uint32_t row = 0; // state 0's
            if (p->backward) {
                for (size_t i = scratch.size(); i-- > 0;) {
                    row = next[row + classes[scratch[i] & 0xFFFF]];
                }
            } else {
                for (const uint32_t g : scratch) {
                    row = next[row + classes[g & 0xFFFF]];
                }
            }
            states += next[row + kClassEndOfText];
        }
        benchmark::DoNotOptimize(states);
        benchmark::DoNotOptimize(scratch.data());
        benchmark::ClobberMemory();
    };
}

std::string passBenchmarkName(const Pass &pass, const std::string &strategy)
{
    return "pass/" + pass.label + "/" + strategy;
}

void registerPasses()
{
    for (const auto &pass : gPasses) {
        const double glyphs = static_cast<double>(pass->glyphs);
        for (const auto &strategy : {std::make_pair("alone", passOf(*pass)), std::make_pair("walk", walkOf(*pass))}) {
            const Strategy work = strategy.second;
            benchmark::RegisterBenchmark(passBenchmarkName(*pass, strategy.first).c_str(),
                                         [work, glyphs](benchmark::State &state) {
                                             for (auto _ : state) {
                                                 work(nullptr);
                                             }
                                             state.counters["ns/glyph"] = benchmark::Counter(
                                                 static_cast<double>(state.iterations()) * glyphs,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
                                         });
        }
    }
}

void emitPassTable(const zembri_bench::RatioReporter &reporter)
{
    using zembri_bench::fixed;
    std::vector<std::vector<std::string>> table = {{"long run's pass (# in the table)", "alone", "walk", "alone/walk"}};
    for (const auto &pass : gPasses) {
        const double alone = reporter.median(passBenchmarkName(*pass, "alone"));
        const double walk = reporter.median(passBenchmarkName(*pass, "walk"));
        if (alone <= 0 || walk <= 0) {
            continue; // filtered out
        }
        table.push_back({pass->label, fixed(alone), fixed(walk), fixed(alone / walk)});
    }
    zembri_bench::emitTable("state-machine passes on long runs: ns/glyph of the glyphs that reach each, medians", table);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-fixtures") == 0) {
        for (const auto &fixture : fixtureFonts()) {
            const std::string path = std::string(argv[2]) + "/" + fixture.first + ".ttf";
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char *>(fixture.second.data()),
                      static_cast<std::streamsize>(fixture.second.size()));
            if (!out) {
                std::fprintf(stderr, "benchmark: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        return 0;
    }
#ifdef ZEMBRI_BENCH_HARFBUZZ
    std::printf("HarfBuzz %s\n", hb_version_string());
#else
    std::printf("benchmark: built without libharfbuzz (pkg-config found no harfbuzz): the HarfBuzz columns are "
                "skipped\n");
#endif
#ifndef ZEMBRI_BENCH_TEXT
    std::printf("benchmark: built without the text layer (zembri::morx_text needs ICU): the text rows are "
                "skipped\n");
#endif
    const char *directory = std::getenv("ZEMBRI_BENCH_AAT_FONTS");
    if (directory == nullptr) {
        std::printf("benchmark: ZEMBRI_BENCH_AAT_FONTS names no directory of converted fonts "
                    "(scripts/make-aat-fonts.py makes one): every row is skipped\n");
    }
    for (const char *name : kFontNames) {
        if (directory == nullptr) {
            break;
        }
        const std::string path = std::string(directory) + "/" + name + ".ttf";
        std::vector<uint8_t> bytes = readFile(path);
        if (bytes.size() < 12 || tableRecord(bytes, makeTag('m', 'o', 'r', 'x')) == 0) {
            std::printf("benchmark: %s is missing or has no 'morx': its rows are skipped\n", path.c_str());
            continue;
        }
        const Face *face = addFace(name, bytes);
        const std::vector<bool> byDefault = enabledOf(censusOf(*face, settingsOf(featureSets().front())));
        for (const FeatureSet &features : featureSets()) {
            const Census census = censusOf(*face, settingsOf(features));
            if (&features != &featureSets().front() && enabledOf(census) == byDefault) {
                std::printf("benchmark: %s: %s enable no subtable more than the default features: no rows\n", name,
                            features.label.c_str());
                continue;
            }
            addRows(*face, features, census);
            if (census.count(Census::enabledStateMachine) == 0) {
                continue;
            }
            LEErrorCode success = LE_NO_ERROR;
            const FontFile font(face->file(), 0, success);
            const LETableReference morx = font.getTable(makeTag('m', 'o', 'r', 'x'), success);
            const Face *nc = addFace(std::string(name) + "/nc", withMorx(face->bytes, nonContextualOnly(morx, census)));
            addRows(*nc, features, censusOf(*nc, settingsOf(features)));
        }
    }
    addFixtureRows();
    for (const auto &row : gRows) {
        checkRow(*row);
        for (const auto &strategy : strategiesOf(*row)) {
            if (!strategy.second) {
                continue;
            }
            const Strategy work = strategy.second;
            const double glyphs = static_cast<double>(row->glyphs);
            benchmark::RegisterBenchmark(benchmarkName(*row, strategy.first).c_str(),
                                         [work, glyphs](benchmark::State &state) {
                                             for (auto _ : state) {
                                                 work(nullptr);
                                             }
                                             state.counters["ns/glyph"] = benchmark::Counter(
                                                 static_cast<double>(state.iterations()) * glyphs,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
                                         });
        }
#ifdef ZEMBRI_BENCH_HARFBUZZ
        registerHarfBuzz(*row);
#endif
        if (row->kind == runKinds().front().label) {
            registerPlanMaking(*row);
        }
    }
    for (const auto &row : gRows) {
        if (row->kind == "long") {
            addPasses(*row);
        }
    }
    registerPasses();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    zembri_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using zembri_bench::fixed;
    const auto cell = [](double v) { return v > 0 ? fixed(v) : std::string("-"); };
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? fixed(a / b) : std::string("-"); };
    std::vector<std::vector<std::string>> times = {
        {"font features run (subtables)", "hb+morx", "hb-morx", "hb cost", "ours", "plan", "floor"}};
    std::vector<std::vector<std::string>> ratios = {
        {"font features run (subtables)", "ours/hb", "plan/hb", "ours/floor", "plan/floor"}};
    for (const auto &row : gRows) {
        const auto median = [&](const char *strategy) { return reporter.median(benchmarkName(*row, strategy)); };
        const std::string harfBuzz = benchmarkName(*row, "hb");
        const double with = reporter.median(harfBuzz, "hb+morx"), without = reporter.median(harfBuzz, "hb-morx");
        const double hb = with > 0 && without > 0 ? reporter.median(harfBuzz, "hb cost") : -1;
        const double ours = median("ours"), plan = median("plan"), floor = median("floor");
        if (ours <= 0) {
            continue; // filtered out
        }
        times.push_back({row->label, cell(with), cell(without), with > 0 && without > 0 ? fixed(hb) : "-", cell(ours),
                         cell(plan), cell(floor)});
        ratios.push_back({row->label, ratio(ours, hb), ratio(plan, hb), ratio(ours, floor), ratio(plan, floor)});
    }
    zembri_bench::emitTable("against HarfBuzz: ns/glyph, medians (hb cost: of hb+morx - hb-morx, paired)", times);
    zembri_bench::emitTable("against HarfBuzz: ratios of the medians", ratios);

    // The font object's one call against what 'morx' costs HarfBuzz, and
    // the whole text path against hb_shape's whole call.
    std::vector<std::vector<std::string>> calls = {
        {"font features run (subtables)", "hb cost", "font", "font/hb", "hb text", "text", "text/hb text"}};
    for (const auto &row : gRows) {
        const auto median = [&](const char *strategy) { return reporter.median(benchmarkName(*row, strategy)); };
        const std::string harfBuzz = benchmarkName(*row, "hb");
        const bool paired = reporter.median(harfBuzz, "hb+morx") > 0 && reporter.median(harfBuzz, "hb-morx") > 0;
        const double hb = paired ? reporter.median(harfBuzz, "hb cost") : -1;
        const double font = median("font"), hbText = median("hb text"), text = median("text");
        if (font <= 0) {
            continue; // filtered out
        }
        calls.push_back({row->label, paired ? fixed(hb) : "-", cell(font), ratio(font, hb), cell(hbText), cell(text),
                         ratio(text, hbText)});
    }
    zembri_bench::emitTable("against HarfBuzz: the font object's call and the text path, ns/glyph, medians", calls);
    emitPassTable(reporter);
    emitPlanMaking(reporter);
    return 0;
}
