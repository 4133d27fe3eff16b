// Glyph outlines from 'glyf' and 'CFF ', and 'hmtx' metrics, on small
// built fonts: what each malformed glyph is reported as (and that the rest
// of the font still draws), and the drawing rules that the comparison with
// fontTools cannot show: the component offset scaled by its flag, and
// hmtx's short records.
#include "sfnt/GlyphOutlines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sfnt/FontFile.h"
#include "sfnt/SfntTables.h"
#include "support/LookupFixture.h"
#include "support/MorxBuilder.h"
#include "support/SubtableFixture.h"

namespace zembri_48 {
namespace {

using zembri_test::Bytes;
using zembri_test::PlacedBytes;

constexpr uint32_t kGlyf = makeTag('g', 'l', 'y', 'f');
constexpr uint32_t kLoca = makeTag('l', 'o', 'c', 'a');
constexpr uint32_t kHead = makeTag('h', 'e', 'a', 'd');
constexpr uint32_t kMaxp = makeTag('m', 'a', 'x', 'p');
constexpr uint32_t kHhea = makeTag('h', 'h', 'e', 'a');
constexpr uint32_t kHmtx = makeTag('h', 'm', 't', 'x');
constexpr uint32_t kCff = makeTag('C', 'F', 'F', ' ');

// The format word sits at byte offset 50, after the header fields these tests leave at zero, and
// says how 'loca' stores its offsets. 1 means 32-bit offsets, which is what the TrueType fonts
// here use.
Bytes head(uint16_t locFormat)
{
    Bytes b;
    b.pad(50).u16(locFormat).u16(0);
    return b;
}

// This is the six-byte form of 'maxp': a version and the glyph count. The same form goes into the
// TrueType and the CFF fonts, and its count sets where glyph numbers run out, so it has to agree
// with 'loca', 'hmtx' and the CharStrings INDEX.
Bytes maxp(uint32_t glyphs)
{
    Bytes b;
    b.u32(0x00005000u).u16(glyphs);
    return b;
}

// The count of long 'hmtx' records is the last word of the 36-byte table, at offset 34. A reader
// needs it to find where the long records end and the bare bearings begin.
Bytes hhea(uint32_t metrics)
{
    Bytes b;
    b.pad(34).u16(metrics);
    return b;
}

// Advances 500 + g and bearings g - 3: `metrics` long records, then the
// bearings of the glyphs after them.
Bytes hmtx(uint32_t metrics, uint32_t glyphs)
{
    Bytes b;
    // With 2 metrics and 4 glyphs this writes 500, -3, 501, -2, -1, 0, which is 12 bytes. Bearings
    // go through int16_t so that negative ones are stored in two's complement.
    for (uint32_t g = 0; g < glyphs; g += 1) {
        if (g < metrics) {
            b.u16(500 + g);
        }
        b.u16(static_cast<uint16_t>(static_cast<int16_t>(g) - 3));
    }
    return b;
}

// Coordinates are absolute here; simpleGlyph turns them into the differences that 'glyf' stores.
struct Point {
    int16_t x, y;
    bool on;
};

// A simple glyph: its contours' points, coordinates as words.
Bytes simpleGlyph(const std::vector<std::vector<Point>> &contours)
{
    Bytes b;
    // The ten-byte header is the contour count followed by a bounding box left at zero, so no
    // expected path here can depend on the box.
    b.u16(static_cast<uint32_t>(contours.size())).u16(0).u16(0).u16(0).u16(0);
    uint32_t end = 0;
    for (const auto &c : contours) {
        // Contour ends are inclusive point numbers counted over the whole glyph, hence the running
        // sum less one. Contours of 2 points and 1 point give ends 1 and 2.
        end += static_cast<uint32_t>(c.size());
        b.u16(end - 1);
    }
    b.u16(0); // no instructions
    for (const auto &c : contours) {
        for (const Point &p : c) {
            // Bit 0 marks an on-curve point. With the other flag bits clear, both coordinates are
            // signed words and no flag is repeated, so a point always costs five bytes and the
            // malformed cases can cut at known places.
            b.u8(p.on ? 1 : 0);
        }
    }
    // All x values come first, then all y values, each as a difference from the previous point.
    // The last value is reset for each axis but carried from one contour to the next, as the
    // format requires. The square's x values 0, 100, 100, 0 are written as 0, 100, 0, -100.
    for (const bool yAxis : {false, true}) {
        int32_t last = 0;
        for (const auto &c : contours) {
            for (const Point &p : c) {
                const int32_t v = yAxis ? p.y : p.x;
                b.u16(static_cast<uint16_t>(static_cast<int16_t>(v - last)));
                last = v;
            }
        }
    }
    return b;
}

// A square, 0..100, all on-curve.
Bytes square() { return simpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}, {0, 100, true}}}); }

// The fields are written as they stand, with no check that they agree: the number of scales must
// match the scale flag by hand, or a reader would take the following bytes wrongly. The flag for a
// following component is added by compositeGlyph, so callers leave it out.
struct Component {
    uint16_t flags;
    uint16_t glyph;
    int16_t arg1, arg2;                 // words when flags has 1, else bytes
    std::vector<uint16_t> scales = {};  // F2Dot14, as many as the flags say
};

constexpr uint16_t kWords = 0x0001;
// With this flag the two arguments are an x and y offset; without it they are point numbers to be
// matched.
constexpr uint16_t kXY = 0x0002;
constexpr uint16_t kScale = 0x0008;
constexpr uint16_t kMore = 0x0020;
constexpr uint16_t kXYScale = 0x0040;
constexpr uint16_t kTwoByTwo = 0x0080;
constexpr uint16_t kScaledOffset = 0x0800;

