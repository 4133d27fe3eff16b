// MorxFont against applyFontMorx: the same runs and statuses on the fuzz
// corpus and the state fixtures, its cache of plans (settings compared by
// value, the least recently used one evicted), fonts made from nothing,
// moves, and threads shaping with more settings than the cache holds, so
// that plans are evicted while other threads apply them (run under
// ThreadSanitizer in CI).
#include "morph/MorxFont.h"

#include "morph/FontFeatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../../fuzz/FontFuzzSettings.h"
#include "morph/MorphTables.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::PlacedBytes;

// A file that cannot be opened gives an empty vector and no error here. It shows up later, when a
// font made from those bytes fails.
std::vector<uint8_t> readFixture(const std::string &name)
{
    std::ifstream in(std::string(ZEMBRI_STATE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Everything a caller can see of a shaping call, copied out so that it outlives the run. Clusters
// are compared too, since two paths could agree on the glyphs and still map them to different
// characters.
struct Shaped {
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
    LEErrorCode status = LE_NO_ERROR;
    FontMorx found = FontMorx::applied;

    bool operator==(const Shaped &other) const
    {
        return glyphs == other.glyphs && clusters == other.clusters && status == other.status && found == other.found;
    }
};

// Reads size() entries from both arrays, so the run must have clusters as well as glyphs. The
// helpers below fill theirs with assign.
Shaped result(const GlyphRun &run, LEErrorCode status, FontMorx found)
{
    Shaped shaped;
    shaped.glyphs.assign(run.glyphs(), run.glyphs() + run.size());
    shaped.clusters.assign(run.clusters(), run.clusters() + run.size());
    shaped.status = status;
    shaped.found = found;
    return shaped;
}

// Shapes through the font's cache. The font is const, yet shape may add a plan to the cache or
// evict one, so the order of these calls matters to tests that count plans.
Shaped withFont(const MorxFont &font, const std::vector<uint32_t> &glyphs, const MorxSettings &settings)
{
    LEErrorCode status = LE_NO_ERROR;
    GlyphRun run;
    run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), status);
    const FontMorx found = font.shape(run, settings, status);
    return result(run, status, found);
}

// The yardstick for withFont: the same steps, but with the file read afresh and no cache that
// earlier calls could have influenced.
Shaped withOneCall(const LETableReference &file, uint32_t index, const std::vector<uint32_t> &glyphs,
                   const MorxSettings &settings)
{
    LEErrorCode status = LE_NO_ERROR;
    GlyphRun run;
    run.assign(glyphs.data(), nullptr, static_cast<uint32_t>(glyphs.size()), status);
    const FontMorx found = applyFontMorx(file, index, settings, run, status);
    return result(run, status, found);
}

// The list ends with the two highest 16-bit glyph numbers, because 0xFFFF is also what the closing
// record of a lookup holds and must not be taken for a real match.
const std::vector<uint32_t> kInput = {0, 1, 2, 3, 5, 6, 10, 11, 12, 13, 20, 28, 51, 52, 100, 0xFFFE, 0xFFFF};

// ligature-three: A x E y D y y, whose A E D form A_E_D (69) under liga.
const std::vector<uint32_t> kLigatureText = {2, 51, 6, 52, 5, 52, 52};
constexpr uint32_t kLaughGlyph = 28; // insertion-billion-laughs' a

TEST(MorxFont, AgreesWithApplyFontMorxOnTheCorpusAndTheFixtures)
{
    std::vector<std::filesystem::path> paths;
    // The folder names are joined to the macros as adjacent string literals, so the macros have to
    // be literals themselves. A folder that does not exist makes directory_iterator throw, which
    // fails the test instead of passing it with fewer files.
    for (const char *folder : {ZEMBRI_FUZZ_DIR "/corpus/font", ZEMBRI_FUZZ_DIR "/regressions/font",
                               ZEMBRI_STATE_FIXTURES_DIR}) {
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".ttx") {
                paths.push_back(entry.path());
            }
        }
    }
    // Counts the comparisons in which a 'morx' table was really applied. Without the check at the
    // end, a reader that refused every file in both ways would agree with itself and pass.
    size_t applied = 0;
    for (const std::filesystem::path &path : paths) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this line from being parsed as a
        // function declaration.
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(path.string());
        PlacedBytes bytes(data);
        const LETableReference file(bytes.data(), bytes.size());
        // Declared here and not inside the call, so that it lasts as long as fuzzed; settings hold
        // pointers to their feature arrays, not the arrays.
        MorxFeature feature{0, 0};
        const MorxSettings fuzzed = zembri_fuzz::fontFuzzSettings(data.data(), data.size(), feature);
        // Index 1 is past the end in a file of one font, so the loop also compares how both ways
        // fail. The status from the constructor is not asserted for the same reason: many of these
        // files may be broken, and what counts is that the failure is the same.
        for (uint32_t index = 0; index < 2; index += 1) {
            LEErrorCode status = LE_NO_ERROR;
            const MorxFont font(file, index, status);
            for (const MorxSettings &settings : {MorxSettings(), fuzzed}) {
                const Shaped expected = withOneCall(file, index, kInput, settings);
                // Made on the first call, found in the cache on the second.
                EXPECT_EQ(withFont(font, kInput, settings), expected);
                // A plan has to be in the cache after a run it was applied to. For the other
                // results either answer is accepted.
                EXPECT_TRUE(font.hasPlan(settings) || expected.found != FontMorx::applied);
                EXPECT_EQ(withFont(font, kInput, settings), expected);
                applied += expected.found == FontMorx::applied ? 1 : 0;
            }
        }
        if (::testing::Test::HasFailure()) {
            return; // one file's report is enough to go on
        }
    }
    EXPECT_GT(applied, 100u);
}

