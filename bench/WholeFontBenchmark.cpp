// A whole 'morx' table applied through the library's driver, against the
// sum of its passes: the same k enabled subtables, each made into a
// processor beforehand and run over the glyphs in turn (a state machine
// over the run reversed where the driver reverses it). The difference is
// what the driver adds: walking the chains, computing flags, making
// processors in place. Two tables: a fixture of 8 chains of 2
// subtables each, and, when ZEMBRI_BENCH_FONT names one, a real font
// (scripts/bench.sh converts one of Debian's with FontForge).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"
#include "morph/MorxDriver.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "morph/StateMachineProcessor2.h"
#include "sfnt/FontFile.h"

using namespace zembri_48;

namespace {

using zembri_bench::GlyphRun;
using zembri_bench::Substitute;

using zembri_bench::Writer;

// A format-4 subtable (this library's reading) of 64 segments: glyphs
// 3i + 1 and 3i + 2 -> `shift` + 2i, `shift` + 2i + 1.
std::vector<uint8_t> segmentSubtable(uint32_t shift)
{
    const uint32_t segments = 64;
    const uint32_t arraysAt = 24 + 6 * (segments + 1);
    Writer lookup;
    lookup.head(4, 6, segments + 1);
    for (uint32_t i = 0; i < segments; i += 1) {
        lookup.u16(3 * i + 2).u16(3 * i + 1).u16(arraysAt + 4 * i);
    }
    lookup.u16(0xFFFF).u16(0xFFFF).u16(0);
    for (uint32_t i = 0; i < segments; i += 1) {
        lookup.u16(shift + 2 * i).u16(shift + 2 * i + 1);
    }
    Writer subtable;
    subtable.u32(static_cast<uint32_t>(12 + lookup.bytes.size())).u32(0x20000004u).u32(1).append(lookup.bytes);
    return subtable.bytes;
}

std::vector<uint8_t> manyChains()
{
    Writer morx;
    const uint32_t chains = 8;
    morx.u16(2).u16(0).u32(chains);
    for (uint32_t c = 0; c < chains; c += 1) {
        const std::vector<uint8_t> a = segmentSubtable(1);     // maps the covered glyphs up...
        const std::vector<uint8_t> b = segmentSubtable(1 + c); // ...and the ones it maps to, again
        morx.u32(1).u32(static_cast<uint32_t>(16 + a.size() + b.size())).u32(0).u32(2).append(a).append(b);
    }
    return morx.bytes;
}

// One subtable's pass, its processor made beforehand.
struct Pass {
    std::unique_ptr<NonContextualGlyphSubstitutionProcessor2> nonContextual;
    std::unique_ptr<StateMachineProcessor2> stateMachine;
    bool backward = false; // the driver runs the machine over the run reversed

