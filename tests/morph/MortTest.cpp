// 'mort' fonts of each subtable type against hb-shape, and against the
// same machines written as 'morx'.
//
// The fonts are one fixture font's glyphs, 'cmap' and names
// (fixtures/state/rearrangement-verbs.ttf: .notdef 0, space 1, A-Z 2-27,
// a-z 28-53, ...) with its 'morx' replaced by the table under test, so
// that hb-shape shapes text with them. Runs are compared in logical
// order, with hb-shape's clusters (code point indices); a right-to-left
// run, which hb-shape prints in visual order, is reversed first.
//
// Where a font's bytes part from hb-shape's reading (docs/behaviour.md,
// "'mort'"), the case says so and checks what the bytes mean; and the
// insertion subtables, whose layout hb-shape reads differently, are
// compared through a second font in hb-shape's layout of the same lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "morph/GlyphRun.h"
#include "morph/MorphTables.h"
#include "morph/MorxDriver.h"
#include "morph/MorxFont.h"
#include "morph/MorxPlan.h"
#include "support/MorxBuilder.h"
#include "support/StateMachineFixture.h"

namespace zembri_test {
namespace {

using zembri_48::applyFontMorx;
using zembri_48::FontMorx;
using zembri_48::GlyphRun;


using zembri_48::LETableReference;
using zembri_48::MorphTable;
using zembri_48::MorxFont;
using zembri_48::MorxSettings;
using zembri_48::OpenTypeFeature;
using zembri_48::TextDirection;

constexpr uint16_t gid(char c) { return c >= 'a' ? static_cast<uint16_t>(c - 'a' + 28) : static_cast<uint16_t>(c - 'A' + 2); }
constexpr uint32_t tag(const char *t)
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// The fixture font's tables but its 'morx', read once.
const std::vector<std::pair<uint32_t, Bytes>> &baseTables()
{
    static const std::vector<std::pair<uint32_t, Bytes>> tables = [] {
        std::ifstream in(ZEMBRI_MORT_BASE_FONT, std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto u16 = [&](size_t at) { return uint32_t(file[at]) << 8 | file[at + 1]; };
        const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
        std::vector<std::pair<uint32_t, Bytes>> out;
        for (uint32_t r = 0; r < u16(4); r += 1) {
            const size_t record = 12 + 16 * size_t{r};
            if (u32(record) != tag("morx")) {
                out.push_back({u32(record), Bytes(std::vector<uint8_t>(file.begin() + u32(record + 8),
                                                                       file.begin() + u32(record + 8) + u32(record + 12)))});
            }
        }
        return out;
    }();
    return tables;
}

// The base font with `extra` tables added, in tag order as a font's
// directory lists them.
std::vector<uint8_t> fontWith(std::vector<std::pair<uint32_t, Bytes>> extra)
{
    std::vector<std::pair<uint32_t, Bytes>> tables = baseTables();
    // hb-shape turns on and off only the features 'feat' lists: ligatures
    // (type 1), common on (2) and off (3).
    tables.push_back({tag("feat"), featTable({{1, 0, 256, {{2, 257}, {3, 258}}}})});
    tables.insert(tables.end(), extra.begin(), extra.end());
    std::sort(tables.begin(), tables.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return fontOf(tables);
}

// A run as "gid=cluster gid=cluster ...", in logical order.
using RunText = std::string;

RunText runText(const GlyphRun &run)
{
    std::string out;
    for (uint32_t i = 0; i < run.size(); i += 1) {
        out += (i == 0 ? "" : " ") + std::to_string(run.glyph(i) & 0xFFFFu) + "=" + std::to_string(run.cluster(i));
    }
    return out;
}

struct Shaping {
    TextDirection direction = TextDirection::ltr;
    bool ligaturesOff = false; // 'liga' turned off: the chain's feature entry clears flag 1
};

RunText ours(const std::vector<uint8_t> &font, const std::string &text, const Shaping &how, LEErrorCode *status = nullptr)
{
    std::vector<uint32_t> glyphs, clusters;
    for (size_t i = 0; i < text.size(); i += 1) {
        glyphs.push_back(gid(text[i]));
        clusters.push_back(static_cast<uint32_t>(i));
    }
    GlyphRun run;
    LEErrorCode success = LE_NO_ERROR;
    run.assign(glyphs.data(), clusters.data(), static_cast<uint32_t>(glyphs.size()), success);
    MorxSettings settings;
    settings.direction = how.direction;
    const OpenTypeFeature off{tag("liga"), 0};
    if (how.ligaturesOff) {
        settings.openTypeFeatures = &off;
        settings.openTypeFeatureCount = 1;
    }
    const LETableReference file(font.data(), static_cast<uint32_t>(font.size()));
    EXPECT_EQ(applyFontMorx(file, 0, settings, run, success), FontMorx::applied);
    if (status != nullptr) {
        *status = success;
    }
    return runText(run);
}

bool haveHbShape() { return std::string(ZEMBRI_HB_SHAPE).size() != 0; }

// hb-shape's runs of each line of `texts`, in logical order.
std::vector<RunText> hbShape(const std::vector<uint8_t> &font, const std::vector<std::string> &texts, const Shaping &how)
{
    static int serial = 0;
    // The process's own names: CTest runs the cases side by side.
    const std::string base = std::string(ZEMBRI_MORT_WORK_DIR) + "/mort-" + std::to_string(getpid()) + "-" +
                             std::to_string(serial++);
    std::ofstream(base + ".ttf", std::ios::binary).write(reinterpret_cast<const char *>(font.data()),
                                                         static_cast<std::streamsize>(font.size()));
    {
        std::ofstream lines(base + ".txt");
        for (const std::string &t : texts) {
            lines << t << "\n";
        }
    }
    const std::string command = std::string(ZEMBRI_HB_SHAPE) + " --no-positions --no-glyph-names --direction=" +
                                (how.direction == TextDirection::rtl ? "rtl" : "ltr") +
                                (how.ligaturesOff ? " --features=-liga" : "") + " --text-file=" + base + ".txt " +
                                base + ".ttf";
    std::vector<RunText> out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char line[65536];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string s(line);
        s = s.substr(s.find('[') + 1, s.rfind(']') - s.find('[') - 1);
        std::vector<std::string> items;
        std::stringstream split(s);
        for (std::string item; std::getline(split, item, '|');) {
            items.push_back(item);
        }
        if (how.direction == TextDirection::rtl) {
            std::reverse(items.begin(), items.end());
        }
        std::string run;
        for (size_t i = 0; i < items.size(); i += 1) {
            run += (i == 0 ? "" : " ") + items[i];
        }
        out.push_back(run);
    }
    pclose(pipe);
    std::remove((base + ".ttf").c_str());
    std::remove((base + ".txt").c_str());
    return out;
}

// One chain of `subtables` under default flags 1, with 'liga' (type 1)
// able to clear flag 1, so that "-liga" turns the subtables off.
Bytes mortOf(const std::vector<Bytes> &subtables)
{
    return mortTable({mortChain(1, {{1, 2, 1, 0xFFFFFFFFu}, {1, 3, 0, 0xFFFFFFFEu}, {0, 1, 0, 0}}, subtables)});
}
Bytes morxOf(const std::vector<Bytes> &subtables)
{
    return morxTable({morxChain(1, {{1, 2, 1, 0xFFFFFFFFu}, {1, 3, 0, 0xFFFFFFFEu}, {0, 1, 0, 0}}, subtables)});
}

const Shaping kShapings[] = {{TextDirection::ltr, false},
                             {TextDirection::rtl, false},
                             {TextDirection::ltr, true},
                             {TextDirection::rtl, true}};

std::string shapingName(const Shaping &how)
{
    return std::string(how.direction == TextDirection::rtl ? "rtl" : "ltr") + (how.ligaturesOff ? " -liga" : "");
}

// --- the fixtures ------------------------------------------------------------

// A fixture: its 'mort', the texts, what the font's bytes give in the
// first shaping (left to right, features on), and the font hb-shape is
// given (the same unless the layout hb-shape reads differs), with what
// hb-shape gives where it parts from the bytes.
struct Fixture {
    const char *name;
    Bytes mort;
    std::vector<std::string> texts;
    std::vector<RunText> expected; // left to right, features on
    Bytes hbMort;                  // empty: the same as `mort`
    std::vector<RunText> hbParts;  // non-empty: hb-shape's left-to-right result, which the bytes rule out
    int32_t negativeOffset = 0;
};

// Type 0: A B x → the verb's order; markFirst on A, markLast on B, verb on x.
Fixture rearrangementFixture()
{
    MortStateTable st;
    st.type = 0;
    st.nClasses = 6; // 4 A, 5 B; x is its own class 1 (out of the array's range)
    st.firstGlyph = gid('A');
    st.classes = {4, 5};
    st.rows = {{0, 0, 0, 0, 1, 0}, {0, 3, 0, 0, 1, 2}};
    // 3: AxD => DxA; a glyph of class 1 inside the range keeps it open.
    st.entries = {{0, 0, {}}, {1, 0x8000, {}}, {0, 0x2000 | 3, {}}, {1, 0, {}}};
    return {"rearrangement",
            mortOf({mortSubtable(0x0000, 1, st.body())}),
            {"AB", "ACB", "BA", "AAB"},
            {"3=0 2=0", "3=0 4=0 2=0", "3=0 2=1", "2=0 3=1 2=1"},
            {},
            {}};
}

// Type 1: C after A becomes Y; a marked A followed by B becomes X.
Fixture contextualFixture()
{
    MortStateTable st;
    st.type = 1;
    st.nClasses = 7; // 4 A, 5 B, 6 C
    st.firstGlyph = gid('A');
    st.classes = {4, 5, 6};
    st.rows = {{0, 0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, 2, 3}};
    st.entries.resize(4); // the count places the tail
    // Two tables in the tail, each over A..C: [A, B, Y] and [X, B, C].
    const uint32_t table0 = st.tailAt() + 16, table1 = table0 + 6;
    const auto offsetOf = [](uint32_t at) { return static_cast<uint16_t>(at / 2 - gid('A')); };
    st.headerWords = {static_cast<uint16_t>(table0)};
    st.entries = {{0, 0, {0, 0}},
                  {1, 0x8000, {0, 0}},
                  {0, 0, {offsetOf(table1), 0}},  // B after a marked A: the mark becomes X
                  {0, 0, {0, offsetOf(table0)}}}; // C after A: C becomes Y
    st.tail.pad(16).u16(gid('A')).u16(gid('B')).u16(gid('Y')).u16(gid('X')).u16(gid('B')).u16(gid('C'));
    return {"contextual",
            mortOf({mortSubtable(0x0001, 1, st.body())}),
            {"AC", "AB", "CAC", "ABC"},
            {"2=0 26=1", "25=0 3=1", "4=0 2=1 26=2", "25=0 3=1 4=2"},
            {},
            {}};
}

// Type 1, a negative word offset: z (glyph 53) through a table at byte
// 42, offset 21 − 53 = −32. hb-shape 6.0 adds the offset unsigned and
// finds nothing; the bytes say state table + 2 × (g + offset), the word
// at 42.
Fixture contextualNegativeFixture()
{
    MortStateTable st;
    st.type = 1;
    st.nClasses = 5; // 4 z
    st.firstGlyph = gid('z');
    st.classes = {4};
    st.rows = {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}};
    st.entries.resize(2);
    const uint32_t table = st.tailAt();
    st.headerWords = {static_cast<uint16_t>(table)};
    const int16_t offset = static_cast<int16_t>(static_cast<int32_t>(table / 2) - gid('z'));
    st.entries = {{0, 0, {0, 0}}, {1, 0, {0, static_cast<uint16_t>(offset)}}};
    st.tail.u16(gid('Y'));
    Fixture f{"contextual-negative", mortOf({mortSubtable(0x0001, 1, st.body())}), {"zz", "AzA"},
              {"26=0 26=1", "2=0 26=1 2=2"}, {}, {"53=0 53=1", "2=0 53=1 2=2"}};
    f.negativeOffset = offset;
    return f;
}

// Type 2: f i → f_i (70), the component values byte offsets whose sum
// is the ligature's byte offset from the state table's first byte.
Fixture ligatureFixture()
{
    MortStateTable st;
    st.type = 2;
    st.nClasses = 6; // 4 f, 5 i
    st.firstGlyph = gid('f');
    st.classes = {4, 1, 1, 5}; // f g h i
    st.rows = {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 2}};
    st.entries.resize(3);
    // Tail: the action list (two words, 4-aligned), the component table
    // over f..i, the ligature table.
    const uint32_t tail = st.tailAt();
    const uint32_t actions = (tail + 3) & ~3u;
    const uint32_t components = actions + 8;
    const uint32_t ligatures = components + 8;
    const uint32_t componentOffset = components / 2 - gid('f');
    st.headerWords = {static_cast<uint16_t>(actions), static_cast<uint16_t>(components),
                      static_cast<uint16_t>(ligatures)};
    st.entries = {{0, 0, {}}, {1, 0x8000, {}}, {0, static_cast<uint16_t>(0x8000 | actions), {}}};
    st.tail.pad(actions - tail);
    st.tail.u32(componentOffset & 0x3FFFFFFFu).u32(0x80000000u | (componentOffset & 0x3FFFFFFFu));
    // f = ligatures (the table's offset folded in), i = 0.
    st.tail.u16(ligatures).u16(0).u16(0).u16(0);
    st.tail.u16(70);
    return {"ligature",
            mortOf({mortSubtable(0x0002, 1, st.body())}),
            {"fi", "ffi", "if", "fif"},
            {"70=0", "33=0 70=1", "36=0 33=1", "70=0 33=2"},
            {},
            {}};
}

// Type 2, an action list that stores twice: i → X, then f → f_i from the
// byte sum kept across the store. hb-shape turns its sum into an index at
// the store and ends the list (f X).
Fixture ligatureStoreFixture()
{
    MortStateTable st;
    st.type = 2;
    st.nClasses = 6;
    st.firstGlyph = gid('f');
    st.classes = {4, 1, 1, 5};
    st.rows = {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 2}};
    st.entries.resize(3);
    const uint32_t tail = st.tailAt();
    const uint32_t actions = (tail + 3) & ~3u;
    const uint32_t components = actions + 8;
    const uint32_t ligatures = components + 8;
    const uint32_t componentOffset = components / 2 - gid('f');
    st.headerWords = {static_cast<uint16_t>(actions), static_cast<uint16_t>(components),
                      static_cast<uint16_t>(ligatures)};
    st.entries = {{0, 0, {}}, {1, 0x8000, {}}, {0, static_cast<uint16_t>(0x8000 | actions), {}}};
    st.tail.pad(actions - tail);
    st.tail.u32(0x40000000u | (componentOffset & 0x3FFFFFFFu)).u32(0x80000000u | (componentOffset & 0x3FFFFFFFu));
    st.tail.u16(2).u16(0).u16(0).u16(ligatures); // f = 2, i = ligatures: sums ligatures, then ligatures + 2
    st.tail.u16(gid('X')).u16(70);
    return {"ligature-store", mortOf({mortSubtable(0x0002, 1, st.body())}), {"fi"}, {"70=0 25=0"}, {}, {"33=0 25=1"}};
}

