// UTF-8 as the tool reads it (--text) and writes it (--json): one rule for
// what a well-formed sequence is.
#ifndef ZEMBRI_TOOLS_UTF8_H
#define ZEMBRI_TOOLS_UTF8_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace zembri_48 {

// The length of the well-formed UTF-8 sequence at `at` (1 to 4) and its
// code point, or 0: a stray or missing continuation byte, an overlong
// form, a surrogate, or a code point past U+10FFFF.
inline size_t utf8Sequence(const std::string &text, size_t at, uint32_t &codePoint)
{
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 9;
    if (extra == 9 || at + extra >= text.size()) {
        return 0;
    }
    uint32_t cp = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; k += 1) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (next & 0x3Fu);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    codePoint = cp;
    return extra + 1;
}

// Appends code point `c` (below U+110000, no surrogate) as UTF-8.
inline void appendUtf8(std::string &utf8, uint32_t c)
{
    if (c < 0x80) {
        utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (c >> 18));
        utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace zembri_48

#endif
