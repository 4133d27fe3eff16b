// The state table that begins the body of every state-machine subtable
// (rearrangement, contextual, ligature, insertion), in either of its two
// forms: the extended one of 'morx' (STXHeader, a class lookup, 16-bit
// cells, newState a row) and the original one of 'mort' (STHeader, a
// class array of bytes, byte cells, newState a byte offset). One reader
// for both: the processors, the cache and the machine's loop see rows,
// classes and entries, whichever form holds them.
//
// No count of states or entries is stored in the font, so each cell and
// entry is checked against the body as it is read; a read that fails names
// what it wanted in a StateTableFault.
#ifndef ZEMBRI_TABLES_EXTENDEDSTATETABLE_H
#define ZEMBRI_TABLES_EXTENDEDSTATETABLE_H

#include <cstddef>
#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ReportFault.h"
#include "common/ZembriExport.h"
#include "tables/BigEndianWords.h"
#include "tables/LETableReference.h"
#include "tables/LookupValue.h"
#include "tables/StateTableFault.h"

namespace zembri_48 {

struct STXHeader {
    BigEndianUInt32 nClasses;         // cells in a row of the state array, the 4 predefined classes included
    BigEndianUInt32 classTableOffset; // these three from the header's first byte
    BigEndianUInt32 stateArrayOffset;
    BigEndianUInt32 entryTableOffset;
};

static_assert(sizeof(STXHeader) == 16 && alignof(STXHeader) == 1, "STXHeader layout");

// The original form's header ('mort'): the same four fields in 16 bits.
struct STHeader {
    BigEndianUInt16 nClasses; // bytes in a row of the state array
    BigEndianUInt16 classTableOffset;
    BigEndianUInt16 stateArrayOffset;
    BigEndianUInt16 entryTableOffset;
};

static_assert(sizeof(STHeader) == 8 && alignof(STHeader) == 1, "STHeader layout");

// The original form's class table: firstGlyph, nGlyphs, then a byte of
// class for each glyph from firstGlyph on.
constexpr uint32_t kClassArrayHeadSize = 4;

enum class StateTableForm : uint8_t {
    extended, // 'morx'
    original  // 'mort'
};

// The predefined classes.
constexpr uint32_t kClassEndOfText = 0;
constexpr uint32_t kClassOutOfBounds = 1;
constexpr uint32_t kClassDeletedGlyph = 2;

// Every entry begins with these two words; a type's payload follows.
constexpr uint32_t kEntryNewStateOffset = 0;
constexpr uint32_t kEntryFlagsOffset = 2;
constexpr uint16_t kEntryDontAdvance = 0x4000;

// The class of every glyph index, made once for a table that sees many
// runs: 256 pages of 256 classes, by the glyph's low 16 bits.
// kClassNotCached sends classOf to the class lookup: a glyph whose lookup
// faults, so that the fault is reported where the run meets it, or a
// class too wide for a page.
constexpr uint16_t kClassNotCached = 0xFFFF;
struct StateClassPages {
    const uint16_t *pages[256]; // each of 256 classes
};

// A cell of the state array as a table that sees many runs keeps it
// (StateTableCache): what a step needs of its entry, read and checked
// once, with the next state's row found beforehand, so that a step costs
// a class load, a cell load and a branch, and the next cell's address
// waits on one load rather than on a cell, an entry and a multiply.
struct StateEntryCell {
    uint16_t nextRow; // the next state × nClasses: where its row begins
    uint16_t next;    // the next state, and the marks below
    uint16_t flags;   // the entry's flags, in host order
    uint16_t entry;   // the entry's index
};
static_assert(sizeof(StateEntryCell) == 8, "StateEntryCell layout");

// The marks of StateEntryCell::next. A cell without kCellCached sends the
// step to the state array: a cell or entry that faults, so that the fault
// is reported where the run meets it, or one whose next state is not
// cached. kCellActionFree: the type's action has nothing to do for the
// entry (its flags and payload ask for nothing). kCellPlain: action-free
// and without dontAdvance, a step that only moves on.
constexpr uint16_t kCellCached = 0x8000;
constexpr uint16_t kCellActionFree = 0x4000;
constexpr uint16_t kCellPlain = 0x2000;
constexpr uint16_t kCellStateMask = 0x1FFF;
// The states the cells may hold, below the marks.
constexpr uint32_t kCachedStates = kCellStateMask + 1;
// The row of a state the cells do not hold.
constexpr uint32_t kUncachedRow = 0xFFFFFFFFu;

class ZEMBRI_EXPORT ExtendedStateTable {
public:
    static constexpr uint32_t kClassPageSize = 256;
    // A searched class lookup of at most this many records has its range
    // of covered glyphs found when the table is made (a scan of them, on
    // every call of the one-call driver), so that the glyphs outside it,
    // most glyphs of a text for most machines, are not searched for.
    static constexpr uint32_t kClassRangeRecords = 256;

