// Cost per glyph of the glyph pass, against three baselines over the same
// subtable and runs:
//   process    SegmentArrayProcessor2::process through the real search,
//              called as a driver calls it
//   flat       a 65536-entry table of substitutes prepared beforehand: the
//              ideal, one load per glyph
//   branching  a conventional branching binary search over the big-endian
//              records, as most font engines do it
//   branchless a binary search with a fixed number of steps
// Each search baseline does per glyph what the pass and its search do:
// reads the header and clamps the records to the lookup table, tests the
// answer and tests the entry against the subtable. Every
// configuration is first checked for equal output from all four.
//
// After the runs, a table of ratios of process to each baseline.
#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "morph/SegmentArrayProcessor2.h"

using namespace zembri_48;

namespace {

constexpr int kSegmentCounts[] = {1, 8, 64, 512, 4096};
constexpr uint32_t kHeadEnd = 24; // segments start here in the subtable

inline uint16_t word(const uint8_t *p) { return readBigEndianWord(p); }

void putWord(std::vector<uint8_t> &bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<uint8_t>(value);
}

// A subtable of `count` segments, each covering two glyphs with a gap of
// one after it, and a terminator. Segments share 64 glyph arrays, so that
// every value fits the signed 16-bit offset even with 4096 segments.
struct Fixture {
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> covered;
    uint32_t count;
};

Fixture makeFixture(uint32_t count)
{
    Fixture f;
    f.count = count;
    const uint32_t records = count + 1;
    const uint32_t arraysAt = kHeadEnd + 6 * records;
    const uint32_t arrays = 64;
    f.bytes.assign(arraysAt + arrays * 4, 0);
    putWord(f.bytes, 0, 0);
    putWord(f.bytes, 2, static_cast<uint16_t>(f.bytes.size()));
    putWord(f.bytes, 6, 4);
    putWord(f.bytes, 10, 1);
    putWord(f.bytes, 12, 4);
    putWord(f.bytes, 14, 6);
    putWord(f.bytes, 16, static_cast<uint16_t>(records));
    for (uint32_t i = 0; i < count; i += 1) {
        const uint16_t first = static_cast<uint16_t>(3 * i + 1);
        const size_t at = kHeadEnd + 6 * i;
        putWord(f.bytes, at, static_cast<uint16_t>(first + 1));
        putWord(f.bytes, at + 2, first);
        putWord(f.bytes, at + 4, static_cast<uint16_t>(arraysAt + 4 * (i % arrays)));
        f.covered.push_back(first);
        f.covered.push_back(static_cast<uint16_t>(first + 1));
    }
    const size_t terminator = kHeadEnd + 6 * count;
    putWord(f.bytes, terminator, 0xFFFF);
    putWord(f.bytes, terminator + 2, 0xFFFF);
    for (uint32_t a = 0; a < arrays; a += 1) {
        putWord(f.bytes, arraysAt + 4 * a, static_cast<uint16_t>(1000 + 2 * a));
        putWord(f.bytes, arraysAt + 4 * a + 2, static_cast<uint16_t>(1001 + 2 * a));
    }
    return f;
}

// --- the strategies -----------------------------------------------------

struct Strategy {
    const char *name;
    // Prepares whatever it needs from the subtable; then substitutes a run.
    void (*prepare)(const Fixture &f);
    void (*substitute)(const Fixture &f, uint32_t *glyphs, int32_t count);
};

const SegmentArrayProcessor2 *gProcessor = nullptr;
std::vector<uint16_t> gFlat;

void prepareProcess(const Fixture &f)
{
    delete gProcessor;
    const LETableReference root(f.bytes.data(), static_cast<uint32_t>(f.bytes.size()));
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(root, success);
    gProcessor = new SegmentArrayProcessor2(subtable, success);
    if (U_FAILURE(success)) {
        std::fprintf(stderr, "benchmark: the fixture of %u segments did not construct\n", f.count);
        std::exit(1);
    }
}

void substituteProcess(const Fixture &, uint32_t *glyphs, int32_t count)
{
    LEGlyphStorage storage(glyphs, count);
    LEErrorCode success = LE_NO_ERROR;
    const_cast<SegmentArrayProcessor2 *>(gProcessor)->process(storage, success);
}

// The records the search may use: clamped to those inside the table.
inline uint32_t searchableCount(const uint8_t *subtable, uint32_t length, uint32_t &stride)
{
    stride = word(subtable + 14);
    uint32_t count = word(subtable + 16);
    const uint64_t available = length - kHeadEnd;
    if (stride < 6) {
        return 0;
    }
    if (uint64_t{count} * stride > available) {
        count = static_cast<uint32_t>(available < 6 ? 0 : (available - 6) / stride + 1);
    }
    return count;
}

// The entry for a found record, or false when it lies outside the subtable.
inline bool entryFor(const uint8_t *subtable, uint32_t length, const uint8_t *record, uint32_t glyph,
                     uint16_t &substitute)
{
    const int16_t value = static_cast<int16_t>(word(record + 4));
    if (value == 0) {
        return false;
    }
    const int64_t entry = int64_t{value} + 2 * (int64_t{glyph & 0xFFFF} - word(record + 2));
    if (entry < 0 || entry + 2 > length) {
        return false;
    }
    substitute = word(subtable + entry);
    return true;
}

void prepareFlat(const Fixture &f)
{
    gFlat.resize(65536);
    const uint8_t *s = f.bytes.data();
    const uint32_t length = static_cast<uint32_t>(f.bytes.size());
    uint32_t stride;
    const uint32_t count = searchableCount(s, length, stride);
    for (uint32_t g = 0; g < 65536; g += 1) {
        gFlat[g] = static_cast<uint16_t>(g);
    }
    for (uint32_t i = 0; i < count; i += 1) {
        const uint8_t *record = s + kHeadEnd + uintptr_t{i} * stride;
        const uint16_t last = word(record);
        const uint16_t first = word(record + 2);
        if (first == 0xFFFF && last == 0xFFFF) {
            continue;
        }
        for (uint32_t g = first; g <= last; g += 1) {
            uint16_t substitute;
            if (entryFor(s, length, record, g, substitute)) {
                gFlat[g] = substitute;
            }
        }
    }
}

void substituteFlat(const Fixture &, uint32_t *glyphs, int32_t count)
{
    const uint16_t *table = gFlat.data();
    for (int32_t i = 0; i < count; i += 1) {
        const uint32_t g = glyphs[i];
        glyphs[i] = (g & 0xFFFF0000u) | table[g & 0xFFFF];
    }
}

void prepareNothing(const Fixture &) {}

// The two search baselines share one loop: per glyph, as a search called
// once a glyph must, it reads and clamps the header, searches, tests the
// answer's range and the terminator, and tests the entry against the
// subtable. Only the search itself differs.
template <const uint8_t *(*Search)(const uint8_t *, uint32_t, uint32_t, uint16_t)>
void substituteWith(const Fixture &f, uint32_t *glyphs, int32_t count)
{
    const uint8_t *s = f.bytes.data();
    const uint32_t length = static_cast<uint32_t>(f.bytes.size());
    const uint8_t *records = s + kHeadEnd;
    for (int32_t i = 0; i < count; i += 1) {
        const uint32_t g = glyphs[i];
        const uint16_t key = static_cast<uint16_t>(g);
        uint32_t stride;
        const uint32_t n = searchableCount(s, length, stride);
        if (n == 0) {
            continue;
        }
        const uint8_t *found = Search(records, n, stride, key);
        if (found == nullptr) {
            continue;
        }
        const uint16_t last = word(found);
        const uint16_t first = word(found + 2);
        uint16_t substitute;
        if (first <= key && key <= last && !(first == 0xFFFF && last == 0xFFFF) &&
            entryFor(s, length, found, g, substitute)) {
            glyphs[i] = (g & 0xFFFF0000u) | substitute;
        }
    }
}

inline const uint8_t *branchingSearch(const uint8_t *records, uint32_t n, uint32_t stride, uint16_t key)
{
    uint32_t low = 0;
    uint32_t high = n;
    while (low < high) {
        const uint32_t mid = (low + high) / 2;
        const uint8_t *record = records + uintptr_t{mid} * stride;
        if (key > word(record)) {
            low = mid + 1;
        } else if (key < word(record + 2)) {
            high = mid;
        } else {
            return record;
        }
    }
    return nullptr;
}

inline const uint8_t *branchlessSearch(const uint8_t *records, uint32_t n, uint32_t stride, uint16_t key)
{
    const uint8_t *base = records;
    uint32_t remaining = n;
    while (remaining > 1) {
        const uint32_t half = remaining / 2;
        const uint8_t *probe = base + uintptr_t{half} * stride;
        base = selectBelow(word(probe), key, probe, base);
        remaining -= half;
    }
    if (word(base) < key) {
        base += stride;
        if (base >= records + uintptr_t{n} * stride) {
            return nullptr;
        }
    }
    return base;
}

const Strategy kStrategies[] = {
    {"process", prepareProcess, substituteProcess},
    {"flat", prepareFlat, substituteFlat},
    {"branching", prepareNothing, substituteWith<branchingSearch>},
    {"branchless", prepareNothing, substituteWith<branchlessSearch>},
};

// --- configurations -----------------------------------------------------

struct Configuration {
    Fixture fixture;
    std::string runKind;
    std::vector<zembri_bench::GlyphRun> runs;
};

std::vector<Configuration> gConfigurations;

std::string name(const char *strategy, const Configuration &c)
{
    return std::string("segment-array/") + strategy + "/" + c.runKind + "/" + std::to_string(c.fixture.count);
}

zembri_bench::Substitute bound(const Strategy &s, const Fixture &f)
{
    return [&s, &f](uint32_t *glyphs, int32_t count) { s.substitute(f, glyphs, count); };
}

} // namespace

