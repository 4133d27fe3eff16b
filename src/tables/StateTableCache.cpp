#include "tables/StateTableCache.h"

#include <cstdlib>
#include <cstring>

#include "tables/LookupRecordSearch.h"
#include "tables/LookupTables.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kPageSize = ExtendedStateTable::kClassPageSize;
constexpr size_t kPageBytes = kPageSize * sizeof(uint16_t);
constexpr uint32_t kLastGlyph = 0xFFFE; // the deleted glyph 0xFFFF is class 2, before any lookup

// A page of 256 classes, all `fill` but the last, glyph 0xFF of the page.
struct ConstantPage {
    uint16_t classes[kPageSize];
    constexpr ConstantPage(uint16_t fill, uint16_t last) : classes()
    {
        for (uint16_t &c : classes) {
            c = fill;
        }
        classes[kPageSize - 1] = last;
    }
};

// The pages every cache shares: class 1, the most common by far; page 255
// with the deleted glyph; and the pages whose glyphs all ask the lookup
// (each faults, or the page is past the budget).
constexpr ConstantPage kOutOfBoundsPage(kClassOutOfBounds, kClassOutOfBounds);
constexpr ConstantPage kDeletedGlyphPage(kClassOutOfBounds, kClassDeletedGlyph);
constexpr ConstantPage kNotCachedPage(kClassNotCached, kClassNotCached);
constexpr ConstantPage kNotCachedDeletedGlyphPage(kClassNotCached, kClassDeletedGlyph);

bool isOwnPage(const uint16_t *page)
{
    return page != kOutOfBoundsPage.classes && page != kDeletedGlyphPage.classes &&
           page != kNotCachedPage.classes && page != kNotCachedDeletedGlyphPage.classes;
}

// The class a cache holds for a lookup's value: lookUpClass's answer, 1
// at or past nClasses, and kClassNotCached for one too wide for a page.
uint16_t cachedClassOf(uint64_t value, uint32_t nClasses)
{
    return value >= nClasses ? static_cast<uint16_t>(kClassOutOfBounds)
           : value >= kClassNotCached ? kClassNotCached
                                      : static_cast<uint16_t>(value);
}

// Fills the pages from spans of glyphs given in increasing order, each
// with the class it caches. A span of class 1 changes nothing; a page is
// allocated when a span first writes to it, while the budget holds one
// more, and is the shared page of glyphs that ask the lookup past it; a
// span that asks the lookup for a whole page gives it that page too.
// Consecutive glyphs of one class are joined into one span first.
class ClassPageFiller {
public:
    // Counts the pages it allocates in `ownPages`.
    ClassPageFiller(StateClassPages &pages, size_t budget, uint32_t &ownPages)
        : pages_(pages), budget_(budget), ownPages_(ownPages)
    {
    }

    // Glyph `glyph` has class `glyphClass` (as cached); false when memory
    // runs out.
    bool add(uint32_t glyph, uint16_t glyphClass) { return add(glyph, glyph, glyphClass); }
    bool add(uint32_t first, uint32_t last, uint16_t glyphClass)
    {
        if (open_ && first == last_ + 1 && glyphClass == class_) {
            last_ = last;
            return true;
        }
        if (open_ && !write()) {
            return false;
        }
        open_ = true;
        first_ = first;
        last_ = last;
        class_ = glyphClass;
        return true;
    }

    // Writes what is left and gives glyph 0xFFFF class 2.
    bool finish()
    {
        if (open_ && !write()) {
            return false;
        }
        open_ = false;
        const uint16_t *&last = pages_.pages[255];
        if (last == kOutOfBoundsPage.classes) {
            last = kDeletedGlyphPage.classes;
        } else if (last == kNotCachedPage.classes) {
            last = kNotCachedDeletedGlyphPage.classes;
        } else {
            const_cast<uint16_t *>(last)[kPageSize - 1] = kClassDeletedGlyph;
        }
        return true;
    }

private:
    bool write()
    {
        if (class_ == kClassOutOfBounds) {
            return true;
        }
        for (uint32_t p = first_ / kPageSize; p <= last_ / kPageSize; p += 1) {
            const uint32_t from = first_ > p * kPageSize ? first_ - p * kPageSize : 0;
            const uint32_t to = last_ < p * kPageSize + kPageSize - 1 ? last_ - p * kPageSize : kPageSize - 1;
            const uint16_t *&page = pages_.pages[p];
            if (page == kNotCachedPage.classes) {
                continue; // past the budget: its glyphs ask the lookup
            }
            if (page == kOutOfBoundsPage.classes) {
                // Page 255's last glyph, the deleted one, is never asked.
                const uint32_t end = p == 255 ? kPageSize - 2 : kPageSize - 1;
                if (class_ == kClassNotCached && from == 0 && to >= end) {
                    page = kNotCachedPage.classes;
                    continue;
                }
                if (budget_ < sizeof kOutOfBoundsPage.classes) {
                    page = kNotCachedPage.classes;
                    continue;
                }
                auto *own = static_cast<uint16_t *>(std::malloc(sizeof kOutOfBoundsPage.classes));
                if (own == nullptr) {
                    return false;
                }
                std::memcpy(own, kOutOfBoundsPage.classes, sizeof kOutOfBoundsPage.classes);
                budget_ -= sizeof kOutOfBoundsPage.classes;
                ownPages_ += 1;
                page = own;
            }
            auto *own = const_cast<uint16_t *>(page);
            for (uint32_t k = from; k <= to; k += 1) {
                own[k] = class_;
            }
        }
        return true;
    }