Bytes compositeGlyph(const std::vector<Component> &components)
{
    Bytes b;
    // A contour count of -1 is what marks the glyph as composite.
    b.u16(0xFFFF).u16(0).u16(0).u16(0).u16(0);
    for (size_t k = 0; k < components.size(); k += 1) {
        const Component &c = components[k];
        // A reader goes on to another record as long as this flag is set, so it is put on each
        // component but the last.
        b.u16(static_cast<uint16_t>(c.flags | (k + 1 < components.size() ? kMore : 0))).u16(c.glyph);
        // The width of the arguments follows the flag. As bytes they keep their low eight bits, so
        // -5 becomes 0xFB and -128, the lowest value that fits, becomes 0x80.
        if ((c.flags & kWords) != 0) {
            b.u16(static_cast<uint16_t>(c.arg1)).u16(static_cast<uint16_t>(c.arg2));
        } else {
            b.u8(static_cast<uint8_t>(c.arg1)).u8(static_cast<uint8_t>(c.arg2));
        }
        // In F2Dot14, 0x4000 is 1, 0x2000 is one half and 0xC000 is -1. One value scales both
        // axes, two scale x and y, and four form a 2x2 matrix.
        for (const uint16_t s : c.scales) {
            b.u16(s);
        }
    }
    return b;
}

// A TrueType font of `glyphs` (long 'loca'); `locaCut`, where given, cuts
// 'loca' to that many bytes.
std::vector<uint8_t> glyfFont(const std::vector<Bytes> &glyphs, size_t locaCut = SIZE_MAX,
                              uint32_t metrics = 1)
{
    Bytes glyf, loca;
    for (const Bytes &g : glyphs) {
        // An offset is taken before its glyph is appended and after the previous one was padded,
        // so the padding byte counts as part of the glyph before it. A test that cuts a glyph by
        // one byte to an odd length would get that byte back.
        loca.u32(static_cast<uint32_t>(glyf.size()));
        glyf.append(g.bytes());
        if (glyf.size() % 2 != 0) {
            glyf.u8(0);
        }
    }
    // 'loca' has one more entry than there are glyphs, because a glyph's length is the distance to
    // the next offset. This last one closes the final glyph.
    loca.u32(static_cast<uint32_t>(glyf.size()));
    // The cut comes after the table is complete, and the glyph count in 'maxp' stays as it was, so
    // the font promises glyphs whose offsets are gone.
    if (locaCut != SIZE_MAX) {
        loca.cut(locaCut);
    }
    const uint32_t count = static_cast<uint32_t>(glyphs.size());
    return zembri_test::fontOf({{kGlyf, glyf}, {kHead, head(1)}, {kHhea, hhea(metrics)}, {kHmtx, hmtx(metrics, count)},
                                {kLoca, loca}, {kMaxp, maxp(count)}});
}

// The result of one drawGlyph call, held apart from the font so that it outlives the font's bytes.
// Whole and status are separate because a glyph can be drawn in part without an error status.
struct Drawn {
    bool whole = false;
    LEErrorCode status = LE_NO_ERROR;
    OutlineFault fault;
    std::string path;
    std::string text;
};

Drawn draw(const std::vector<uint8_t> &font, uint32_t glyph)
{
    // The file is read through a reference to these bytes, so they are declared first and are
    // destroyed after the outlines that use them.
    PlacedBytes bytes(font);
    LEErrorCode success = LE_NO_ERROR;
    const FontFile file(LETableReference(bytes.data(), bytes.size()), 0, success);
    EXPECT_EQ(success, LE_NO_ERROR);
    // Construction has to succeed even for a font with a malformed glyph; the fault should appear
    // when that glyph is drawn. Fonts that fail as a whole are therefore tested without this
    // helper.
    const GlyphOutlines outlines(file, success);
    EXPECT_EQ(success, LE_NO_ERROR);
    Drawn d;
    SvgPathSink sink(d.path);
    d.whole = outlines.drawGlyph(glyph, sink, d.status, &d.fault);
    char text[256];
    // The description is made for successful draws as well, so that a failed expectation can print
    // it.
    describeOutlineFault(d.fault, text, sizeof text);
    d.text = text;
    return d;
}

TEST(GlyphOutlines, DrawsTrueTypeContoursAndComponentOffsets)
{
    // In the off-curve case the path starts at the first on-curve point, (0, 0), not at the first
    // point stored. Between two neighbouring off-curve points the curve passes through their
    // midpoint: (100, 0) and (100, 100) give (100, 50), then (100, 100) and (0, 100) give (50,
    // 100). The stored first point (0, 100) becomes the control point of the closing curve.
    const struct {
        const char *what;
        std::vector<Bytes> glyphs;
        uint32_t glyph;
        const char *path;
    } cases[] = {
        {"a square", {square()}, 0, "M0 0L100 0L100 100L0 100Z"},
        {"an off-curve start and two off-curve points in a row",
         {simpleGlyph({{{0, 100, false}, {0, 0, true}, {100, 0, false}, {100, 100, false}}})},
         0,
         "M0 0Q100 0 100 50Q100 100 50 100Q0 100 0 0Z"},
        {"byte offsets, negative",
         {square(), compositeGlyph({{kXY, 0, -5, -128}})},
         1,
         "M-5 -128L95 -128L95 -28L-5 -28Z"},
        // Half size: the offset (40, 20) is moved as it is, unless the
        // flags say the component's transform scales it too.
        {"a scaled component, its offset not scaled",
         {square(), compositeGlyph({{kXY | kWords | kScale, 0, 40, 20, {0x2000}}})},
         1,
         "M40 20L90 20L90 70L40 70Z"},
        {"a scaled component with a scaled offset",
         {square(), compositeGlyph({{kXY | kWords | kScale | kScaledOffset, 0, 40, 20, {0x2000}}})},
         1,
         "M20 10L70 10L70 60L20 60Z"},
        {"a 2x2 transform: x and y swapped",
         {square(), compositeGlyph({{kXY | kTwoByTwo, 0, 0, 0, {0, 0x4000, 0x4000, 0}}})},
         1,
         "M0 0L0 100L100 100L100 0Z"},
        {"an x and y scale",
         {square(), compositeGlyph({{kXY | kXYScale, 0, 1, 2, {0x4000, 0xC000}}})},
         1,
         "M1 2L101 2L101 -98L1 -98Z"},
    };
    for (const auto &c : cases) {
        const Drawn d = draw(glyfFont(c.glyphs), c.glyph);
        EXPECT_TRUE(d.whole) << c.what << ": " << d.text;
        EXPECT_EQ(d.path, c.path) << c.what;
    }
}

