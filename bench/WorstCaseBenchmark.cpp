// The worst cases: hostile 'morx' tables, built here, and a real font's
// f-ligatures on a run whose clusters are all 0, each applied through the
// driver (applyMorx, applyFontMorx) and a plan (MorxPlan) at growing run
// lengths, in ns per glyph, so that growth faster than linear shows as a
// rising column.
//
//   rearrangement    a verb on every adjacent pair of glyphs: marks the
//                    first glyph, then marks the last and swaps (Ax => xA)
//                    under dontAdvance, marking that glyph first again, so
//                    that every pair (i, i + 1) merges its clusters
//   ligature         64 pop-and-store action words a glyph: 63 glyphs
//                    pushed, then each glyph pushes itself and its list
//                    pops the 64 on the stack, storing at every word
//   f-ligatures      FreeSerif Bold converted to AAT (scripts/make-aat-fonts.py,
//                    from the directory ZEMBRI_BENCH_AAT_FONTS), a text of
//                    f-ligatures with all clusters 0 (as a caller may give
//                    them), and the same text with a cluster a character
//   contextual loop  1,000 contextual subtables in one chain, each with
//                    dontAdvance on every glyph: each loops until the
//                    work budget stops it
//
// ZEMBRI_BENCH_WORST_SIZES gives the run lengths (default
// 1000,10000,100000,1000000). Each case takes them in order, and leaves
// out a length where one run would take longer than
// ZEMBRI_BENCH_WORST_LIMIT seconds (default 2; 0 for no limit), projected
// from the lengths before it with their own growth (at least linear, at
// most quadratic; quadratic from the first length alone), so that a
// quadratic case ends within a minute.
//
// Before timing, each length checks that the driver and the plan give the
// same glyphs, clusters and status, and that the run changed where the
// case changes it; a disagreement ends the benchmark with exit status 1.
//
//   worst_case_benchmark --write-morx DIR   writes the hostile tables as
//       DIR/NAME.morx and exits (scripts/worst-case-vs-hb.sh wraps them in
//       fonts to time hb-shape and morx-subst on them)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/GlyphRun.h"
#include "morph/IndicRearrangementProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/MorxDriver.h"
#include "morph/MorxPlan.h"
#include "sfnt/CharacterMap.h"
#include "sfnt/FontFile.h"
#include "tables/ExtendedStateTable.h"
#include "tests/support/StateMachineFixture.h"

using namespace zembri_48;
using zembri_test::StateMachineFixture;

namespace {

// The hostile fonts' glyphs, as scripts/worst-case-vs-hb.sh orders them:
// .notdef, space, a, b.
constexpr uint16_t kGlyphA = 2;
constexpr uint16_t kGlyphB = 3;
constexpr uint32_t kHostileGlyphCount = 4;
constexpr uint32_t kLoopingSubtables = 1000;
constexpr uint16_t kNoLookup = kContextualNoLookup;

// A version-2 'morx' of one chain, default flags 1, no feature entries.
std::vector<uint8_t> morxOf(const std::vector<std::vector<uint8_t>> &subtables)
{
    zembri_bench::Writer body;
    for (const std::vector<uint8_t> &s : subtables) {
        body.append(s);
    }
    zembri_bench::Writer morx;
    morx.u16(2).u16(0).u32(1);
    morx.u32(1).u32(static_cast<uint32_t>(16 + body.bytes.size())).u32(0).u32(static_cast<uint32_t>(subtables.size()));
    return morx.append(body.bytes).bytes;
}

// Marks a glyph first; at the next, marks it last and swaps the pair
// under dontAdvance; at the same glyph again, marks it first.
std::vector<uint8_t> rearrangementEveryPair()
{
    StateMachineFixture f;
    f.type = 0;
    f.nClasses = 5;
    f.firstGlyph = kGlyphA;
    f.classes = {4, 4};
    f.states = {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 2}, {0, 0, 0, 0, 1}};
    f.entries = {{0, 0},
                 {2, kRearrangementMarkFirst},
                 {3, static_cast<uint16_t>(kRearrangementMarkLast | kEntryDontAdvance | 1)}};
    return morxOf({f.build()});
}