    StateClassPages &pages_;
    size_t budget_;
    uint32_t &ownPages_;
    bool open_ = false;
    uint32_t first_ = 0;
    uint32_t last_ = 0;
    uint16_t class_ = 0;
};

// Formats 2, 4 and 6: the glyphs each record answers for the search, and
// their classes. False with `searched` set for records out of the
// search's order, which only the search itself can answer for.
template <class Record, class ClassesOf>
bool fillFromRecords(const LETableReference &lookup, ClassPageFiller &filler, bool &searched, ClassesOf classesOf)
{
    LEErrorCode status = LE_NO_ERROR;
    const LookupRecords<Record> records = resolveLookupRecords<Record>(lookup, status);
    if (U_FAILURE(status)) {
        // A head outside the lookup, or records claimed past it: the
        // search reports it for every glyph.
        return filler.add(0, kLastGlyph, kClassNotCached);
    }
    if (!lookup_search::inSearchOrder(records)) {
        searched = true;
        return false;
    }
    return lookup_search::forEachAnsweredSpan(
        records, [&](const Record &record, uint32_t first, uint32_t last) {
            return classesOf(record, first, last < kLastGlyph ? last : kLastGlyph);
        });
}

// Formats 0, 8 and 10: each value of the array, or a fault for one the
// head claims outside the lookup.
template <class Table>
bool fillFromArray(const LETableReference &lookup, uint32_t glyphCount, uint32_t nClasses, ClassPageFiller &filler)
{
    LEErrorCode status = LE_NO_ERROR;
    const LEReferenceTo<Table> table(lookup, status);
    if (U_FAILURE(status)) {
        return filler.add(0, kLastGlyph, kClassNotCached);
    }
    if (table.isEmpty()) {
        return true;
    }
    const LookupValueArray array = table->valueArray(lookup, glyphCount, status);
    if (U_FAILURE(status)) {
        return filler.add(0, kLastGlyph, kClassNotCached);
    }
    const uint32_t upToLastGlyph = kLastGlyph + 1 > array.first ? kLastGlyph + 1 - array.first : 0;
    const uint32_t count = array.count < upToLastGlyph ? array.count : upToLastGlyph;
    for (uint32_t index = 0; index < count; index += 1) {
        const uint16_t glyphClass =
            index < array.inside
                ? cachedClassOf(readLookupValue(array.values + uintptr_t{index} * array.size, array.size), nClasses)
                : kClassNotCached;
        if (!filler.add(array.first + index, glyphClass)) {
            return false;
        }
    }
    return true;
}

// The original form's class array: each byte inside the body, and the
// glyphs it claims past the body asking lookUpClass, which reports them.
bool fillFromClassArray(const ExtendedStateTable &table, ClassPageFiller &filler)
{
    const uint32_t first = table.classArrayFirst();
    for (uint32_t k = 0; k < table.classArrayCount() && first + k <= kLastGlyph; k += 1) {
        LEErrorCode status = LE_NO_ERROR;
        StateTableFault fault;
        const uint32_t glyphClass = table.lookUpClass(first + k, status, fault);
        if (!filler.add(first + k, U_FAILURE(status) ? kClassNotCached : cachedClassOf(glyphClass, table.classCount()))) {
            return false;
        }
    }
    return true;
}