    void apply(zembri_48::GlyphRun &run) const
    {
        LEErrorCode success = LE_NO_ERROR;
        if (nonContextual) {
            LEGlyphStorage glyphs = run.storage();
            nonContextual->process(glyphs, success);
            return;
        }
        if (backward) {
            run.reverse();
        }
        StateTableFault fault;
        stateMachine->process(run, success, fault);
        if (backward) {
            run.reverse();
        }
    }
};

// The processors of the subtables the driver applies, made beforehand.
class Collector : public MorxObserver {
public:
    explicit Collector(const MorxSettings &settings) : settings_(settings) {}
    void subtableStarting(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                          const zembri_48::GlyphRun &) override
    {
        LEErrorCode success = LE_NO_ERROR;
        Pass pass;
        if (info.type == mstNonContextualGlyphSubstitution) {
            pass.nonContextual.reset(NonContextualGlyphSubstitutionProcessor2::createInstance(
                subtable, success, settings_.offsets, settings_.glyphCount));
        } else {
            StateTableFault fault;
            pass.stateMachine.reset(
                StateMachineProcessor2::createInstance(subtable, settings_.glyphCount, success, fault));
            pass.backward = info.backward;
        }
        passes.push_back(std::move(pass));
    }
    std::vector<Pass> passes;

private:
    MorxSettings settings_;
};

struct Configuration {
    std::string label;
    std::vector<uint8_t> file; // the font, or the 'morx' table alone
    LETableReference morx{nullptr, 0};
    MorxSettings settings;
    std::unique_ptr<Collector> collector;
    std::string runKind;
    std::vector<GlyphRun> runs;
};

std::vector<std::unique_ptr<Configuration>> gConfigurations;

std::vector<std::pair<std::string, Substitute>> strategiesOf(const Configuration &c)
{
    const Configuration *config = &c;
    return {{"driver",
             [config](uint32_t *glyphs, int32_t count) {
                 // The caller's array lent to the run: its length kept, as
                 // the settings keep the deleted glyphs.
                 const uint32_t size = static_cast<uint32_t>(count);
                 zembri_48::GlyphRun run(glyphs, nullptr, size, size);
                 LEErrorCode success = LE_NO_ERROR;
                 applyMorx(config->morx, config->settings, run, success);
             }},
            {"sum of passes", [config](uint32_t *glyphs, int32_t count) {
                 // Over the caller's array, as the driver above.
                 const uint32_t size = static_cast<uint32_t>(count);
                 zembri_48::GlyphRun run(glyphs, nullptr, size, size);
                 for (const Pass &pass : config->collector->passes) {
                     pass.apply(run);
                 }
             }}};
}

std::string name(const Configuration &c, const std::string &strategy)
{
    return "whole-font/" + c.label + "/" + strategy + "/" + c.runKind;
}

void addConfigurations(const std::string &label, std::vector<uint8_t> file, bool isFont,
                       const std::vector<uint16_t> &covered)
{
    for (const std::string &kind : zembri_bench::runKinds()) {
        auto c = std::make_unique<Configuration>();
        c->label = label;
        c->runKind = kind;
        c->file = file;
        const LETableReference bytes(c->file.data(), static_cast<uint32_t>(c->file.size()));
        if (isFont) {
            LEErrorCode success = LE_NO_ERROR;
            const FontFile font(bytes, 0, success);
            c->morx = font.getTable(makeTag('m', 'o', 'r', 'x'), success);
            c->settings.glyphCount = font.getGlyphCount();
            c->settings.offsets = SegmentOffsetBase::lookupTable; // fonts for the AAT format
            if (c->morx.isEmpty()) {
                std::fprintf(stderr, "benchmark: %s has no 'morx' table\n", label.c_str());
                std::exit(1);
            }
        } else {
            c->morx = bytes;
            c->settings.offsets = SegmentOffsetBase::subtable; // the fixture's format-4 reading
        }
        c->settings.keepDeleted = true; // as the passes alone keep them
        c->collector = std::make_unique<Collector>(c->settings);
        zembri_48::GlyphRun empty;
        LEErrorCode success = LE_NO_ERROR;
        applyMorx(c->morx, c->settings, empty, success, c->collector.get());
        c->runs = zembri_bench::makeRuns(kind, covered);
        zembri_bench::checkAgreement(label + ", " + std::to_string(c->collector->passes.size()) +
                                         " subtables, " + kind + " runs",
                                     c->runs, strategiesOf(*c));
        gConfigurations.push_back(std::move(c));
    }
}

} // namespace

namespace zembri_bench {

void registerWholeFont()
{
    std::vector<uint16_t> covered;
    for (uint32_t i = 0; i < 64; i += 1) {
        covered.push_back(static_cast<uint16_t>(3 * i + 1));
        covered.push_back(static_cast<uint16_t>(3 * i + 2));
    }
    addConfigurations("8 chains", manyChains(), false, covered);
    if (const char *path = std::getenv("ZEMBRI_BENCH_FONT")) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LEErrorCode success = LE_NO_ERROR;
        const FontFile file(LETableReference(font.data(), static_cast<uint32_t>(font.size())), 0, success);
        std::vector<uint16_t> glyphs;
        for (uint32_t g = 0; g < file.getGlyphCount() && g < 0xFFFF; g += 1) {
            glyphs.push_back(static_cast<uint16_t>(g));
        }
        if (glyphs.empty()) {
            std::fprintf(stderr, "benchmark: %s is no font with glyphs\n", path);
            std::exit(1);
        }
        std::string label = path;
        label = label.substr(label.find_last_of('/') + 1);
        addConfigurations(label, font, true, glyphs);
    }
    for (const auto &c : gConfigurations) {
        for (const auto &strategy : strategiesOf(*c)) {
            const Configuration *config = c.get();
            const Substitute substitute = strategy.second;
            benchmark::RegisterBenchmark(name(*c, strategy.first).c_str(), [config, substitute](benchmark::State &state) {
                timeRuns(state, substitute, config->runs);
            });
        }
    }
}

void printWholeFontTable(const RatioReporter &reporter)
{
    std::vector<std::vector<std::string>> rows = {
        {"table run (k subtables)", "driver", "sum", "driver/sum", "ns/run more"}};
    for (const auto &c : gConfigurations) {
        const double driver = reporter.get(name(*c, "driver"));
        const double sum = reporter.get(name(*c, "sum of passes"));
        if (driver <= 0 || sum <= 0) {
            continue;
        }
        rows.push_back({c->label + " " + c->runKind + " (" + std::to_string(c->collector->passes.size()) + ")",
                        fixed(driver), fixed(sum), fixed(driver / sum), fixed((driver - sum) * kRunLength, 0)});
    }
    emitTable("whole 'morx' table: driver against the sum of its passes, ns/glyph", rows);
}

} // namespace zembri_bench
