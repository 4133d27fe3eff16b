// What the benchmarks share: the runs they time (uniform, Zipf, prose),
// the loop that times one strategy over a configuration's runs, and the
// reporter that keeps the fastest ns/glyph of each for the ratio tables.
#ifndef ZEMBRI_BENCH_BENCHSUPPORT_H
#define ZEMBRI_BENCH_BENCHSUPPORT_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

// The branch-free baselines' select, kept a conditional move under clang
// the same way the library's search keeps its own.
inline const uint8_t *selectBelow(uint16_t word, uint16_t key, const uint8_t *probe, const uint8_t *base)
{
#if defined(__clang__) && defined(__x86_64__)
    __asm__("cmpw %[key], %[word]\n\tcmovbq %[probe], %[base]"
            : [base] "+r"(base)
            : [word] "r"(word), [key] "r"(key), [probe] "r"(probe)
            : "cc");
    return base;
#else
    return word < key ? probe : base;
#endif
}

namespace zembri_bench {

constexpr int kRunLength = 4096;

// Big-endian font bytes for the fixtures.
struct Writer {
    std::vector<uint8_t> bytes;
    Writer &u16(uint32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Writer &u32(uint32_t v) { return u16(v >> 16).u16(v); }
    Writer &append(const std::vector<uint8_t> &more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // The binary-search head of lookup formats 2, 4 and 6.
    Writer &head(uint16_t format, uint16_t unitSize, uint32_t nUnits)
    {
        return u16(format).u16(unitSize).u16(nUnits).u16(0).u16(0).u16(0);
    }
};
// Each iteration substitutes the next of kRuns different runs drawn from
// the same distribution: with one run replayed, branch predictors learn it
// and a branching search looks better than it is on real text.
constexpr int kRuns = 16;

using GlyphRun = std::vector<uint32_t>;
using Run_ = benchmark::BenchmarkReporter::Run;

inline GlyphRun uniformRun(const std::vector<uint16_t> &covered, uint32_t seed)
{
    std::mt19937 random(seed);
    GlyphRun run(kRunLength);
    for (uint32_t &g : run) {
        g = covered[random() % covered.size()];
    }
    return run;
}

// Zipf (s = 1) over a vocabulary of at most 300 of the covered glyphs.
inline GlyphRun zipfRun(const std::vector<uint16_t> &covered, uint32_t vocabularySeed, uint32_t seed)
{
    std::mt19937 shuffler(vocabularySeed);
    std::mt19937 random(seed);
    std::vector<uint16_t> vocabulary = covered;
    std::shuffle(vocabulary.begin(), vocabulary.end(), shuffler);
    vocabulary.resize(std::min<size_t>(vocabulary.size(), 300));
    std::vector<double> weights;
    for (size_t rank = 1; rank <= vocabulary.size(); rank += 1) {
        weights.push_back(1.0 / static_cast<double>(rank));
    }
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    GlyphRun run(kRunLength);
    for (uint32_t &g : run) {
        g = vocabulary[pick(random)];
    }
    return run;
}

// Real prose: the bytes of a text Debian ships on every machine (base-files),
// each byte value standing for one covered glyph, as a 'cmap' would map
// characters; run `index` is the index-th 4096-byte window of the text.
inline GlyphRun proseRun(const std::vector<uint16_t> &covered, uint32_t index)
{
    static const std::string text = [] {
        const char *path = "/usr/share/common-licenses/GPL-3";
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.size() < kRunLength) {
            std::fprintf(stderr, "benchmark: %s is missing or short; it gives the prose runs\n", path);
            std::exit(1);
        }
        return bytes;
    }();
    GlyphRun run(kRunLength);
    const size_t windows = text.size() / kRunLength;
    const size_t at = (index % windows) * kRunLength;
    for (int i = 0; i < kRunLength; i += 1) {
        const uint32_t byte = static_cast<uint8_t>(text[at + static_cast<size_t>(i)]);
        run[static_cast<size_t>(i)] = covered[(byte * 2654435761u >> 8) % covered.size()];
    }
    return run;
}

// The three kinds of run every configuration is timed on.
inline const std::vector<std::string> &runKinds()
{
    static const std::vector<std::string> kinds = {"uniform", "zipf", "prose"};
    return kinds;
}

inline std::vector<GlyphRun> makeRuns(const std::string &kind, const std::vector<uint16_t> &covered)
{
    std::vector<GlyphRun> runs;
    for (uint32_t r = 0; r < kRuns; r += 1) {
        runs.push_back(kind == "uniform" ? uniformRun(covered, 1 + r)
                       : kind == "zipf"  ? zipfRun(covered, 1000, 2000 + r)
                                         : proseRun(covered, r));
    }
    return runs;
}

// Substitutes a run in place.
using Substitute = std::function<void(uint32_t *glyphs, int32_t count)>;

// Times `substitute` over the runs, one run an iteration, each copied in
// first (the passes work in place; every strategy pays the same copy).
inline void timeRuns(benchmark::State &state, const Substitute &substitute, const std::vector<GlyphRun> &runs)
{
    GlyphRun glyphs(kRunLength);
    size_t next = 0;
    for (auto _ : state) {
        const GlyphRun &run = runs[next];
        next = (next + 1) % runs.size();
        std::memcpy(glyphs.data(), run.data(), glyphs.size() * sizeof(uint32_t));
        substitute(glyphs.data(), static_cast<int32_t>(glyphs.size()));
        benchmark::DoNotOptimize(glyphs.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/glyph"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRunLength,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Whether every strategy gives the first one's output over all runs, and
// the first one substitutes something; exits with a message otherwise.
inline void checkAgreement(const std::string &label, const std::vector<GlyphRun> &runs,
                           const std::vector<std::pair<std::string, Substitute>> &strategies)
{
    GlyphRun all;
    for (const GlyphRun &run : runs) {
        all.insert(all.end(), run.begin(), run.end());
    }
    GlyphRun expected;
    for (const auto &strategy : strategies) {
        GlyphRun out = all;
        strategy.second(out.data(), static_cast<int32_t>(out.size()));
        if (expected.empty()) {
            expected = out;
            if (expected == all) {
                std::fprintf(stderr, "benchmark: %s: nothing was substituted\n", label.c_str());
                std::exit(1);
            }
        } else if (out != expected) {
            std::fprintf(stderr, "benchmark: %s: %s disagrees with %s\n", label.c_str(), strategy.first.c_str(),
                         strategies.front().first.c_str());
            std::exit(1);
        }
    }
    std::printf("check: %s: all strategies agree\n", label.c_str());
}

// Keeps the ns/glyph of each benchmark's repetitions: the fastest (with
// repetitions on a shared machine the slower ones measure the neighbours,
// not the code) and the median; and the median of any other counter a
// benchmark sets. -1 for a benchmark that did not run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run_> &runs) override;
    double get(const std::string &name) const
    {
        const auto it = nsPerGlyph.find(name);
        return it == nsPerGlyph.end() ? -1 : it->second;
    }
    double median(const std::string &name, const std::string &counter = "ns/glyph") const
    {
        const auto it = samples.find(counter == "ns/glyph" ? name : name + "|" + counter);
        if (it == samples.end()) {
            return -1;
        }
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    std::map<std::string, double> nsPerGlyph;
    std::map<std::string, std::vector<double>> samples;
};

inline void RatioReporter::ReportRuns(const std::vector<Run_> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run_ &run : runs) {
        if (run.run_type != Run_::RT_Iteration) {
            continue;
        }
        const std::string key = run.run_name.str();
        for (const auto &counter : run.counters) {
            if (counter.first != "ns/glyph") {
                samples[key + "|" + counter.first].push_back(counter.second.value);
            }
        }
        const auto it = run.counters.find("ns/glyph");
        if (it == run.counters.end()) {
            continue;
        }
        const double ns = it->second.value * 1e9;
        samples[key].push_back(ns);
        const auto known = nsPerGlyph.find(key);
        if (known == nsPerGlyph.end() || ns < known->second) {
            nsPerGlyph[key] = ns;
        }
    }
}

// Writes a table as tab-separated lines to the file named by the
// environment's ZEMBRI_BENCH_TABLE, for scripts/bench.sh to set the
// compilers' tables side by side; and prints it.
inline void emitTable(const std::string &title, const std::vector<std::vector<std::string>> &rows)
{
    std::printf("\n%s\n", title.c_str());
    for (const auto &row : rows) {
        for (size_t i = 0; i < row.size(); i += 1) {
            std::printf(i == 0 ? "%-30s" : "%12s", row[i].c_str());
        }
        std::printf("\n");
    }
    if (const char *path = std::getenv("ZEMBRI_BENCH_TABLE")) {
        std::ofstream out(path, std::ios::app);
        out << "# " << title << "\n";
        for (const auto &row : rows) {
            for (size_t i = 0; i < row.size(); i += 1) {
                out << (i == 0 ? "" : "\t") << row[i];
            }
            out << "\n";
        }
    }
}

inline std::string fixed(double value, int digits = 2)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

} // namespace zembri_bench

#endif