// Glyph 1 of each case is the malformed one; glyph 0, a square, still
// draws.
TEST(GlyphOutlines, MalformedTrueTypeGlyphsAreFaultsNamingThem)
{
    // The glyph number 1 is a placeholder; the loop below replaces it at each level.
    std::vector<Component> wide;
    for (int k = 0; k < 60; k += 1) {
        wide.push_back({kXY, 1, 0, 0});
    }
    std::vector<Bytes> exploding = {square(), square()};
    // Glyph 2 holds 60 squares, glyph 3 holds 60 of glyph 2, and so on up to glyph 6, which stands
    // for 60^5 = 777,600,000 squares. There is no cycle and just five levels of nesting, so
    // neither of those checks stops it and a limit on the total work has to.
    for (uint16_t g = 2; g < 7; g += 1) {
        std::vector<Component> next = wide;
        for (Component &c : next) {
            c.glyph = static_cast<uint16_t>(g - 1);
        }
        exploding.push_back(compositeGlyph(next));
    }
    std::vector<Bytes> deep = {square(), square()};
    // This makes a chain of kMaxComponentDepth + 2 composites, each holding the glyph before it.
    // Drawing starts at the last one, at depth 0, so glyph 3 is reached at exactly the greatest
    // depth and glyph 2 one past it. That is why the fault must name glyph 2.
    for (uint16_t g = 2; g < 2 + GlyphOutlines::kMaxComponentDepth + 2; g += 1) {
        deep.push_back(compositeGlyph({{kXY, static_cast<uint16_t>(g - 1), 0, 0}}));
    }
    Bytes tooManyContours;
    // The header claims 1000 contours, whose ends would take 2000 bytes, but a single end follows
    // it.
    tooManyContours.u16(1000).u16(0).u16(0).u16(0).u16(0).u16(3);
    std::vector<uint8_t> raw = simpleGlyph({{{0, 0, true}, {1, 1, true}}, {{2, 2, true}}}).bytes();
    // The contour ends start after the ten-byte header, so bytes 10 and 11 hold the first end, 1,
    // and bytes 12 and 13 the second, which was 2.
    raw[12] = 0; // the second contour ends at point 0, before the first's end
    raw[13] = 0;
    Bytes cutPoints = square();
    // The square takes 34 bytes. Cut by 3 it has 31, and glyfFont pads that to 32, still two short
    // of the last y coordinate.
    cutPoints.cut(cutPoints.size() - 3);
    Bytes cutComponent = compositeGlyph({{kXY | kWords, 0, 1, 2}});
    // The glyph shrinks from 18 bytes to 15 and is padded to 16, so the record lacks its second
    // offset word.
    cutComponent.cut(cutComponent.size() - 3); // 'glyf' pads it to an even length
    Bytes shortHeader;
    // Six bytes are present where the header needs ten.
    shortHeader.u16(1).u16(0).u16(0);

    // In the 'loca' case, 10 bytes hold the offsets at 0 and 4 in full and half of the one at 8.
    // Glyph 0 can still be found, but glyph 1 has no end. In the cycle of two, glyph 2 draws the
    // square first and meets glyph 1 again in its second component.
    const struct {
        const char *what;
        std::vector<uint8_t> font;
        uint32_t glyph;
        OutlineFault::Kind kind;
        uint32_t inGlyph;
    } cases[] = {
        {"a glyph past the font", glyfFont({square(), square()}), 2, OutlineFault::glyphOutside, 2},
        {"'loca' cut short", glyfFont({square(), square()}, 10), 1, OutlineFault::locaOutside, 1},
        {"a glyph shorter than its header", glyfFont({square(), shortHeader}), 1, OutlineFault::glyphHeader, 1},
        {"contour ends past the glyph", glyfFont({square(), tooManyContours}), 1, OutlineFault::contoursDontFit, 1},
        {"contour ends out of order", glyfFont({square(), Bytes(raw)}), 1, OutlineFault::contourOrder, 1},
        {"coordinates past the glyph", glyfFont({square(), cutPoints}), 1, OutlineFault::pointsDontFit, 1},
        {"a component record cut short", glyfFont({square(), cutComponent}), 1, OutlineFault::componentRecord, 1},
        {"a component past the font", glyfFont({square(), compositeGlyph({{kXY, 7, 0, 0}})}), 1,
         OutlineFault::componentOutside, 1},
        {"a glyph that is its own component", glyfFont({square(), compositeGlyph({{kXY, 1, 0, 0}})}), 1,
         OutlineFault::componentCycle, 1},
        {"a cycle of two",
         glyfFont({square(), compositeGlyph({{kXY, 2, 0, 0}}), compositeGlyph({{kXY, 0, 0, 0}, {kXY, 1, 0, 0}})}), 1,
         OutlineFault::componentCycle, 1},
        {"composites nested too deep", glyfFont(deep), static_cast<uint32_t>(deep.size() - 1),
         OutlineFault::componentDepth, 2}, // the glyph one nesting too deep
        {"a composite tree of 60^5 squares", glyfFont(exploding), 6, OutlineFault::workLimit, 1},
    };
    for (const auto &c : cases) {
        const Drawn d = draw(c.font, c.glyph);
        EXPECT_FALSE(d.whole) << c.what;
        EXPECT_EQ(d.status, LE_OUT_OF_BOUNDS_ERROR) << c.what;
        EXPECT_EQ(d.fault.kind, c.kind) << c.what << ": " << d.text;
        // The fault carries two glyph numbers: the one asked for, checked here, and the one in
        // which the trouble was found, checked below.
        EXPECT_EQ(d.fault.glyph, c.glyph) << c.what;
        // Where the work limit is reached depends on how work is counted, so the inner glyph is
        // not fixed for that case.
        if (c.kind != OutlineFault::workLimit) {
            EXPECT_EQ(d.fault.inGlyph, c.inGlyph) << c.what;
        }
        EXPECT_NE(d.text.find("glyph " + std::to_string(c.glyph)), std::string::npos) << c.what << ": " << d.text;
        // Glyph 0 is drawn from the very same font, which shows that the fault stays with the
        // malformed glyph.
        const Drawn first = draw(c.font, 0);
        EXPECT_TRUE(first.whole) << c.what;
        EXPECT_EQ(first.path, "M0 0L100 0L100 100L0 100Z") << c.what;
    }
}