TEST(MorxFont, FindsTheTablesATextLayerNeedsAndKeepsNoCopyOfTheBytes)
{
    const std::vector<uint8_t> data = readFixture("ligature-three.ttf");
    PlacedBytes bytes(data);
    const LETableReference file(bytes.data(), bytes.size());
    LEErrorCode status = LE_NO_ERROR;
    const MorxFont font(file, 0, status);
    ASSERT_EQ(status, LE_NO_ERROR);
    EXPECT_EQ(font.status(), LE_NO_ERROR);
    EXPECT_EQ(font.found(), FontMorx::applied);

    const FontFile direct(file, 0, status);
    EXPECT_EQ(font.glyphCount(), direct.getGlyphCount());
    ASSERT_TRUE(font.characterMap().isValid());
    const char *text = "AxEyDyy";
    // The characters and kLigatureText run in parallel: A, x, E, y, D, y, y against 2, 51, 6, 52,
    // 5, 52, 52.
    for (uint32_t i = 0; i < kLigatureText.size(); i += 1) {
        EXPECT_EQ(font.characterMap().glyphFor(static_cast<uint8_t>(text[i]), status), kLigatureText[i]) << text[i];
    }
    GlyphName name;
    ASSERT_TRUE(font.glyphName(69, name, status));
    // The string is built from pointer and length because the name is a view into the font's
    // bytes, where no terminator can be counted on.
    EXPECT_EQ(std::string(name.text, name.length), "A_E_D");
    EXPECT_EQ(status, LE_NO_ERROR);

    // The tables are views of the caller's bytes.
    const LETableReference morx = font.morxTable();
    EXPECT_GE(morx.start, bytes.data());
    // The end may equal the end of the buffer, since a table can be the last thing in the file.
    EXPECT_LE(morx.start + morx.length, bytes.data() + bytes.size());
    const LETableReference cmap = font.table(makeTag('c', 'm', 'a', 'p'), status);
    EXPECT_GE(cmap.start, bytes.data());
    EXPECT_LT(cmap.start, bytes.data() + bytes.size());
    EXPECT_GE(name.text, reinterpret_cast<const char *>(bytes.data()));
    EXPECT_LT(name.text, reinterpret_cast<const char *>(bytes.data() + bytes.size()));

    // Its bytes: its own, and each plan's as the plan counts them.
    const size_t empty = font.bytes();
    EXPECT_GE(empty, sizeof(MorxFont));
    MorxSettings settings;
    const Shaped shaped = withFont(font, kLigatureText, settings);
    // A, E and D become glyph 69 in the place of A, and the places of E and D close up. The x and
    // the three y keep their order, so seven glyphs become five.
    EXPECT_EQ(shaped.glyphs, (std::vector<uint32_t>{69, 51, 52, 52, 52}));
    LEErrorCode planStatus = LE_NO_ERROR;
    // A second plan for the same table and settings, made outside the font, gives the size that
    // the font's count must have grown by at least.
    const MorxPlan plan(morx, settings, planStatus);
    EXPECT_GE(font.bytes(), empty + plan.bytes());
}

