// The run the tool applies the table to, from what the user gave: glyph
// values and names (as arguments or on standard input), or text mapped
// through the font's 'cmap' as hb-shape maps it.
#ifndef ZEMBRI_TOOLS_GLYPHINPUT_H
#define ZEMBRI_TOOLS_GLYPHINPUT_H

#include <cstdint>
#include <string>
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

// The text of --text-file `path` into `text`, its last line break cut;
// false, with the fault in `report`, when the file cannot be read.
bool readTextFile(const std::string &path, std::string &text, TextReport &report);

// The code points of UTF-8 text; false for bytes that are no UTF-8.
bool decodeUtf8(const std::string &text, std::vector<uint32_t> &codePoints);

// The glyphs of the UTF-8 `text` through the font's `cmap`, made ready by
// the text layer as hb-shape makes text before 'morx', appended to
// `glyphs` with each one's cluster in `clusters`: code point indices, or
// byte offsets with `utf8Clusters`. `direction` is guessed from the text
// unless `directionGiven`. Code points with no glyph, a missing 'cmap' and
// one that runs past its bounds are told in `report`.
void mapText(const std::string &text, const CharacterMap &cmap, LEErrorCode cmapStatus, bool utf8Clusters,
             bool directionGiven, TextDirection &direction, std::vector<uint32_t> &glyphs,
             std::vector<uint32_t> &clusters, TextReport &report);

} // namespace zembri_48

#endif
