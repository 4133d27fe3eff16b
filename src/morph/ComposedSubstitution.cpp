#include "morph/ComposedSubstitution.h"

#include <cstdlib>
#include <cstring>

#include "morph/SubstituteLookup.h"
#include "tables/LookupValue.h"

namespace zembri_48 {

const uint32_t ComposedSubstitution::kUnchangedPage[kPageSize] = {};

ComposedSubstitution::ComposedSubstitution()
{
    for (const uint32_t *&page : pages_) {
        page = kUnchangedPage;
    }
}

ComposedSubstitution::~ComposedSubstitution() { release(); }

void ComposedSubstitution::release()
{
    for (uint32_t p = 0; p < kPageCount && stored_ != 0; p += 1) {
        if (pages_[p] != kUnchangedPage) {
            std::free(const_cast<uint32_t *>(pages_[p]));
            pages_[p] = kUnchangedPage;
            stored_ -= 1;
        }
    }
}

namespace {

// Bit s of a page's mask: processor s may change or fault on a glyph of
// the page. Processors past the 64th are taken to cover every page.
constexpr uint32_t kMaskedProcessors = 64;
// And bit g of processor s's row of glyphs: it may change or fault on
// glyph g (the first 64 processors, when the rows could be allocated).
constexpr uint32_t kRowWords = 0x10000 / 64;

void markGlyphs(uint64_t *row, uint32_t first, uint32_t last)
{
    for (uint32_t g = first; g <= last;) {
        if ((g & 63u) == 0 && g + 63 <= last) {
            row[g >> 6] = ~uint64_t{0};
            g += 64;
        } else {
            row[g >> 6] |= uint64_t{1} << (g & 63u);
            g += 1;
        }
    }
}

void markPages(uint64_t *pages, uint64_t *rows, uint32_t s, uint32_t first, uint32_t last)
{
    for (uint32_t p = first >> 8; p <= (last >> 8) && p < ComposedSubstitution::kPageCount; p += 1) {
        pages[p] |= s < kMaskedProcessors ? uint64_t{1} << s : ~uint64_t{0};
    }
    if (rows != nullptr && s < kMaskedProcessors) {
        markGlyphs(rows + size_t{s} * kRowWords, first, last > 0xFFFF ? 0xFFFF : last);
    }
}

// The index of the lowest bit set in `bits`, which is not 0.
inline uint32_t lowestBit(uint64_t bits)
{
#if defined(__GNUC__)
    return static_cast<uint32_t>(__builtin_ctzll(bits));
#else
    uint32_t index = 0;
    for (; (bits & 1u) == 0; bits >>= 1) {
        index += 1;
    }
    return index;
#endif
}

// The glyphs of page `p`'s batch that a pass covers, with their places,
// into `picked` and `at`; their number. A glyph still where it started
// (its bit clear in `moved`) is glyph p * 256 + k, so the pass's row for
// the page says which of those it covers, 64 at a time; the few moved
// ones are tested one by one. Only covered glyphs cost anything.
uint32_t gatherCovered(const uint64_t *row, uint32_t p, const uint64_t (&moved)[4], const uint32_t *glyphs,
                       uint32_t *picked, uint32_t *at)
{
    uint32_t n = 0;
    for (uint32_t w = 0; w < 4; w += 1) {
        for (uint64_t bits = row[p * 4 + w] & ~moved[w]; bits != 0; bits &= bits - 1) {
            const uint32_t k = w * 64 + lowestBit(bits);
            picked[n] = glyphs[k];
            at[n] = k;
            n += 1;
        }
        for (uint64_t bits = moved[w]; bits != 0; bits &= bits - 1) {
            const uint32_t k = w * 64 + lowestBit(bits);
            const uint32_t g = glyphs[k] & 0xFFFFu;
            if (((row[g >> 6] >> (g & 63u)) & 1u) != 0) {
                picked[n] = glyphs[k];
                at[n] = k;
                n += 1;
            }
        }
    }
    return n;
}

// The glyphs each processor's lookup holds, by page and, with `rows`, by
// glyph: outside them a pass leaves a glyph as it is, and faults on none.
// A lookup this cannot bound (format 0 without a count, a head it cannot
// read, records that run past the table, on which every search faults)
// marks every glyph.
void markCoveredPages(NonContextualGlyphSubstitutionProcessor2 *const *processors, uint32_t count, uint64_t *pages,
                      uint64_t *rows)
{
    for (uint32_t s = 0; s < count; s += 1) {
        LEErrorCode status = LE_NO_ERROR;
        const LookupCoverage coverage =
            substituteCoverage(processors[s]->getMorphSubtable(), kUnknownGlyphCount, status,
                               processors[s]->morphTable());
        if (U_FAILURE(status) || coverage.kind == LookupValueRecord::none) {
            markPages(pages, rows, s, 0, 0xFFFF);
            continue;
        }
        if (coverage.kind == LookupValueRecord::arrayValue) {
            // The glyphs the head claims, whose values may lie outside.
            if (coverage.claimed != 0) {
                const uint64_t last = uint64_t{coverage.firstGlyph} + coverage.claimed - 1;
                markPages(pages, rows, s, coverage.firstGlyph, last > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(last));
            }
            continue;
        }
        for (uint32_t r = 0; r < coverage.count; r += 1) {
            uint16_t first, last;
            if (coverage.glyphs(r, first, last)) {
                markPages(pages, rows, s, first, last);
            }
        }
    }
}

} // namespace

bool ComposedSubstitution::compose(NonContextualGlyphSubstitutionProcessor2 *const *processors, uint32_t count,
                                   LEErrorCode &success, size_t budget)
{
    if (U_FAILURE(success)) {
        return false;
    }
    release();
    writesDeleted_ = false;
    size_t used = sizeof pages_; // bytes()
    if (used > budget) {
        return false;
    }
    uint64_t covered[kPageCount] = {};
    // Without its rows (no memory for them) a pass sees every glyph of the
    // pages it covers: the same mapping, more searches.
    const uint32_t rowCount = count < kMaskedProcessors ? count : kMaskedProcessors;
    auto *rows = static_cast<uint64_t *>(std::calloc(size_t{rowCount} * kRowWords, sizeof(uint64_t)));
    markCoveredPages(processors, count, covered, rows);
    uint32_t glyphs[kPageSize];
    uint32_t picked[kPageSize]; // the glyphs a pass covers, and where each came from
    uint32_t pickedAt[kPageSize];
    uint32_t before[kPageSize];
    bool faults[kPageSize];
    for (uint32_t p = 0; p < kPageCount; p += 1) {
        if (!covered[p]) {
            continue;
        }
        for (uint32_t k = 0; k < kPageSize; k += 1) {
            glyphs[k] = p * kPageSize + k;
            faults[k] = false;
        }
        bool anyFault = false;
        uint64_t moved[4] = {}; // the places whose glyph is no longer p * 256 + k
        for (uint32_t s = 0; s < count; s += 1) {
            // A pass maps each glyph on its own, and leaves one it does
            // not cover as it is: it runs only on the glyphs it covers,
            // where they are now (most passes of a sequence cover few).
            const uint64_t *row = rows != nullptr && s < kMaskedProcessors ? rows + size_t{s} * kRowWords : nullptr;
            uint32_t n = 0;
            if (row != nullptr) {
                n = gatherCovered(row, p, moved, glyphs, picked, pickedAt);
            } else {
                for (uint32_t k = 0; k < kPageSize; k += 1) {
                    const uint32_t g = glyphs[k] & 0xFFFFu;
                    if (s >= kMaskedProcessors || ((covered[g >> 8] >> s) & 1u) != 0) {
                        picked[n] = glyphs[k];
                        pickedAt[n] = k;
                        n += 1;
                    }
                }
            }
            if (n == 0) {
                continue;
            }
            std::memcpy(before, picked, n * sizeof(uint32_t));
            LEGlyphStorage run(picked, static_cast<int32_t>(n));
            LEErrorCode status = LE_NO_ERROR;
            processors[s]->process(run, status);
            for (uint32_t i = 0; i < n; i += 1) {
                const uint32_t k = pickedAt[i];
                glyphs[k] = picked[i];
                const uint64_t bit = uint64_t{1} << (k & 63u);
                moved[k >> 6] = picked[i] != p * kPageSize + k ? moved[k >> 6] | bit : moved[k >> 6] & ~bit;
            }
            if (U_SUCCESS(status)) {
                continue;
            }
            // The glyphs it faults on are found by running it on each alone.
            for (uint32_t i = 0; i < n; i += 1) {
                uint32_t one = before[i];
                LEGlyphStorage single(&one, 1);
                LEErrorCode oneStatus = LE_NO_ERROR;
                processors[s]->process(single, oneStatus);
                if (U_FAILURE(oneStatus)) {
                    faults[pickedAt[i]] = true;
                    anyFault = true;
                }
            }
        }
        const bool changed = anyFault || (moved[0] | moved[1] | moved[2] | moved[3]) != 0;
        if (!changed) {
            continue;
        }
        if (used + kPageSize * sizeof(uint32_t) > budget) {
            std::free(rows);
            release();
            return false;
        }
        used += kPageSize * sizeof(uint32_t);
        auto *page = static_cast<uint32_t *>(std::malloc(kPageSize * sizeof(uint32_t)));
        if (page == nullptr) {
            std::free(rows);
            release();
            success = LE_MEMORY_ALLOCATION_ERROR;
            return false;
        }
        for (uint32_t k = 0; k < kPageSize; k += 1) {
            const uint32_t glyph = p * kPageSize + k;
            page[k] = ((glyphs[k] ^ glyph) & 0xFFFFu) | (faults[k] ? kFaults : 0);
            writesDeleted_ |= (glyphs[k] & 0xFFFFu) == 0xFFFFu && glyph != 0xFFFFu;
        }
        pages_[p] = page;
        stored_ += 1;
    }
    std::free(rows);
    return true;
}

void ComposedSubstitution::apply(LEGlyphStorage &glyphs, LEErrorCode &success) const
{
    if (U_FAILURE(success)) {
        return;
    }
    const int32_t count = glyphs.getGlyphCount();
    uint32_t seen = 0;
    for (int32_t i = 0; i < count; i += 1) {
        const uint32_t glyph = glyphs[i];
        const uint32_t entry = pages_[(glyph >> 8) & 0xFFu][glyph & 0xFFu];
        glyphs[i] = glyph ^ (entry & 0xFFFFu);
        seen |= entry;
    }
    if ((seen & kFaults) != 0) {
        success = LE_OUT_OF_BOUNDS_ERROR;
    }
}

uint16_t ComposedSubstitution::map(uint16_t glyph, bool &faults) const
{
    const uint32_t entry = pages_[glyph >> 8][glyph & 0xFFu];
    faults = (entry & kFaults) != 0;
    return static_cast<uint16_t>(glyph ^ (entry & 0xFFFFu));
}

uint32_t ComposedSubstitution::pagesStored() const { return stored_; }

size_t ComposedSubstitution::bytes() const
{
    return sizeof pages_ + size_t{pagesStored()} * kPageSize * sizeof(uint32_t);
}

} // namespace zembri_48
