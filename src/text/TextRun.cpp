#include "text/TextRun.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>

#include "common/ReportFault.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// --- Decoding, as HarfBuzz decodes: an ill-formed sequence is one
// U+FFFD for its first unit, and decoding goes on at the next unit.

struct Decoded {
    uint32_t codePoint;
    size_t next; // the unit after it
};

Decoded nextUtf8(const uint8_t *t, size_t at, size_t end)
{
    const uint32_t lead = t[at];
    if (lead < 0x80) {
        return {lead, at + 1};
    }
    auto continuation = [&](size_t k, uint32_t &bits) {
        if (at + k >= end || (t[at + k] & 0xC0) != 0x80) {
            return false;
        }
        bits = t[at + k] & 0x3Fu;
        return true;
    };
    uint32_t b1, b2, b3;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (continuation(1, b1)) {
            return {(lead & 0x1Fu) << 6 | b1, at + 2};
        }
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        if (continuation(1, b1) && continuation(2, b2)) {
            const uint32_t c = (lead & 0xFu) << 12 | b1 << 6 | b2;
            if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
                return {c, at + 3};
            }
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (continuation(1, b1) && continuation(2, b2) && continuation(3, b3)) {
            const uint32_t c = (lead & 0x7u) << 18 | b1 << 12 | b2 << 6 | b3;
            if (c >= 0x10000 && c <= 0x10FFFF) {
                return {c, at + 4};
            }
        }
    }
    return {kReplacement, at + 1};
}

Decoded nextUtf16(const uint16_t *t, size_t at, size_t end)
{
    const uint32_t c = t[at];
    if (c < 0xD800 || c > 0xDFFF) {
        return {c, at + 1};
    }
    if (c <= 0xDBFF && at + 1 < end && t[at + 1] >= 0xDC00 && t[at + 1] <= 0xDFFF) {
        return {0x10000 + ((c - 0xD800) << 10) + (t[at + 1] - 0xDC00u), at + 2};
    }
    return {kReplacement, at + 1};
}

