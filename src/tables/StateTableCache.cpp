#include "tables/StateTableCache.h"

#include <cstdlib>
#include <cstring>

namespace zembri_48 {

namespace {

// The page of 256 glyphs that all have class 1, the most common by far,
// shared by every cache.
struct OutOfBoundsPage {
    uint16_t classes[ExtendedStateTable::kClassPageSize];
    constexpr OutOfBoundsPage() : classes()
    {
        for (uint16_t &c : classes) {
            c = kClassOutOfBounds;
        }
    }
};
constexpr OutOfBoundsPage kOutOfBoundsPage;

} // namespace

StateTableCache::~StateTableCache() { free(); }

bool StateTableCache::make(ExtendedStateTable &table, EntryTest actionFree)
{
    release(table);
    if (!table.isValid()) {
        return true;
    }
    if (!makeClassPages(table) || !makeEntryCells(table, actionFree)) {
        free();
        return false;
    }
    table.useClassPages(classPages_);
    table.useEntryCells(entryCells_, cachedStates_);
    return true;
}

void StateTableCache::release(ExtendedStateTable &table)
{
    table.useClassPages(nullptr);
    table.useEntryCells(nullptr, 0);
    free();
}

bool StateTableCache::makeClassPages(const ExtendedStateTable &table)
{
    auto *cache = static_cast<StateClassPages *>(std::malloc(sizeof(StateClassPages)));
    if (cache == nullptr) {
        return false;
    }
    uint16_t classes[ExtendedStateTable::kClassPageSize];
    for (uint32_t p = 0; p < 256; p += 1) {
        cache->pages[p] = kOutOfBoundsPage.classes;
    }
    classPages_ = cache;
    for (uint32_t p = 0; p < 256; p += 1) {
        if (p != 255 && table.classLookupMisses(p * 256, p * 256 + 255)) {
            continue; // all class 1: the shared page
        }
        bool common = true;
        for (uint32_t k = 0; k < ExtendedStateTable::kClassPageSize; k += 1) {
            LEErrorCode status = LE_NO_ERROR;
            StateTableFault fault;
            const uint32_t glyphClass = table.lookUpClass(p * 256 + k, status, fault);
            classes[k] = U_FAILURE(status) || glyphClass >= kClassNotCached ? kClassNotCached
                                                                             : static_cast<uint16_t>(glyphClass);
            common = common && classes[k] == kClassOutOfBounds;
        }
        if (common) {
            continue;
        }
        auto *page = static_cast<uint16_t *>(std::malloc(sizeof classes));
        if (page == nullptr) {
            return false;
        }
        std::memcpy(page, classes, sizeof classes);
        cache->pages[p] = page;
    }
    return true;
}

bool StateTableCache::makeEntryCells(const ExtendedStateTable &table, EntryTest actionFree)
{
    // The states a run can reach; past the shape's fault (an entry or cell
    // outside the body) the walk stopped, and the rows it did not reach
    // are read as before.
    const StateTableShape shape = table.shape();
    const uint32_t classes = table.classCount();
    const uint64_t fit = kCachedCells / classes < kCachedStates ? kCachedCells / classes : kCachedStates;
    const uint32_t states = shape.states < fit ? shape.states : static_cast<uint32_t>(fit);
    if (states == 0) {
        return true;
    }
    entryCells_ = static_cast<StateEntryCell *>(std::malloc(size_t{states} * classes * sizeof(StateEntryCell)));
    if (entryCells_ == nullptr) {
        return false;
    }
    for (uint32_t state = 0; state < states; state += 1) {
        for (uint32_t c = 0; c < classes; c += 1) {
            StateEntryCell &cell = entryCells_[size_t{state} * classes + c];
            cell = StateEntryCell{0, 0, 0, 0};
            uint32_t index = 0;
            const uint8_t *entry = table.entryIndex(state, c, index);
            const uint32_t next = entry != nullptr ? readBigEndianWord(entry + kEntryNewStateOffset) : states;
            // Past the cached rows the step reads the state array, and so
            // does the one before it: the next row must be one the cells hold.
            if (next >= states) {
                continue;
            }
            cell.nextRow = static_cast<uint16_t>(next * classes);
            cell.flags = readBigEndianWord(entry + kEntryFlagsOffset);
            cell.entry = static_cast<uint16_t>(index);
            const bool freeOfAction = actionFree != nullptr && actionFree(entry);
            cell.next = static_cast<uint16_t>(next | kCellCached | (freeOfAction ? kCellActionFree : 0) |
                                              (freeOfAction && (cell.flags & kEntryDontAdvance) == 0 ? kCellPlain : 0));
        }
    }
    entryCellCount_ = states * classes;
    cachedStates_ = states;
    return true;
}

size_t StateTableCache::bytes() const
{
    size_t bytes = size_t{entryCellCount_} * sizeof(StateEntryCell);
    if (classPages_ != nullptr) {
        bytes += sizeof(StateClassPages);
        for (const uint16_t *page : classPages_->pages) {
            bytes += page != kOutOfBoundsPage.classes ? ExtendedStateTable::kClassPageSize * sizeof(uint16_t) : 0;
        }
    }
    return bytes;
}

void StateTableCache::free()
{
    std::free(entryCells_);
    entryCells_ = nullptr;
    entryCellCount_ = 0;
    cachedStates_ = 0;
    if (classPages_ == nullptr) {
        return;
    }
    for (const uint16_t *page : classPages_->pages) {
        if (page != kOutOfBoundsPage.classes) {
            std::free(const_cast<uint16_t *>(page));
        }
    }
    std::free(classPages_);
    classPages_ = nullptr;
}

} // namespace zembri_48