TEST(GlyphOutlines, GlyphBytesOutsideGlyfAreFaults)
{
    // 'loca' with offsets past 'glyf', and going backwards.
    for (const uint32_t second : {0x10000u, 4u}) {
        std::vector<uint8_t> font = glyfFont({square(), square()});
        Bytes loca;
        // A square is 34 bytes, so 'glyf' has 68. Glyph 1 starts at 34 and ends either at 0x10000,
        // far past the table, or at 4, before its own start. The three offsets fill the same 12
        // bytes as the table they replace.
        loca.u32(0).u32(static_cast<uint32_t>(square().size())).u32(second);
        // Patch 'loca' in place: it is the fifth table, its records after the header.
        PlacedBytes bytes(font);
        LEErrorCode success = LE_NO_ERROR;
        const FontFile file(LETableReference(bytes.data(), bytes.size()), 0, success);
        const LETableReference table = file.getTable(kLoca, success);
        // The font is opened once just to learn where 'loca' lies. The distance from the start of
        // the placed bytes is also the index into the vector, which is what gets patched; draw
        // then opens the patched vector afresh.
        const size_t at = static_cast<size_t>(table.start - bytes.data());
        for (size_t k = 0; k < loca.size(); k += 1) {
            font[at + k] = loca.bytes()[k];
        }
        const Drawn d = draw(font, 1);
        EXPECT_EQ(d.status, LE_OUT_OF_BOUNDS_ERROR) << second;
        EXPECT_EQ(d.fault.kind, OutlineFault::glyphDataOutside) << second << ": " << d.text;
    }
}

TEST(GlyphOutlines, PointMatchedComponentIsLeftOutWithANote)
{
    // The second component is placed by points (no ARGS_ARE_XY_VALUES).
    const Drawn d = draw(glyfFont({square(), compositeGlyph({{kXY, 0, 5, 5}, {0, 0, 1, 2}})}), 1);
    // A left-out component makes the glyph incomplete but is not an error: the status stays clean,
    // the fault says why, and the first component, moved by (5, 5), remains in the path.
    EXPECT_FALSE(d.whole);
    EXPECT_EQ(d.status, LE_NO_ERROR);
    EXPECT_EQ(d.fault.kind, OutlineFault::pointMatched) << d.text;
    EXPECT_EQ(d.path, "M5 5L105 5L105 105L5 105Z");
}

TEST(GlyphOutlines, MetricsFromLongAndShortRecords)
{
    // Four glyphs with two long records give both kinds of lookup.
    PlacedBytes bytes(glyfFont({square(), square(), square(), square()}, SIZE_MAX, 2));
    LEErrorCode success = LE_NO_ERROR;
    const FontFile file(LETableReference(bytes.data(), bytes.size()), 0, success);
    const GlyphOutlines outlines(file, success);
    ASSERT_EQ(success, LE_NO_ERROR);
    // Glyphs 2 and 3 take the last advance (501) and bearings of their own.
    const int expected[4][2] = {{500, -3}, {501, -2}, {501, -1}, {501, 0}};
    for (uint32_t g = 0; g < 4; g += 1) {
        GlyphMetrics m;
        EXPECT_TRUE(outlines.getMetrics(g, m, success)) << g;
        EXPECT_EQ(m.advance, expected[g][0]) << g;
        EXPECT_EQ(m.leftSideBearing, expected[g][1]) << g;
    }
    GlyphMetrics m;
    OutlineFault fault;
    // The glyph count is 4, so 4 is the first number outside the font.
    EXPECT_FALSE(outlines.getMetrics(4, m, success, &fault));
    EXPECT_EQ(fault.kind, OutlineFault::glyphOutside);
}

