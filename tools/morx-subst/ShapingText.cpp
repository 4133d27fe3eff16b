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

void formClusters(std::vector<uint32_t> &codePoints, std::vector<uint32_t> &clusters)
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
    // Each run of marks with a combining class, in a stable order of
    // class; a mark that moves takes its range into one cluster.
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

} // namespace zembri_48