// The font's features for a user interface, as the listing over its file
// gives them.
TEST(MorxFont, ListsTheFontsFeaturesAsTheFileDoes)
{
    const std::vector<uint8_t> data = readFixture("ligature-three.ttf");
    PlacedBytes bytes(data);
    const LETableReference file(bytes.data(), bytes.size());
    LEErrorCode status = LE_NO_ERROR;
    const MorxFont font(file, 0, status);
    const FontFile direct(file, 0, status);
    std::vector<FontFeatureSetting> fromFont(8), fromFile(8);
    // The count goes through both listings with the same capacity of 8, and the loop below relies
    // on it.
    const uint32_t count = font.features("en", fromFont.data(), 8, status);
    EXPECT_EQ(listFontFeatures(direct, "en", fromFile.data(), 8, status), count);
    EXPECT_EQ(status, LE_NO_ERROR);
    // Without at least one feature the loop would compare nothing, and with more than 8 it would
    // read past the two vectors.
    ASSERT_GT(count, 0u);
    ASSERT_LE(count, 8u);
    for (uint32_t i = 0; i < count; i += 1) {
        EXPECT_EQ(fromFont[i].type, fromFile[i].type);
        EXPECT_EQ(fromFont[i].setting, fromFile[i].setting);
        EXPECT_EQ(fromFont[i].openTypeTag, fromFile[i].openTypeTag);
    }
    LEErrorCode none = LE_NO_ERROR;
    // A font made from nothing lists no features, and the buffer's earlier contents do not count.
    EXPECT_EQ(MorxFont().features("en", fromFont.data(), 8, none), 0u);
}

TEST(MorxFont, ComparesSettingsByValueAndEvictsTheLeastRecentlyUsedPlan)
{
    const std::vector<uint8_t> data = readFixture("ligature-three.ttf");
    // The font keeps views of these bytes and not a copy, so data has to stay in place for as long
    // as the font is used.
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    LEErrorCode status = LE_NO_ERROR;
    const MorxFont font(file, 0, status);
    ASSERT_EQ(status, LE_NO_ERROR);

    // Two arrays of the same features are one plan; the features' contents,
    // not where they live, decide.
    std::vector<OpenTypeFeature> first = {{makeTag('l', 'i', 'g', 'a'), 0}};
    std::vector<OpenTypeFeature> second = first;
    MorxSettings off;
    off.openTypeFeatures = first.data();
    off.openTypeFeatureCount = 1;
    const Shaped unjoined = withFont(font, kLigatureText, off);
    EXPECT_EQ(unjoined.glyphs, kLigatureText);
    off.openTypeFeatures = second.data();
    EXPECT_EQ(withFont(font, kLigatureText, off), unjoined);
    // The second call came with another pointer but equal contents, and found the plan the first
    // call made.
    EXPECT_EQ(font.cachedPlans(), 1u);
    // The caller's array changes: the cache sees new settings.
    second[0].value = 1;
    // off still points to second, whose value is now 1. The lookup reads the array as it is at the
    // time of the call, so the old plan, made for value 0, no longer matches.
    EXPECT_FALSE(font.hasPlan(off));
    const Shaped joined = withFont(font, kLigatureText, off);
    EXPECT_EQ(joined.glyphs, (std::vector<uint32_t>{69, 51, 52, 52, 52}));
    EXPECT_EQ(font.cachedPlans(), 2u);
    // From here off again means liga 0, the settings of the first plan.
    off.openTypeFeatures = first.data();

    // Fill the cache with ceilings of their own, touch the first plan, and
    // add one more: the second plan, least recently used, goes.
    std::vector<MorxSettings> others;
    // Two plans are in the cache already, so kPlanCacheSize - 2 more fill it without evicting one.
    // A ceiling from 1000 up never limits seven glyphs, and liga is on by default, so these differ
    // as settings but shape alike.
    for (uint32_t k = 0; k + 2 < MorxFont::kPlanCacheSize; k += 1) {
        MorxSettings other;
        other.maxRunLength = 1000 + k;
        others.push_back(other);
        EXPECT_EQ(withFont(font, kLigatureText, other), joined);
    }
    EXPECT_EQ(font.cachedPlans(), MorxFont::kPlanCacheSize);
    // Using the first plan again makes it recent. The plan for liga 1 is now the oldest, although
    // it was made later.
    EXPECT_EQ(withFont(font, kLigatureText, off), unjoined);
    MorxSettings extra;
    extra.direction = TextDirection::rtl;
    EXPECT_EQ(withFont(font, kLigatureText, extra), withOneCall(file, 0, kLigatureText, extra));
    EXPECT_EQ(font.cachedPlans(), MorxFont::kPlanCacheSize);
    EXPECT_TRUE(font.hasPlan(off));
    MorxSettings joinedSettings;
    joinedSettings.openTypeFeatures = second.data();
    joinedSettings.openTypeFeatureCount = 1;
    // This has to come before the settings are shaped again below, since that makes the plan anew.
    // The query itself makes none.
    EXPECT_FALSE(font.hasPlan(joinedSettings));
    // Checked while the cache is still as the eviction left it; making the evicted plan again
    // pushes another one out.
    for (const MorxSettings &other : others) {
        EXPECT_TRUE(font.hasPlan(other));
    }
    // An evicted plan is made again, with the same result.
    EXPECT_EQ(withFont(font, kLigatureText, joinedSettings), joined);
    EXPECT_TRUE(font.hasPlan(joinedSettings));
}

