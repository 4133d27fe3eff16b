// Text made ready for 'morx' as hb-shape makes it at its default cluster
// level, so that morx-subst's glyphs and clusters can be compared with
// hb-shape's. In order:
// 1. Each code point's cluster is its index; a grapheme continuation (a
//    combining mark, ZWJ, an emoji modifier, a tag) joins the cluster of
//    the character before it.
// 2. Right-to-left (and bottom-to-top) text has its mirrored characters
//    (brackets, quotation marks) mirrored where the font has the mirror.
// 3. A character the font lacks is decomposed, canonically, into
//    characters it has; a space it lacks becomes U+0020. A character with
//    marks after it, and those marks, are decomposed as far as the font
//    has the parts, so that step 5 composes them anew.
// 4. Each run of combining marks is put in canonical order.
// 5. A base and a mark after it that compose canonically, with nothing
//    between them that blocks, become the composite where the font has
//    it.
// Each step keeps every code point's cluster; a composite takes the
// lower of its two.
#ifndef ZEMBRI_TOOLS_SHAPINGTEXT_H
#define ZEMBRI_TOOLS_SHAPINGTEXT_H

#include <cstdint>
#include <vector>

#include "sfnt/CharacterMap.h"

namespace zembri_48 {

// The combining class a run of marks is ordered by: the canonical one,
// except that Arabic shadda (class 33) goes before the vowel marks, as
// Unicode's normalization FAQ advises for rendering and HarfBuzz does.
uint32_t markOrderClass(uint32_t codePoint);

// The Bidi mirroring glyph of a code point, or the code point itself.
uint32_t mirroredCodePoint(uint32_t codePoint);

// Steps 1 to 5 on `codePoints`, in place, through the font's `cmap`;
// `clusters` comes out beside them.
void prepareText(std::vector<uint32_t> &codePoints, std::vector<uint32_t> &clusters, const CharacterMap &cmap,
                 bool backward, LEErrorCode &status);

} // namespace zembri_48

#endif