    // A table that holds nothing: every read fails.
    ExtendedStateTable() : body_(nullptr, 0) {}

    // `body` spans the subtable from its STXHeader (subtable byte 12) to
    // its end; `entrySize` is the type's entry size; `glyphCount` bounds a
    // format-0 class lookup. Checks that the body holds the header, that
    // nClasses is at least 4 and its row stride fits 32 bits, and that the
    // class lookup's format word lies inside the body. On a fault
    // `success` holds LE_OUT_OF_BOUNDS_ERROR, `fault` says why, and the
    // table holds nothing.
    ExtendedStateTable(const LETableReference &body, uint32_t entrySize, uint32_t glyphCount, LEErrorCode &success,
                       StateTableFault &fault)
        : ExtendedStateTable(StateTableForm::extended, body, entrySize, glyphCount, success, fault)
    {
    }
    // The same for a body of either form: for the original one, `body`
    // spans the subtable from its STHeader (subtable byte 8), and the
    // class table's head (firstGlyph, nGlyphs) must lie inside it.
    ExtendedStateTable(StateTableForm form, const LETableReference &body, uint32_t entrySize, uint32_t glyphCount,
                       LEErrorCode &success, StateTableFault &fault);

    bool isValid() const { return body_.isValid(); }
    StateTableForm form() const { return form_; }
    uint32_t classCount() const { return nClasses_; }
    uint32_t entrySize() const { return entrySize_; }
    const LETableReference &body() const { return body_; }

    // classOf and entry below, with what they read on every step copied
    // out of the table, for a loop that keeps it in registers: the run's
    // stores might otherwise alias the table, and clang reloads every
    // field on every step.
    class Steps {
    public:
        explicit Steps(const ExtendedStateTable &table)
            : table_(table),
              classPages_(table.classPages_),
              entryCells_(table.entryCells_),
              cachedCells_(table.cachedStates_ * table.nClasses_),
              classLimit_(table.classPages_ == nullptr ? 0
                          : table.nClasses_ < kClassNotCached ? table.nClasses_
                                                              : kClassNotCached),
              cachedStates_(table.cachedStates_),
              nClasses_(table.nClasses_),
              entrySize_(table.entrySize_),
              entries_(reinterpret_cast<uintptr_t>(table.body_.start) + table.entryTable_)
        {
        }

        // The state an entry's newState names (ExtendedStateTable::nextState).
        uint32_t nextState(const uint8_t *entry) const { return table_.nextState(entry); }

        // The class the pages hold for `glyph`, kClassNotCached where
        // lookUpClass must be asked.
        uint32_t cachedClassOf(uint32_t glyph) const
        {
            return classPages_ != nullptr ? classPages_->pages[(glyph >> 8) & 0xFFu][glyph & 0xFFu]
                                          : kClassNotCached;
        }

        uint32_t classOf(uint32_t glyph, LEErrorCode &success, StateTableFault &fault) const
        {
            const uint32_t cached = cachedClassOf(glyph);
            return cached != kClassNotCached ? cached : table_.lookUpClass(glyph, success, fault);
        }

        // The first cell of `state`'s row in the cached cells (state ×
        // nClasses), or kUncachedRow for a state they do not hold.
        uint32_t rowOf(uint32_t state) const { return state < cachedStates_ ? state * nClasses_ : kUncachedRow; }

        // Whether `row` (rowOf) begins a row of the cached cells: a row
        // below cachedCells_ is one.
        bool cachesRow(uint32_t row) const { return row < cachedCells_; }

        // Whether cachedClassOf gave a class below nClasses: not
        // kClassNotCached, nor anything when no pages are cached.
        bool cachesClass(uint32_t glyphClass) const { return glyphClass < classLimit_; }

        // The cell of class `glyphClass` in the cached row that begins at
        // `row`: cachesRow(row) and cachesClass(glyphClass) keep it inside
        // the cells.
        const StateEntryCell &cellIn(uint32_t row, uint32_t glyphClass) const
        {
            return entryCells_[row + glyphClass];
        }

        // The cached cell of class `glyphClass` in the row that begins at
        // `row` (rowOf), or null where the step must read the state array.
        const StateEntryCell *cell(uint32_t row, uint32_t glyphClass) const
        {
            if (cachesRow(row) && glyphClass < nClasses_) {
                const StateEntryCell *cell = &cellIn(row, glyphClass);
                if ((cell->next & kCellCached) != 0) {
                    return cell;
                }
            }
            return nullptr;
        }