// Type 4, non-contextual: A → B, C → X.
Fixture nonContextualFixture()
{
    return {"non-contextual",
            mortOf({mortMappingSubtable({{gid('A'), gid('B')}, {gid('C'), gid('X')}}, 1, 0x0004)}),
            {"ACfi", "BB"},
            {"3=0 25=1 33=2 36=3", "3=0 3=1"},
            {},
            {}};
}

// Type 5, insertion: X after every C. The entry names its list by byte
// offset from the state table; hb-shape reads a glyph table's offset at
// state-table byte 8 and indices instead, so it is given that layout.
Fixture insertionFixture()
{
    const auto machine = [](bool hbLayout) {
        MortStateTable st;
        st.type = 5;
        st.nClasses = 5; // 4 C
        st.firstGlyph = gid('C');
        st.classes = {4};
        st.rows = {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}};
        // hb-shape's layout: one header word more, the glyph table's offset.
        if (hbLayout) {
            st.headerWordsOverride = 1;
        }
        st.entries.resize(2);
        const uint32_t list = st.tailAt();
        st.headerWords = {static_cast<uint16_t>(list)};
        const uint16_t none = hbLayout ? 0xFFFF : 0;
        st.entries = {{0, 0, {none, none}}, {0, 1 << 5, {static_cast<uint16_t>(hbLayout ? 0 : list), none}}};
        st.tail.u16(gid('X'));
        return mortOf({mortSubtable(0x0005, 1, st.body())});
    };
    return {"insertion", machine(false), {"ACB", "CC"}, {"2=0 4=1 25=1 3=2", "4=0 25=0 4=1 25=1"}, machine(true), {}};
}

