#include "morph/GlyphRunGap.h"

#include <cstring>

#include "common/ReportFault.h"

namespace zembri_48 {

GlyphRunGap::GlyphRunGap(GlyphRun &run)
    : run_(run), gapAt_(run.size_), gapLength_(run.capacity_ - run.size_)
{
}

void GlyphRunGap::moveSlots(uint32_t to, uint32_t from, uint32_t count)
{
    if (count == 0) {
        return; // the storage may still be null
    }
    std::memmove(run_.glyphs_ + to, run_.glyphs_ + from, size_t{count} * sizeof(uint32_t));
    if (run_.clusters_ != nullptr) {
        std::memmove(run_.clusters_ + to, run_.clusters_ + from, size_t{count} * sizeof(uint32_t));
    }
}

void GlyphRunGap::moveGap(uint32_t at)
{
    if (at < gapAt_) {
        // The glyphs from `at` to the gap go to its far side.
        moveSlots(at + gapLength_, at, gapAt_ - at);
        moved_ += gapAt_ - at;
    } else if (at > gapAt_) {
        moveSlots(gapAt_, gapAt_ + gapLength_, at - gapAt_);
        moved_ += at - gapAt_;
    }
    gapAt_ = at;
}

bool GlyphRunGap::insert(uint32_t at, uint32_t count, uint32_t cluster, LEErrorCode &success)
{
    if (U_FAILURE(success)) {
        return false;
    }
    if (at > run_.size_) {
        reportFault(success, LE_ILLEGAL_ARGUMENT_ERROR);
        return false;
    }
    if (count == 0) {
        return true;
    }
    if (uint64_t{run_.size_} + count > run_.bound_) {
        reportFault(success, LE_BUFFER_OVERFLOW_ERROR);
        return false;
    }
    if (gapLength_ < count) {
        // Room after the run's end, then the glyphs after the gap moved to
        // the new end: reserve keeps the old storage's bytes in place.
        const uint32_t oldCapacity = run_.capacity_;
        const uint32_t tail = run_.size_ - gapAt_;
        if (!run_.reserve(run_.size_ + count, success)) {
            return false;
        }
        const uint32_t widened = run_.capacity_ - oldCapacity;
        moveSlots(gapAt_ + gapLength_ + widened, gapAt_ + gapLength_, tail);
        moved_ += tail;
        gapLength_ += widened;
    }
    moveGap(at);
    for (uint32_t i = 0; i < count; i += 1) {
        run_.glyphs_[at + i] = 0;
        if (run_.clusters_ != nullptr) {
            run_.clusters_[at + i] = cluster;
        }
    }
    gapAt_ += count;
    gapLength_ -= count;
    run_.size_ += count;
    return true;
}

void GlyphRunGap::close()
{
    moveGap(run_.size_);
}

} // namespace zembri_48