TEST(GlyphOutlines, MetricsFaults)
{
    const uint32_t count = 3;
    Bytes glyf;
    glyf.append(square().bytes());
    Bytes loca;
    // Glyph 0 runs from 0 to 34. Glyphs 1 and 2 have equal start and end offsets, which is how
    // 'loca' marks a glyph with no outline, so they need no bytes in 'glyf'.
    loca.u32(0).u32(static_cast<uint32_t>(glyf.size())).u32(static_cast<uint32_t>(glyf.size())).u32(
        static_cast<uint32_t>(glyf.size()));
    Bytes shortHmtx = hmtx(2, count);
    // Two long records and one bearing take 4 + 4 + 2 = 10 bytes. With 9 left, glyph 2 still has
    // an advance to share but only half of its bearing.
    shortHmtx.cut(shortHmtx.size() - 1);
    const struct {
        const char *what;
        std::vector<uint8_t> font;
        uint32_t glyph;
        OutlineFault::Kind kind;
    } cases[] = {
        {"no 'hmtx'", zembri_test::fontOf({{kGlyf, glyf}, {kHead, head(1)}, {kHhea, hhea(2)}, {kLoca, loca},
                                           {kMaxp, maxp(count)}}),
         0, OutlineFault::metricsMissing},
        {"no long record", zembri_test::fontOf({{kGlyf, glyf}, {kHead, head(1)}, {kHhea, hhea(0)},
                                                {kHmtx, hmtx(2, count)}, {kLoca, loca}, {kMaxp, maxp(count)}}),
         0, OutlineFault::metricsOutside},
        {"the last bearing cut", zembri_test::fontOf({{kGlyf, glyf}, {kHead, head(1)}, {kHhea, hhea(2)},
                                                      {kHmtx, shortHmtx}, {kLoca, loca}, {kMaxp, maxp(count)}}),
         2, OutlineFault::metricsOutside},
    };
    for (const auto &c : cases) {
        PlacedBytes bytes(c.font);
        LEErrorCode success = LE_NO_ERROR;
        const FontFile file(LETableReference(bytes.data(), bytes.size()), 0, success);
        const GlyphOutlines outlines(file, success);
        EXPECT_EQ(success, LE_NO_ERROR) << c.what; // the outlines are whole
        GlyphMetrics m;
        OutlineFault fault;
        EXPECT_FALSE(outlines.getMetrics(c.glyph, m, success, &fault)) << c.what;
        EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR) << c.what;
        EXPECT_EQ(fault.kind, c.kind) << c.what;
        std::string path;
        SvgPathSink sink(path);
        LEErrorCode drawStatus = LE_NO_ERROR;
        // Outlines do not depend on the metrics, so glyph 0 has to draw in fonts where a metrics
        // lookup fails.
        EXPECT_TRUE(outlines.drawGlyph(0, sink, drawStatus)) << c.what;
    }
}

// --- CFF ---------------------------------------------------------------

// An INDEX with 4-byte offsets.
Bytes cffIndex(const std::vector<Bytes> &entries)
{
    Bytes b;
    b.u16(static_cast<uint32_t>(entries.size()));
    // An empty INDEX is the two-byte count alone, with no offset size and no offsets.
    if (entries.empty()) {
        return b;
    }
    b.u8(4);
    // Offsets count from the byte before the data, so the first is 1, and there is one more than
    // there are entries. Entries of 3 and 5 bytes give 1, 4 and 9.
    uint32_t offset = 1;
    b.u32(offset);
    for (const Bytes &e : entries) {
        offset += static_cast<uint32_t>(e.size());
        b.u32(offset);
    }
    for (const Bytes &e : entries) {
        b.append(e.bytes());
    }
    return b;
}

// A DICT operand as a 5-byte integer.
Bytes &integer(Bytes &b, int32_t v) { return b.u8(29).u32(static_cast<uint32_t>(v)); }

// A charstring's bytes: numbers as 5-byte fixed (255) or 1-byte small
// integers; operators by their byte values.
struct Cs {
    Bytes b;
    Cs &n(int32_t v)
    {
        // Values from -107 to 107 take one byte, 32 to 246. Others are written as the byte 28 and
        // a signed 16-bit word, three bytes in all, so a value must fit in int16_t.
        if (v >= -107 && v <= 107) {
            b.u8(static_cast<uint32_t>(v + 139));
        } else {
            b.u8(28).u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
        }
        return *this;
    }
    // The operators used most are 21 (rmoveto), 5 (rlineto), 10 (callsubr), 29 (callgsubr), 11
    // (return) and 14 (endchar). An escaped operator takes two calls, the first with 12.
    Cs &op(uint32_t o)
    {
        b.u8(o);
        return *this;
    }
};