// Type 0 with every newState one byte past its row's start: the row is
// (newState − stateArray) / nClasses, truncated, as hb-shape has it.
Fixture rearrangementOffRowFixture()
{
    Fixture f = rearrangementFixture();
    f.name = "rearrangement-off-row";
    MortStateTable st;
    st.type = 0;
    st.nClasses = 6;
    st.firstGlyph = gid('A');
    st.classes = {4, 5};
    st.rows = {{0, 0, 0, 0, 1, 0}, {0, 3, 0, 0, 1, 2}};
    st.entries = {{0, 0, {}}, {1, 0x8000, {}}, {0, 0x2000 | 3, {}}, {1, 0, {}}};
    st.newStateBias = 1;
    f.mort = mortOf({mortSubtable(0x0000, 1, st.body())});
    return f;
}

// Type 1 whose table gives B the substitute 0: none, as hb-shape reads a
// 'mort' substitute of 0 (the table's other words apply).
Fixture contextualZeroFixture()
{
    MortStateTable st;
    st.type = 1;
    st.nClasses = 6; // 4 A, 5 B and C
    st.firstGlyph = gid('A');
    st.classes = {4, 5, 5};
    st.rows = {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 1}};
    st.entries.resize(2);
    const uint32_t table = st.tailAt();
    st.headerWords = {static_cast<uint16_t>(table)};
    st.entries = {{0, 0, {0, 0}}, {0, 0, {0, static_cast<uint16_t>(table / 2 - gid('A'))}}};
    st.tail.u16(gid('A')).u16(0).u16(gid('Y'));
    return {"contextual-zero", mortOf({mortSubtable(0x0001, 1, st.body())}), {"ABC", "CB"},
            {"2=0 3=1 26=2", "26=0 3=1"}, {}, {}};
}

std::vector<Fixture> fixtures()
{
    return {rearrangementFixture(), rearrangementOffRowFixture(), contextualFixture(),
            contextualNegativeFixture(), contextualZeroFixture(), ligatureFixture(),
            ligatureStoreFixture(), nonContextualFixture(), insertionFixture()};
}

// The fixture fonts committed in tests/tool/fixtures/mort/ (which
// morx-subst's tests and the fuzz corpus take) are these fixtures' fonts;
// with ZEMBRI_MORT_FIXTURE_DIR set they are written there anew.
TEST(MortFixtures, CommittedFontsAreCurrent)
{
    const char *directory = std::getenv("ZEMBRI_MORT_FIXTURE_DIR");
    for (const Fixture &f : fixtures()) {
        const std::vector<uint8_t> font = fontWith({{tag("mort"), f.mort}});
        if (directory != nullptr) {
            std::ofstream out(std::string(directory) + "/mort-" + f.name + ".ttf", std::ios::binary);
            out.write(reinterpret_cast<const char *>(font.data()), static_cast<std::streamsize>(font.size()));
            EXPECT_TRUE(out.good()) << f.name;
            continue;
        }
        std::ifstream in(std::string(ZEMBRI_MORT_FIXTURE_SOURCE) + "/mort-" + f.name + ".ttf", std::ios::binary);
        const std::vector<uint8_t> committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, font) << f.name << ": rerun with ZEMBRI_MORT_FIXTURE_DIR=tests/tool/fixtures/mort";
    }
}