// The lookup's classes from its records; false with `searched` set when
// they must be searched for glyph by glyph.
bool fillFromLookup(const ExtendedStateTable &table, ClassPageFiller &filler, bool &searched)
{
    if (table.form() == StateTableForm::original) {
        return fillFromClassArray(table, filler);
    }
    const LETableReference &lookup = table.classLookup();
    const uint32_t nClasses = table.classCount();
    uint16_t format = 0;
    if (!wordAt(lookup, 0, format)) {
        return filler.add(0, kLastGlyph, kClassNotCached);
    }
    const auto constantValue = [&](const auto &record, uint32_t first, uint32_t last) {
        return filler.add(first, last, cachedClassOf(readBigEndianWord(record.value.bytes), nClasses));
    };
    switch (format) {
    case ltfSimpleArray:
        return fillFromArray<SimpleArrayLookupTable>(lookup, table.glyphCount(), nClasses, filler);
    case ltfTrimmedArray:
        return fillFromArray<TrimmedArrayLookupTable>(lookup, table.glyphCount(), nClasses, filler);
    case ltfExtendedTrimmedArray:
        return fillFromArray<ExtendedTrimmedArrayLookupTable>(lookup, table.glyphCount(), nClasses, filler);
    case ltfSegmentSingle: return fillFromRecords<LookupSegment>(lookup, filler, searched, constantValue);
    case ltfSingleTable: return fillFromRecords<LookupSingle>(lookup, filler, searched, constantValue);
    case ltfSegmentArray: {
        const int64_t limit = lookup.hasBounds() ? int64_t{lookup.length} : INT64_MAX;
        return fillFromRecords<LookupSegment>(
            lookup, filler, searched, [&](const LookupSegment &segment, uint32_t first, uint32_t last) {
                const int64_t arrayStart = lookupSegmentArrayStart(segment);
                for (uint32_t glyph = first; glyph <= last; glyph += 1) {
                    int64_t entry;
                    const uint16_t glyphClass =
                        lookupSegmentEntry(arrayStart, segment, glyph, limit, entry)
                            ? cachedClassOf(readBigEndianWord(lookup.start + entry), nClasses)
                            : kClassNotCached;
                    if (!filler.add(glyph, glyphClass)) {
                        return false;
                    }
                }
                return true;
            });
    }
    default: return true; // no format the lookup reads: class 1
    }
}

// The classes from a search per glyph of every page a record may cover.
bool fillBySearch(const ExtendedStateTable &table, ClassPageFiller &filler)
{
    for (uint32_t p = 0; p < 256; p += 1) {
        if (table.classLookupMisses(p * kPageSize, p * kPageSize + kPageSize - 1)) {
            continue;
        }
        for (uint32_t k = 0; k < kPageSize; k += 1) {
            LEErrorCode status = LE_NO_ERROR;
            StateTableFault fault;
            const uint32_t glyphClass = table.lookUpClass(p * kPageSize + k, status, fault);
            if (!filler.add(p * kPageSize + k, U_FAILURE(status) ? kClassNotCached
                                                                 : cachedClassOf(glyphClass, table.classCount()))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

StateTableCache::~StateTableCache() { free(); }

bool StateTableCache::make(ExtendedStateTable &table, EntryTest actionFree, size_t budget)
{
    release(table);
    if (!table.isValid()) {
        return true;
    }
    if (!makeClassPages(table, budget)) {
        free();
        return false;
    }
    const size_t left = (budget - bytes()) / sizeof(StateEntryCell);
    if (!makeEntryCells(table, actionFree, left < kCachedCells ? static_cast<uint32_t>(left) : kCachedCells)) {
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

bool StateTableCache::makeClassPages(const ExtendedStateTable &table, size_t budget)
{
    if (budget < sizeof(StateClassPages)) {
        return true; // no room for the page index: classOf asks the lookup
    }
    auto *cache = static_cast<StateClassPages *>(std::malloc(sizeof(StateClassPages)));
    if (cache == nullptr) {
        return false;
    }
    for (const uint16_t *&page : cache->pages) {
        page = kOutOfBoundsPage.classes;
    }
    classPages_ = cache;
    ClassPageFiller filler(*cache, budget - sizeof(StateClassPages), ownPages_);
    bool searched = false;
    if (!fillFromLookup(table, filler, searched)) {
        if (!searched || !fillBySearch(table, filler)) {
            return false;
        }
    }
    return filler.finish();
}

uint16_t StateTableCache::cachedClass(uint32_t glyph) const
{
    return classPages_ == nullptr ? kClassNotCached : classPages_->pages[(glyph >> 8) & 0xFFu][glyph & 0xFFu];
}

bool StateTableCache::makeEntryCells(const ExtendedStateTable &table, EntryTest actionFree, uint32_t maxCells)
{
    // The states a run can reach; past the shape's fault (an entry or cell
    // outside the body) the walk stopped, and the rows it did not reach
    // are read as before.
    const StateTableShape shape = table.shape();
    const uint32_t classes = table.classCount();
    const uint64_t fit = maxCells / classes < kCachedStates ? maxCells / classes : kCachedStates;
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
            const uint32_t next = entry != nullptr ? table.nextState(entry) : states;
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
    const size_t pages = classPages_ != nullptr ? sizeof(StateClassPages) + size_t{ownPages_} * kPageBytes : 0;
    return size_t{entryCellCount_} * sizeof(StateEntryCell) + pages;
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
    for (uint32_t p = 0; p < 256 && ownPages_ != 0; p += 1) {
        const uint16_t *page = classPages_->pages[p];
        if (isOwnPage(page)) {
            std::free(const_cast<uint16_t *>(page));
            ownPages_ -= 1;
        }
    }
    std::free(classPages_);
    classPages_ = nullptr;
}

} // namespace zembri_48