Decoded nextUnit(const TextSource &s, size_t at, size_t end)
{
    switch (s.encoding) {
    case TextEncoding::utf8:
        return nextUtf8(static_cast<const uint8_t *>(s.text), at, end);
    case TextEncoding::utf16:
        return nextUtf16(static_cast<const uint16_t *>(s.text), at, end);
    case TextEncoding::utf32: {
        const uint32_t c = static_cast<const uint32_t *>(s.text)[at];
        return {(c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? kReplacement : c, at + 1};
    }
    case TextEncoding::codePoints:
        break;
    }
    return {static_cast<const uint32_t *>(s.text)[at], at + 1};
}

// The start of the code point that ends at `end`, no earlier than `start`:
// back over the continuation units a sequence may hold, then forward to
// see whether they make one sequence; if not, the last unit alone.
size_t previousStart(const TextSource &s, size_t start, size_t end)
{
    size_t at = end - 1;
    if (s.encoding == TextEncoding::utf8) {
        const auto *t = static_cast<const uint8_t *>(s.text);
        while (at > start && (t[at] & 0xC0) == 0x80 && end - at < 4) {
            at -= 1;
        }
    } else if (s.encoding == TextEncoding::utf16) {
        const auto *t = static_cast<const uint16_t *>(s.text);
        if (at > start && t[at] >= 0xDC00 && t[at] <= 0xDFFF) {
            at -= 1;
        }
    }
    return nextUnit(s, at, end).next == end ? at : end - 1;
}

size_t unitSize(TextEncoding e) { return e == TextEncoding::utf8 ? 1 : e == TextEncoding::utf16 ? 2 : 4; }

size_t zeroTerminatedLength(const TextSource &s)
{
    size_t n = 0;
    switch (unitSize(s.encoding)) {
    case 1:
        while (n <= kMostTextUnits && static_cast<const uint8_t *>(s.text)[n] != 0) {
            n += 1;
        }
        break;
    case 2:
        while (n <= kMostTextUnits && static_cast<const uint16_t *>(s.text)[n] != 0) {
            n += 1;
        }
        break;
    default:
        while (n <= kMostTextUnits && static_cast<const uint32_t *>(s.text)[n] != 0) {
            n += 1;
        }
        break;
    }
    return n;
}

// --- Unicode properties.

// No code point below U+0300 is a mark, and of them only the soft hyphen
// is default-ignorable; nor has any below U+00C0 a canonical
// decomposition. Prose in the Latin scripts is answered without asking
// ICU (tests/text checks each against ICU's data).
constexpr uint32_t kFirstMark = 0x0300;
constexpr uint32_t kSoftHyphen = 0x00AD;
constexpr uint32_t kFirstDecomposable = 0x00C0;

bool isMark(uint32_t c)
{
    if (c < kFirstMark) {
        return false;
    }
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

bool isRegionalIndicator(uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// HarfBuzz's reordering of Unicode's combining classes where it differs:
// Hebrew's fixed-position points 10 to 26 in the order fonts expect them
// (shin and sin dots, dagesh, rafe, holam, the hatafs, the vowels, sheva,
// hiriq, qubuts, meteg), the Arabic shadda (33) before the other
// harakat, Telugu's length marks and Thai's sara u and uu before the
// virama, and Tibetan's sign u before sign i.
uint32_t harfBuzzClass(uint32_t ccc)
{
    static const uint8_t kHebrew[17] = {22, 15, 16, 17, 23, 18, 19, 20, 21, 14, 24, 12, 25, 13, 10, 11, 26};
    if (ccc >= 10 && ccc <= 26) {
        return kHebrew[ccc - 10];
    }
    if (ccc >= 27 && ccc <= 33) {
        return ccc == 33 ? 27 : ccc + 1;
    }
    switch (ccc) {
    case 84:
        return 4;
    case 91:
        return 5;
    case 103:
        return 3;
    case 130:
        return 132;
    case 132:
        return 131;
    default:
        return ccc;
    }
}

// Whether a grapheme continues over the code point (ZWNJ stays a cluster
// of its own, as hb-shape keeps it).
bool continuesGrapheme(uint32_t c)
{
    return isMark(c) || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xFF9E && c <= 0xFF9F) ||
           (c >= 0xE0020 && c <= 0xE007F);
}

bool isVariationSelector(uint32_t c)
{
    return (c >= 0x180B && c <= 0x180D) || c == 0x180F || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// The spaces a font without their glyph shows as U+0020 (U+2000 and
// U+2001 decompose canonically first).
bool isFallbackSpace(uint32_t c)
{
    return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

const UNormalizer2 *composer()
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2 *n = unorm2_getNFCInstance(&error);
    return U_FAILURE(error) ? nullptr : n;
}

// The canonical one-level decomposition of `c` into `first` and `second`
// (0 for a singleton); false where it has none.
bool canonicalParts(const UNormalizer2 *nfc, uint32_t c, uint32_t &first, uint32_t &second)
{
    if (nfc == nullptr || c < kFirstDecomposable) {
        return false;
    }
    UChar units[8];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t n = unorm2_getRawDecomposition(nfc, static_cast<UChar32>(c), units, 8, &error);
    if (U_FAILURE(error) || n <= 0) {
        return false;
    }
    UChar32 parts[2] = {0, 0};
    int32_t at = 0;
    int32_t count = 0;
    while (at < n && count < 2) {
        U16_NEXT(units, at, n, parts[count]);
        count += 1;
    }
    if (at < n) {
        return false; // longer than two: canonical raw mappings never are
    }
    first = static_cast<uint32_t>(parts[0]);
    second = static_cast<uint32_t>(parts[1]);
    return true;
}

uint32_t composite(const UNormalizer2 *nfc, uint32_t a, uint32_t b)
{
    if (nfc == nullptr) {
        return 0;
    }
    const UChar32 c = unorm2_composePair(nfc, static_cast<UChar32>(a), static_cast<UChar32>(b));
    return c < 0 ? 0 : static_cast<uint32_t>(c);
}

// hb-shape leaves a run of more marks than this as it is.
constexpr size_t kMostMarksOrdered = 32;

// One prepared character: what it is and the glyph the font gives it.
struct Piece {
    uint32_t codePoint;
    uint32_t cluster;
    uint32_t glyph;
};

class Preparation {
public:
    Preparation(const CharacterMap &cmap, const CharacterGlyphCache &glyphs, LEErrorCode &status)
        : cmap_(cmap), glyphs_(glyphs), status_(status), nfc_(composer())
    {
    }

    // A text asks for each character several times (whether the font has
    // it, its parts, its mirror): the cache answers all but the first.
    uint32_t glyph(uint32_t c) const { return glyphs_.glyphFor(cmap_, c, status_); }
    bool has(uint32_t c) const { return glyph(c) != 0; }
    const UNormalizer2 *nfc() const { return nfc_; }

    // Step 5 for one code point. A base alone: as it is where the font
    // has it, else decomposed into code points it has. A base or mark with
    // marks after it (`whole`): decomposed as far as the font has the
    // parts. Else a fallback.
    void emit(uint32_t c, uint32_t cluster, bool whole)
    {
        if (!whole && has(c)) {
            push(c, cluster);
        } else if (decompose(c, cluster, whole)) {
            // its parts are out
        } else if (has(c)) {
            push(c, cluster);
        } else if (isFallbackSpace(c) && has(0x0020)) {
            push(0x0020, cluster);
        } else if (c == 0x2011 && has(0x2010)) {
            push(0x2010, cluster); // the non-breaking hyphen as the hyphen
        } else {
            push(c, cluster); // glyph 0
        }
    }

    // A base and the variation selector after it, where the font's
    // format-14 subtable maps the pair.
    bool emitVariation(uint32_t base, uint32_t selector, uint32_t cluster)
    {
        const uint32_t g = cmap_.glyphForVariation(base, selector, status_);
        if (g == 0) {
            return false;
        }
        pieces.push_back({base, cluster, g});
        mayHoldMarks_ = mayHoldMarks_ || base >= kFirstMark;
        return true;
    }

    // Whether a piece may be a mark: steps 6 and 7 change nothing else.
    bool mayHoldMarks() const { return mayHoldMarks_; }

    std::vector<Piece> pieces;

private:
    void push(uint32_t c, uint32_t cluster)
    {
        pieces.push_back({c, cluster, glyph(c)});
        mayHoldMarks_ = mayHoldMarks_ || c >= kFirstMark;
    }

    // A decomposition whose parts the font has: the first part as it is
    // where the font has it (decomposed further first when `whole`), else
    // decomposed in turn; the second must be there as it is.
    bool decompose(uint32_t c, uint32_t cluster, bool whole)
    {
        uint32_t first, second;
        if (!canonicalParts(nfc_, c, first, second) || (second != 0 && !has(second))) {
            return false;
        }
        if (!whole && has(first)) {
            push(first, cluster);
        } else if (decompose(first, cluster, whole)) {
            // its parts are out
        } else if (has(first)) {
            push(first, cluster);
        } else {
            return false;
        }
        if (second != 0) {
            push(second, cluster);
        }
        return true;
    }

    const CharacterMap &cmap_;
    const CharacterGlyphCache &glyphs_;
    LEErrorCode &status_;
    const UNormalizer2 *nfc_;
    bool mayHoldMarks_ = false;
};

// Step 6: each run of marks with a class, in a stable order of class.
void orderMarks(std::vector<Piece> &p)
{
    const size_t n = p.size();
    for (size_t start = 0; start < n;) {
        if (markOrderClass(p[start].codePoint) == 0) {
            start += 1;
            continue;
        }
        size_t end = start;
        while (end < n && markOrderClass(p[end].codePoint) != 0) {
            end += 1;
        }
        if (end - start <= kMostMarksOrdered) {
            for (size_t i = start + 1; i < end; i += 1) {
                const uint32_t moving = markOrderClass(p[i].codePoint);
                size_t j = i;
                while (j > start && markOrderClass(p[j - 1].codePoint) > moving) {
                    j -= 1;
                }
                if (j == i) {
                    continue;
                }
                uint32_t lowest = p[j].cluster;
                for (size_t k = j; k <= i; k += 1) {
                    lowest = p[k].cluster < lowest ? p[k].cluster : lowest;
                }
                const Piece moved = p[i];
                for (size_t k = i; k > j; k -= 1) {
                    p[k] = p[k - 1];
                }
                p[j] = moved;
                for (size_t k = j; k <= i; k += 1) {
                    p[k].cluster = lowest;
                }
            }
        }
        start = end;
    }
}

// Step 7: a mark composes with the last starter when nothing between them
// has its class or a higher one, and the font has the composite.
void composeMarks(std::vector<Piece> &p, const Preparation &ready)
{
    size_t out = 0;
    size_t starter = 0;
    for (size_t i = 0; i < p.size(); i += 1) {
        const Piece piece = p[i];
        if (out > 0 && isMark(piece.codePoint) &&
            (starter == out - 1 || markOrderClass(p[out - 1].codePoint) < markOrderClass(piece.codePoint))) {
            const uint32_t composed = composite(ready.nfc(), p[starter].codePoint, piece.codePoint);
            const uint32_t g = composed != 0 ? ready.glyph(composed) : 0;
            if (g != 0) {
                p[starter].codePoint = composed;
                p[starter].glyph = g;
                uint32_t lowest = piece.cluster;
                for (size_t k = starter; k < out; k += 1) {
                    lowest = p[k].cluster < lowest ? p[k].cluster : lowest;
                }
                for (size_t k = starter; k < out; k += 1) {
                    p[k].cluster = lowest;
                }
                continue;
            }
        }
        p[out] = piece;
        out += 1;
        if (markOrderClass(piece.codePoint) == 0) {
            starter = out - 1;
        }
    }
    p.resize(out);
}

TextDirection guessedDirection(uint32_t script)
{
    return script == 0 ? TextDirection::ltr : scriptDirection(script);
}

uint32_t tagOfScript(UScriptCode code)
{
    const char *name = uscript_getShortName(code);
    if (name == nullptr || name[0] == 0 || name[1] == 0 || name[2] == 0 || name[3] == 0) {
        return kUnknownScript;
    }
    // ICU names scripts in title case, as the tags are written.
    return scriptTag(name[0], name[1], name[2], name[3]);
}

} // namespace

uint32_t markOrderClass(uint32_t codePoint)
{
    if (!isMark(codePoint)) {
        return 0;
    }
    // Marks HarfBuzz moves on their own: Tai Tham's sakot and Tibetan's
    // padma after the marks around them, Tibetan's tsa-phru before u.
    if (codePoint == 0x1A60 || codePoint == 0x0FC6) {
        return 254;
    }
    if (codePoint == 0x0F39) {
        return 127;
    }
    return harfBuzzClass(u_getCombiningClass(static_cast<UChar32>(codePoint)));
}

bool isHiddenCharacter(uint32_t c)
{
    if (c < kFirstMark) {
        return c == kSoftHyphen;
    }
    // The Hangul fillers and the shorthand format controls are
    // default-ignorable but drawn as fonts draw them.
    if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 || (c >= 0x1BCA0 && c <= 0x1BCA3)) {
        return false;
    }
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

uint32_t scriptOf(uint32_t codePoint)
{
    UErrorCode error = U_ZERO_ERROR;
    const UScriptCode code = uscript_getScript(static_cast<UChar32>(codePoint), &error);
    return U_FAILURE(error) ? kUnknownScript : tagOfScript(code);
}

TextDirection scriptDirection(uint32_t script)
{
    const char name[5] = {static_cast<char>(script >> 24), static_cast<char>(script >> 16),
                          static_cast<char>(script >> 8), static_cast<char>(script), 0};
    const int32_t code = u_getPropertyValueEnum(UCHAR_SCRIPT, name);
    if (code < 0) {
        return TextDirection::ltr;
    }
    return uscript_isRightToLeft(static_cast<UScriptCode>(code)) != 0 ? TextDirection::rtl : TextDirection::ltr;
}

void prepareText(const TextSource &source, const CharacterMap &cmap, const TextSettings &settings, GlyphRun &run,
                 TextProperties &properties, LEErrorCode &success, std::vector<uint32_t> *codePoints)
{
    const CharacterGlyphCache glyphs; // this text's alone
    prepareText(source, cmap, glyphs, settings, run, properties, success, codePoints);
}

void prepareText(const TextSource &source, const CharacterMap &cmap, const CharacterGlyphCache &glyphs,
                 const TextSettings &settings, GlyphRun &run, TextProperties &properties, LEErrorCode &success,
                 std::vector<uint32_t> *codePoints)
{
    properties = TextProperties();
    if (codePoints != nullptr) {
        codePoints->clear();
    }
    if (U_FAILURE(success)) {
        return;
    }
    run.assign(nullptr, nullptr, 0, success);
    // The text's bounds, as the caller gave them.
    size_t length = source.length;
    if (source.text == nullptr) {
        if (length != 0 && length != kTextToEnd) {
            reportFault(success, LE_ILLEGAL_ARGUMENT_ERROR);
            return;
        }
        length = 0;
    } else if (length == kTextToEnd) {
        length = zeroTerminatedLength(source);
    }
    if (length > kMostTextUnits || source.itemOffset > length) {
        reportFault(success, LE_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    const size_t itemLength = source.itemLength == kTextToEnd ? length - source.itemOffset : source.itemLength;
    if (itemLength > length - source.itemOffset) {
        reportFault(success, LE_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    const size_t itemEnd = source.itemOffset + itemLength;

    // Step 1: the context and the item's code points.
    for (size_t at = source.itemOffset; at > 0 && properties.beforeCount < kTextContextLength;) {
        const size_t start = previousStart(source, 0, at);
        properties.before[properties.beforeCount++] = nextUnit(source, start, at).codePoint;
        at = start;
    }
    for (size_t at = itemEnd; at < length && properties.afterCount < kTextContextLength;) {
        const Decoded d = nextUnit(source, at, length);
        properties.after[properties.afterCount++] = d.codePoint;
        at = d.next;
    }
    std::vector<uint32_t> text;
    std::vector<uint32_t> clusters;
    text.reserve(itemLength);
    clusters.reserve(itemLength);
    for (size_t at = source.itemOffset; at < itemEnd;) {
        const Decoded d = nextUnit(source, at, itemEnd);
        text.push_back(d.codePoint);
        clusters.push_back(static_cast<uint32_t>(at));
        at = d.next;
    }

    // Step 2: script and direction.
    properties.script = settings.script;
    if (properties.script == 0) {
        properties.script = kUnknownScript;
        for (const uint32_t c : text) {
            const uint32_t s = scriptOf(c);
            if (s != scriptTag('Z', 'y', 'y', 'y') && s != scriptTag('Z', 'i', 'n', 'h') && s != kUnknownScript) {
                properties.script = s;
                break;
            }
        }
    }
    properties.direction = settings.guessDirection ? guessedDirection(properties.script) : settings.direction;

    // Step 3: clusters.
    const size_t n = text.size();
    bool previousContinues = false;
    for (size_t i = 1; i < n; i += 1) {
        bool c = continuesGrapheme(text[i]);
        if (!c && isRegionalIndicator(text[i]) && isRegionalIndicator(text[i - 1]) && !previousContinues) {
            c = true;
        }
        // An emoji after ZWJ continues the sequence.
        if (!c && text[i - 1] == 0x200D &&
            u_hasBinaryProperty(static_cast<UChar32>(text[i]), UCHAR_EXTENDED_PICTOGRAPHIC) != 0) {
            c = true;
        }
        previousContinues = c;
        if (c) {
            clusters[i] = clusters[i - 1];
        }
    }

    // Step 4: mirroring.
    Preparation ready(cmap, glyphs, success);
    if (isBackward(properties.direction)) {
        for (uint32_t &c : text) {
            const uint32_t mirror = static_cast<uint32_t>(u_charMirror(static_cast<UChar32>(c)));
            if (mirror != c && ready.has(mirror)) {
                c = mirror;
            }
        }
    }

    // Step 5: each code point with the marks after it is one piece.
    ready.pieces.reserve(n);
    for (size_t i = 0; i < n;) {
        size_t end = i + 1;
        while (end < n && isMark(text[end])) {
            end += 1;
        }
        for (size_t k = i; k < end; k += 1) {
            // A variation selector the font maps with its base: one glyph.
            if (k + 1 < end && isVariationSelector(text[k + 1]) &&
                ready.emitVariation(text[k], text[k + 1], clusters[k])) {
                k += 1;
                continue;
            }
            ready.emit(text[k], clusters[k], end - i > 1);
        }
        i = end;
    }
    std::vector<Piece> &pieces = ready.pieces;
    if (ready.mayHoldMarks()) {
        orderMarks(pieces);
        composeMarks(pieces, ready);
    }

    // The run, hidden characters marked; the code points' storage, read
    // no more, takes the glyphs.
    std::vector<uint32_t> &prepared = text;
    prepared.resize(pieces.size());
    clusters.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); i += 1) {
        const bool hidden = isHiddenCharacter(pieces[i].codePoint);
        prepared[i] = pieces[i].glyph | (hidden ? kHiddenGlyphBit : 0);
        clusters[i] = pieces[i].cluster;
        if (pieces[i].glyph == 0 && !hidden) {
            properties.missingGlyphs += 1;
        }
    }
    if (codePoints != nullptr) {
        codePoints->resize(pieces.size());
        for (size_t i = 0; i < pieces.size(); i += 1) {
            (*codePoints)[i] = pieces[i].codePoint;
        }
    }
    LEErrorCode assigned = LE_NO_ERROR;
    run.assign(prepared.data(), clusters.data(), static_cast<uint32_t>(prepared.size()), assigned);
    if (U_FAILURE(assigned)) {
        reportFault(success, assigned);
    }
}

void finishText(GlyphRun &run, const CharacterMap &cmap, LEErrorCode &success)
{
    if (U_FAILURE(success)) {
        return;
    }
    bool any = false;
    for (uint32_t i = 0; i < run.size(); i += 1) {
        any = any || (run.glyph(i) & kHiddenGlyphBit) != 0;
    }
    if (!any) {
        return;
    }
    const uint32_t space = cmap.glyphFor(0x0020, success);
    for (uint32_t i = 0; i < run.size(); i += 1) {
        if ((run.glyph(i) & kHiddenGlyphBit) != 0) {
            // Without a space glyph, removed as 'morx' removes deleted glyphs.
            run.setGlyph(i, space != 0 ? space : GlyphRun::kDeletedGlyph);
        }
    }
    if (space == 0) {
        run.removeDeleted();
    }
}

} // namespace zembri_48