TEST(MortFixtures, GiveWhatTheirBytesMean)
{
    for (const Fixture &f : fixtures()) {
        const std::vector<uint8_t> font = fontWith({{tag("mort"), f.mort}});
        for (size_t t = 0; t < f.texts.size(); t += 1) {
            LEErrorCode status = LE_NO_ERROR;
            EXPECT_EQ(ours(font, f.texts[t], kShapings[0], &status), f.expected[t]) << f.name << " " << f.texts[t];
            EXPECT_EQ(status, LE_NO_ERROR) << f.name << " " << f.texts[t];
            // -liga clears the chain's flag: nothing changes.
            RunText plain;
            for (size_t i = 0; i < f.texts[t].size(); i += 1) {
                plain += (i == 0 ? "" : " ") + std::to_string(gid(f.texts[t][i])) + "=" + std::to_string(i);
            }
            EXPECT_EQ(ours(font, f.texts[t], kShapings[2]), plain) << f.name << " " << f.texts[t];
        }
    }
}

TEST(MortFixtures, GiveHbShapesRunsWhereTheReadingsAgree)
{
    if (!haveHbShape()) {
        GTEST_SKIP() << "hb-shape not found";
    }
    for (const Fixture &f : fixtures()) {
        const std::vector<uint8_t> font = fontWith({{tag("mort"), f.mort}});
        const std::vector<uint8_t> hbFont = f.hbMort.size() == 0 ? font : fontWith({{tag("mort"), f.hbMort}});
        for (const Shaping &how : kShapings) {
            const std::vector<RunText> hb = hbShape(hbFont, f.texts, how);
            ASSERT_EQ(hb.size(), f.texts.size()) << f.name;
            for (size_t t = 0; t < f.texts.size(); t += 1) {
                const RunText got = ours(font, f.texts[t], how);
                if (!f.hbParts.empty() && !how.ligaturesOff) {
                    // hb-shape still reads it its own way, and the bytes ours.
                    if (how.direction == TextDirection::ltr) {
                        EXPECT_EQ(hb[t], f.hbParts[t]) << f.name << " " << f.texts[t];
                        EXPECT_NE(got, hb[t]) << f.name << " " << f.texts[t];
                    }
                    continue;
                }
                EXPECT_EQ(got, hb[t]) << f.name << " " << f.texts[t] << " " << shapingName(how);
            }
        }
    }
}

// hb-shape reads the insertion fixture's own bytes in its layout and
// inserts nothing; the bytes name X after C.
TEST(MortFixtures, InsertionLayoutIsTheEntries)
{
    const Fixture f = insertionFixture();
    const std::vector<uint8_t> font = fontWith({{tag("mort"), f.mort}});
    EXPECT_EQ(ours(font, "ACB", kShapings[0]), "2=0 4=1 25=1 3=2");
    if (haveHbShape()) {
        EXPECT_EQ(hbShape(font, {"ACB"}, kShapings[0]), std::vector<RunText>{"2=0 4=1 3=2"});
    }
}

// The fixture's offset is negative: read unsigned, it would name a word
// far past the subtable, a fault.
TEST(MortFixtures, ContextualOffsetIsSigned)
{
    const Fixture f = contextualNegativeFixture();
    EXPECT_LT(f.negativeOffset, 0);
    LEErrorCode status = LE_NO_ERROR;
    EXPECT_EQ(ours(fontWith({{tag("mort"), f.mort}}), "zz", kShapings[0], &status), "26=0 26=1");
    EXPECT_EQ(status, LE_NO_ERROR);
}

// A 'mort' subtable whose reads leave it: the machine stops where a run
// meets the read, with the fault's kind, and the run is whole.
TEST(MortFaults, ReadsOutsideTheSubtableStopIt)
{
    struct Case {
        const char *name;
        Bytes subtable;
        zembri_48::StateTableFault::Kind kind;
    };
    std::vector<Case> cases;
    {
        // The class array claims 200 glyphs from A; the body holds 2, and
        // glyph 152's byte lies past it.
        MortStateTable st;
        st.type = 0;
        st.nClasses = 5;
        st.firstGlyph = gid('A');
        st.classes = {4, 4};
        st.rows = {{0, 0, 0, 0, 0}};
        st.entries = {{0, 0, {}}};
        Bytes body = st.body();
        std::vector<uint8_t> bytes = body.bytes();
        bytes[st.classTableAt() + 2] = 0;
        bytes[st.classTableAt() + 3] = 200;
        cases.push_back({"class array", mortSubtable(0x0000, 1, Bytes(bytes)), zembri_48::StateTableFault::classLookup});
    }
    {
        // A newState far past the array: a row whose cells lie past the
        // body.
        MortStateTable st;
        st.type = 0;
        st.nClasses = 5;
        st.firstGlyph = gid('A');
        st.classes = {4};
        st.rows = {{0, 0, 0, 0, 1}};
        st.entries = {{0, 0, {}}, {0, 0, {}}};
        st.newStateBias = 65000 - static_cast<int32_t>(st.stateArrayAt());
        cases.push_back({"row past the body", mortSubtable(0x0000, 1, st.body()), zembri_48::StateTableFault::stateArray});
    }
    {
        // A contextual offset that names a word past the body.
        MortStateTable st;
        st.type = 1;
        st.nClasses = 5;
        st.firstGlyph = gid('A');
        st.classes = {4};
        st.rows = {{0, 0, 0, 0, 1}};
        st.entries = {{0, 0, {0, 0}}, {0, 0, {0, 4000}}};
        st.headerWords = {8};
        cases.push_back({"contextual word", mortSubtable(0x0001, 1, st.body()), zembri_48::StateTableFault::substitutionLookup});
    }
    {
        // A ligature component past the body.
        MortStateTable st;
        st.type = 2;
        st.nClasses = 5;
        st.firstGlyph = gid('A');
        st.classes = {4};
        st.rows = {{0, 0, 0, 0, 1}};
        st.entries.resize(2);
        const uint32_t actions = (st.tailAt() + 3) & ~3u;
        st.entries = {{0, 0, {}}, {0, static_cast<uint16_t>(0x8000 | actions), {}}};
        st.headerWords = {static_cast<uint16_t>(actions), static_cast<uint16_t>(actions), static_cast<uint16_t>(actions)};
        st.tail.pad(actions - st.tailAt()).u32(0x80000000u | 3000);
        cases.push_back({"ligature component", mortSubtable(0x0002, 1, st.body()), zembri_48::StateTableFault::componentIndex});
    }
    {
        // An insertion list past the body.
        MortStateTable st;
        st.type = 5;
        st.nClasses = 5;
        st.firstGlyph = gid('A');
        st.classes = {4};
        st.rows = {{0, 0, 0, 0, 1}};
        st.entries = {{0, 0, {0, 0}}, {0, 2 << 5, {4000, 0}}};
        cases.push_back({"insertion list", mortSubtable(0x0005, 1, st.body()), zembri_48::StateTableFault::insertionGlyphs});
    }
    for (const Case &c : cases) {
        const std::vector<uint8_t> table = mortOf({c.subtable}).bytes();
        std::vector<uint32_t> glyphs = {gid('A'), 152};
        GlyphRun run;
        LEErrorCode status = LE_NO_ERROR;
        run.assign(glyphs.data(), nullptr, 2, status);
        struct Faults : zembri_48::MorxObserver {
            std::vector<zembri_48::MorxFault> seen;
            void fault(const zembri_48::MorxFault &f) override { seen.push_back(f); }
        } observer;
        zembri_48::applyMort(LETableReference(table.data(), static_cast<uint32_t>(table.size())), MorxSettings(), run,
                             status, &observer);
        EXPECT_EQ(status, LE_OUT_OF_BOUNDS_ERROR) << c.name;
        ASSERT_EQ(observer.seen.size(), 1u) << c.name;
        EXPECT_EQ(observer.seen[0].machine.kind, c.kind) << c.name;
        EXPECT_EQ(runText(run), "2=0 152=1") << c.name;
    }
}

