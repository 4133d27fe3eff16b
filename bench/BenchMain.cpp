// The glyph-pass benchmarks; see the groups in Benchmarks.h. Every
// configuration is first checked for equal output from all strategies.
#include <benchmark/benchmark.h>

#include "bench/Benchmarks.h"

int main(int argc, char **argv)
{
    zembri_bench::registerSegmentArray();
    zembri_bench::registerLookupFormats();
    zembri_bench::registerWholeFont();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    zembri_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    zembri_bench::printSegmentArrayTable(reporter);
    zembri_bench::printLookupFormatsTable(reporter);
    zembri_bench::printWholeFontTable(reporter);
    return 0;
}
