// Text made ready for 'morx' as hb-shape makes it at its default cluster
// level, so that morx-subst's glyphs and clusters can be compared with
// hb-shape's: each code point's cluster is its index, a grapheme
// continuation (a combining mark, ZWJ, an emoji modifier, a tag) joins the
// cluster of the character before it, each run of combining marks is put
// in canonical order, and right-to-left text has its mirrored characters
// (brackets, quotation marks) mirrored where the font has the mirror.
#ifndef ZEMBRI_TOOLS_SHAPINGTEXT_H
#define ZEMBRI_TOOLS_SHAPINGTEXT_H

#include <cstdint>
#include <vector>

namespace zembri_48 {

// The combining class a run of marks is ordered by: the canonical one,
// except that Arabic shadda (class 33) goes before the vowel marks, as
// Unicode's normalization FAQ advises for rendering and HarfBuzz does.
uint32_t markOrderClass(uint32_t codePoint);

// Reorders `codePoints` in place and gives each its cluster.
void formClusters(std::vector<uint32_t> &codePoints, std::vector<uint32_t> &clusters);

// The Bidi mirroring glyph of a code point, or the code point itself.
uint32_t mirroredCodePoint(uint32_t codePoint);

} // namespace zembri_48

#endif