// A font with both tables is shaped by its 'morx'; one with a 'mort' only,
// by the 'mort', and the font object and the plan say which.
TEST(MortFonts, MorxWinsOverMort)
{
    const Bytes mort = mortOf({mortMappingSubtable({{gid('A'), gid('X')}}, 1, 0x0004)});
    const Bytes morx = morxOf({mappingSubtable({{gid('A'), gid('B')}})});
    const std::vector<uint8_t> both = fontWith({{tag("morx"), morx}, {tag("mort"), mort}});
    const std::vector<uint8_t> mortOnly = fontWith({{tag("mort"), mort}});
    EXPECT_EQ(ours(both, "AB", kShapings[0]), "3=0 3=1");
    EXPECT_EQ(ours(mortOnly, "AB", kShapings[0]), "25=0 3=1");
    LEErrorCode status = LE_NO_ERROR;
    const MorxFont font(LETableReference(mortOnly.data(), static_cast<uint32_t>(mortOnly.size())), 0, status);
    EXPECT_EQ(font.morphTable(), MorphTable::mort);
    const MorxFont withBoth(LETableReference(both.data(), static_cast<uint32_t>(both.size())), 0, status);
    EXPECT_EQ(withBoth.morphTable(), MorphTable::morx);
    zembri_48::MorxPlan plan(LETableReference(mortOnly.data(), static_cast<uint32_t>(mortOnly.size())), 0,
                             MorxSettings(), status);
    EXPECT_EQ(plan.table(), MorphTable::mort);
    EXPECT_EQ(status, LE_NO_ERROR);
    if (haveHbShape()) {
        EXPECT_EQ(hbShape(both, {"AB"}, kShapings[0]), std::vector<RunText>{"3=0 3=1"});
        EXPECT_EQ(hbShape(mortOnly, {"AB"}, kShapings[0]), std::vector<RunText>{"25=0 3=1"});
    }
}

// A font whose 'morx' is broken is still read by its 'morx' (the fault
// reported, the run as it was); hb-shape drops such a 'morx' and falls
// back to the 'mort'. A 'mort' of another version than 0x00010000 is a
// fault.
TEST(MortFonts, BrokenMorxAndMortVersion)
{
    const Bytes mort = mortOf({mortMappingSubtable({{gid('A'), gid('X')}}, 1, 0x0004)});
    const Bytes badMorx = morxTable({morxChain(1, {}, {mappingSubtable({{gid('A'), gid('B')}})}, 4000)});
    const std::vector<uint8_t> font = fontWith({{tag("morx"), badMorx}, {tag("mort"), mort}});
    LEErrorCode status = LE_NO_ERROR;
    EXPECT_EQ(ours(font, "AB", kShapings[0], &status), "2=0 3=1");
    EXPECT_NE(status, LE_NO_ERROR);
    if (haveHbShape()) {
        EXPECT_EQ(hbShape(font, {"AB"}, kShapings[0]), std::vector<RunText>{"25=0 3=1"});
    }
    const Bytes version2 = mortTable({mortChain(1, {}, {mortMappingSubtable({{gid('A'), gid('X')}}, 1, 0x0004)})},
                                     0x00020000u);
    status = LE_NO_ERROR;
    EXPECT_EQ(ours(fontWith({{tag("mort"), version2}}), "AB", kShapings[0], &status), "2=0 3=1");
    EXPECT_NE(status, LE_NO_ERROR);
}

// Coverage as 'mort' defines it: 0x8000 vertical only, 0x2000 both,
// 0x4000 descending (a state machine over the glyphs from the end), and
// the type from the low 3 bits.
TEST(MortFonts, CoverageBits)
{
    struct Case {
        uint16_t coverage;
        const char *horizontal; // "AB" left to right
    } cases[] = {
        {0x0004, "25=0 3=1"}, {0x8004, "2=0 3=1"}, {0xA004, "25=0 3=1"}, {0x4004, "25=0 3=1"},
        {0x1004, "25=0 3=1"}, // 0x1000 reserved, not logical order: a mapping runs either way
    };
    // The type from the low 3 bits: 0x200C is type 4 with a reserved bit;
    // hb-shape takes the low byte, type 12, and skips it.
    {
        const std::vector<uint8_t> font =
            fontWith({{tag("mort"), mortOf({mortMappingSubtable({{gid('A'), gid('X')}}, 1, 0x200C)})}});
        EXPECT_EQ(ours(font, "AB", kShapings[0]), "25=0 3=1");
        if (haveHbShape()) {
            EXPECT_EQ(hbShape(font, {"AB"}, kShapings[0]), std::vector<RunText>{"2=0 3=1"});
        }
    }
    for (const Case &c : cases) {
        const std::vector<uint8_t> font = fontWith({{tag("mort"), mortOf({mortMappingSubtable({{gid('A'), gid('X')}}, 1, c.coverage)})}});
        EXPECT_EQ(ours(font, "AB", kShapings[0]), c.horizontal) << std::hex << c.coverage;
        if (haveHbShape()) {
            EXPECT_EQ(hbShape(font, {"AB"}, kShapings[0]), std::vector<RunText>{c.horizontal}) << std::hex << c.coverage;
        }
    }
    // Descending: the rearrangement fixture's machine run from the end
    // sees "BA" in "AB" and rearranges it, as hb-shape does.
    MortStateTable st;
    st.type = 0;
    st.nClasses = 6;
    st.firstGlyph = gid('A');
    st.classes = {4, 5};
    st.rows = {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 2, 1}};
    st.entries = {{0, 0, {}}, {1, 0x8000, {}}, {0, 0x2000 | 1, {}}}; // B marks first, A marks last, verb Ax => xA
    for (const uint16_t coverage : {uint16_t(0x0000), uint16_t(0x4000)}) {
        const std::vector<uint8_t> font = fontWith({{tag("mort"), mortOf({mortSubtable(coverage, 1, st.body())})}});
        for (const Shaping &how : kShapings) {
            const RunText got = ours(font, "ABAB", how);
            if (haveHbShape()) {
                EXPECT_EQ(got, hbShape(font, {"ABAB"}, how)[0]) << std::hex << coverage << " " << shapingName(how);
            }
        }
    }
}

