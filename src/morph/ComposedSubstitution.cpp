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
    for (uint32_t p = 0; p < kPageCount; p += 1) {
        if (pages_[p] != kUnchangedPage) {
            std::free(const_cast<uint32_t *>(pages_[p]));
        }
        pages_[p] = kUnchangedPage;
    }
}

namespace {

void markPages(bool *pages, uint32_t first, uint32_t last)
{
    for (uint32_t p = first >> 8; p <= (last >> 8) && p < ComposedSubstitution::kPageCount; p += 1) {
        pages[p] = true;
    }
}

// The pages that hold a glyph some processor's lookup holds: outside them
// every pass leaves a glyph as it is, and faults on none. A lookup this
// cannot bound (format 0 without a count, a head it cannot read, records
// that run past the table, on which every search faults) marks every page.
void markCoveredPages(NonContextualGlyphSubstitutionProcessor2 *const *processors, uint32_t count, bool *pages)
{
    for (uint32_t s = 0; s < count; s += 1) {
        LEErrorCode status = LE_NO_ERROR;
        const LookupCoverage coverage =
            substituteCoverage(processors[s]->getMorphSubtable(), kUnknownGlyphCount, status);
        if (U_FAILURE(status) || coverage.kind == LookupValueRecord::none) {
            markPages(pages, 0, 0xFFFF);
            return;
        }
        if (coverage.kind == LookupValueRecord::arrayValue) {
            // The glyphs the head claims, whose values may lie outside.
            if (coverage.claimed != 0) {
                const uint64_t last = uint64_t{coverage.firstGlyph} + coverage.claimed - 1;
                markPages(pages, coverage.firstGlyph, last > 0xFFFF ? 0xFFFF : static_cast<uint32_t>(last));
            }
            continue;
        }
        for (uint32_t r = 0; r < coverage.count; r += 1) {
            uint16_t first, last;
            if (coverage.glyphs(r, first, last)) {
                markPages(pages, first, last);
            }
        }
    }
}

} // namespace

bool ComposedSubstitution::compose(NonContextualGlyphSubstitutionProcessor2 *const *processors, uint32_t count,
                                   LEErrorCode &success)
{
    if (U_FAILURE(success)) {
        return false;
    }
    release();
    writesDeleted_ = false;
    bool covered[kPageCount] = {};
    markCoveredPages(processors, count, covered);
    uint32_t glyphs[kPageSize];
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
        for (uint32_t s = 0; s < count; s += 1) {
            std::memcpy(before, glyphs, sizeof glyphs);
            LEGlyphStorage page(glyphs, static_cast<int32_t>(kPageSize));
            LEErrorCode status = LE_NO_ERROR;
            processors[s]->process(page, status);
            if (U_SUCCESS(status)) {
                continue;
            }
            // The pass maps each glyph on its own, so the glyphs it faults
            // on are found by running it on each alone.
            for (uint32_t k = 0; k < kPageSize; k += 1) {
                uint32_t one = before[k];
                LEGlyphStorage single(&one, 1);
                LEErrorCode oneStatus = LE_NO_ERROR;
                processors[s]->process(single, oneStatus);
                if (U_FAILURE(oneStatus)) {
                    faults[k] = true;
                    anyFault = true;
                }
            }
        }
        bool changed = anyFault;
        for (uint32_t k = 0; k < kPageSize && !changed; k += 1) {
            changed = glyphs[k] != p * kPageSize + k;
        }
        if (!changed) {
            continue;
        }
        auto *page = static_cast<uint32_t *>(std::malloc(kPageSize * sizeof(uint32_t)));
        if (page == nullptr) {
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
    }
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

uint32_t ComposedSubstitution::pagesStored() const
{
    uint32_t stored = 0;
    for (uint32_t p = 0; p < kPageCount; p += 1) {
        stored += pages_[p] != kUnchangedPage ? 1 : 0;
    }
    return stored;
}

size_t ComposedSubstitution::bytes() const
{
    return sizeof pages_ + size_t{pagesStored()} * kPageSize * sizeof(uint32_t);
}

} // namespace zembri_48