        // The bytes of a cached cell's entry.
        const uint8_t *entryOf(const StateEntryCell &cell) const
        {
            return reinterpret_cast<const uint8_t *>(entries_ + uintptr_t{cell.entry} * entrySize_);
        }

        const uint8_t *entry(uint32_t state, uint32_t glyphClass, LEErrorCode &success, StateTableFault &fault) const
        {
            const StateEntryCell *cached = cell(rowOf(state), glyphClass);
            return cached != nullptr ? entryOf(*cached) : table_.lookUpEntry(state, glyphClass, success, fault);
        }

        uint32_t lookUpClass(uint32_t glyph, LEErrorCode &success, StateTableFault &fault) const
        {
            return table_.lookUpClass(glyph, success, fault);
        }

        const uint8_t *lookUpEntry(uint32_t state, uint32_t glyphClass, LEErrorCode &success,
                                   StateTableFault &fault) const
        {
            return table_.lookUpEntry(state, glyphClass, success, fault);
        }

    private:
        const ExtendedStateTable &table_;
        const StateClassPages *classPages_;
        const StateEntryCell *entryCells_;
        uint32_t cachedCells_;
        uint32_t classLimit_; // cachesClass's bound
        uint32_t cachedStates_;
        uint32_t nClasses_;
        uint32_t entrySize_;
        uintptr_t entries_; // the entry table's address
    };

    // The class of a glyph: 2 for the deleted glyph 0xFFFF, else the class
    // lookup's value, 1 where it holds none or one at or past nClasses. A
    // broken class lookup is a fault.
    uint32_t classOf(uint32_t glyph, LEErrorCode &success, StateTableFault &fault) const
    {
        return Steps(*this).classOf(glyph, success, fault);
    }

    // The state (row) that an entry's newState names: the extended form
    // stores the row; the original form a byte offset from the body's
    // first byte, the row's start in the state array, whose row is
    // (newState − stateArray) / nClasses, truncated toward zero as
    // hb-shape has it. A row before the array (negative, kept in the
    // 32 bits as its two's complement) is one no cache holds; its cells
    // are read, each proven inside the body, like any other's.
    uint32_t nextState(const uint8_t *entry) const
    {
        const uint32_t newState = readBigEndianWord(entry + kEntryNewStateOffset);
        if (form_ == StateTableForm::extended) {
            return newState;
        }
        return static_cast<uint32_t>((static_cast<int64_t>(newState) - static_cast<int64_t>(stateArray_)) /
                                     static_cast<int64_t>(nClasses_));
    }

    // The original form's class array: its first glyph and its glyph
    // count (the glyphs classLookupMisses does not miss).
    uint32_t classArrayFirst() const { return classLow_; }
    uint32_t classArrayCount() const { return classHigh_ >= classLow_ ? classHigh_ - classLow_ + 1 : 0; }

    // Whether no record of a searched class lookup covers glyphs `first`
    // to `last` (low 16 bits): lookUpClass gives each of them class 1, but
    // the deleted glyph 0xFFFF class 2.
    bool classLookupMisses(uint32_t first, uint32_t last) const { return last < classLow_ || first > classHigh_; }

    // classOf through the class lookup, whatever is cached.
    uint32_t lookUpClass(uint32_t glyph, LEErrorCode &success, StateTableFault &fault) const;

    // What lookUpClass reads, for a cache that reads it all at once: the
    // class lookup (its format word inside) and the glyph count that
    // bounds a format-0 one.
    const LETableReference &classLookup() const { return classLookup_; }
    uint32_t glyphCount() const { return glyphCount_; }

    // Has classOf read `pages`, made from lookUpClass, which must outlive
    // the table; null reads the lookup again.
    void useClassPages(const StateClassPages *pages) { classPages_ = pages; }

    // The entry that state `state` takes on class `glyphClass`, or null
    // with the fault reported when the cell or the entry lies outside the
    // body.
    const uint8_t *entry(uint32_t state, uint32_t glyphClass, LEErrorCode &success, StateTableFault &fault) const
    {
        return Steps(*this).entry(state, glyphClass, success, fault);
    }

    // entry through the state array, whatever is cached.
    const uint8_t *lookUpEntry(uint32_t state, uint32_t glyphClass, LEErrorCode &success,
                               StateTableFault &fault) const;

    // Has entry read `cells`, made from lookUpEntry for the first `states`
    // rows (nClasses cells each, at most kCachedStates rows), which must
    // outlive the table.
    void useEntryCells(const StateEntryCell *cells, uint32_t states)
    {
        entryCells_ = cells;
        cachedStates_ = cells != nullptr ? states : 0;
    }

