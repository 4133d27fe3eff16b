// Text through a font in one call: the ligature fixture font shaped from
// UTF-8 and UTF-16, as the font object shapes the glyphs its cmap gives,
// with clusters in the caller's code units, and bad input turned away.
#include "text/TextShaping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "morph/FeatureTags.h"
#include "sfnt/SfntTables.h"
#include "support/MorxBuilder.h"

namespace zembri_48 {
namespace {

std::vector<uint8_t> readFixture(const std::string &name)
{
    std::ifstream in(std::string(ZEMBRI_STATE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Shaped {
    std::vector<uint32_t> glyphs, clusters;
    LEErrorCode status = LE_NO_ERROR;
    FontMorx found = FontMorx::applied;
};

Shaped shape(const MorxFont &font, const TextSource &source, const MorxSettings &settings)
{
    Shaped out;
    GlyphRun run;
    TextProperties properties;
    out.found = shapeText(font, source, TextSettings(), settings, run, properties, out.status);
    for (uint32_t i = 0; i < run.size(); i += 1) {
        out.glyphs.push_back(run.glyph(i));
        out.clusters.push_back(run.cluster(i));
    }
    return out;
}

TEST(TextShaping, ShapesUtf8AndUtf16ThroughTheFontsPlan)
{
    const std::vector<uint8_t> data = readFixture("ligature-three.ttf");
    ASSERT_FALSE(data.empty());
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    LEErrorCode made = LE_NO_ERROR;
    const MorxFont font(file, 0, made);
    ASSERT_EQ(made, LE_NO_ERROR);

    const OpenTypeFeature liga{makeTag('l', 'i', 'g', 'a'), 1};
    MorxSettings settings;
    settings.openTypeFeatures = &liga;
    settings.openTypeFeatureCount = 1;
    // A E D with letters between them: the ligature over the first, its
    // components' clusters joined (as consumer/expected.txt has it from hb-shape).
    const Shaped utf8 = shape(font, utf8Text("AxEyDyy", 7), settings);
    EXPECT_EQ(utf8.glyphs, (std::vector<uint32_t>{69, 51, 52, 52, 52}));
    EXPECT_EQ(utf8.clusters, (std::vector<uint32_t>{0, 0, 0, 5, 6}));
    EXPECT_EQ(utf8.status, LE_NO_ERROR);
    EXPECT_EQ(utf8.found, FontMorx::applied);
    EXPECT_TRUE(font.hasPlan(settings));

    // The same text as an item of a longer UTF-16 text: clusters are its
    // offsets in the whole text's 16-bit units.
    const std::u16string wide = u"\u00e9\u00e9AxEyDyy!";
    const Shaped utf16 = shape(font, utf16Text(reinterpret_cast<const uint16_t *>(wide.data()), wide.size(), 2, 7),
                               settings);
    EXPECT_EQ(utf16.glyphs, utf8.glyphs);
    EXPECT_EQ(utf16.clusters, (std::vector<uint32_t>{2, 2, 2, 7, 8}));

    // With the feature off (the font has it on by default), each letter
    // its own glyph and cluster.
    const OpenTypeFeature off{makeTag('l', 'i', 'g', 'a'), 0};
    MorxSettings noLigatures;
    noLigatures.openTypeFeatures = &off;
    noLigatures.openTypeFeatureCount = 1;
    const Shaped plain = shape(font, utf8Text("AxEyDyy", 7), noLigatures);
    EXPECT_EQ(plain.glyphs, (std::vector<uint32_t>{2, 51, 6, 52, 5, 52, 52}));
    EXPECT_EQ(plain.clusters, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(TextShaping, TurnsAwayBadInputWithAStatus)
{
    const std::vector<uint8_t> data = readFixture("ligature-three.ttf");
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    LEErrorCode made = LE_NO_ERROR;
    const MorxFont font(file, 0, made);
    const Shaped nullText = shape(font, utf8Text(nullptr, 4), MorxSettings());
    EXPECT_EQ(nullText.status, LE_ILLEGAL_ARGUMENT_ERROR);
    EXPECT_EQ(nullText.found, FontMorx::unreadable);
    EXPECT_TRUE(nullText.glyphs.empty());

    const Shaped noFont = shape(MorxFont(), utf8Text("AxE", 3), MorxSettings());
    EXPECT_EQ(noFont.status, LE_ILLEGAL_ARGUMENT_ERROR);

    MorxSettings unreadable;
    unreadable.openTypeFeatureCount = 2; // and no array
    EXPECT_EQ(shape(font, utf8Text("AxE", 3), unreadable).status, LE_ILLEGAL_ARGUMENT_ERROR);
}

// The font keeps the glyphs its 'cmap' gives for every text after: threads
// shaping at once, code points that share a slot of the cache (U+0041 and
// U+0141, U+0078 and U+0178) replacing each other, get what a font of
// their own gives each text.
TEST(TextShaping, ThreadsShareTheFontsGlyphsAsOneTextAlone)
{
    const std::vector<uint8_t> data = readFixture("ligature-three.ttf");
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    const OpenTypeFeature liga{makeTag('l', 'i', 'g', 'a'), 1};
    MorxSettings settings;
    settings.openTypeFeatures = &liga;
    settings.openTypeFeatureCount = 1;
    const std::vector<std::string> texts = {"AxEyDyy", "\u0141A\u0178x", "DEA EAD", "yyyy\u00e9A", "xA\u0141E"};
    std::vector<Shaped> alone;
    for (const std::string &text : texts) {
        LEErrorCode made = LE_NO_ERROR;
        const MorxFont own(file, 0, made);
        alone.push_back(shape(own, utf8Text(text.data(), text.size()), settings));
        EXPECT_EQ(alone.back().status, LE_NO_ERROR) << text;
    }
    LEErrorCode made = LE_NO_ERROR;
    const MorxFont shared(file, 0, made);
    std::vector<int> disagreements(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < disagreements.size(); t += 1) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; round += 1) {
                const size_t k = (t + static_cast<size_t>(round)) % texts.size();
                const Shaped got = shape(shared, utf8Text(texts[k].data(), texts[k].size()), settings);
                disagreements[t] += got.glyphs != alone[k].glyphs || got.clusters != alone[k].clusters ||
                                    got.status != alone[k].status;
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(disagreements, std::vector<int>(4, 0));
}

// A 'cmap' lookup that faults is not kept: each text that meets it says so.
TEST(TextShaping, EveryTextReportsTheFaultOfACmapThatLies)
{
    using zembri_test::Bytes;
    Bytes cmap;
    cmap.u16(0).u16(1).u16(3).u16(10).u32(12);
    cmap.u16(12).u16(0).u32(16 + 12).u32(0).u32(5); // five groups claimed, one there
    cmap.u32('a').u32('z').u32(5);
    const std::vector<uint8_t> data = zembri_test::fontOf({{makeTag('c', 'm', 'a', 'p'), cmap}});
    const LETableReference file(data.data(), static_cast<uint32_t>(data.size()));
    LEErrorCode made = LE_NO_ERROR;
    const MorxFont font(file, 0, made);
    ASSERT_TRUE(font.characterMap().isValid());
    for (int text = 0; text < 3; text += 1) {
        SCOPED_TRACE(text);
        const Shaped shaped = shape(font, utf8Text("abc", 3), MorxSettings());
        EXPECT_EQ(shaped.glyphs, (std::vector<uint32_t>{5, 6, 7}));
        EXPECT_EQ(shaped.status, LE_OUT_OF_BOUNDS_ERROR);
    }
}

} // namespace
} // namespace zembri_48
