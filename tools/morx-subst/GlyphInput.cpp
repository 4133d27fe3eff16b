/*
 * Turns what the user gave, glyph tokens or text, into the glyph values and clusters of a run, and
 * reports input that will behave unexpectedly. Tokens go through resolveGlyph one at a time; text
 * is read whole, can be split by textLines, and is mapped by mapText. mapText doesn't look at the
 * result of decodeUtf8, which stops at the first malformed sequence, so text should pass isUtf8
 * first. Code points without a glyph are gathered in a MissingCodePoints, which can be merged with
 * others before its note is made.
 */
#include "tools/morx-subst/GlyphInput.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "morph/FeatureTags.h"
#include "sfnt/CharacterMap.h"
#include "tools/morx-subst/FileBytes.h"
#include "text/TextRun.h"
#include "tools/morx-subst/Utf8.h"

namespace zembri_48 {

namespace {

// Takes the full 32 bits: a value wider than a 16-bit glyph is accepted here and told by
// noteUnusualGlyphs.
bool parseGlyph(const std::string &text, uint32_t &glyph)
{
    return parseNumber(text.data(), text.size(), 0xFFFFFFFFu, glyph);
}

std::string badGlyph(const std::string &text)
{
    return "'" + text + "' is not a glyph value (decimal or 0x hexadecimal, 32 bits)";
}

} // namespace

// Splits at any white space, line ends included, and appends to the tokens already there. It reads
// standard input to its end.
void readTokensFromInput(std::vector<std::string> &tokens)
{
    std::string token;
    while (std::cin >> token) {
        tokens.push_back(token);
    }
}

// Tries a number, then a glyph name of the font, then gidN. A number therefore wins over a glyph
// of that name, and a font's own "gid12" wins over glyph 12. usage is set just when all three
// fail.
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
    // The prefix test comes first, so a token shorter than three characters never reaches the
    // pointer and length arithmetic. "gid17" gives 17; "gid0x11" is refused although parseNumber
    // reads hexadecimal, and so is a number above 0xFFFF.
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
    // The length is passed along, so a zero byte in the file doesn't end the text.
    text.assign(reinterpret_cast<const char *>(textBytes.get()), textSize);
    return true;
}

// Gives each line as a half-open range of byte offsets, without its newline. "ab\n\nc" gives 0-2,
// 3-3 and 4-5: an empty line counts, while a newline at the very end starts no further line. Empty
// text has no lines.
std::vector<std::pair<size_t, size_t>> textLines(const std::string &text)
{
    std::vector<std::pair<size_t, size_t>> lines;
    size_t first = 0;
    while (first < text.size()) {
        const size_t end = std::min(text.find('\n', first), text.size());
        lines.push_back({first, end});
        first = end + 1;
    }
    return lines;
}

// at_ maps a code point to its place in counts_, which keeps the order of first sight. The place
// offered to emplace is the next free one and is used just for a new code point, so emplace must
// come before push_back.
void MissingCodePoints::add(uint32_t codePoint, size_t times)
{
    const auto found = at_.emplace(codePoint, counts_.size());
    if (found.second) {
        counts_.push_back({codePoint, 0});
    }
    counts_[found.first->second].second += times;
}

void MissingCodePoints::add(const MissingCodePoints &other)
{
    for (const auto &count : other.counts_) {
        add(count.first, count.second);
    }
}

std::string MissingCodePoints::note() const
{
    if (counts_.empty()) {
        return std::string();
    }
    // A text in a script the font lacks would make a line past reading:
    // the first ones, then how many more.
    constexpr size_t kListed = 32;
    const size_t n = counts_.size();
    std::string text = n == 1 ? std::string("1 code point has no glyph in the font's 'cmap', glyph 0 stands for it: ")
                              : formatText("%zu code points have no glyph in the font's 'cmap', glyph 0 stands for "
                                           "them: ", n);
    // Counts occurrences, not code points: with 40 missing code points, 32 are listed, and the
    // note ends in "and 8 more" with the sum of those eight counts.
    size_t rest = 0;
    for (size_t i = 0; i < n; i += 1) {
        const size_t times = counts_[i].second;
        if (i < kListed) {
            text += formatText("%sU+%04X (%zu %s)", i == 0 ? "" : ", ", counts_[i].first, times,
                               times == 1 ? "time" : "times");
        } else {
            rest += times;
        }
    }
    if (n > kListed) {
        text += formatText(" and %zu more (%zu times)", n - kListed, rest);
    }
    return text;
}