// --- one machine, written as 'morx' and as 'mort' ---------------------------

// A random machine of one type over the glyphs `first` to `first` +
// `glyphs` − 1, in both tables' forms: the same classes, states, entries
// and actions. Each form's own encodings: 'morx' row indices, lookups and
// indices; 'mort' byte offsets, word offsets and byte sums.
struct RandomMachine {
    uint8_t type;
    uint16_t coverage; // the 'mort' bits; the 'morx' ones are the same bits moved up
    uint16_t first;
    uint16_t glyphs;
    uint16_t nClasses;
    std::vector<uint8_t> classes;
    std::vector<std::vector<uint8_t>> rows;
    struct Entry {
        uint16_t next;
        uint16_t flags = 0; // the type's own flags, without a 'mort' action offset
        int32_t a = -1; // contextual: mark table; ligature: action list; insertion: current list
        int32_t b = -1; // contextual: current table; insertion: marked list
    };
    std::vector<Entry> entries;
    std::vector<std::vector<uint16_t>> substitutions;   // contextual: a substitute for each glyph
    std::vector<std::vector<uint16_t>> lists;           // insertion: the glyphs of each list
    std::vector<uint32_t> listLengths;                  // ligature: components of each action list
    std::vector<uint16_t> ligatureGlyphs;               // ligature: by the mixed-radix sum of the components

    uint32_t mortCoverageWord() const { return coverage | type; }
    uint32_t morxCoverageWord() const { return uint32_t{coverage} << 16 | type; }
};

RandomMachine randomMachine(std::mt19937 &random, uint8_t type)
{
    const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    RandomMachine m;
    m.type = type;
    const uint16_t coverages[] = {0x0000, 0x2000, 0x4000, 0x6000};
    m.coverage = coverages[pick(4)];
    m.first = gid('A');
    // Ligatures keep to A-F, so that every glyph a run holds has its
    // component values; the others' substitutes and insertions stay in A-Z.
    m.glyphs = type == 2 ? 6 : 26;
    m.nClasses = static_cast<uint16_t>(5 + pick(3));
    for (uint16_t g = 0; g < m.glyphs; g += 1) {
        m.classes.push_back(static_cast<uint8_t>(4 + pick(m.nClasses - 4)));
    }
    const uint32_t states = 2 + pick(3);
    const uint32_t entryCount = 3 + pick(6);
    for (uint32_t s = 0; s < states; s += 1) {
        std::vector<uint8_t> row;
        for (uint32_t c = 0; c < m.nClasses; c += 1) {
            // The deleted glyph's class takes entry 0, which does nothing.
            row.push_back(static_cast<uint8_t>(c == 2 ? 0 : pick(entryCount)));
        }
        m.rows.push_back(row);
    }
    if (type == 1) {
        for (int t = 0; t < 2; t += 1) {
            std::vector<uint16_t> table;
            for (uint16_t g = 0; g < m.glyphs; g += 1) {
                table.push_back(static_cast<uint16_t>(m.first + pick(m.glyphs)));
            }
            m.substitutions.push_back(table);
        }
    } else if (type == 2) {
        m.listLengths = {2, 2 + pick(2)};
        for (uint32_t k = 0; k < 6 * 6 * 6; k += 1) {
            m.ligatureGlyphs.push_back(static_cast<uint16_t>(m.first + pick(6)));
        }
    } else if (type == 5) {
        for (int l = 0; l < 3; l += 1) {
            std::vector<uint16_t> list;
            for (uint32_t k = 0; k < 1 + pick(2); k += 1) {
                list.push_back(static_cast<uint16_t>(m.first + pick(m.glyphs)));
            }
            m.lists.push_back(list);
        }
    }
    for (uint32_t e = 0; e < entryCount; e += 1) {
        RandomMachine::Entry entry;
        entry.next = static_cast<uint16_t>(pick(states));
        if (e == 0) {
            m.entries.push_back(entry); // does nothing
            continue;
        }
        // dontAdvance rarely, and not where a substitution or insertion
        // could repeat without end: the loop guards of the two engines
        // stop such a font at different steps.
        const uint16_t dontAdvance = pick(8) == 0 ? 0x4000 : 0;
        switch (type) {
        case 0: entry.flags = static_cast<uint16_t>((pick(2) ? 0x8000 : 0) | (pick(2) ? 0x2000 : 0) | pick(16)); break;
        case 1:
            entry.flags = static_cast<uint16_t>((pick(2) ? 0x8000 : 0));
            entry.a = pick(3) == 0 ? static_cast<int32_t>(pick(2)) : -1;
            entry.b = pick(2) == 0 ? static_cast<int32_t>(pick(2)) : -1;
            break;
        case 2:
            entry.flags = static_cast<uint16_t>(pick(3) != 0 ? 0x8000 : 0);
            entry.a = pick(2) == 0 ? static_cast<int32_t>(pick(2)) : -1;
            break;
        case 5: {
            const uint16_t before = static_cast<uint16_t>((pick(2) ? 0x0800 : 0) | (pick(2) ? 0x0400 : 0));
            entry.a = pick(2) == 0 ? static_cast<int32_t>(pick(3)) : -1;
            entry.b = pick(3) == 0 ? static_cast<int32_t>(pick(3)) : -1;
            const uint16_t current = entry.a < 0 ? 0 : static_cast<uint16_t>(m.lists[static_cast<size_t>(entry.a)].size() << 5);
            const uint16_t marked = entry.b < 0 ? 0 : static_cast<uint16_t>(m.lists[static_cast<size_t>(entry.b)].size());
            entry.flags = static_cast<uint16_t>((pick(2) ? 0x8000 : 0) | before | current | marked);
            break;
        }
        }
        entry.flags = static_cast<uint16_t>(entry.flags | (type == 1 || type == 5 ? 0 : dontAdvance));
        m.entries.push_back(entry);
    }
    return m;
}

