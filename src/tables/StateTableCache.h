// What an extended state table that sees many runs (a plan's) keeps of
// itself: the class of every glyph index and, for each cell of the states
// the machine can reach, what a step needs of its entry (StateEntryCell),
// each checked once, so that a step costs a few loads. Class pages are
// stored only where some glyph's class is not 1, 512 bytes each; cells up
// to kCachedCells, 8 bytes each. A glyph or cell that faults is not
// cached, and is read and reported where a run meets it.
//
// The class pages are filled from the class lookup's records, walked once
// (a segment's or single's glyphs, an array's values), not by a search
// per glyph; records out of the search's order are searched glyph by
// glyph instead, since only the search says what they answer. A budget
// bounds the bytes: a page or row of cells that would pass it is not
// cached, and its glyphs and cells are read from the table.
#ifndef ZEMBRI_TABLES_STATETABLECACHE_H
#define ZEMBRI_TABLES_STATETABLECACHE_H

#include <cstddef>
#include <cstdint>

#include "common/ZembriExport.h"
#include "tables/ExtendedStateTable.h"

namespace zembri_48 {

class ZEMBRI_EXPORT StateTableCache {
public:
    static constexpr uint32_t kCachedCells = 1u << 16;
    // The budget of a cache that may hold all it can.
    static constexpr size_t kUnbounded = ~size_t{0};

    StateTableCache() = default;
    ~StateTableCache();
    StateTableCache(const StateTableCache &) = delete;
    StateTableCache &operator=(const StateTableCache &) = delete;

    // Whether the type's action does nothing for an entry (its bytes, the
    // table's entry size of them): the cells mark such entries so that the
    // machine's loop passes over them.
    using EntryTest = bool (*)(const uint8_t *entry);

    // Makes the caches of `table`, in at most `budget` bytes (bytes()),
    // and has the table read them; the cache must outlive the table's use
    // of them. The class pages come first, then the rows of cells that
    // the rest of the budget holds. `actionFree` may be null: no entry is
    // marked. False when memory runs out: nothing is cached and the table
    // reads its own bytes, as before.
    bool make(ExtendedStateTable &table, EntryTest actionFree, size_t budget = kUnbounded);

    // Has `table` read its own bytes again, and frees the caches.
    void release(ExtendedStateTable &table);

    // The bytes the caches hold.
    size_t bytes() const;

    // The class cached for the glyph's low 16 bits: kClassNotCached where
    // classOf asks the class lookup (a fault, a class too wide for a page,
    // a page past the budget, or no cache).
    uint16_t cachedClass(uint32_t glyph) const;

private:
    bool makeClassPages(const ExtendedStateTable &table, size_t budget);
    bool makeEntryCells(const ExtendedStateTable &table, EntryTest actionFree, uint32_t maxCells);
    void free();

    StateClassPages *classPages_ = nullptr;
    StateEntryCell *entryCells_ = nullptr;
    uint32_t entryCellCount_ = 0;
    uint32_t cachedStates_ = 0;
    uint32_t ownPages_ = 0; // class pages allocated, not shared
};

} // namespace zembri_48

#endif