TEST(MorxFont, AFontMadeFromNothingGivesItsStatusAndShapesNothing)
{
    const std::vector<uint8_t> ligature = readFixture("ligature-three.ttf");
    // Sixteen bytes, more than the 12 of a font file's header, so this differs from the empty
    // buffers above.
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', 0, 0, 0, 0, 0, 0};
    struct Case {
        const char *name;
        LETableReference file;
        uint32_t index;
        LEErrorCode status;
    };
    // The second case has a length but nothing behind it, so the pointer must be refused before it
    // is read. In the last case the file itself is good and the index alone is wrong.
    const Case cases[] = {
        {"no bytes", LETableReference(nullptr, 0), 0, LE_OUT_OF_BOUNDS_ERROR},
        {"a null pointer with a length", LETableReference(nullptr, 100), 0, LE_OUT_OF_BOUNDS_ERROR},
        {"an empty buffer", LETableReference(ligature.data(), 0), 0, LE_OUT_OF_BOUNDS_ERROR},
        {"bytes of no font", LETableReference(garbage.data(), static_cast<uint32_t>(garbage.size())), 0,
         LE_OUT_OF_BOUNDS_ERROR},
        {"a font index past the file's one font",
         LETableReference(ligature.data(), static_cast<uint32_t>(ligature.size())), 1, LE_OUT_OF_BOUNDS_ERROR},
    };
    // The order in which fonts are added is what the checks below go by: first the cases, then the
    // default font, then the one left by a move.
    std::vector<MorxFont> fonts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LEErrorCode status = LE_NO_ERROR;
        fonts.emplace_back(c.file, c.index, status);
        EXPECT_EQ(status, c.status);
    }
    fonts.emplace_back(); // made from nothing at all
    MorxFont moved;
    {
        LEErrorCode status = LE_NO_ERROR;
        MorxFont real(LETableReference(ligature.data(), static_cast<uint32_t>(ligature.size())), 0, status);
        // Move assignment onto a default font, which replaces its failing status with the good one
        // of the source.
        moved = std::move(real);
        // Moving from real a second time is meant: the font this makes must look like one made
        // from nothing, not like half a font.
        fonts.push_back(std::move(real)); // the font it left behind
    }
    for (size_t f = 0; f < fonts.size(); f += 1) {
        SCOPED_TRACE(f < std::size(cases) ? cases[f].name : f == std::size(cases) ? "default" : "moved from");
        const MorxFont &font = fonts[f];
        // The first fonts keep the status their construction failed with. The default and the
        // moved-from font never saw a file and give LE_ILLEGAL_ARGUMENT_ERROR.
        const LEErrorCode expected = f < std::size(cases) ? cases[f].status : LE_ILLEGAL_ARGUMENT_ERROR;
        EXPECT_EQ(font.status(), expected);
        EXPECT_EQ(font.found(), FontMorx::unreadable);
        EXPECT_FALSE(font.characterMap().isValid());
        LEErrorCode status = LE_NO_ERROR;
        GlyphName name;
        EXPECT_FALSE(font.glyphName(0, name, status));
        const Shaped shaped = withFont(font, kLigatureText, MorxSettings());
        EXPECT_EQ(shaped.glyphs, kLigatureText);
        // shape passes the font's own status on to a caller whose status was clean, and the text
        // comes back as it went in.
        EXPECT_EQ(shaped.status, expected);
        EXPECT_EQ(shaped.found, FontMorx::unreadable);
        // The attempt to shape leaves no plan behind, so a failing font does not grow with the
        // settings it is asked for.
        EXPECT_EQ(font.cachedPlans(), 0u);
    }
    // The font moved to shapes as the font did.
    const LETableReference file(ligature.data(), static_cast<uint32_t>(ligature.size()));
    EXPECT_EQ(moved.status(), LE_NO_ERROR);
    // real is gone by now. Its views were of the bytes in ligature, which are still there, so the
    // font moved to can go on using them.
    EXPECT_EQ(withFont(moved, kLigatureText, MorxSettings()), withOneCall(file, 0, kLigatureText, MorxSettings()));
    EXPECT_EQ(moved.cachedPlans(), 1u);
    MorxFont again(std::move(moved));
    // Move construction takes the cached plan along, and the source is left with none. Reading
    // moved afterwards is part of the test.
    EXPECT_EQ(again.cachedPlans(), 1u);
    EXPECT_EQ(moved.cachedPlans(), 0u);
    EXPECT_EQ(withFont(again, kLigatureText, MorxSettings()), withOneCall(file, 0, kLigatureText, MorxSettings()));
}