// The ligature action words' component tables: list word p (p = 0 the
// first popped) reads table p, whose values give p's digit of the
// mixed-radix sum (glyph − first) × 6^p; in 'mort' they are byte offsets,
// and table 0's fold in the ligature table's offset.
uint32_t radix(uint32_t p) { return p == 0 ? 1 : p == 1 ? 6 : 36; }

// The 'mort' subtable of `m`; `hbInsertion`: hb-shape's layout of an
// insertion subtable (a glyph table's offset at state-table byte 8, the
// entries' indices into it, 0xFFFF for none).
Bytes mortSubtableOf(const RandomMachine &m, bool hbInsertion = false)
{
    MortStateTable st;
    st.type = m.type;
    st.nClasses = m.nClasses;
    st.firstGlyph = m.first;
    st.classes = m.classes;
    st.rows = m.rows;
    if (hbInsertion) {
        st.headerWordsOverride = 1;
    }
    for (const RandomMachine::Entry &e : m.entries) {
        st.entries.push_back({e.next, e.flags, {}});
    }
    const uint32_t tail = st.tailAt();
    if (m.type == 1) {
        // Each table a word for every glyph from `first` on.
        st.headerWords = {static_cast<uint16_t>(tail)};
        for (size_t k = 0; k < m.entries.size(); k += 1) {
            const auto offsetOf = [&](int32_t t) {
                return t < 0 ? uint16_t{0}
                             : static_cast<uint16_t>((tail + 2 * m.glyphs * static_cast<uint32_t>(t)) / 2 - m.first);
            };
            st.entries[k].payload = {offsetOf(m.entries[k].a), offsetOf(m.entries[k].b)};
        }
        for (const std::vector<uint16_t> &table : m.substitutions) {
            for (uint16_t g : table) {
                st.tail.u16(g);
            }
        }
    } else if (m.type == 2) {
        const uint32_t actions = (tail + 3) & ~3u;
        std::vector<uint32_t> listAt;
        uint32_t at = actions;
        for (uint32_t length : m.listLengths) {
            listAt.push_back(at);
            at += 4 * length;
        }
        const uint32_t components = at;
        const uint32_t ligatures = components + 3 * 2 * m.glyphs;
        st.headerWords = {static_cast<uint16_t>(actions), static_cast<uint16_t>(components),
                          static_cast<uint16_t>(ligatures)};
        for (size_t k = 0; k < m.entries.size(); k += 1) {
            if (m.entries[k].a >= 0) {
                st.entries[k].flags = static_cast<uint16_t>(st.entries[k].flags | listAt[static_cast<size_t>(m.entries[k].a)]);
            }
        }
        st.tail.pad(actions - tail);
        for (uint32_t length : m.listLengths) {
            for (uint32_t p = 0; p < length; p += 1) {
                const uint32_t offset = (components + 2 * m.glyphs * p) / 2 - m.first;
                st.tail.u32((p + 1 == length ? 0x80000000u : 0) | (offset & 0x3FFFFFFFu));
            }
        }
        for (uint32_t p = 0; p < 3; p += 1) {
            for (uint16_t g = 0; g < m.glyphs; g += 1) {
                st.tail.u16((p == 0 ? ligatures : 0) + 2 * (g * radix(p)));
            }
        }
        for (uint16_t g : m.ligatureGlyphs) {
            st.tail.u16(g);
        }
    } else if (m.type == 5) {
        std::vector<uint32_t> listAt;
        uint32_t at = tail, index = 0;
        std::vector<uint32_t> listIndex;
        for (const std::vector<uint16_t> &list : m.lists) {
            listAt.push_back(at);
            listIndex.push_back(index);
            at += 2 * static_cast<uint32_t>(list.size());
            index += static_cast<uint32_t>(list.size());
            for (uint16_t g : list) {
                st.tail.u16(g);
            }
        }
        st.headerWords = {static_cast<uint16_t>(tail)};
        for (size_t k = 0; k < m.entries.size(); k += 1) {
            const auto word = [&](int32_t l) {
                return hbInsertion ? (l < 0 ? uint16_t{0xFFFF} : static_cast<uint16_t>(listIndex[static_cast<size_t>(l)]))
                                   : (l < 0 ? uint16_t{0} : static_cast<uint16_t>(listAt[static_cast<size_t>(l)]));
            };
            st.entries[k].payload = {word(m.entries[k].a), word(m.entries[k].b)};
        }
    }
    return mortSubtable(static_cast<uint16_t>(m.mortCoverageWord()), 1, st.body());
}