    // Whether useEntryCells gave the table cells.
    bool cachesCells() const { return cachedStates_ != 0; }

    // The entry of a cell, as lookUpEntry gives it, and its index, for a
    // cache: null where lookUpEntry would report a fault.
    const uint8_t *entryIndex(uint32_t state, uint32_t glyphClass, uint32_t &index) const;

    // The table's classes, reachable states and entries (above).
    StateTableShape shape() const;

    // `size` bytes at `offset` of the body, or null when they do not lie
    // inside it: for the tables a type adds after the header.
    const uint8_t *bytesAt(uint64_t offset, uint64_t size) const;

    // A reference from `offset` of the body to its end (cleared when the
    // offset lies outside): for lookups that a type's header locates.
    LETableReference tailAt(uint64_t offset) const;

private:
    // The cell's offset in the body; past any body for a row before the
    // original form's array that lies before the body's first byte. The
    // form is a template argument on the paths a run takes, so that the
    // extended form's reads are what they were before the other form.
    template <StateTableForm Form>
    uint64_t cellOffsetIn(uint32_t state, uint32_t glyphClass) const
    {
        if (Form == StateTableForm::extended) {
            return stateArray_ + 2 * (uint64_t{state} * nClasses_ + glyphClass);
        }
        const int64_t at = static_cast<int64_t>(stateArray_) +
                           int64_t{static_cast<int32_t>(state)} * int64_t{nClasses_} + int64_t{glyphClass};
        return at < 0 ? ~uint64_t{0} : static_cast<uint64_t>(at);
    }
    template <StateTableForm Form>
    static constexpr uint32_t cellSizeIn()
    {
        return Form == StateTableForm::extended ? 2 : 1;
    }
    // The entry index a cell's bytes hold.
    template <StateTableForm Form>
    static uint32_t cellValueIn(const uint8_t *cell)
    {
        return Form == StateTableForm::extended ? readBigEndianWord(cell) : uint32_t{cell[0]};
    }
    uint64_t cellOffset(uint32_t state, uint32_t glyphClass) const
    {
        return form_ == StateTableForm::extended ? cellOffsetIn<StateTableForm::extended>(state, glyphClass)
                                                 : cellOffsetIn<StateTableForm::original>(state, glyphClass);
    }
    uint32_t cellSize() const { return form_ == StateTableForm::extended ? 2 : 1; }
    uint32_t cellValue(const uint8_t *cell) const
    {
        return form_ == StateTableForm::extended ? cellValueIn<StateTableForm::extended>(cell)
                                                 : cellValueIn<StateTableForm::original>(cell);
    }
    template <StateTableForm Form>
    inline ZEMBRI_ALWAYS_INLINE const uint8_t *lookUpEntryIn(uint32_t state, uint32_t glyphClass, LEErrorCode &success,
                                                      StateTableFault &fault) const;
    template <StateTableForm Form>
    inline ZEMBRI_ALWAYS_INLINE const uint8_t *entryIndexIn(uint32_t state, uint32_t glyphClass, uint32_t &index) const;
    ZEMBRI_NEVER_INLINE const uint8_t *lookUpOriginalEntry(uint32_t state, uint32_t glyphClass, LEErrorCode &success,
                                                           StateTableFault &fault) const;
    template <class Header>
    bool takeHeader(const LETableReference &body, uint32_t classHead, uint32_t glyphCount, LEErrorCode &success,
                    StateTableFault &fault);
    void readOriginalClassTable();
    uint64_t entryOffset(uint32_t index) const { return entryTable_ + uint64_t{index} * entrySize_; }
    void findClassRange();

    LETableReference body_;
    LETableReference classLookup_{nullptr, 0}; // the original form's: its class table
    // The class lookup's head read once: a search per glyph, not a
    // resolution of the head and then a search.
    ResolvedLookup classSearch_;
    uint32_t nClasses_ = 0;
    uint32_t entrySize_ = 0;
    uint32_t glyphCount_ = 0; // bounds a format-0 class lookup
    uint64_t stateArray_ = 0;
    uint64_t entryTable_ = 0;
    // Glyphs outside [classLow_, classHigh_] are covered by no record of a
    // searched class lookup: class 1, without a search.
    uint32_t classLow_ = 0;
    uint32_t classHigh_ = 0xFFFF;
    const StateClassPages *classPages_ = nullptr;
    const StateEntryCell *entryCells_ = nullptr;
    uint32_t cachedStates_ = 0;
    // Last, in what would be padding: a table of either form is as large
    // as one was before there were two, and copies as fast.
    StateTableForm form_ = StateTableForm::extended;
};

} // namespace zembri_48

#endif