// Settings whose feature array is null with a count are refused by every
// call that takes settings, before anything reads the array.
TEST(MorxSettings, ANullFeatureArrayWithACountIsAnIllegalArgument)
{
    const std::vector<uint8_t> data = readFixture("ligature-three.ttf");
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    LEErrorCode status = LE_NO_ERROR;
    const MorxFont font(file, 0, status);
    const LETableReference morx = font.morxTable();
    ASSERT_FALSE(morx.isEmpty());

    // Setting the count and leaving the pointer at its default gives the null array with a count;
    // a null pointer with count 0 is what default settings have and is accepted.
    MorxSettings nullAat;
    nullAat.featureCount = 3;
    MorxSettings nullOpenType;
    nullOpenType.openTypeFeatureCount = 1;
    for (const MorxSettings &settings : {nullAat, nullOpenType}) {
        EXPECT_FALSE(settingsReadable(settings));
        // Gives each call a new run and a clean status, then checks that the call itself set the
        // error and left the glyphs alone. Without the fresh status, an error from one call would
        // hide a later call that sets none.
        const auto run = [&](auto call) {
            LEErrorCode callStatus = LE_NO_ERROR;
            GlyphRun glyphs;
            glyphs.assign(kLigatureText.data(), nullptr, static_cast<uint32_t>(kLigatureText.size()), callStatus);
            call(glyphs, callStatus);
            EXPECT_EQ(callStatus, LE_ILLEGAL_ARGUMENT_ERROR);
            EXPECT_EQ(std::vector<uint32_t>(glyphs.glyphs(), glyphs.glyphs() + glyphs.size()), kLigatureText);
        };
        run([&](GlyphRun &glyphs, LEErrorCode &s) { applyMorx(morx, settings, glyphs, s); });
        run([&](GlyphRun &glyphs, LEErrorCode &s) {
            EXPECT_EQ(applyFontMorx(file, 0, settings, glyphs, s), FontMorx::unreadable);
        });
        run([&](GlyphRun &glyphs, LEErrorCode &s) {
            // The fixture's first subtable, after the table's and the
            // chain's heads and the chain's feature entries.
            LEErrorCode sliced = LE_NO_ERROR;
            // The walk to the first subtable is done by hand here, because applyMorphSubtable
            // takes a subtable and not a table. The slices run to the end of the table, so the
            // offsets below count from its start and not from the chain.
            const LETableReference chainBytes(morx, sizeof(MorphHeader2), LE_UNBOUNDED_LENGTH, sliced);
            const LEReferenceTo<MorphChain2> chain(chainBytes, sliced);
            // A failed assertion here leaves the lambda, not the test. The call is then never
            // made, its status stays clean, and the check in run fails as well.
            ASSERT_EQ(sliced, LE_NO_ERROR);
            // With heads of 8 and 16 bytes and entries of 12, a chain with one feature entry would
            // have its first subtable at 8 + 16 + 12 = 36.
            const uint32_t first = static_cast<uint32_t>(sizeof(MorphHeader2) + sizeof(MorphChain2) +
                                                         chain->nFeatureEntries.get() * sizeof(FeatureEntry));
            const LETableReference bytes(morx, first, LE_UNBOUNDED_LENGTH, sliced);
            const LEReferenceTo<MorphSubtableHeader2> subtable(bytes, sliced);
            ASSERT_EQ(sliced, LE_NO_ERROR);
            MorxSubtableInfo info{};
            info.chain = kNoChain;
            // All flag bits are set, so the subtable is not off by its flags and the refusal can
            // be put down to the settings.
            info.chainFlags = 0xFFFFFFFFu;
            info.length = subtable->length.get();
            info.coverage = subtable->coverage.get();
            info.subFeatureFlags = subtable->subtableFeatures.get();
            info.type = subtable->getType();
            applyMorphSubtable(subtable, info, settings, glyphs, s);
        });
        run([&](GlyphRun &glyphs, LEErrorCode &s) {
            LEErrorCode made = LE_NO_ERROR;
            const MorxPlan plan(morx, settings, made);
            EXPECT_EQ(made, LE_ILLEGAL_ARGUMENT_ERROR);
            // The plan keeps the failure it was made with and hands it to the status of the run,
            // although the constructor reported through a status of its own.
            plan.apply(glyphs, s);
        });
        run([&](GlyphRun &glyphs, LEErrorCode &s) {
            LEErrorCode made = LE_NO_ERROR;
            const MorxPlan plan(file, 0, settings, made);
            EXPECT_EQ(made, LE_ILLEGAL_ARGUMENT_ERROR);
            EXPECT_EQ(plan.found(), FontMorx::unreadable);
            plan.apply(glyphs, s);
        });
        run([&](GlyphRun &glyphs, LEErrorCode &s) {
            EXPECT_EQ(font.shape(glyphs, settings, s), FontMorx::unreadable);
        });
        // Refused settings are not kept in the cache, not even as a failed plan.
        EXPECT_EQ(font.cachedPlans(), 0u);
    }
}

