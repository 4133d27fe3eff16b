#include "tools/morx-subst/ShapingText.h"

#include <algorithm>
#include <iterator>

#include "tools/morx-subst/UnicodeMarks.h"

namespace zembri_48 {

namespace {

const UnicodeMarkRange *findRange(uint32_t codePoint)
{
    const auto *end = std::end(kUnicodeMarkRanges);
    const auto *found = std::lower_bound(std::begin(kUnicodeMarkRanges), end, codePoint,
                                         [](const UnicodeMarkRange &r, uint32_t c) { return r.last < c; });
    return found != end && found->first <= codePoint ? found : nullptr;
}

bool isRegionalIndicator(uint32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// What continues the grapheme before it, as hb-shape groups them: marks,
// ZWJ, emoji modifiers, the halfwidth kana voicing marks and tags (ZWNJ
// stays a cluster of its own).
bool continuesGrapheme(uint32_t c)
{
    const UnicodeMarkRange *range = findRange(c);
    return (range != nullptr && range->isMark) || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xFF9E && c <= 0xFF9F) || (c >= 0xE0020 && c <= 0xE007F);
}

// hb-shape leaves a run of more marks than this as it is.
constexpr size_t kMostMarksOrdered = 32;

} // namespace

uint32_t mirroredCodePoint(uint32_t codePoint)
{
    const auto *end = std::end(kUnicodeMirrors);
    const auto *found = std::lower_bound(std::begin(kUnicodeMirrors), end, codePoint,
                                         [](const UnicodeMirror &m, uint32_t c) { return m.codePoint < c; });
    return found != end && found->codePoint == codePoint ? found->mirror : codePoint;
}

uint32_t markOrderClass(uint32_t codePoint)
{
    const UnicodeMarkRange *range = findRange(codePoint);
    const uint32_t ccc = range == nullptr ? 0 : range->combiningClass;
    // Arabic's fixed-position classes 27 to 33 (fathatan to shadda), with
    // shadda moved to the front.
    if (ccc >= 27 && ccc <= 33) {
        return ccc == 33 ? 27 : ccc + 1;
    }
    return ccc;
}

namespace {

bool isMark(uint32_t codePoint)
{
    const UnicodeMarkRange *range = findRange(codePoint);
    return range != nullptr && range->isMark;
}

// The spaces a font without their glyph shows as U+0020 (those that
// decompose canonically, U+2000 and U+2001, are decomposed first).
bool isFallbackSpace(uint32_t c)
{
    return c == 0x00A0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

const UnicodeDecomposition *findDecomposition(uint32_t codePoint)
{
    const auto *end = std::end(kUnicodeDecompositions);
    const auto *found = std::lower_bound(std::begin(kUnicodeDecompositions), end, codePoint,
                                         [](const UnicodeDecomposition &d, uint32_t c) { return d.codePoint < c; });
    return found != end && found->codePoint == codePoint ? found : nullptr;
}

// The canonical composite of two code points, or 0.
uint32_t composite(uint32_t first, uint32_t second)
{
    const auto *end = std::end(kUnicodeCompositions);
    const auto *found =
        std::lower_bound(std::begin(kUnicodeCompositions), end, first, [&](const UnicodeComposition &c, uint32_t f) {
            return c.first < f || (c.first == f && c.second < second);
        });
    return found != end && found->first == first && found->second == second ? found->composite : 0;
}

class Preparation {
public:
    Preparation(const CharacterMap &cmap, LEErrorCode &status) : cmap_(cmap), status_(status) {}

    bool has(uint32_t codePoint) const { return cmap_.glyphFor(codePoint, status_) != 0; }

    // Step 3 for one code point. A base alone: as it is where the font has
    // it, else decomposed into code points the font has. A base or mark
    // with marks after it (`whole`): decomposed as far as the font has the
    // parts, so that step 5 composes the cluster anew. Else a fallback.
    void emit(uint32_t codePoint, uint32_t cluster, bool whole)
    {
        if (!whole && has(codePoint)) {
            push(codePoint, cluster);
        } else if (decompose(codePoint, cluster, whole)) {
            // its parts are out
        } else if (has(codePoint)) {
            push(codePoint, cluster);
        } else if (isFallbackSpace(codePoint) && has(0x0020)) {
            push(0x0020, cluster);
        } else if (codePoint == 0x2011 && has(0x2010)) {
            push(0x2010, cluster); // the non-breaking hyphen as the hyphen
        } else {
            push(codePoint, cluster); // glyph 0
        }
    }

    std::vector<uint32_t> codePoints;
    std::vector<uint32_t> clusters;

private:
    void push(uint32_t codePoint, uint32_t cluster)
    {
        codePoints.push_back(codePoint);
        clusters.push_back(cluster);
    }

    // A decomposition whose parts the font has: the first part as it is
    // where the font has it (decomposed further first when `whole`), else
    // decomposed in turn; the second part must be there as it is.
    bool decompose(uint32_t codePoint, uint32_t cluster, bool whole)
    {
        const UnicodeDecomposition *d = findDecomposition(codePoint);
        if (d == nullptr || (d->second != 0 && !has(d->second))) {
            return false;
        }
        if (!whole && has(d->first)) {
            push(d->first, cluster);
        } else if (decompose(d->first, cluster, whole)) {
            // its parts are out
        } else if (has(d->first)) {
            push(d->first, cluster);
        } else {
            return false;
        }
        if (d->second != 0) {
            push(d->second, cluster);
        }
        return true;
    }

    const CharacterMap &cmap_;
    LEErrorCode &status_;
};

// Step 4: each run of marks with a combining class, in a stable order of
// class; a mark that moves takes its range into one cluster.
void orderMarks(std::vector<uint32_t> &codePoints, std::vector<uint32_t> &clusters)
{
    const size_t n = codePoints.size();
    for (size_t start = 0; start < n;) {
        if (markOrderClass(codePoints[start]) == 0) {
            start += 1;
            continue;
        }
        size_t end = start;
        while (end < n && markOrderClass(codePoints[end]) != 0) {
            end += 1;
        }
        if (end - start <= kMostMarksOrdered) {
            for (size_t i = start + 1; i < end; i += 1) {
                size_t j = i;
                while (j > start && markOrderClass(codePoints[j - 1]) > markOrderClass(codePoints[i])) {
                    j -= 1;
                }
                if (j == i) {
                    continue;
                }
                uint32_t lowest = clusters[j];
                for (size_t k = j; k <= i; k += 1) {
                    lowest = clusters[k] < lowest ? clusters[k] : lowest;
                }
                const uint32_t moved = codePoints[i];
                for (size_t k = i; k > j; k -= 1) {
                    codePoints[k] = codePoints[k - 1];
                }
                codePoints[j] = moved;
                for (size_t k = j; k <= i; k += 1) {
                    clusters[k] = lowest;
                }
            }
        }
        start = end;
    }
}

// Step 5: a mark composes with the last starter (a code point of class 0)
// when nothing between them has its class or a higher one, and the font
// has the composite. Only marks are composed with what comes before them.
void composeMarks(std::vector<uint32_t> &codePoints, std::vector<uint32_t> &clusters, const Preparation &ready)
{
    size_t out = 0;
    size_t starter = 0;
    for (size_t i = 0; i < codePoints.size(); i += 1) {
        const uint32_t c = codePoints[i];
        if (out > 0 && isMark(c) &&
            (starter == out - 1 || markOrderClass(codePoints[out - 1]) < markOrderClass(c))) {
            const uint32_t composed = composite(codePoints[starter], c);
            if (composed != 0 && ready.has(composed)) {
                codePoints[starter] = composed;
                uint32_t lowest = clusters[i];
                for (size_t k = starter; k < out; k += 1) {
                    lowest = clusters[k] < lowest ? clusters[k] : lowest;
                }
                for (size_t k = starter; k < out; k += 1) {
                    clusters[k] = lowest;
                }
                continue;
            }
        }
        codePoints[out] = c;
        clusters[out] = clusters[i];
        out += 1;
        if (markOrderClass(c) == 0) {
            starter = out - 1;
        }
    }
    codePoints.resize(out);
    clusters.resize(out);
}

} // namespace

void prepareText(std::vector<uint32_t> &codePoints, std::vector<uint32_t> &clusters, const CharacterMap &cmap,
                 bool backward, LEErrorCode &status)
{
    const size_t n = codePoints.size();
    clusters.resize(n);
    for (size_t i = 0; i < n; i += 1) {
        bool continues = i > 0 && continuesGrapheme(codePoints[i]);
        // The second of a pair of regional indicators (a flag).
        if (i > 0 && isRegionalIndicator(codePoints[i]) && isRegionalIndicator(codePoints[i - 1]) &&
            clusters[i - 1] == i - 1) {
            continues = true;
        }
        clusters[i] = continues ? clusters[i - 1] : static_cast<uint32_t>(i);
    }
    Preparation ready(cmap, status);
    for (size_t i = 0; i < n; i += 1) {
        uint32_t c = codePoints[i];
        const uint32_t mirror = backward ? mirroredCodePoint(c) : c;
        if (mirror != c && ready.has(mirror)) {
            c = mirror;
            codePoints[i] = c;
        }
    }
    // Each code point with the marks after it is one piece for step 3.
    for (size_t i = 0; i < n;) {
        size_t end = i + 1;
        while (end < n && isMark(codePoints[end])) {
            end += 1;
        }
        for (size_t k = i; k < end; k += 1) {
            ready.emit(codePoints[k], clusters[k], end - i > 1);
        }
        i = end;
    }
    codePoints.swap(ready.codePoints);
    clusters.swap(ready.clusters);
    orderMarks(codePoints, clusters);
    composeMarks(codePoints, clusters, ready);
}

} // namespace zembri_48
