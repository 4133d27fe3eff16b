// The benchmark groups: each registers its benchmarks, then prints its
// ratio table from the fastest run of each.
#ifndef ZEMBRI_BENCH_BENCHMARKS_H
#define ZEMBRI_BENCH_BENCHMARKS_H

#include "bench/BenchSupport.h"

namespace zembri_bench {

// Format 4, this library's reading, against a flat table and two searches.
void registerSegmentArray();
void printSegmentArrayTable(const RatioReporter &reporter);

// Every other lookup format, and format 4 read from the lookup table.
void registerLookupFormats();
void printLookupFormatsTable(const RatioReporter &reporter);

// A whole 'morx' table through the driver against the sum of its passes.
void registerWholeFont();
void printWholeFontTable(const RatioReporter &reporter);

} // namespace zembri_bench

#endif