// The insertion font that multiplies its a by ten in each of ten
// subtables, against the settings' ceiling: every call stops there with
// LE_BUFFER_OVERFLOW_ERROR, the run whole, and gives the run its own
// bound back.
TEST(MorxSettings, TheCeilingOnTheRunStopsAnInsertionFontInEveryCall)
{
    const std::vector<uint8_t> data = readFixture("insertion-billion-laughs.ttf");
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    LEErrorCode status = LE_NO_ERROR;
    const MorxFont font(file, 0, status);
    ASSERT_EQ(status, LE_NO_ERROR);
    const LETableReference morx = font.morxTable();
    const std::vector<uint32_t> laughs(10, kLaughGlyph);
    // Below the run's own bound (4096 for 10 glyphs) the ceiling decides;
    // above it the bound does.
    for (const uint32_t ceiling : {25u, 1000u, 100000u}) {
        SCOPED_TRACE(ceiling);
        MorxSettings settings;
        settings.maxRunLength = ceiling;
        // The smaller of the two bounds decides: 25 and 1000 stay as they are, and 100000 gives
        // way to 4096.
        const uint32_t limit = ceiling < GlyphRun::kMinimumBound ? ceiling : GlyphRun::kMinimumBound;
        // Returns the clusters so that the four ways of calling can be compared with one another.
        // A lambda with a return value can use EXPECT but not ASSERT, which needs a void function.
        const auto check = [&](auto call) -> std::vector<uint32_t> {
            LEErrorCode callStatus = LE_NO_ERROR;
            GlyphRun run;
            run.assign(laughs.data(), nullptr, static_cast<uint32_t>(laughs.size()), callStatus);
            const uint32_t bound = run.bound();
            call(run, callStatus);
            EXPECT_EQ(callStatus, LE_BUFFER_OVERFLOW_ERROR);
            EXPECT_LE(run.size(), limit);
            // One step turns an a into ten, so the run grows by nine and stops when the next nine
            // do not fit. From 10 glyphs under a ceiling of 25 it reaches 19, since 28 would be
            // too many, and 19 lies above 25 - 9 = 16.
            EXPECT_GT(run.size(), limit - 9); // nine a a time
            // The ceiling holds for the length of the call alone. A run left with the lower bound
            // would be limited by these settings in later calls as well.
            EXPECT_EQ(run.bound(), bound);
            uint32_t wrong = 0;
            for (uint32_t i = 0; i < run.size(); i += 1) {
                // A glyph is right if it is still a, its cluster is one of the ten input
                // positions, and the clusters never go backwards. The test i == 0 comes first so
                // that cluster(i - 1) is not read before the start.
                wrong += run.glyph(i) == kLaughGlyph && run.cluster(i) < laughs.size() &&
                                 (i == 0 || run.cluster(i - 1) <= run.cluster(i))
                             ? 0
                             : 1;
            }
            // One count is checked in place of thousands of glyphs, so a failure gives one
            // message.
            EXPECT_EQ(wrong, 0u) << "glyphs other than a, or clusters out of order";
            return std::vector<uint32_t>(run.clusters(), run.clusters() + run.size());
        };
        // The clusters of this call are what the other three must match, which shows that they
        // stop at the same insertion and not merely near the same size.
        const std::vector<uint32_t> clusters = check([&](GlyphRun &run, LEErrorCode &s) {
            applyMorx(morx, settings, run, s);
        });
        EXPECT_EQ(check([&](GlyphRun &run, LEErrorCode &s) { applyFontMorx(file, 0, settings, run, s); }), clusters);
        EXPECT_EQ(check([&](GlyphRun &run, LEErrorCode &s) {
                      LEErrorCode made = LE_NO_ERROR;
                      const MorxPlan plan(morx, settings, made);
                      plan.apply(run, s);
                  }),
                  clusters);
        EXPECT_EQ(check([&](GlyphRun &run, LEErrorCode &s) { font.shape(run, settings, s); }), clusters);
    }

    // Storage lent for more than the ceiling is held to the ceiling too.
    std::vector<uint32_t> glyphs(2000, 0);
    std::copy(laughs.begin(), laughs.end(), glyphs.begin());
    // The run starts with ten glyphs in storage for 2000. The storage could hold far more than the
    // ceiling of 500 allows, so the ceiling has to be what stops it.
    GlyphRun lent(glyphs.data(), nullptr, static_cast<uint32_t>(laughs.size()), static_cast<uint32_t>(glyphs.size()));
    MorxSettings settings;
    settings.maxRunLength = 500;
    status = LE_NO_ERROR;
    font.shape(lent, settings, status);
    EXPECT_EQ(status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_LE(lent.size(), 500u);
    // Steps of nine from 10 reach 496, and the next would be 505. The lower limit of 491 shows
    // that the run was filled as far as it could be and not given up early.
    EXPECT_GT(lent.size(), 491u);
    // The bound is back at the full 2000 that were lent.
    EXPECT_EQ(lent.bound(), glyphs.size());
}

TEST(MorxSettings, TheDefaultCeilingHoldsARunWhoseOwnBoundIsHigher)
{
    ASSERT_EQ(MorxSettings().maxRunLength, kDefaultMaxRunLength);
    ASSERT_EQ(kDefaultMaxRunLength, 1u << 24);
    const std::vector<uint8_t> data = readFixture("insertion-billion-laughs.ttf");
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    // 300,000 a: their own bound is 64 times that, 19.2 million glyphs.
    const std::vector<uint32_t> laughs(300000, kLaughGlyph);
    LEErrorCode status = LE_NO_ERROR;
    GlyphRun run;
    run.assign(laughs.data(), nullptr, static_cast<uint32_t>(laughs.size()), status);
    // The test means something only if the run's own bound is the higher one: 19,200,000 against
    // 16,777,216. Otherwise that bound would stop the run before the ceiling could.
    ASSERT_GT(run.bound(), kDefaultMaxRunLength);
    applyFontMorx(file, 0, MorxSettings(), run, status);
    EXPECT_EQ(status, LE_BUFFER_OVERFLOW_ERROR);
    EXPECT_LE(run.size(), kDefaultMaxRunLength);
    // From 300,000 in steps of nine, the largest size that fits is 16,777,209, seven short of the
    // ceiling.
    EXPECT_GT(run.size(), kDefaultMaxRunLength - 9);
}

// Threads share one font and shape with more settings than its cache
// holds, each checking every run against the one-call result: plans are
// made, found and evicted while other threads apply them.
TEST(MorxFont, ThreadsShapingWithMoreSettingsThanTheCacheHoldsAgreeWithOneCall)
{
    const std::vector<uint8_t> data = readFixture("ligature-three.ttf");
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    LEErrorCode status = LE_NO_ERROR;
    const MorxFont font(file, 0, status);
    ASSERT_EQ(status, LE_NO_ERROR);

    // Three times what the cache holds, so that the threads keep pushing plans out and making them
    // again.
    constexpr uint32_t kSettings = 3 * MorxFont::kPlanCacheSize;
    // The settings below point to these two features, which must outlive the threads. They are
    // const and shared, so reading them from several threads needs no lock.
    const OpenTypeFeature on = {makeTag('l', 'i', 'g', 'a'), 1};
    const OpenTypeFeature off = {makeTag('l', 'i', 'g', 'a'), 0};
    std::vector<MorxSettings> settings(kSettings);
    std::vector<Shaped> expected;
    for (uint32_t k = 0; k < kSettings; k += 1) {
        settings[k].openTypeFeatures = k % 2 == 0 ? &on : &off;
        settings[k].openTypeFeatureCount = 1;
        settings[k].direction = k % 3 == 0 ? TextDirection::rtl : TextDirection::ltr;
        // The ceiling makes all the settings different from one another, though they share two
        // feature values and two directions. From 100 up it never limits a text of seven glyphs,
        // so it does not change the result.
        settings[k].maxRunLength = 100 + k;
        // Worked out before any thread starts, and only read afterwards.
        expected.push_back(withOneCall(file, 0, kLigatureText, settings[k]));
    }
    // Both settings are left to right, because neither 1 nor 2 is a multiple of 3. The difference
    // therefore comes from liga, and a plan handed to the wrong settings would show up as a
    // mismatch.
    ASSERT_FALSE(expected[1] == expected[2]); // liga off and on

    constexpr size_t kThreads = 6;
    constexpr size_t kRounds = 300;
    // Each thread writes its own element, and the elements are separate ints, so no lock is
    // needed. A vector<bool> would pack several into one word and make these writes a race.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; t += 1) {
        // t is captured by value because the loop changes it while threads are running. The rest
        // is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (size_t r = 0; r < kRounds; r += 1) {
                // Threads start at different settings and move in different steps: thread 0 goes
                // 0, 1, 2, while thread 5 starts from 35 and adds 6, both modulo kSettings. Their
                // paths cross, so one thread meets plans that another has just made or pushed out.
                const size_t k = (t * 7 + r * (t + 1)) % kSettings;
                mismatches[t] += withFont(font, kLigatureText, settings[k]) == expected[k] ? 0 : 1;
            }
        });
    }
    for (std::thread &thread : threads) {
        // The joins come before the mismatches are read, so the threads' last writes are visible
        // here.
        thread.join();
    }
    for (size_t t = 0; t < kThreads; t += 1) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    }
    // Evictions keep the cache at its size and not below it, however the threads took turns.
    EXPECT_EQ(font.cachedPlans(), MorxFont::kPlanCacheSize);
}

} // namespace
} // namespace zembri_48
