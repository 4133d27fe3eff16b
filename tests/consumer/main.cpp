// The job a layout engine gives the library, through the installed or
// embedded library: a font file read into a MorxFont once, text mapped to
// glyphs through its 'cmap', features asked for by OpenType tag, and each
// text's glyphs and clusters shaped in a GlyphRun through the font's plan
// for those features, made on first use and found after. Prints
// each result as `text features: glyph=cluster ... status N`, which run.sh
// compares with expected.txt; then the processor on its own.
// Usage: consumer FONT
#include <zembri_morx/morph/MorxFont.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace zembri_48;

int segmentArrayExample(); // SegmentArrayExample.cpp
#ifdef ZEMBRI_CONSUMER_TEXT
bool textExample(const MorxFont &font); // TextExample.cpp, where the text layer is installed
#endif

namespace {

std::vector<uint8_t> readFile(const char *path)
{
    std::vector<uint8_t> bytes;
    std::FILE *file = std::fopen(path, "rb");
    if (file == nullptr) {
        return bytes;
    }
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    std::fclose(file);
    return bytes;
}

// Shapes `text` (ASCII: each byte its own code point and cluster) with the
// features written as hb-shape takes them ("liga", "-liga"), and prints it.
bool shape(const MorxFont &font, const char *text, const std::vector<const char *> &featureTexts)
{
    std::vector<OpenTypeFeature> features;
    for (const char *featureText : featureTexts) {
        FeatureRequest request;
        if (!parseFeatureRequest(featureText, std::strlen(featureText), request) || !request.isOpenType) {
            std::fprintf(stderr, "consumer: '%s' is no OpenType feature\n", featureText);
            return false;
        }
        features.push_back(request.openType);
    }
    MorxSettings settings;
    settings.openTypeFeatures = features.data();
    settings.openTypeFeatureCount = static_cast<uint32_t>(features.size());

    LEErrorCode status = LE_NO_ERROR;
    std::vector<uint32_t> glyphs, clusters;
    for (uint32_t i = 0; text[i] != '\0'; i += 1) {
        glyphs.push_back(font.characterMap().glyphFor(static_cast<uint8_t>(text[i]), status));
        clusters.push_back(i);
    }
    GlyphRun run;
    run.assign(glyphs.data(), clusters.data(), static_cast<uint32_t>(glyphs.size()), status);
    if (font.shape(run, settings, status) != FontMorx::applied) {
        std::fprintf(stderr, "consumer: the font has no readable 'morx' table\n");
        return false;
    }
    if (!font.hasPlan(settings)) {
        std::fprintf(stderr, "consumer: the font kept no plan for '%s'\n", text);
        return false;
    }

    std::printf("%s", text);
    for (const char *featureText : featureTexts) {
        std::printf(" %s", featureText);
    }
    std::printf(":");
    for (uint32_t i = 0; i < run.size(); i += 1) {
        std::printf(" %u=%u", run.glyph(i), run.cluster(i));
    }
    std::printf(" status %d\n", static_cast<int>(status));
    return U_SUCCESS(status);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer FONT\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = readFile(argv[1]);
    if (bytes.empty()) {
        std::fprintf(stderr, "consumer: cannot read %s\n", argv[1]);
        return 1;
    }
    LEErrorCode status = LE_NO_ERROR;
    const MorxFont font(LETableReference(bytes.data(), static_cast<uint32_t>(bytes.size())), 0, status);
    if (U_FAILURE(status) || !font.characterMap().isValid()) {
        std::fprintf(stderr, "consumer: %s has no readable Unicode 'cmap'\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // The ligature A E D over the letters between its components, which
    // join its cluster; and the same text with ligatures turned off.
    ok = shape(font, "AxEyDyy", {"liga"}) && ok;
    ok = shape(font, "AxEyDyy", {"-liga"}) && ok;
    ok = shape(font, "AEB", {}) && ok;
    ok = segmentArrayExample() == 0 && ok;
#ifdef ZEMBRI_CONSUMER_TEXT
    ok = textExample(font) && ok;
#endif
    return ok ? 0 : 1;
}
