#include "morph/GlyphRun.h"

#include <cstdlib>
#include <cstring>

#include "common/ReportFault.h"

namespace zembri_48 {

namespace {

uint32_t boundFor(uint32_t count)
{
    const uint64_t grown = uint64_t{count} * GlyphRun::kGrowthFactor;
    if (grown < GlyphRun::kMinimumBound) {
        return GlyphRun::kMinimumBound;
    }
    return grown > GlyphRun::kMaximumBound ? GlyphRun::kMaximumBound : static_cast<uint32_t>(grown);
}

uint64_t budgetFor(uint32_t count, uint32_t perGlyph, uint32_t minimum)
{
    const uint64_t budget = uint64_t{count} * perGlyph;
    return budget < minimum ? minimum : budget;
}

// Whether any of the glyphs is the deleted glyph: no early exit, so that
// the loop vectorizes and costs a small part of the scan it saves.
bool holdsDeleted(const uint32_t *glyphs, uint32_t count)
{
    uint32_t any = 0;
    for (uint32_t i = 0; i < count; i += 1) {
        any |= GlyphRun::isDeletedGlyph(glyphs[i]) ? 1u : 0u;
    }
    return any != 0;
}

} // namespace

void GlyphRun::startWork()
{
    work_.steps = budgetFor(size_, kDontAdvanceStepsPerGlyph, kDontAdvanceMinimumSteps);
    work_.stepsLeft = work_.steps;
    work_.moves = budgetFor(size_, kInsertionMovesPerGlyph, kInsertionMinimumMoves);
    work_.movesLeft = work_.moves;
}

GlyphRun::GlyphRun(uint32_t *glyphs, uint32_t *clusters, uint32_t count, uint32_t capacity)
    : glyphs_(glyphs), clusters_(clusters), size_(count), capacity_(capacity), owned_(false)
{
    if (glyphs_ == nullptr || size_ > capacity_) {
        size_ = 0;
        capacity_ = glyphs_ == nullptr ? 0 : capacity_;
    }
    setBound(boundFor(size_));
    mayHoldDeleted_ = holdsDeleted(glyphs_, size_);
    startWork();
}

GlyphRun::~GlyphRun()
{
    if (owned_) {
        std::free(glyphs_);
        std::free(clusters_);
    }
}

GlyphRun::GlyphRun(GlyphRun &&other) noexcept
    : glyphs_(other.glyphs_),
      clusters_(other.clusters_),
      size_(other.size_),
      capacity_(other.capacity_),
      bound_(other.bound_),
      owned_(other.owned_),
      mayHoldDeleted_(other.mayHoldDeleted_),
      work_(other.work_)
{
    other.forget();
}

GlyphRun &GlyphRun::operator=(GlyphRun &&other) noexcept
{
    if (this != &other) {
        if (owned_) {
            std::free(glyphs_);
            std::free(clusters_);
        }
        glyphs_ = other.glyphs_;
        clusters_ = other.clusters_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        bound_ = other.bound_;
        owned_ = other.owned_;
        mayHoldDeleted_ = other.mayHoldDeleted_;
        work_ = other.work_;
        other.forget();
    }
    return *this;
}

void GlyphRun::forget()
{
    glyphs_ = nullptr;
    clusters_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    bound_ = kMinimumBound;
    owned_ = true;
    mayHoldDeleted_ = false;
    startWork();
}

void GlyphRun::setBound(uint32_t bound)
{
    bound_ = bound > kMaximumBound ? kMaximumBound : bound;
    if (!owned_ && bound_ > capacity_) {
        bound_ = capacity_;
    }
}

bool GlyphRun::reserve(uint32_t capacity, LEErrorCode &success)
{
    if (capacity <= capacity_) {
        return true;
    }
    if (!owned_ || capacity > bound_) {
        reportFault(success, LE_BUFFER_OVERFLOW_ERROR);
        return false;
    }
    // Doubling keeps a run of insertions linear; the bound caps it.
    uint64_t grown = capacity_ < 16 ? 16 : uint64_t{capacity_} * 2;
    if (grown < capacity) {
        grown = capacity;
    }
    if (grown > bound_) {
        grown = bound_;
    }
    const size_t bytes = static_cast<size_t>(grown) * sizeof(uint32_t);
    auto *glyphs = static_cast<uint32_t *>(std::realloc(glyphs_, bytes));
    if (glyphs == nullptr) {
        reportFault(success, LE_MEMORY_ALLOCATION_ERROR);
        return false;
    }
    glyphs_ = glyphs;
    auto *clusters = static_cast<uint32_t *>(std::realloc(clusters_, bytes));
    if (clusters == nullptr) {
        // The glyphs' larger block is kept; the capacity stays the old one.
        reportFault(success, LE_MEMORY_ALLOCATION_ERROR);
        return false;
    }
    clusters_ = clusters;
    capacity_ = static_cast<uint32_t>(grown);
    return true;
}

void GlyphRun::assign(const uint32_t *glyphs, const uint32_t *clusters, uint32_t count, LEErrorCode &success)
{
    if (U_FAILURE(success)) {
        return;
    }
    if (count != 0 && glyphs == nullptr) {
        reportFault(success, LE_ILLEGAL_ARGUMENT_ERROR);
        return;
    }
    const uint32_t bound = owned_ ? boundFor(count) : (boundFor(count) < capacity_ ? boundFor(count) : capacity_);
    if (count > bound) {
        reportFault(success, LE_BUFFER_OVERFLOW_ERROR);
        return;
    }
    bound_ = bound;
    if (!reserve(count, success)) {
        return;
    }
    if (count != 0) {
        std::memmove(glyphs_, glyphs, size_t{count} * sizeof(uint32_t));
    }
    for (uint32_t i = 0; i < count && clusters_ != nullptr; i += 1) {
        clusters_[i] = clusters == nullptr ? i : clusters[i];
    }
    size_ = count;
    mayHoldDeleted_ = holdsDeleted(glyphs_, size_);
    startWork();
}

bool GlyphRun::insert(uint32_t at, uint32_t count, uint32_t cluster, LEErrorCode &success)
{
    if (U_FAILURE(success)) {
        return false;
    }
    if (at > size_) {
        reportFault(success, LE_ILLEGAL_ARGUMENT_ERROR);
        return false;
    }
    if (count == 0) {
        return true;
    }
    if (uint64_t{size_} + count > bound_) {
        reportFault(success, LE_BUFFER_OVERFLOW_ERROR);
        return false;
    }
    if (!reserve(size_ + count, success)) {
        return false;
    }
    const size_t tail = size_t{size_ - at} * sizeof(uint32_t);
    std::memmove(glyphs_ + at + count, glyphs_ + at, tail);
    std::memset(glyphs_ + at, 0, size_t{count} * sizeof(uint32_t));
    if (clusters_ != nullptr) {
        std::memmove(clusters_ + at + count, clusters_ + at, tail);
        for (uint32_t i = 0; i < count; i += 1) {
            clusters_[at + i] = cluster;
        }
    }
    size_ += count;
    return true;
}

void GlyphRun::erase(uint32_t at, uint32_t count)
{
    if (at >= size_ || count == 0) {
        return;
    }
    if (count > size_ - at) {
        count = size_ - at;
    }
    const size_t tail = size_t{size_ - at - count} * sizeof(uint32_t);
    std::memmove(glyphs_ + at, glyphs_ + at + count, tail);
    if (clusters_ != nullptr) {
        std::memmove(clusters_ + at, clusters_ + at + count, tail);
    }
    size_ -= count;
}

void GlyphRun::reverse() { reverse(0, size_); }

void GlyphRun::reverse(uint32_t begin, uint32_t end)
{
    if (end > size_) {
        end = size_;
    }
    for (uint32_t i = begin, j = end; i + 1 < j; i += 1, j -= 1) {
        const uint32_t glyph = glyphs_[i];
        glyphs_[i] = glyphs_[j - 1];
        glyphs_[j - 1] = glyph;
        if (clusters_ != nullptr) {
            const uint32_t cluster = clusters_[i];
            clusters_[i] = clusters_[j - 1];
            clusters_[j - 1] = cluster;
        }
    }
}

void GlyphRun::mergeClusters(uint32_t begin, uint32_t end)
{
    if (clusters_ == nullptr || end > size_ || end - begin < 2 || begin >= end) {
        return;
    }
    uint32_t lowest = clusters_[begin];
    for (uint32_t i = begin + 1; i < end; i += 1) {
        lowest = clusters_[i] < lowest ? clusters_[i] : lowest;
    }
    // Glyphs beside the range that share its edge clusters come along, so
    // that no cluster is split between two groups; an edge that already
    // holds the lowest cluster shares it with its neighbours unchanged, and
    // they are not walked, so that a merge costs the glyphs it changes.
    if (clusters_[begin] != lowest) {
        while (begin > 0 && clusters_[begin - 1] == clusters_[begin]) {
            begin -= 1;
        }
    }
    if (clusters_[end - 1] != lowest) {
        while (end < size_ && clusters_[end] == clusters_[end - 1]) {
            end += 1;
        }
    }
    for (uint32_t i = begin; i < end; i += 1) {
        clusters_[i] = lowest;
    }
}

void GlyphRun::removeDeleted(bool backward)
{
    // A run that holds none, as most do even after a pass that might have
    // written one, is found so by the scan that vectorizes, not by the
    // removal's glyph-by-glyph search for the first.
    if (!holdsDeleted(glyphs_, size_)) {
        mayHoldDeleted_ = false;
        return;
    }
    if (backward) {
        removeDeletedIn<true>();
    } else {
        removeDeletedIn<false>();
    }
    mayHoldDeleted_ = false;
}

// The removal written once for both directions: `at(j)` is the stored
// position of the j-th glyph in the order the rules read. Backward, the
// kept glyphs are gathered at the run's end and moved to its start.
template <bool backward>
void GlyphRun::removeDeletedIn()
{
    const uint32_t n = size_;
    const auto at = [n](uint32_t j) { return backward ? n - 1 - j : j; };
    // The glyphs before the first deleted one stay where they are: most
    // runs have none, and are only read.
    uint32_t first = 0;
    while (first < n && !isDeleted(at(first))) {
        first += 1;
    }
    if (first == n) {
        return;
    }
    uint32_t kept = first;
    for (uint32_t i = first; i < n; i += 1) {
        if (!isDeleted(at(i))) {
            glyphs_[at(kept)] = glyphs_[at(i)];
            if (clusters_ != nullptr) {
                clusters_[at(kept)] = clusters_[at(i)];
            }
            kept += 1;
            continue;
        }
        if (clusters_ == nullptr) {
            continue;
        }
        const uint32_t cluster = clusters_[at(i)];
        if (i + 1 < n && clusters_[at(i + 1)] == cluster) {
            continue; // the next glyph carries the cluster on
        }
        if (kept > 0) {
            // The previous kept glyph's whole cluster group takes the lower value.
            const uint32_t previous = clusters_[at(kept - 1)];
            if (cluster < previous) {
                for (uint32_t k = kept; k > 0 && clusters_[at(k - 1)] == previous; k -= 1) {
                    clusters_[at(k - 1)] = cluster;
                }
            }
            continue;
        }
        if (i + 1 < n) {
            // At the run's start: the next glyph joins the removed glyph's cluster.
            const uint32_t next = clusters_[at(i + 1)];
            const uint32_t lowest = cluster < next ? cluster : next;
            for (uint32_t k = i + 1; k < n && clusters_[at(k)] == next; k += 1) {
                clusters_[at(k)] = lowest;
            }
        }
    }
    if (backward && kept != 0) {
        std::memmove(glyphs_, glyphs_ + (n - kept), size_t{kept} * sizeof(uint32_t));
        if (clusters_ != nullptr) {
            std::memmove(clusters_, clusters_ + (n - kept), size_t{kept} * sizeof(uint32_t));
        }
    }
    size_ = kept;
}

} // namespace zembri_48