// States 2 to 64 count the glyphs pushed; from the 64th on, every glyph
// pushes itself and pops all 64, each word a store of ligature 0 (glyph
// a again, component values 0), so that only the clusters change.
std::vector<uint8_t> ligatureOf64Stores()
{
    constexpr uint16_t kActing = kLigatureStackDepth; // state 64
    StateMachineFixture f;
    f.type = 2;
    f.nClasses = 5;
    f.firstGlyph = kGlyphA;
    f.classes = {4};
    f.entries.push_back({0, 0, 0});
    for (uint16_t next = 2; next <= kActing; next += 1) {
        f.entries.push_back({next, kLigatureSetComponent, 0}); // entry next − 1
    }
    f.entries.push_back({kActing, kLigatureSetComponent | kLigaturePerformAction, 0}); // entry 64
    f.states = {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}};
    for (uint16_t state = 2; state <= kActing; state += 1) {
        f.states.push_back({0, 0, 0, 0, state});
    }
    std::vector<uint32_t> actions(kLigatureStackDepth, kLigatureActionStore);
    actions.back() |= kLigatureActionLast;
    std::vector<uint8_t> list;
    for (uint32_t action : actions) {
        const std::vector<uint8_t> word = StateMachineFixture::longs({action});
        list.insert(list.end(), word.begin(), word.end());
    }
    f.tables = {list, StateMachineFixture::words({0, 0, 0}), StateMachineFixture::words({kGlyphA})};
    return morxOf({f.build()});
}

// Each subtable's one entry for glyph a is dontAdvance with a lookup of
// the current glyph (a to a): the machine never moves on by itself.
std::vector<uint8_t> loopingContextualSubtables()
{
    zembri_bench::Writer lookups;
    lookups.u32(4).u16(8).u16(kGlyphA).u16(1).u16(kGlyphA);
    StateMachineFixture f;
    f.type = 1;
    f.nClasses = 5;
    f.firstGlyph = kGlyphA;
    f.classes = {4};
    f.states = {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}};
    f.entries = {{0, 0, kNoLookup, kNoLookup}, {0, kEntryDontAdvance, kNoLookup, 0}};
    f.tables = {lookups.bytes};
    const std::vector<uint8_t> one = f.build();
    return morxOf(std::vector<std::vector<uint8_t>>(kLoopingSubtables, one));
}

// The text of the f-ligatures run, repeated to the length.
const char kLigatureText[] = "ffi ffl fi fl ff ";

struct Case {
    std::string label;
    std::vector<uint8_t> bytes;  // the 'morx' table, or the font file
    bool isFont = false;
    std::vector<uint32_t> cycle; // the run: these glyphs repeated
    bool clustersZero = false;   // every cluster 0, else a cluster a glyph
    bool changesRun = true;      // the check wants the run changed
    MorxSettings settings;
    std::unique_ptr<MorxPlan> plan;

    LETableReference table() const { return LETableReference(bytes.data(), static_cast<uint32_t>(bytes.size())); }
};

struct Sized {
    const Case *c;
    uint32_t length;
    std::vector<uint32_t> glyphs;
    std::vector<uint32_t> clusters;
};

std::vector<std::unique_ptr<Case>> gCases;
std::vector<std::unique_ptr<Sized>> gSized;

const char *const kStrategies[] = {"driver", "plan"};

void applyOnce(const Case &c, bool plan, GlyphRun &run, const Sized &input, LEErrorCode &success)
{
    run.assign(input.glyphs.data(), input.clusters.data(), input.length, success);
    if (plan) {
        c.plan->apply(run, success);
    } else if (c.isFont) {
        applyFontMorx(c.table(), 0, c.settings, run, success);
    } else {
        applyMorx(c.table(), c.settings, run, success);
    }
}

std::string name(const Case &c, const char *strategy, uint32_t length)
{
    return "worst-case/" + c.label + "/" + strategy + "/" + std::to_string(length);
}

