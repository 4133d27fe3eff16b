// The run the tool applies the table to, from what the user gave: glyph
// values and names (as arguments or on standard input), or text mapped
// through the font's 'cmap' as hb-shape maps it.
#ifndef ZEMBRI_TOOLS_GLYPHINPUT_H
#define ZEMBRI_TOOLS_GLYPHINPUT_H

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "morph/MorxDriver.h"
#include "sfnt/CharacterMap.h"
#include "sfnt/FontFile.h"
#include "sfnt/GlyphNames.h"
#include "tools/morx-subst/TextReport.h"

namespace zembri_48 {

// Whitespace-separated tokens from standard input.
void readTokensFromInput(std::vector<std::string> &tokens);

// A glyph value (decimal or 0x hexadecimal, 32 bits), a name from the
// font's 'post', or gidN; false with `usage` set for anything else.
bool resolveGlyph(const std::string &token, const GlyphNames &names, bool haveFont, uint32_t &glyph,
                  std::string &usage);

// The text of --text-file `path` into `text`, as it is; false, with the
// fault in `report`, when the file cannot be read.
bool readTextFile(const std::string &path, std::string &text, TextReport &report);

// The lines of a file's text as hb-shape reads them, each a [first, end)
// byte range without its line break: a last line break ends the last line
// and starts none; a carriage return stays part of its line.
std::vector<std::pair<size_t, size_t>> textLines(const std::string &text);

// The code points a font lacks over one text or many, each with how often
// it stood as glyph 0, in the order they first appear: one note says them all.
class MissingCodePoints {
public:
    void add(uint32_t codePoint, size_t times = 1);
    void add(const MissingCodePoints &other);
    bool empty() const { return counts_.empty(); }
    // The note, or empty when the font lacked none.
    std::string note() const;

private:
    std::vector<std::pair<uint32_t, size_t>> counts_;
    std::unordered_map<uint32_t, size_t> at_; // index in counts_
};

// Glyph values of the input that the font cannot hold as they are: past its
// glyph count, wider than 16 bits, or the deleted-glyph marker; a note for
// each kind, in `report`.
void noteUnusualGlyphs(const std::vector<uint32_t> &glyphs, uint32_t glyphCount, TextReport &report);

// The code points of UTF-8 text; false for bytes that are no UTF-8.
bool decodeUtf8(const std::string &text, std::vector<uint32_t> &codePoints);

// Whether `text` is UTF-8 throughout; where not, the offset of the first
// byte that is not in `badAt`. Holds nothing of the text.
bool isUtf8(const std::string &text, size_t &badAt);

// The glyphs of the UTF-8 `text` through the font's `cmap`, made ready by
// the text layer as hb-shape makes text before 'morx', appended to
// `glyphs` with each one's cluster in `clusters`: code point indices, or
// byte offsets with `utf8Clusters`. `direction` is guessed from the text
// unless `directionGiven`, from `script` where it is not 0, else from the
// text. Code points with no glyph go to `missing`; a missing 'cmap' and
// one that runs past its bounds are told in `report`.
void mapText(const std::string &text, const CharacterMap &cmap, LEErrorCode cmapStatus, bool utf8Clusters,
             bool directionGiven, uint32_t script, TextDirection &direction, std::vector<uint32_t> &glyphs,
             std::vector<uint32_t> &clusters, MissingCodePoints &missing, TextReport &report);

} // namespace zembri_48

#endif