namespace zembri_bench {

void registerSegmentArray()
{
    for (int count : kSegmentCounts) {
        const Fixture fixture = makeFixture(static_cast<uint32_t>(count));
        for (const std::string &kind : runKinds()) {
            gConfigurations.push_back({fixture, kind, makeRuns(kind, fixture.covered)});
        }
    }
    for (const Configuration &c : gConfigurations) {
        // Each strategy prepares before it substitutes, so the check runs
        // them one after the other.
        zembri_bench::GlyphRun all;
        for (const auto &run : c.runs) {
            all.insert(all.end(), run.begin(), run.end());
        }
        std::vector<std::pair<std::string, Substitute>> strategies;
        for (const Strategy &s : kStrategies) {
            strategies.push_back({s.name, [&s, &c](uint32_t *glyphs, int32_t count) {
                                      s.prepare(c.fixture);
                                      s.substitute(c.fixture, glyphs, count);
                                  }});
        }
        checkAgreement("format 4, " + std::to_string(c.fixture.count) + " segments, " + c.runKind + " runs", c.runs,
                       strategies);
    }
    for (const Configuration &c : gConfigurations) {
        for (const Strategy &s : kStrategies) {
            benchmark::RegisterBenchmark(name(s.name, c).c_str(), [&s, &c](benchmark::State &state) {
                s.prepare(c.fixture);
                timeRuns(state, bound(s, c.fixture), c.runs);
            });
        }
    }
}

void printSegmentArrayTable(const RatioReporter &reporter)
{
    std::vector<std::vector<std::string>> rows = {{"run segments", "process", "flat", "branching", "branchless",
                                                   "proc/flat", "proc/branch", "proc/best"}};
    for (const std::string &kind : runKinds()) {
        for (const Configuration &c : gConfigurations) {
            if (c.runKind != kind) {
                continue;
            }
            double ns[4];
            bool complete = true;
            for (int i = 0; i < 4; i += 1) {
                ns[i] = reporter.get(name(kStrategies[i].name, c));
                complete = complete && ns[i] > 0;
            }
            if (!complete) {
                continue;
            }
            rows.push_back({kind + " " + std::to_string(c.fixture.count), fixed(ns[0]), fixed(ns[1]), fixed(ns[2]),
                            fixed(ns[3]), fixed(ns[0] / ns[1]), fixed(ns[0] / ns[2]),
                            fixed(ns[0] / std::min(ns[2], ns[3]))});
        }
    }
    emitTable("format 4 (this library's reading): ns/glyph and ratios", rows);
    delete gProcessor;
    gProcessor = nullptr;
}

} // namespace zembri_bench