// A CFF font (not CID-keyed) of `charStrings`, with local and global
// subroutines; or, with `fdSelect` given, a CID-keyed one of one Font DICT
// whose FDSelect (format 0) is those bytes.
std::vector<uint8_t> cffFont(const std::vector<Bytes> &charStrings, const std::vector<Bytes> &locals = {},
                             const std::vector<Bytes> &globals = {}, const Bytes *fdSelect = nullptr,
                             uint8_t major = 1)
{
    const Bytes names = cffIndex({Bytes(std::vector<uint8_t>{'T'})});
    const Bytes strings = cffIndex({});
    const Bytes globalIndex = cffIndex(globals);
    const Bytes charIndex = cffIndex(charStrings);
    const Bytes localIndex = cffIndex(locals);
    // Top DICT: CharStrings, Private (or ROS, FDArray, FDSelect): fixed sizes.
    const bool cid = fdSelect != nullptr;
    // The Top DICT holds offsets to data that comes after it, so its size must be known before
    // they are. Writing every operand in five bytes makes the size independent of the values: 37
    // bytes for a CID-keyed font and 17 otherwise.
    const uint32_t topSize = cid ? (5 + 5 + 5 + 2) + (5 + 2) + (5 + 2) + (5 + 1) : (5 + 1) + (5 + 5 + 1);
    // An INDEX of one entry adds 11 bytes to it: the count, the offset size and two 4-byte
    // offsets.
    const uint32_t topIndexSize = 2 + 1 + 8 + topSize;
    // From here on, each position is the previous one plus the size of what lies there, in the
    // order in which the table is put together below. Changing one order without the other breaks
    // the offsets.
    const uint32_t charStringsAt = static_cast<uint32_t>(4 + names.size() + topIndexSize + strings.size() +
                                                         globalIndex.size());
    const uint32_t privateAt = charStringsAt + static_cast<uint32_t>(charIndex.size());
    const uint32_t privateSize = 5 + 1 + 5 + 1 + 5 + 1; // Subrs, defaultWidthX, nominalWidthX
    const uint32_t localsAt = privateAt + privateSize;
    const uint32_t fdArrayAt = localsAt + static_cast<uint32_t>(localIndex.size());
    // In a CID-keyed font the Private DICT is named here, in the Font DICT, as a size and an
    // offset under operator 18; in other fonts the Top DICT names it.
    Bytes fontDict;
    integer(fontDict, static_cast<int32_t>(privateSize));
    integer(fontDict, static_cast<int32_t>(privateAt)).u8(18);
    const Bytes fdArray = cffIndex({fontDict});
    const uint32_t fdSelectAt = fdArrayAt + static_cast<uint32_t>(fdArray.size());

    Bytes top;
    if (cid) {
        // The three operands of ROS are zeros. This operator has to come first, since it is what
        // marks the font as CID-keyed.
        integer(top, 0);
        integer(top, 0);
        integer(top, 0).u8(12).u8(30);
        integer(top, static_cast<int32_t>(fdArrayAt)).u8(12).u8(36);
        integer(top, static_cast<int32_t>(fdSelectAt)).u8(12).u8(37);
        integer(top, static_cast<int32_t>(charStringsAt)).u8(17);
    } else {
        integer(top, static_cast<int32_t>(charStringsAt)).u8(17);
        integer(top, static_cast<int32_t>(privateSize));
        integer(top, static_cast<int32_t>(privateAt)).u8(18);
    }
    // The offsets above were worked out from topSize, so a DICT of another length would shift
    // everything after it.
    EXPECT_EQ(top.size(), topSize);
    Bytes priv;
    // The Subrs offset counts from the start of the Private DICT. The local INDEX follows that
    // DICT directly, so the offset equals the DICT's size, 18.
    integer(priv, static_cast<int32_t>(locals.empty() ? 0 : privateSize)).u8(19);
    integer(priv, 480).u8(20);
    integer(priv, 500).u8(21);
    // With no local subroutines the DICT is built again without a Subrs operator, so that a call
    // finds no INDEX at all. The first default width of 0 is overridden by the 480 after it.
    if (locals.empty()) {
        priv = Bytes();
        integer(priv, 0).u8(20); // stands in for Subrs, keeping the size
        integer(priv, 480).u8(20);
        integer(priv, 500).u8(21);
    }
    Bytes cff;
    // The four header bytes are the major and minor version, the header's own size and an offset
    // size.
    cff.u8(major).u8(0).u8(4).u8(4).append(names.bytes()).append(cffIndex({top}).bytes());
    cff.append(strings.bytes()).append(globalIndex.bytes()).append(charIndex.bytes()).append(priv.bytes());
    // The local INDEX is written even when empty; its two bytes are counted in fdArrayAt.
    cff.append(localIndex.bytes());
    if (cid) {
        // FDSelect goes last in the table, so when a test passes too few bytes, the missing ones
        // lie past the end of the table.
        cff.append(fdArray.bytes()).append(fdSelect->bytes());
    }
    const uint32_t count = static_cast<uint32_t>(charStrings.size());
    return zembri_test::fontOf({{kCff, cff}, {kHhea, hhea(1)}, {kHmtx, hmtx(1, count)}, {kMaxp, maxp(count)}});
}

// A triangle from (10, 20), in glyph 0 of every CFF case.
Bytes triangle() { return Cs().n(10).n(20).op(21).n(100).n(0).op(5).n(-50).n(80).op(5).op(14).b; }

// A subroutine number is stored with a bias, which is 107 for an INDEX of fewer than 1240 entries,
// so the operand -107 calls subroutine 0. A width is an extra operand before the first operator
// that clears the stack, given as a difference from the nominal width.
TEST(GlyphOutlines, DrawsCffGlyphsWithWidthsAndSubroutines)
{
    PlacedBytes bytes(cffFont({triangle(), Cs().n(7).op(14).b, Cs().n(0).n(0).op(21).n(-107).op(10).op(14).b},
                              {Cs().n(5).n(5).op(5).n(-107).op(29).op(11).b}, {Cs().n(1).n(2).op(5).op(11).b}));
    LEErrorCode success = LE_NO_ERROR;
    const FontFile file(LETableReference(bytes.data(), bytes.size()), 0, success);
    const GlyphOutlines outlines(file, success);
    ASSERT_EQ(success, LE_NO_ERROR);
    ASSERT_TRUE(outlines.isCff());
    const struct {
        uint32_t glyph;
        const char *path;
        double width;
    } cases[] = {
        {0, "M10 20L110 20L60 100Z", 480},   // no width: the default
        {1, "", 507},                          // nominal 500 + 7
        {2, "M0 0L5 5L6 7Z", 480},             // a local subroutine calling a global one
    };
    for (const auto &c : cases) {
        std::string path;
        SvgPathSink sink(path);
        double width = 0;
        EXPECT_TRUE(outlines.drawGlyph(c.glyph, sink, success, nullptr, &width)) << c.glyph;
        EXPECT_EQ(path, c.path) << c.glyph;
        EXPECT_EQ(width, c.width) << c.glyph;
    }
}

