// Every lookup format's pass against the ideal and the best plain strategy
// for its format, over lookups that all hold the same mapping: glyphs
// 3i + 1 and 3i + 2 of segment i substituted, the glyph after them not.
//   formats 0, 8, 10   array indexing: against the flat table alone
//   formats 2, 6       binary searches: against the flat table and a
//                      branching and a branch-free search of their records,
//                      each reading and clamping the header per glyph as
//                      the pass does
//   format 4, AAT      the lookup-table reading: against this library's
//                      reading of the same mapping
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/Benchmarks.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"

using namespace zembri_48;

namespace {

using zembri_bench::GlyphRun;
using zembri_bench::Substitute;

using zembri_bench::Writer;

inline uint16_t word(const uint8_t *p) { return readBigEndianWord(p); }

// The mapping every fixture holds.
struct Mapping {
    // Segment i stands for the glyph pair 3i + 1 and 3i + 2, so glyph 0 and every other multiple
    // of three fall between segments.
    uint32_t segments;
    std::vector<uint16_t> covered;
    uint16_t substitute(uint16_t glyph) const
    {
        // Holds for covered glyphs only. Glyph 5 gives i = 4 / 3 = 1 and 1000 + 2 + 4 % 3 = 1003.
        // Glyph 3 would give 1002, which belongs to glyph 4, so callers must sort out the
        // multiples of three first.
        const uint32_t i = (glyph - 1u) / 3;
        return static_cast<uint16_t>(1000 + 2 * (i % 64) + (glyph - 1u) % 3);
    }
    // Needs at least one segment. The largest size registered, 4096, gives 12287, well inside 16
    // bits.
    uint16_t lastGlyph() const { return static_cast<uint16_t>(3 * segments - 1); }
};

// The covered glyphs are appended in ascending order, and fixtureFor relies on that to write
// records a binary search can use.
Mapping mappingOf(uint32_t segments)
{
    Mapping m{segments, {}};
    for (uint32_t i = 0; i < segments; i += 1) {
        m.covered.push_back(static_cast<uint16_t>(3 * i + 1));
        m.covered.push_back(static_cast<uint16_t>(3 * i + 2));
    }
    return m;
}

// Puts a 12-byte subtable header in front of a lookup table. searchBaseline skips the same 12
// bytes, and they are the difference between the two bases that segmentArray is called with.
std::vector<uint8_t> subtableOf(const Writer &lookup)
{
    Writer w;
    const uint32_t length = static_cast<uint32_t>(12 + lookup.bytes.size());
    // The length counts the header as well as the lookup, and is written as two words, high half
    // first.
    w.u16(length >> 16).u16(length).u16(0).u16(4).u16(0).u16(1);
    w.bytes.insert(w.bytes.end(), lookup.bytes.begin(), lookup.bytes.end());
    return w.bytes;
}

// Format 4 with 64 shared glyph arrays; `base` is added to every offset
// (12 reads them from the subtable's first byte, 0 from the lookup table).
Writer segmentArray(const Mapping &m, uint32_t base)
{
    Writer w;
    // One record more than there are segments, for the closing 0xFFFF record. The glyph arrays
    // start right after it: 8 segments make 9 records, so arraysAt is 12 + 54 = 66.
    const uint32_t records = m.segments + 1;
    const uint32_t arraysAt = 12 + 6 * records;
    w.head(4, 6, records);
    for (uint32_t i = 0; i < m.segments; i += 1) {
        // The last glyph comes before the first, because the search sorts on the word at +0. With
        // 8 segments, segment 1 is written as 5, 4 and offset 70, or 82 when base is 12.
        w.u16(3 * i + 2).u16(3 * i + 1).u16(base + arraysAt + 4 * (i % 64));
    }
    w.u16(0xFFFF).u16(0xFFFF).u16(0);
    for (uint32_t a = 0; a < 64; a += 1) {
        // Array a must hold what Mapping::substitute computes for every segment with i % 64 == a.
        // Array 1 holds 1002 and 1003, the values for glyphs 4 and 5. All 64 arrays are written
        // whatever the segment count.
        w.u16(1000 + 2 * a).u16(1001 + 2 * a);
    }
    return w;
}

Writer fixtureFor(int format, const Mapping &m)
{
    Writer w;
    switch (format) {
    case 0:
        w.u16(0);
        for (uint32_t g = 0; g <= m.lastGlyph(); g += 1) {
            // An array has an entry for every glyph in its range, so the glyphs between segments
            // are stored as themselves to come out unchanged.
            w.u16(g % 3 == 0 ? g : m.substitute(static_cast<uint16_t>(g)));
        }
        return w;
    case 2:
        // One record per covered glyph plus the closing one, so 8 segments give 17 records.
        w.head(2, 6, static_cast<uint32_t>(m.covered.size() + 1));
        for (uint16_t g : m.covered) {
            // First and last are the same glyph: a record here carries one value for its whole
            // range, and the two glyphs of a segment have different substitutes.
            w.u16(g).u16(g).u16(m.substitute(g));
        }
        return w.u16(0xFFFF).u16(0xFFFF).u16(0);
    case 6:
        w.head(6, 4, static_cast<uint32_t>(m.covered.size() + 1));
        for (uint16_t g : m.covered) {
            w.u16(g).u16(m.substitute(g));
        }
        return w.u16(0xFFFF).u16(0);
    case 8:
    case 10:
        w.u16(static_cast<uint32_t>(format));
        if (format == 10) {
            w.u16(2);
        }
        // The array starts at glyph 1 and runs to the last covered glyph, so its entry count
        // equals that glyph's number: 23 for 8 segments.
        w.u16(1).u16(m.lastGlyph());
        for (uint32_t g = 1; g <= m.lastGlyph(); g += 1) {
            w.u16(g % 3 == 0 ? g : m.substitute(static_cast<uint16_t>(g)));
        }
        return w;
    default: // format 4 as AAT fonts store it
        return segmentArray(m, 0);
    }
}

// The per-glyph records the search baselines read: (sort word at +0; for
// segments first at +2 and value at +4; for singles value at +2).
template <bool Singles>
inline bool recordGives(const uint8_t *record, uint16_t key, uint16_t &value)
{
    // The searches only find the first record whose sort word is not below the key. This check
    // decides whether that record really covers it: key 6 lands on the record for glyph 7 and must
    // be refused.
    if (Singles) {
        // Key 0xFFFF would equal the closing record and pick up its value, so it is refused
        // separately.
        if (word(record) != key || key == 0xFFFF) {
            return false;
        }
        value = word(record + 2);
        return true;
    }
    const uint16_t last = word(record);
    const uint16_t first = word(record + 2);
    if (first > key || key > last || (first == 0xFFFF && last == 0xFFFF)) {
        return false;
    }
    value = word(record + 4);
    return true;
}

// The records that may be searched, from the header, as the pass clamps them.
inline uint32_t searchable(const uint8_t *lookup, uint32_t lookupLength, uint32_t recordSize, uint32_t &stride)
{
    stride = word(lookup + 2);
    uint32_t count = word(lookup + 4);
    // The subtraction is unsigned, so the lookup must be at least as long as its 12-byte header.
    const uint64_t available = lookupLength - 12;
    // A stride too small for a record leaves nothing to search. Returning here also keeps a stride
    // of zero away from the division below.
    if (stride < recordSize) {
        return 0;
    }
    if (uint64_t{count} * stride > available) {
        // The last record needs only recordSize bytes, not a full stride. With 22 bytes available,
        // stride 8 and size 6, the result is 16 / 8 + 1 = 3, the third record ending exactly at
        // byte 22.
        count = static_cast<uint32_t>(available < recordSize ? 0 : (available - recordSize) / stride + 1);
    }
    return count;
}

template <bool Singles, bool Branching>
void searchBaseline(const std::vector<uint8_t> &subtable, uint32_t *glyphs, int32_t count)
{
    const uint8_t *lookup = subtable.data() + 12;
    const uint32_t lookupLength = static_cast<uint32_t>(subtable.size() - 12);
    const uint32_t recordSize = Singles ? 4 : 6;
    for (int32_t i = 0; i < count; i += 1) {
        const uint32_t g = glyphs[i];
        // Only the low 16 bits are the glyph to look up; the upper half is put back when a value
        // is stored.
        const uint16_t key = static_cast<uint16_t>(g);
        uint32_t stride;
        const uint32_t n = searchable(lookup, lookupLength, recordSize, stride);
        const uint8_t *records = lookup + 12;
        const uint8_t *found = nullptr;
        if (Branching) {
            uint32_t low = 0;
            uint32_t high = n;
            // Narrows to the first record whose sort word is at least the key. For sort words 1,
            // 2, 0xFFFF and key 2, mid 1 becomes the candidate, then mid 0 is too low and the loop
            // ends. If every record is below the key, found stays null.
            while (low < high) {
                const uint32_t mid = (low + high) / 2;
                const uint8_t *record = records + uintptr_t{mid} * stride;
                if (key > word(record)) {
                    low = mid + 1;
                } else {
                    found = record;
                    high = mid;
                }
            }
        } else if (n != 0) {
            const uint8_t *base = records;
            uint32_t remaining = n;
            // The number of rounds depends on n alone, not on the key: 17 records shrink to 9, 5,
            // 3, 2 and 1, always five rounds. The half is subtracted whichever pointer is kept, so
            // the range left may include a record already ruled out.
            while (remaining > 1) {
                const uint32_t half = remaining / 2;
                const uint8_t *probe = base + uintptr_t{half} * stride;
                base = selectBelow(word(probe), key, probe, base);
                remaining -= half;
            }
            found = base;
            // The loop ends on one record. If it still sorts below the key, the next one is the
            // candidate, unless that lies past the end. If not, as with a key at or below the
            // first record, it is the candidate itself.
            if (word(base) < key) {
                found = base + stride < records + uintptr_t{n} * stride ? base + stride : nullptr;
            }
        }
        uint16_t value;
        // With no candidate, or one that does not cover the key, the glyph stays as it was.
        if (found != nullptr && recordGives<Singles>(found, key, value)) {
            glyphs[i] = (g & 0xFFFF0000u) | value;
        }
    }
}

struct Configuration {
    std::string label; // format
    int format;
    Mapping mapping;
    std::string runKind;
    std::vector<uint8_t> subtable;
    std::vector<uint8_t> ownReading; // format 4 AAT: the same mapping read this library's way
    std::vector<GlyphRun> runs;
    // One entry for each 16-bit value, so the flat strategy can index it without a bounds check.
    std::vector<uint16_t> flat;
    // Owned through a raw pointer and deleted at the end of printLookupFormatsTable. ownProcessor
    // stays null except for format 4.
    NonContextualGlyphSubstitutionProcessor2 *processor = nullptr;
    NonContextualGlyphSubstitutionProcessor2 *ownProcessor = nullptr;
};

// Held by pointer so that a Configuration keeps its address while the vector grows. The registered
// benchmarks point into these objects, so entries must stay until the last run is over.
std::vector<std::unique_ptr<Configuration>> gConfigurations;

// The caller owns the result. A fixture that fails to construct ends the whole program, so callers
// never see null.
NonContextualGlyphSubstitutionProcessor2 *processorFor(const std::vector<uint8_t> &bytes, SegmentOffsetBase offsets,
                                                       uint32_t glyphCount)
{
    const LETableReference root(bytes.data(), static_cast<uint32_t>(bytes.size()));
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(root, success);
    NonContextualGlyphSubstitutionProcessor2 *processor =
        NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, success, offsets, glyphCount);
    if (processor == nullptr || U_FAILURE(success)) {
        std::fprintf(stderr, "benchmark: a fixture did not construct\n");
        std::exit(1);
    }
    return processor;
}