std::vector<uint32_t> sizesWanted()
{
    std::vector<uint32_t> sizes;
    const char *given = std::getenv("ZEMBRI_BENCH_WORST_SIZES");
    std::string text = given != nullptr ? given : "1000,10000,100000,1000000";
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        end = end == std::string::npos ? text.size() : end;
        char *stop = nullptr;
        const std::string item = text.substr(at, end - at);
        const unsigned long n = std::strtoul(item.c_str(), &stop, 10);
        if (item.empty() || *stop != '\0' || n == 0 || n > 100000000ul) {
            std::fprintf(stderr, "benchmark: ZEMBRI_BENCH_WORST_SIZES: '%s' is no run length (1 to 100000000)\n",
                         item.c_str());
            std::exit(2);
        }
        sizes.push_back(static_cast<uint32_t>(n));
        at = end + 1;
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

double limitSeconds()
{
    const char *given = std::getenv("ZEMBRI_BENCH_WORST_LIMIT");
    if (given == nullptr) {
        return 2;
    }
    char *stop = nullptr;
    const double limit = std::strtod(given, &stop);
    if (*given == '\0' || *stop != '\0' || !(limit >= 0)) {
        std::fprintf(stderr, "benchmark: ZEMBRI_BENCH_WORST_LIMIT: '%s' is no number of seconds\n", given);
        std::exit(2);
    }
    return limit;
}

// Runs both strategies once at `sized`'s length, checks them, and gives
// the driver's time in seconds.
double check(const Sized &sized)
{
    const Case &c = *sized.c;
    GlyphRun runs[2];
    LEErrorCode statuses[2] = {LE_NO_ERROR, LE_NO_ERROR};
    double seconds = 0;
    for (int s = 0; s < 2; s += 1) {
        const auto start = std::chrono::steady_clock::now();
        applyOnce(c, s == 1, runs[s], sized, statuses[s]);
        if (s == 0) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    const auto same = [&runs] {
        if (runs[0].size() != runs[1].size()) {
            return false;
        }
        for (uint32_t i = 0; i < runs[0].size(); i += 1) {
            if (runs[0].glyph(i) != runs[1].glyph(i) || runs[0].cluster(i) != runs[1].cluster(i)) {
                return false;
            }
        }
        return true;
    };
    const auto changed = [&runs, &sized] {
        if (runs[0].size() != sized.length) {
            return true;
        }
        for (uint32_t i = 0; i < sized.length; i += 1) {
            if (runs[0].glyph(i) != sized.glyphs[i] || runs[0].cluster(i) != sized.clusters[i]) {
                return true;
            }
        }
        return false;
    };
    const std::string label = c.label + ", " + std::to_string(sized.length) + " glyphs";
    if (statuses[0] != statuses[1] || !same()) {
        std::fprintf(stderr, "benchmark: %s: the plan gives another run than the driver (status %d, %d)\n",
                     label.c_str(), static_cast<int>(statuses[0]), static_cast<int>(statuses[1]));
        std::exit(1);
    }
    if (c.changesRun && !changed()) {
        std::fprintf(stderr, "benchmark: %s: the run came out unchanged\n", label.c_str());
        std::exit(1);
    }
    std::printf("check: %s: driver and plan agree (%u glyphs out, status %d, %.3f s)\n", label.c_str(),
                runs[0].size(), static_cast<int>(statuses[0]), seconds);
    return seconds;
}

void addCase(std::unique_ptr<Case> c)
{
    LEErrorCode success = LE_NO_ERROR;
    c->plan = c->isFont ? std::make_unique<MorxPlan>(c->table(), 0, c->settings, success)
                        : std::make_unique<MorxPlan>(c->table(), c->settings, success);
    if (U_FAILURE(success)) {
        std::fprintf(stderr, "benchmark: %s: the plan reports status %d\n", c->label.c_str(),
                     static_cast<int>(success));
        std::exit(1);
    }
    gCases.push_back(std::move(c));
}

std::unique_ptr<Case> hostileCase(const std::string &label, std::vector<uint8_t> morx, std::vector<uint32_t> cycle,
                                  bool changesRun)
{
    auto c = std::make_unique<Case>();
    c->label = label;
    c->bytes = std::move(morx);
    c->cycle = std::move(cycle);
    c->changesRun = changesRun;
    c->settings.glyphCount = kHostileGlyphCount;
    return c;
}

// The f-ligature cases, when the converted FreeSerif Bold is there.
void addLigatureFontCases()
{
    const char *directory = std::getenv("ZEMBRI_BENCH_AAT_FONTS");
    const std::string path = std::string(directory != nullptr ? directory : "") + "/FreeSerifBold.ttf";
    std::ifstream in(path, std::ios::binary);
    if (directory == nullptr || !in) {
        std::printf("benchmark: %s is missing (ZEMBRI_BENCH_AAT_FONTS names the fonts scripts/make-aat-fonts.py "
                    "converts): the f-ligature rows are skipped\n",
                    directory == nullptr ? "FreeSerifBold.ttf" : path.c_str());
        return;
    }
    std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LEErrorCode success = LE_NO_ERROR;
    const FontFile file(LETableReference(font.data(), static_cast<uint32_t>(font.size())), 0, success);
    const CharacterMap characters(file.getTable(makeTag('c', 'm', 'a', 'p'), success), success);
    std::vector<uint32_t> cycle;
    for (const char *ch = kLigatureText; *ch != '\0'; ch += 1) {
        cycle.push_back(characters.glyphFor(static_cast<uint8_t>(*ch), success));
    }
    if (U_FAILURE(success)) {
        std::fprintf(stderr, "benchmark: %s: its 'cmap' reports status %d\n", path.c_str(), static_cast<int>(success));
        std::exit(1);
    }
    for (bool zero : {true, false}) {
        auto c = std::make_unique<Case>();
        c->label = zero ? "f-ligs, clusters 0" : "f-ligs, cluster/char";
        c->bytes = font;
        c->isFont = true;
        c->cycle = cycle;
        c->clustersZero = zero;
        addCase(std::move(c));
    }
}

void registerAll()
{
    addCase(hostileCase("rearrangement", rearrangementEveryPair(), {kGlyphA, kGlyphB}, true));
    addCase(hostileCase("ligature", ligatureOf64Stores(), {kGlyphA}, true));
    addLigatureFontCases();
    addCase(hostileCase("contextual loop", loopingContextualSubtables(), {kGlyphA}, false));

    const std::vector<uint32_t> sizes = sizesWanted();
    const double limit = limitSeconds();
    for (const auto &c : gCases) {
        std::vector<std::pair<double, double>> seen; // (length, seconds)
        for (uint32_t length : sizes) {
            if (limit > 0 && !seen.empty()) {
                double growth = 2;
                if (seen.size() >= 2 && seen[seen.size() - 2].second > 0 && seen.back().second > 0) {
                    const auto &a = seen[seen.size() - 2];
                    const auto &b = seen.back();
                    growth = std::log(b.second / a.second) / std::log(b.first / a.first);
                    growth = std::min(2.0, std::max(1.0, growth));
                }
                const double projected = seen.back().second * std::pow(length / seen.back().first, growth);
                if (projected > limit) {
                    std::printf("benchmark: %s: %u glyphs and longer left out: a run could take up to about %.1f s "
                                "(limit %.1f s, ZEMBRI_BENCH_WORST_LIMIT)\n",
                                c->label.c_str(), length, projected, limit);
                    break;
                }
            }
            auto sized = std::make_unique<Sized>();
            sized->c = c.get();
            sized->length = length;
            for (uint32_t i = 0; i < length; i += 1) {
                sized->glyphs.push_back(c->cycle[i % c->cycle.size()]);
                sized->clusters.push_back(c->clustersZero ? 0 : i);
            }
            seen.emplace_back(length, check(*sized));
            for (int s = 0; s < 2; s += 1) {
                const Sized *input = sized.get();
                const bool plan = s == 1;
                benchmark::RegisterBenchmark(name(*c, kStrategies[s], length).c_str(),
                                             [input, plan](benchmark::State &state) {
                                                 GlyphRun run;
                                                 for (auto _ : state) {
                                                     LEErrorCode success = LE_NO_ERROR;
                                                     applyOnce(*input->c, plan, run, *input, success);
                                                     benchmark::DoNotOptimize(run.glyphs());
                                                     benchmark::ClobberMemory();
                                                 }
                                                 state.counters["ns/glyph"] = benchmark::Counter(
                                                     static_cast<double>(state.iterations()) * input->length,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
                                             })
                    ->Unit(benchmark::kMillisecond);
            }
            gSized.push_back(std::move(sized));
        }
    }
}

// ns/glyph of each case and strategy across the lengths, and the growth
// from the shortest length to the longest one run.
void printTable(const zembri_bench::RatioReporter &reporter)
{
    const std::vector<uint32_t> sizes = sizesWanted();
    std::vector<std::string> header = {"case / strategy"};
    for (uint32_t n : sizes) {
        header.push_back(std::to_string(n));
    }
    header.push_back("growth");
    std::vector<std::vector<std::string>> rows = {header};
    for (const auto &c : gCases) {
        for (const char *strategy : kStrategies) {
            std::vector<std::string> row = {c->label + " / " + strategy};
            double first = -1, last = -1;
            int lengths = 0;
            for (uint32_t n : sizes) {
                const double ns = reporter.get(name(*c, strategy, n));
                row.push_back(ns > 0 ? zembri_bench::fixed(ns, ns < 100 ? 1 : 0) : "-");
                if (ns > 0) {
                    first = first < 0 ? ns : first;
                    last = ns;
                    lengths += 1;
                }
            }
            row.push_back(lengths >= 2 ? zembri_bench::fixed(last / first) + "x" : "-");
            rows.push_back(row);
        }
    }
    zembri_bench::emitTable("worst cases: ns/glyph by run length (linear time keeps a row flat)", rows);
}

int writeTables(const std::string &directory)
{
    const std::pair<const char *, std::vector<uint8_t>> tables[] = {
        {"rearrangement", rearrangementEveryPair()},
        {"ligature", ligatureOf64Stores()},
        {"contextual-loop", loopingContextualSubtables()}};
    for (const auto &t : tables) {
        const std::string path = directory + "/" + t.first + ".morx";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(t.second.data()), static_cast<std::streamsize>(t.second.size()));
        if (!out) {
            std::fprintf(stderr, "benchmark: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--write-morx") == 0) {
        if (argc != 3) {
            std::fprintf(stderr, "usage: worst_case_benchmark --write-morx DIR\n");
            return 2;
        }
        return writeTables(argv[2]);
    }
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    zembri_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printTable(reporter);
    return 0;
}