TEST(GlyphOutlines, MalformedCharstringsAreFaultsNamingThem)
{
    Cs overflow;
    // A Type 2 charstring may have at most 48 operands on its stack, so the last of these is one
    // too many.
    for (uint32_t k = 0; k < 49; k += 1) {
        overflow.n(1);
    }
    overflow.op(14);
    // Subroutine k calls subroutine k + 1 eight times: 8^10 calls in all.
    std::vector<Bytes> web;
    for (int32_t k = 0; k < 10; k += 1) {
        Cs s;
        // The last subroutine, 9, just returns, so nesting ends at ten levels and the depth limit
        // is not what stops this. Subroutine k is reached 8^k times, which for the last is
        // 134,217,728.
        for (int call = 0; call < 8 && k < 9; call += 1) {
            s.n(k + 1 - 107).op(10);
        }
        web.push_back(s.op(11).b);
    }
    Bytes cutOperand;
    // The byte 28 promises a two-byte number, and one byte follows.
    cutOperand.u8(28).u8(1);
    const Bytes selfCalling = Cs().n(-107).op(10).op(11).b;
    // With one subroutine in the INDEX, the operand -106 asks for number 1, the first that does
    // not exist. In the hint mask case, four operands declare two stems, so one mask byte must
    // follow operator 19, and the charstring ends there.
    const struct {
        const char *what;
        Bytes charString;
        std::vector<Bytes> locals;
        OutlineFault::Kind kind;
    } cases[] = {
        {"49 operands", overflow.b, {}, OutlineFault::stackOverflow},
        {"rlineto with one operand", Cs().n(0).n(0).op(21).n(5).op(5).op(14).b, {}, OutlineFault::stackUnderflow},
        {"a subroutine calling itself", Cs().n(-107).op(10).op(14).b, {selfCalling}, OutlineFault::subrDepth},
        {"a subroutine past the INDEX", Cs().n(-106).op(10).op(14).b, {selfCalling}, OutlineFault::subrMissing},
        {"a subroutine call with no INDEX", Cs().n(-107).op(10).op(14).b, {}, OutlineFault::subrMissing},
        {"subroutines calling each other 8^10 times", Cs().n(-107).op(10).op(14).b, web, OutlineFault::workLimit},
        {"an operand cut by the end", cutOperand, {}, OutlineFault::charStringEnd},
        {"a hint mask cut by the end", Cs().n(1).n(2).n(3).n(4).op(1).op(19).b, {}, OutlineFault::charStringEnd},
        {"a reserved operator", Cs().n(0).n(0).op(21).op(2).op(14).b, {}, OutlineFault::unsupportedOperator},
        {"an escaped operator not drawn", Cs().n(1).n(2).op(12).op(9).op(14).b, {}, OutlineFault::unsupportedOperator},
    };
    for (const auto &c : cases) {
        // The subroutines belong to the whole font, but the triangle in glyph 0 calls none, so it
        // has to draw whatever they contain.
        const std::vector<uint8_t> font = cffFont({triangle(), c.charString}, c.locals);
        const Drawn d = draw(font, 1);
        EXPECT_FALSE(d.whole) << c.what;
        EXPECT_EQ(d.status, LE_OUT_OF_BOUNDS_ERROR) << c.what;
        EXPECT_EQ(d.fault.kind, c.kind) << c.what << ": " << d.text;
        EXPECT_EQ(d.fault.glyph, 1u) << c.what;
        EXPECT_NE(d.text.find("glyph 1"), std::string::npos) << c.what << ": " << d.text;
        const Drawn first = draw(font, 0);
        EXPECT_TRUE(first.whole) << c.what;
        EXPECT_EQ(first.path, "M10 20L110 20L60 100Z") << c.what;
    }
}

TEST(GlyphOutlines, AccentedEndcharDrawsBaseAndAccentByTheirStandardNames)
{
    // The ISOAdobe charset: glyph 34 is "A" (code 65), glyph 125 "acute"
    // (code 194); glyph 1 is "A" with the acute moved by (50, 60).
    std::vector<Bytes> glyphs(130, Cs().op(14).b);
    // The Top DICT names no charset, so the predefined ISOAdobe one applies, in which a glyph's
    // number is also its standard string number.
    glyphs[34] = triangle();
    glyphs[125] = Cs().n(0).n(0).op(21).n(5).n(5).op(5).op(14).b;
    // Four operands before endchar are the accent's x and y offset, the base's code and the
    // accent's code, both codes in the standard encoding. The accent's points (0, 0) and (5, 5)
    // therefore land on (50, 60) and (55, 65).
    glyphs[1] = Cs().n(50).n(60).n(65).n(194).op(14).b;
    glyphs[2] = Cs().n(0).n(0).n(65).n(1).op(14).b;    // code 1 names no string
    glyphs[3] = Cs().n(0).n(0).n(65).n(200).op(14).b;  // "dieresis" (131): glyph 131, past the font
    glyphs[4] = Cs().n(0).n(0).n(66).n(194).op(14).b;  // "B" (glyph 35), itself accented
    glyphs[35] = Cs().n(0).n(0).n(65).n(194).op(14).b;
    const std::vector<uint8_t> font = cffFont(glyphs);
    const Drawn accented = draw(font, 1);
    EXPECT_TRUE(accented.whole) << accented.text;
    EXPECT_EQ(accented.path, "M10 20L110 20L60 100ZM50 60L55 65Z");
    for (const uint32_t glyph : {2u, 3u, 4u}) {
        const Drawn d = draw(font, glyph);
        EXPECT_FALSE(d.whole) << glyph;
        // As with point-matched components, an accent that cannot be put together is noted in the
        // fault and is not an error.
        EXPECT_EQ(d.status, LE_NO_ERROR) << glyph;
        EXPECT_EQ(d.fault.kind, OutlineFault::accentedEndchar) << glyph << ": " << d.text;
    }
}