Substitute run(NonContextualGlyphSubstitutionProcessor2 *processor)
{
    // Captures the bare pointer, so the processor must outlive the returned function. The storage
    // wrapper is built on every call and is therefore part of the measured time.
    return [processor](uint32_t *glyphs, int32_t count) {
        LEGlyphStorage storage(glyphs, count);
        LEErrorCode success = LE_NO_ERROR;
        processor->process(storage, success);
    };
}

// The lambdas keep pointers to the flat table and subtable inside c, not copies, so c must neither
// move nor be destroyed while a returned strategy can still be called.
std::vector<std::pair<std::string, Substitute>> strategiesOf(const Configuration &c)
{
    std::vector<std::pair<std::string, Substitute>> strategies = {{"process", run(c.processor)}};
    const std::vector<uint16_t> *flat = &c.flat;
    strategies.push_back({"flat", [flat](uint32_t *glyphs, int32_t count) {
                              const uint16_t *table = flat->data();
                              for (int32_t i = 0; i < count; i += 1) {
                                  glyphs[i] = (glyphs[i] & 0xFFFF0000u) | table[glyphs[i] & 0xFFFF];
                              }
                          }});
    const std::vector<uint8_t> *subtable = &c.subtable;
    if (c.format == 2 || c.format == 6) {
        const bool singles = c.format == 6;
        strategies.push_back({"branching", [subtable, singles](uint32_t *glyphs, int32_t count) {
                                  // The template instance is chosen once per call, outside the
                                  // loop over glyphs, so the choice adds no work per glyph.
                                  singles ? searchBaseline<true, true>(*subtable, glyphs, count)
                                          : searchBaseline<false, true>(*subtable, glyphs, count);
                              }});
        strategies.push_back({"branchless", [subtable, singles](uint32_t *glyphs, int32_t count) {
                                  singles ? searchBaseline<true, false>(*subtable, glyphs, count)
                                          : searchBaseline<false, false>(*subtable, glyphs, count);
                              }});
    }
    if (c.format == 4) {
        strategies.push_back({"own-reading", run(c.ownProcessor)});
    }
    return strategies;
}

