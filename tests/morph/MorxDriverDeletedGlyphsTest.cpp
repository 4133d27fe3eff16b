// The end of the 'morx' pass: deleted glyphs removed with their clusters
// joining their neighbours', or kept where the caller asks, as a caller
// that lends its fixed array to the run does.
#include <gtest/gtest.h>

#include <vector>

#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/MorxDriver.h"
#include "support/MorxBuilder.h"
#include "support/SharedMachines.h"
#include "support/StateMachineFixture.h"
#include "support/SubtableFixture.h"

using namespace zembri_48;

namespace {

constexpr uint32_t A = 10, E = 11, D = 12, x = 13, AED = 100, DEL = 0xFFFF;

// A E D makes AED over A, with E and D deleted; x between them stays.
std::vector<uint8_t> ligatureMorx()
{
    return zembri_test::morxOfOneChain({zembri_test::aedLigatureMachine().build()}).bytes();
}

struct Shaped {
    LEErrorCode status;
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
};

Shaped shape(const std::vector<uint32_t> &input, bool keepDeleted)
{
    const zembri_test::PlacedBytes morx(ligatureMorx());
    MorxSettings settings;
    settings.keepDeleted = keepDeleted;
    GlyphRun run;
    Shaped shaped{LE_NO_ERROR, {}, {}};
    run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), shaped.status);
    applyMorx(LETableReference(morx.data(), morx.size()), settings, run, shaped.status);
    for (uint32_t i = 0; i < run.size(); i += 1) {
        shaped.glyphs.push_back(run.glyph(i));
        shaped.clusters.push_back(run.cluster(i));
    }
    return shaped;
}

TEST(MorxDriverDeletedGlyphs, RemovesThemAtTheEndOfThePass)
{
    // HarfBuzz's in-house copy of MORX-28: A_E_D x y in cluster 0, the
    // last two y in 5 and 6.
    const std::vector<uint32_t> input = {A, x, E, x, D, x, x};
    Shaped shaped = shape(input, false);
    EXPECT_EQ(shaped.status, LE_NO_ERROR);
    EXPECT_EQ(shaped.glyphs, (std::vector<uint32_t>{AED, x, x, x, x}));
    EXPECT_EQ(shaped.clusters, (std::vector<uint32_t>{0, 0, 0, 5, 6}));

    shaped = shape(input, true);
    EXPECT_EQ(shaped.glyphs, (std::vector<uint32_t>{AED, x, DEL, x, DEL, x, x}));
    EXPECT_EQ(shaped.clusters, (std::vector<uint32_t>{0, 0, 0, 0, 0, 5, 6}));
}

TEST(MorxDriverDeletedGlyphs, StayInTheCallersFixedArray)
{
    const zembri_test::PlacedBytes morx(ligatureMorx());
    // Lent to the run with no room to spare, the deleted glyphs kept.
    uint32_t glyphs[] = {A, E, D, x};
    GlyphRun run(glyphs, nullptr, 4, 4);
    MorxSettings settings;
    settings.keepDeleted = true;
    LEErrorCode status = LE_NO_ERROR;
    applyMorx(LETableReference(morx.data(), morx.size()), settings, run, status);
    EXPECT_EQ(status, LE_NO_ERROR);
    EXPECT_EQ(run.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(glyphs, glyphs + 4), (std::vector<uint32_t>{AED, DEL, DEL, x}));
}

} // namespace
