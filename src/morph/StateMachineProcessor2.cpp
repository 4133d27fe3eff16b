#include "morph/StateMachineProcessor2.h"

#include <cstdlib>
#include <cstring>

#include "common/ReportFault.h"
#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/IndicRearrangementProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/ProcessorPlacement.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

StateMachineProcessor2::~StateMachineProcessor2() { releaseCaches(); }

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

bool StateMachineProcessor2::cacheForRuns()
{
    releaseCaches();
    if (!table_.isValid()) {
        return true;
    }
    if (!cacheClasses() || !cacheEntries()) {
        releaseCaches();
        return false;
    }
    return true;
}

bool StateMachineProcessor2::cacheClasses()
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
        if (p != 255 && table_.classLookupMisses(p * 256, p * 256 + 255)) {
            continue; // all class 1: the shared page
        }
        bool common = true;
        for (uint32_t k = 0; k < ExtendedStateTable::kClassPageSize; k += 1) {
            LEErrorCode status = LE_NO_ERROR;
            StateTableFault fault;
            const uint32_t glyphClass = table_.lookUpClass(p * 256 + k, status, fault);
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
    table_.useClassPages(cache);
    return true;
}

bool StateMachineProcessor2::cacheEntries()
{
    // The states a run can reach; past the shape's fault (an entry or cell
    // outside the body) the walk stopped, and the rows it did not reach
    // are read as before.
    const StateTableShape shape = table_.shape();
    const uint32_t classes = table_.classCount();
    const uint64_t fit = kCachedCells / classes;
    const uint32_t states = shape.states < fit ? shape.states : static_cast<uint32_t>(fit);
    if (states == 0) {
        return true;
    }
    entryCells_ = static_cast<uint32_t *>(std::malloc(size_t{states} * classes * sizeof(uint32_t)));
    if (entryCells_ == nullptr) {
        return false;
    }
    for (uint32_t state = 0; state < states; state += 1) {
        for (uint32_t c = 0; c < classes; c += 1) {
            uint32_t index = 0;
            entryCells_[size_t{state} * classes + c] = table_.entryIndex(state, c, index) ? index + 1 : 0;
        }
    }
    entryCellCount_ = states * classes;
    table_.useEntryCells(entryCells_, states);
    return true;
}

size_t StateMachineProcessor2::cacheBytes() const
{
    size_t bytes = size_t{entryCellCount_} * sizeof(uint32_t);
    if (classPages_ != nullptr) {
        bytes += sizeof(StateClassPages);
        for (const uint16_t *page : classPages_->pages) {
            bytes += page != kOutOfBoundsPage.classes ? ExtendedStateTable::kClassPageSize * sizeof(uint16_t) : 0;
        }
    }
    return bytes;
}

void StateMachineProcessor2::releaseCaches()
{
    table_.useClassPages(nullptr);
    table_.useEntryCells(nullptr, 0);
    std::free(entryCells_);
    entryCells_ = nullptr;
    entryCellCount_ = 0;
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

namespace {

// The subtable's bytes after its 12-byte header; cleared when there are none.
LETableReference bodyOf(const LEReferenceTo<MorphSubtableHeader2> &subtable)
{
    LETableReference body(nullptr, 0);
    sliceTable(subtable, kStateMachineBodyOffset, bytesLeft(subtable, kStateMachineBodyOffset), body);
    return body;
}

} // namespace

StateMachineProcessor2::StateMachineProcessor2(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                               uint32_t entrySize, uint32_t glyphCount, LEErrorCode &success,
                                               StateTableFault &fault)
    : glyphCount_(glyphCount)
{
    if (U_FAILURE(success)) {
        return;
    }
    const LETableReference body = bodyOf(subtable);
    if (body.isEmpty()) {
        fault.report(StateTableFault::header, 0, 0, sizeof(STXHeader), 0, success);
        return;
    }
    table_ = ExtendedStateTable(body, entrySize, glyphCount, success, fault);
}

namespace {

// The one choice of processor by subtable type, wherever it is made.
template <class Place>
StateMachineProcessor2 *makeProcessor(const Place &place, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                      uint32_t glyphCount, LEErrorCode &success, StateTableFault &fault)
{
    if (U_FAILURE(success)) {
        return nullptr;
    }
    if (subtable.isEmpty()) {
        fault.report(StateTableFault::header, 0, 0, sizeof(STXHeader), 0, success);
        return nullptr;
    }
    switch (subtable->getType()) {
    case mstIndicRearrangement:
        return place.template make<IndicRearrangementProcessor2>(subtable, glyphCount, success, fault);
    case mstContextualGlyphSubstitution:
        return place.template make<ContextualGlyphSubstitutionProcessor2>(subtable, glyphCount, success, fault);
    case mstLigatureSubstitution:
        return place.template make<LigatureSubstitutionProcessor2>(subtable, glyphCount, success, fault);
    case mstContextualGlyphInsertion:
        return place.template make<ContextualGlyphInsertionProcessor2>(subtable, glyphCount, success, fault);
    default:
        return nullptr;
    }
}

} // namespace

StateMachineProcessor2 *StateMachineProcessor2::createInstance(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                               uint32_t glyphCount, LEErrorCode &success,
                                                               StateTableFault &fault)
{
    StateMachineProcessor2 *processor =
        makeProcessor(OnTheHeap<StateMachineProcessor2>{}, subtable, glyphCount, success, fault);
    if (processor == nullptr && U_SUCCESS(success) && stateMachineEntrySize(subtable->getType()) != 0) {
        reportFault(success, LE_MEMORY_ALLOCATION_ERROR);
    }
    return processor;
}

StateMachineProcessor2 *StateMachineProcessor2::createInstanceIn(StateMachineProcessorSlot &slot,
                                                                 const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                                 uint32_t glyphCount, LEErrorCode &success,
                                                                 StateTableFault &fault)
{
    return makeProcessor(InASlot<StateMachineProcessor2, StateMachineProcessorSlot>{slot}, subtable, glyphCount,
                         success, fault);
}

StateTableShape StateMachineProcessor2::shapeOf(const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                                uint32_t glyphCount)
{
    if (subtable.isEmpty() || stateMachineEntrySize(subtable->getType()) == 0) {
        return StateTableShape();
    }
    LEErrorCode status = LE_NO_ERROR;
    StateTableFault fault;
    return ExtendedStateTable(bodyOf(subtable), stateMachineEntrySize(subtable->getType()), glyphCount, status, fault)
        .shape();
}

void StateMachineProcessor2::destroyInstanceIn(StateMachineProcessor2 *processor)
{
    if (processor != nullptr) {
        processor->~StateMachineProcessor2();
    }
}

} // namespace zembri_48