TEST(GlyphOutlines, CidKeyedFontsTakeTheirFontDictsPrivate)
{
    Bytes select;
    // Format 0 is a format byte and then one Font DICT number per glyph, so these three bytes send
    // both glyphs to Font DICT 0. The glyph's subroutine call works only if the Private DICT is
    // reached through it.
    select.u8(0).u8(0).u8(0);
    const Drawn d = draw(cffFont({triangle(), Cs().n(0).n(0).op(21).n(-107).op(10).op(14).b},
                                 {Cs().n(3).n(4).op(5).op(11).b}, {}, &select),
                         1);
    EXPECT_TRUE(d.whole) << d.text;
    EXPECT_EQ(d.path, "M0 0L3 4Z");
    // FDSelect naming Font DICT 1 of 1, and one cut short.
    Bytes pastArray;
    // Glyph 0 keeps a valid entry in both bad tables, so it still draws: here glyph 1 names a Font
    // DICT that does not exist, and in the other its byte is absent.
    pastArray.u8(0).u8(0).u8(1);
    Bytes cut;
    cut.u8(0).u8(0);
    for (const Bytes *fdSelect : {&pastArray, &cut}) {
        const Drawn bad = draw(cffFont({triangle(), triangle()}, {}, {}, fdSelect), 1);
        EXPECT_EQ(bad.status, LE_OUT_OF_BOUNDS_ERROR);
        EXPECT_EQ(bad.fault.kind, OutlineFault::fontDictOutside) << bad.text;
        EXPECT_TRUE(draw(cffFont({triangle(), triangle()}, {}, {}, fdSelect), 0).whole);
    }
}

TEST(GlyphOutlines, FontsWithoutUsableOutlines)
{
    // These faults concern the font as a whole, so the constructor reports them. The CFF case
    // differs from a usable font just in its major version. The 'head' of 20 bytes ends before
    // offset 50, so the format of 'loca' cannot be read.
    const struct {
        const char *what;
        std::vector<uint8_t> font;
        OutlineFault::Kind kind;
    } cases[] = {
        {"no outline table", zembri_test::fontOf({{kMaxp, maxp(1)}}), OutlineFault::noOutlines},
        {"CFF 2", cffFont({triangle()}, {}, {}, nullptr, 2), OutlineFault::cffStructure},
        {"'head' too short for its 'loca' format",
         zembri_test::fontOf({{kGlyf, square()}, {kHead, Bytes().pad(20)}, {kLoca, Bytes().u32(0).u32(12)}}),
         OutlineFault::tableOutside},
    };
    for (const auto &c : cases) {
        PlacedBytes bytes(c.font);
        LEErrorCode success = LE_NO_ERROR;
        const FontFile file(LETableReference(bytes.data(), bytes.size()), 0, success);
        OutlineFault fault;
        const GlyphOutlines outlines(file, success, &fault);
        EXPECT_EQ(success, LE_OUT_OF_BOUNDS_ERROR) << c.what;
        EXPECT_EQ(fault.kind, c.kind) << c.what;
        EXPECT_FALSE(outlines.hasOutlines()) << c.what;
        std::string path;
        SvgPathSink sink(path);
        LEErrorCode drawStatus = LE_NO_ERROR;
        // An object whose construction failed can still be asked to draw; it returns false with an
        // error status.
        EXPECT_FALSE(outlines.drawGlyph(0, sink, drawStatus, &fault)) << c.what;
        EXPECT_EQ(drawStatus, LE_OUT_OF_BOUNDS_ERROR) << c.what;
    }
}

TEST(GlyphOutlines, EveryFaultHasWordsCutToTheRoomGiven)
{
    // The loop steps through the kinds by number, so it relies on their being consecutive, with
    // noOutlines first and metricsOutside last. A kind added outside that range would go untested.
    for (int kind = OutlineFault::noOutlines; kind <= OutlineFault::metricsOutside; kind += 1) {
        OutlineFault fault;
        fault.kind = static_cast<OutlineFault::Kind>(kind);
        fault.glyph = 12;
        fault.inGlyph = 34;
        char full[256];
        const size_t length = describeOutlineFault(fault, full, sizeof full);
        EXPECT_GT(length, 10u) << kind;
        EXPECT_LT(length, sizeof full) << kind;
        char small[8];
        // The return value is the full length even when the text is cut. Eight bytes leave room
        // for seven characters and the terminating zero, and the check for more than ten
        // characters above ensures that the cut really happens.
        EXPECT_EQ(describeOutlineFault(fault, small, sizeof small), length) << kind;
        EXPECT_EQ(std::string(small), std::string(full, 7)) << kind;
    }
    // When the two glyph numbers differ, the text names the inner glyph first and the requested
    // one in brackets.
    OutlineFault component;
    component.kind = OutlineFault::componentCycle;
    component.glyph = 12;
    component.inGlyph = 34;
    char text[256];
    describeOutlineFault(component, text, sizeof text);
    EXPECT_EQ(std::string(text), "glyph 34 (a component of glyph 12) is a component of itself");
}

TEST(GlyphOutlines, SvgNumbersRoundToThousandths)
{
    std::string path;
    SvgPathSink sink(path);
    // Rounding 1.23456 gives 1.235, trailing zeros are dropped, and -0.0001 must come out as 0
    // without a minus sign. The value 1e-9 checks that no exponent is written, and 0.0005 that a
    // half rounds up to 0.001.
    sink.moveTo(1.23456, -0.0001);
    sink.quadTo(2.5, -3, 1e-9, 100.1);
    sink.cubicTo(0.0005, -0.0004, 7, 8, 9, 10);
    sink.close();
    EXPECT_EQ(path, "M1.235 0Q2.5 -3 0 100.1C0.001 0 7 8 9 10Z");
}

} // namespace
} // namespace zembri_48