void noteUnusualGlyphs(const std::vector<uint32_t> &glyphs, uint32_t glyphCount, TextReport &report)
{
    constexpr size_t kListed = 16;
    // Each kind's values, once each, in the order given.
    std::vector<uint32_t> deleted, wide, past;
    std::unordered_set<uint32_t> seen;
    for (const uint32_t glyph : glyphs) {
        std::vector<uint32_t> *kind = nullptr;
        // The order of the tests gives each value one kind: 0x1FFFF is wider than 16 bits but
        // counts as deleted for its low half, and 0x10005 counts as wide, not as past the font's
        // end.
        if ((glyph & 0xFFFF) == 0xFFFF) {
            kind = &deleted;
        } else if (glyph > 0xFFFF) {
            kind = &wide;
        } else if (glyphCount != kUnknownGlyphCount && glyph >= glyphCount) {
            kind = &past;
        }
        if (kind != nullptr && seen.insert(glyph).second) {
            kind->push_back(glyph);
        }
    }
    // The pattern takes a separator and a value, so each note picks its own decimal or hexadecimal
    // form.
    const auto listed = [&](const std::vector<uint32_t> &values, const char *pattern) {
        std::string text;
        for (size_t i = 0; i < values.size() && i < kListed; i += 1) {
            text += formatText(pattern, i == 0 ? "" : ", ", values[i]);
        }
        if (values.size() > kListed) {
            text += formatText(" and %zu more", values.size() - kListed);
        }
        return text;
    };
    if (!past.empty()) {
        report.addNote(formatText("input %s past the font's %u glyphs (0 to %u): ",
                                  past.size() == 1 ? "glyph lies" : "glyphs lie", glyphCount, glyphCount - 1) +
                       listed(past, "%s%u") + ": the font has no such glyph, though its lookups may map it");
    }
    if (!wide.empty()) {
        report.addNote(std::string(wide.size() == 1 ? "input glyph" : "input glyphs") + " wider than 16 bits: " +
                       listed(wide, "%s0x%08X") +
                       ": the subtables see the low 16 bits, and the upper ones stay on the substitutes");
    }
    if (!deleted.empty()) {
        report.addNote(std::string(deleted.size() == 1 ? "input glyph " : "input glyphs ") + listed(deleted, "%s0x%X") +
                       (deleted.size() == 1 ? " ends" : " end") +
                       " in 0xFFFF, the deleted-glyph marker: the pass takes each for a deleted glyph and removes "
                       "it at its end (--keep-deleted keeps it)");
    }
}

// badAt is the byte offset where the first malformed sequence starts, and is left alone when the
// text is well formed.
bool isUtf8(const std::string &text, size_t &badAt)
{
    for (size_t i = 0; i < text.size();) {
        uint32_t codePoint = 0;
        const size_t length = utf8Sequence(text, i, codePoint);
        if (length == 0) {
            badAt = i;
            return false;
        }
        i += length;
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

// Appends one glyph and one cluster for each glyph prepared from the text, so the two arrays stay
// in step. direction goes in as the setting and comes back as the one used. cmapStatus is a copy,
// so the caller learns of a failure from the report.
void mapText(const std::string &text, const CharacterMap &cmap, LEErrorCode cmapStatus, bool utf8Clusters,
             bool directionGiven, uint32_t script, TextDirection &direction, std::vector<uint32_t> &glyphs,
             std::vector<uint32_t> &clusters, MissingCodePoints &missing, TextReport &report)
{
    if (!cmap.isValid()) {
        report.addNote("the font has no Unicode 'cmap' subtable (formats 4 and 12): every code point is glyph 0");
    }
    // Clusters as hb-shape prints them: code point indices, from the text
    // as code points; byte offsets from the UTF-8 itself.
    std::vector<uint32_t> codePoints;
    TextSource source = utf8Text(text.data(), text.size());
    // For a two-byte letter followed by "a", the clusters are 0 and 1 as code point indices and 0
    // and 2 as byte offsets.
    if (!utf8Clusters) {
        decodeUtf8(text, codePoints);
        source = codePointText(codePoints.data(), codePoints.size());
    }
    TextSettings settings;
    settings.guessDirection = !directionGiven;
    settings.direction = direction;
    settings.script = script;
    TextProperties properties;
    GlyphRun prepared;
    std::vector<uint32_t> mapped;
    prepareText(source, cmap, settings, prepared, properties, cmapStatus, &mapped);
    // The swap gives the memory back now, where clear would keep it. source was built on this
    // array, so it must not be used from here on.
    std::vector<uint32_t>().swap(codePoints);
    direction = properties.direction;
    // Glyph 0 is a code point the font lacks; a hidden one keeps its mark
    // (kHiddenGlyphBit) and is no loss.
    glyphs.reserve(prepared.size());
    clusters.reserve(prepared.size());
    for (uint32_t i = 0; i < prepared.size(); i += 1) {
        const uint32_t glyph = prepared.glyph(i);
        if (glyph == 0) {
            missing.add(mapped[i]);
        }
        glyphs.push_back(glyph);
        clusters.push_back(prepared.cluster(i));
    }
    // Told after the loop: the glyphs are handed over even when the 'cmap' is damaged.
    if (U_FAILURE(cmapStatus)) {
        report.addFault("its 'cmap' table runs past its bounds: code points it could not map are glyph 0");
    }
}

} // namespace zembri_48
