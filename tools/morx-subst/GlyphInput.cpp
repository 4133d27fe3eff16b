#include "tools/morx-subst/GlyphInput.h"

#include <iostream>
#include <memory>
#include <unordered_map>
#include <utility>

#include "morph/FeatureTags.h"
#include "sfnt/CharacterMap.h"
#include "tools/morx-subst/FileBytes.h"
#include "text/TextRun.h"
#include "tools/morx-subst/Utf8.h"

namespace zembri_48 {

namespace {

bool parseGlyph(const std::string &text, uint32_t &glyph)
{
    return parseNumber(text.data(), text.size(), 0xFFFFFFFFu, glyph);
}

std::string badGlyph(const std::string &text)
{
    return "'" + text + "' is not a glyph value (decimal or 0x hexadecimal, 32 bits)";
}

} // namespace

void readTokensFromInput(std::vector<std::string> &tokens)
{
    std::string token;
    while (std::cin >> token) {
        tokens.push_back(token);
    }
}

bool resolveGlyph(const std::string &token, const GlyphNames &names, bool haveFont, uint32_t &glyph,
                  std::string &usage)
{
    if (parseGlyph(token, glyph)) {
        return true;
    }
    LEErrorCode status = LE_NO_ERROR;
    GlyphName name;
    name.text = token.c_str();
    name.length = static_cast<uint32_t>(token.size());
    if (names.findGlyph(name, glyph, status)) {
        return true;
    }
    uint32_t n;
    if (token.compare(0, 3, "gid") == 0 && parseNumber(token.data() + 3, token.size() - 3, 0xFFFF, n) &&
        token.substr(3, 2) != "0x") {
        glyph = n;
        return true;
    }
    usage = badGlyph(token) + (haveFont ? " or a glyph name of the font" : "");
    return false;
}

bool readTextFile(const std::string &path, std::string &text, TextReport &report)
{
    std::unique_ptr<uint8_t[]> textBytes;
    uint32_t textSize = 0;
    std::string error;
    if (!readFile(path, textBytes, textSize, error)) {
        report.addFault("--text-file " + path + ": " + error);
        return false;
    }
    text.assign(reinterpret_cast<const char *>(textBytes.get()), textSize);
    // The file's last line break ends the text; it is not part of it.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return true;
}

bool decodeUtf8(const std::string &text, std::vector<uint32_t> &codePoints)
{
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = utf8Sequence(text, i, codePoint);
        if (length == 0) {
            return false;
        }
        codePoints.push_back(codePoint);
        i += length;
    }
    return true;
}

void mapText(const std::string &text, const CharacterMap &cmap, LEErrorCode cmapStatus, bool utf8Clusters,
             bool directionGiven, TextDirection &direction, std::vector<uint32_t> &glyphs,
             std::vector<uint32_t> &clusters, TextReport &report)
{
    if (!cmap.isValid()) {
        report.addNote("the font has no Unicode 'cmap' subtable (formats 4 and 12): every code point is glyph 0");
    }
    // Clusters as hb-shape prints them: code point indices, from the text
    // as code points; byte offsets from the UTF-8 itself.
    std::vector<uint32_t> codePoints;
    TextSource source = utf8Text(text.data(), text.size());
    if (!utf8Clusters) {
        decodeUtf8(text, codePoints);
        source = codePointText(codePoints.data(), codePoints.size());
    }
    TextSettings settings;
    settings.guessDirection = !directionGiven;
    settings.direction = direction;
    TextProperties properties;
    GlyphRun prepared;
    std::vector<uint32_t> mapped;
    prepareText(source, cmap, settings, prepared, properties, cmapStatus, &mapped);
    std::vector<uint32_t>().swap(codePoints);
    direction = properties.direction;
    // One note for each code point with no glyph, in the order they
    // first appear, with how often; hidden ones are no loss.
    std::vector<std::pair<uint32_t, size_t>> unmapped;
    std::unordered_map<uint32_t, size_t> unmappedAt;
    glyphs.reserve(prepared.size());
    clusters.reserve(prepared.size());
    for (uint32_t i = 0; i < prepared.size(); i += 1) {
        const uint32_t glyph = prepared.glyph(i);
        if (glyph == 0) {
            const auto found = unmappedAt.emplace(mapped[i], unmapped.size());
            if (found.second) {
                unmapped.push_back({mapped[i], 0});
            }
            unmapped[found.first->second].second += 1;
        }
        glyphs.push_back(glyph);
        clusters.push_back(prepared.cluster(i));
    }
    for (const auto &u : unmapped) {
        report.addNote(formatText("U+%04X has no glyph in the font's 'cmap': glyph 0 stands for it (%zu %s)",
                                  u.first, u.second, u.second == 1 ? "time" : "times"));
    }
    if (U_FAILURE(cmapStatus)) {
        report.addFault("its 'cmap' table runs past its bounds: code points it could not map are glyph 0");
    }
}

} // namespace zembri_48
