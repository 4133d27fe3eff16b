// morx-subst's command line: its options, its usage text, and the one
// pass that reads and checks them.
#ifndef ZEMBRI_TOOLS_COMMANDLINE_H
#define ZEMBRI_TOOLS_COMMANDLINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "morph/FeatureTags.h"
#include "morph/MorxDriver.h"
#include "tools/morx-subst/TextReport.h"

namespace zembri_48 {

extern const char kVersion[];
extern const char kUsage[];

struct Options {
    std::string font;
    std::string subtable;
    bool hasIndex = false;
    uint32_t index = 0;
    ReportSettings report;
    std::vector<MorxFeature> features;
    std::vector<OpenTypeFeature> openTypeFeatures;
    TextDirection direction = TextDirection::ltr;
    std::string directionGiven; // --direction's value; empty: none given, and a raw subtable runs whatever its coverage
    std::vector<std::string> tokens; // glyph values or names, resolved once the font is read
    bool glyphsGiven = false;
    bool hasText = false;
    std::string text;
    std::string textOption; // --text, --unicodes or --text-file: where the text came from
    std::string textFile;   // --text-file: the text's file, or - for standard input
    std::vector<std::string> ignoredByList; // options --list has no use for
    bool clusters = false;    // print GLYPH=CLUSTER
    bool utf8Clusters = false; // text clusters as UTF-8 byte offsets, not code point indices
    bool keepDeleted = false; // keep deleted glyphs (0xFFFF) in the run
    // hb-shape's conventions: its output format, and the options that shape it.
    enum class Output : uint8_t { own, hbText, hbJson };
    Output output = Output::own;
    bool hbNames = true;        // --no-glyph-names clears it
    bool hbClusters = true;     // --no-clusters and --ned clear it
    std::string hbOnly;         // an option that only hb-shape's format takes, for the usage error
    std::string outputFile;     // --output-file: standard output goes there
    std::string htmlFile;       // --html: the inspector's page goes there
    std::string featuresText;   // --features as given, for the page
    // --compare-features: the page's other side, the same font with these
    // features; --compare-font: the same run with another font.
    bool compareFeaturesGiven = false;
    std::vector<MorxFeature> compareFeatures;
    std::vector<OpenTypeFeature> compareOpenTypeFeatures;
    std::string compareFeaturesText;
    std::string compareFont;
    uint32_t script = 0;        // --script's tag; 0: guessed from the text
    std::vector<std::string> noEffect; // accepted options that change nothing here, each a note
    uint32_t iterations = 1;    // --num-iterations: each run's pass this many times, for timing
};

// False with `usage` set on a usage error; `done` after --help or --version.
bool parseArguments(int argc, char **argv, Options &options, bool &done, std::string &usage);

} // namespace zembri_48

#endif