std::string name(const Configuration &c, const std::string &strategy)
{
    // This string is also the key for finding results: printLookupFormatsTable rebuilds it to ask
    // the reporter, so registration and lookup must both go through here.
    return "formats/" + c.label + "/" + strategy + "/" + c.runKind + "/" + std::to_string(c.mapping.segments);
}

} // namespace

namespace zembri_bench {

void registerLookupFormats()
{
    // The order here is also the order of the rows in the printed table.
    const std::vector<std::pair<int, std::vector<uint32_t>>> formats = {
        {0, {8, 512, 4096}}, {8, {8, 512, 4096}}, {10, {8, 512, 4096}},
        {2, {1, 8, 64, 512, 4096}}, {6, {1, 8, 64, 512, 4096}}, {4, {1, 8, 64, 512, 4096}}};
    for (const auto &format : formats) {
        for (uint32_t segments : format.second) {
            for (const std::string &kind : runKinds()) {
                auto c = std::make_unique<Configuration>();
                c->format = format.first;
                c->label = format.first == 4 ? "4-lookup" : std::to_string(format.first);
                c->mapping = mappingOf(segments);
                c->runKind = kind;
                c->subtable = subtableOf(fixtureFor(format.first, c->mapping));
                c->runs = makeRuns(kind, c->mapping.covered);
                // Starts as the identity, so glyphs outside the mapping pass through; the covered
                // ones are then overwritten.
                c->flat.resize(65536);
                for (uint32_t g = 0; g < 65536; g += 1) {
                    c->flat[g] = static_cast<uint16_t>(g);
                }
                for (uint16_t g : c->mapping.covered) {
                    c->flat[g] = c->mapping.substitute(g);
                }
                // Glyph numbers start at 0, so the count is one more than the last covered glyph.
                const uint32_t glyphCount = c->mapping.lastGlyph() + 1u;
                c->processor = processorFor(c->subtable, SegmentOffsetBase::lookupTable, glyphCount);
                if (format.first == 4) {
                    // The base of 12 and SegmentOffsetBase::subtable belong together, just as base
                    // 0 goes with lookupTable above. Changing one alone would make the offsets
                    // miss their arrays by 12 bytes.
                    c->ownReading = subtableOf(segmentArray(c->mapping, 12));
                    c->ownProcessor = processorFor(c->ownReading, SegmentOffsetBase::subtable, glyphCount);
                }
                // Passes the same strategies that are timed later, on the same runs, before any of
                // them is registered.
                checkAgreement("format " + c->label + ", " + std::to_string(segments) + " segments, " + kind + " runs",
                               c->runs, strategiesOf(*c));
                gConfigurations.push_back(std::move(c));
            }
        }
    }
    for (const auto &c : gConfigurations) {
        for (const auto &strategy : strategiesOf(*c)) {
            // The lambda outlives this loop, so it takes the Configuration's address and its own
            // copy of the strategy, not references to loop variables.
            const Configuration *config = c.get();
            const Substitute substitute = strategy.second;
            benchmark::RegisterBenchmark(name(*c, strategy.first).c_str(), [config, substitute](benchmark::State &state) {
                timeRuns(state, substitute, config->runs);
            });
        }
    }
}

void printLookupFormatsTable(const RatioReporter &reporter)
{
    std::vector<std::vector<std::string>> rows = {
        {"format run segments", "process", "flat", "best search", "proc/flat", "proc/best", "proc/own"}};
    for (const auto &c : gConfigurations) {
        const double process = reporter.get(name(*c, "process"));
        const double flat = reporter.get(name(*c, "flat"));
        // A row needs both times above zero. This skips configurations without a usable result and
        // protects the divisions by flat below.
        if (process <= 0 || flat <= 0) {
            continue;
        }
        const double branching = reporter.get(name(*c, "branching"));
        const double branchless = reporter.get(name(*c, "branchless"));
        const double own = reporter.get(name(*c, "own-reading"));
        // The best search counts only when both searches have a time; -1 marks its absence and is
        // printed as a dash, as for the array formats and format 4.
        const double best = branching > 0 && branchless > 0 ? std::min(branching, branchless) : -1;
        // Ratios above 1 mean the pass is slower: 6 ns against a flat time of 2 gives 3.
        rows.push_back({c->label + " " + c->runKind + " " + std::to_string(c->mapping.segments), fixed(process),
                        fixed(flat), best > 0 ? fixed(best) : "-", fixed(process / flat),
                        best > 0 ? fixed(process / best) : "-", own > 0 ? fixed(process / own) : "-"});
    }
    emitTable("every lookup format: ns/glyph and ratios (proc/own: format 4 read from the lookup table over this "
              "library's reading)",
              rows);
    // The processors end here, though the registered benchmarks still hold pointers to them. Call
    // this once, after all benchmarks have run.
    for (const auto &c : gConfigurations) {
        delete c->processor;
        delete c->ownProcessor;
    }
}

} // namespace zembri_bench