// The same machine as a 'morx' subtable.
Bytes morxSubtableOf(const RandomMachine &m)
{
    StateMachineFixture f;
    f.type = m.type;
    f.coverage = uint32_t{m.coverage} << 16;
    f.nClasses = m.nClasses;
    f.firstGlyph = m.first;
    f.classes.assign(m.classes.begin(), m.classes.end());
    for (const std::vector<uint8_t> &row : m.rows) {
        f.states.push_back(std::vector<uint16_t>(row.begin(), row.end()));
    }
    std::vector<uint32_t> listIndex;
    if (m.type == 2) {
        uint32_t index = 0;
        for (uint32_t length : m.listLengths) {
            listIndex.push_back(index);
            index += length;
        }
    } else if (m.type == 5) {
        uint32_t index = 0;
        for (const std::vector<uint16_t> &list : m.lists) {
            listIndex.push_back(index);
            index += static_cast<uint32_t>(list.size());
        }
    }
    for (const RandomMachine::Entry &e : m.entries) {
        std::vector<uint16_t> entry = {e.next, e.flags};
        if (m.type == 1) {
            entry.push_back(e.a < 0 ? 0xFFFF : static_cast<uint16_t>(e.a));
            entry.push_back(e.b < 0 ? 0xFFFF : static_cast<uint16_t>(e.b));
        } else if (m.type == 2) {
            entry[1] = static_cast<uint16_t>(entry[1] | (e.a >= 0 ? 0x2000 : 0));
            entry.push_back(e.a < 0 ? 0 : static_cast<uint16_t>(listIndex[static_cast<size_t>(e.a)]));
        } else if (m.type == 5) {
            entry.push_back(e.a < 0 ? 0xFFFF : static_cast<uint16_t>(listIndex[static_cast<size_t>(e.a)]));
            entry.push_back(e.b < 0 ? 0xFFFF : static_cast<uint16_t>(listIndex[static_cast<size_t>(e.b)]));
        }
        f.entries.push_back(entry);
    }
    if (m.type == 1) {
        // Two lookups (format 8 over the glyphs) behind an offset array.
        std::vector<uint8_t> table = StateMachineFixture::longs({8, 8 + 6 + 2 * uint32_t{m.glyphs}});
        for (const std::vector<uint16_t> &sub : m.substitutions) {
            const std::vector<uint8_t> head = StateMachineFixture::words({8, m.first, m.glyphs});
            table.insert(table.end(), head.begin(), head.end());
            for (uint16_t g : sub) {
                const std::vector<uint8_t> w = StateMachineFixture::words({g});
                table.insert(table.end(), w.begin(), w.end());
            }
        }
        f.tables = {table};
    } else if (m.type == 2) {
        std::vector<uint8_t> actions, components, ligatures;
        for (uint32_t length : m.listLengths) {
            for (uint32_t p = 0; p < length; p += 1) {
                const uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(m.glyphs * p) - m.first);
                const std::vector<uint8_t> w =
                    StateMachineFixture::longs({(p + 1 == length ? 0x80000000u : 0) | (offset & 0x3FFFFFFFu)});
                actions.insert(actions.end(), w.begin(), w.end());
            }
        }
        for (uint32_t p = 0; p < 3; p += 1) {
            for (uint16_t g = 0; g < m.glyphs; g += 1) {
                const std::vector<uint8_t> w = StateMachineFixture::words({static_cast<uint16_t>(g * radix(p))});
                components.insert(components.end(), w.begin(), w.end());
            }
        }
        for (uint16_t g : m.ligatureGlyphs) {
            const std::vector<uint8_t> w = StateMachineFixture::words({g});
            ligatures.insert(ligatures.end(), w.begin(), w.end());
        }
        f.tables = {actions, components, ligatures};
    } else if (m.type == 5) {
        std::vector<uint8_t> glyphs;
        for (const std::vector<uint16_t> &list : m.lists) {
            for (uint16_t g : list) {
                const std::vector<uint8_t> w = StateMachineFixture::words({g});
                glyphs.insert(glyphs.end(), w.begin(), w.end());
            }
        }
        f.tables = {glyphs};
    }
    return Bytes(f.build());
}

std::vector<std::string> randomTexts(std::mt19937 &random, const RandomMachine &m)
{
    std::vector<std::string> texts;
    for (int t = 0; t < 4; t += 1) {
        std::string text;
        const uint32_t length = 1 + static_cast<uint32_t>(random() % 7);
        for (uint32_t k = 0; k < length; k += 1) {
            // Most glyphs of the machine's few classes, some of class 1.
            text += static_cast<char>('A' + random() % (m.type == 2 ? 6 : 12));
        }
        texts.push_back(text);
    }
    return texts;
}

constexpr uint32_t kMachinesPerType = 60;

// The same machine as 'morx' and as 'mort' gives the same runs.
TEST(MortRandomMachines, SameRunsAsMorx)
{
    std::mt19937 random(20261230);
    uint32_t cases = 0;
    for (const uint8_t type : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(5)}) {
        for (uint32_t n = 0; n < kMachinesPerType * 4; n += 1) {
            const RandomMachine m = randomMachine(random, type);
            const std::vector<uint8_t> asMort = fontWith({{tag("mort"), mortOf({mortSubtableOf(m)})}});
            const std::vector<uint8_t> asMorx = fontWith({{tag("morx"), morxOf({morxSubtableOf(m)})}});
            for (const std::string &text : randomTexts(random, m)) {
                for (const Shaping &how : kShapings) {
                    LEErrorCode mortStatus = LE_NO_ERROR, morxStatus = LE_NO_ERROR;
                    EXPECT_EQ(ours(asMort, text, how, &mortStatus), ours(asMorx, text, how, &morxStatus))
                        << "type " << int(type) << " machine " << n << " " << text << " " << shapingName(how);
                    EXPECT_EQ(mortStatus, morxStatus);
                    cases += 1;
                }
            }
        }
    }
    RecordProperty("cases", static_cast<int>(cases));
}

// Random well-formed 'mort' subtables of each type against hb-shape.
TEST(MortRandomMachines, GiveHbShapesRuns)
{
    if (!haveHbShape()) {
        GTEST_SKIP() << "hb-shape not found";
    }
    std::mt19937 random(31122026);
    uint32_t cases = 0, differing = 0;
    for (const uint8_t type : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(4), uint8_t(5)}) {
        for (uint32_t n = 0; n < kMachinesPerType; n += 1) {
            Bytes subtable, hbSubtable;
            std::vector<std::string> texts;
            if (type == 4) {
                std::vector<std::pair<uint16_t, uint16_t>> pairs;
                for (uint16_t g = gid('A'); g <= gid('L'); g += 1) {
                    if (random() % 2 == 0) {
                        pairs.push_back({g, static_cast<uint16_t>(gid('A') + random() % 26)});
                    }
                }
                const uint16_t coverages[] = {0x0004, 0x2004, 0x8004};
                subtable = mortMappingSubtable(pairs, 1, coverages[random() % 3]);
                hbSubtable = subtable;
                RandomMachine letters;
                letters.type = 4;
                texts = randomTexts(random, letters);
            } else {
                const RandomMachine m = randomMachine(random, type);
                subtable = mortSubtableOf(m);
                hbSubtable = type == 5 ? mortSubtableOf(m, true) : subtable;
                texts = randomTexts(random, m);
            }
            const std::vector<uint8_t> font = fontWith({{tag("mort"), mortOf({subtable})}});
            const std::vector<uint8_t> hbFont = fontWith({{tag("mort"), mortOf({hbSubtable})}});
            for (const Shaping &how : kShapings) {
                const std::vector<RunText> hb = hbShape(hbFont, texts, how);
                ASSERT_EQ(hb.size(), texts.size());
                for (size_t t = 0; t < texts.size(); t += 1) {
                    const RunText got = ours(font, texts[t], how);
                    EXPECT_EQ(got, hb[t]) << "type " << int(type) << " machine " << n << " " << texts[t] << " "
                                          << shapingName(how);
                    differing += got != hb[t] ? 1 : 0;
                    cases += 1;
                }
            }
        }
    }
    RecordProperty("cases", static_cast<int>(cases));
    std::printf("MortRandomMachines: %u cases against hb-shape, %u differing\n", cases, differing);
}

} // namespace
} // namespace zembri_test
