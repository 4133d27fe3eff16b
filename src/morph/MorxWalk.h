// The walk over a 'morx' table, or a 'mort' one (the same walk over its
// narrower fields), that the driver, the plan and the check share: its header, its chains one after another, each chain's feature
// entries and subtables, each sliced from what holds it before a field of
// it is read. A fault in the structure is reported where it is found and
// ends what it breaks: the walk (a chain's own length), or the chain.
// On it, the selection of the subtables that the features and the
// direction enable, each handed with its processor to SelectedPasses: the
// one-call functions run each pass at once, a plan keeps them. Included
// only by the library's sources.
#ifndef ZEMBRI_MORPH_MORXWALK_H
#define ZEMBRI_MORPH_MORXWALK_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ReportFault.h"
#include "morph/GlyphRun.h"
#include "morph/MorphTables.h"
#include "morph/MorxDriver.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "morph/StateMachineProcessor2.h"
#include "sfnt/FontFile.h"
#include "tables/LETableReference.h"
#include "tables/TableSlice.h"

namespace zembri_48 {
namespace morx_walk {

constexpr uint32_t kMorxHeaderSize = sizeof(MorphHeader2);
constexpr uint32_t kChainHeaderSize = sizeof(MorphChain2);
constexpr uint32_t kSubtableHeaderSize = sizeof(MorphSubtableHeader2);

// Where a plan keeps the faults its walk finds, in the walk's order, to
// report them again wherever a run meets them.
class FaultLog {
public:
    virtual void add(const MorxFault &fault) = 0;

protected:
    ~FaultLog() = default;
};

// Faults into the status and, for a caller that asks, to the observer
// and a plan's log.
class Reporter {
public:
    Reporter(LEErrorCode &status, MorxObserver *observer, FaultLog *log = nullptr)
        : status_(status), observer_(observer), log_(log)
    {
    }

    void fault(MorxFault::Kind kind, uint32_t chain, uint32_t subtable, uint64_t offset, uint64_t size,
               uint64_t available, uint32_t count, uint32_t value)
    {
        fault({kind, chain, subtable, offset, size, available, count, value, StateTableFault(), LE_OUT_OF_BOUNDS_ERROR});
    }
    void fault(const MorxFault &fault)
    {
        reportFault(status_, fault.status);
        faults_ += 1;
        if (observer_ != nullptr) {
            observer_->fault(fault);
        }
        if (log_ != nullptr) {
            log_->add(fault);
        }
    }
    MorxObserver *observer() const { return observer_; }
    uint32_t faults() const { return faults_; }

private:
    LEErrorCode &status_;
    MorxObserver *observer_;
    FaultLog *log_;
    uint32_t faults_ = 0;
};

// Whether the header's version is one the table is read in: 'morx' 2 or
// 3, 'mort' 0x00010000.
inline bool morphVersionKnown(MorphTable table, const MorphHeader2 &header)
{
    const uint16_t version = header.version.get();
    return table == MorphTable::morx ? version == 2 || version == 3
                                     : (uint32_t{version} << 16 | header.unused.get()) == kMortVersion;
}

// The table's version and chain count; false, with the fault reported,
// when it holds no header or a version it is not read in. A 'mort'
// table's version is given as 1, the high word of its 0x00010000.
inline bool readMorxHeader(const LETableReference &morx, Reporter &reporter, uint16_t &version, uint32_t &nChains,
                           MorphTable table = MorphTable::morx)
{
    LEErrorCode headerStatus = LE_NO_ERROR;
    const LEReferenceTo<MorphHeader2> header(morx, headerStatus);
    if (U_FAILURE(headerStatus) || header.isEmpty()) {
        reporter.fault(MorxFault::morxHeader, 0, 0, 0, kMorxHeaderSize, morx.length, 0, 0);
        return false;
    }
    version = header->version.get();
    if (!morphVersionKnown(table, *header.getAlias())) {
        reporter.fault(MorxFault::morxVersion, 0, 0, 0, 0, 0, 0,
                       table == MorphTable::morx ? version : uint32_t{version} << 16 | header->unused.get());
        return false;
    }
    nChains = header->nChains.get();
    return true;
}

// The chains of a 'morx' or 'mort' table, one after another, each checked
// against the table before its header is read.
class ChainCursor {
public:
    ChainCursor(const LETableReference &morx, uint32_t nChains, MorphTable table = MorphTable::morx)
        : morx_(morx), nChains_(nChains), table_(table)
    {
    }

    // The next chain, its header read; false at the end, or after a fault
    // in the chain's structure, which ends the walk.
    bool next(LETableReference &chain, MorxChainInfo &info, Reporter *reporter)
    {
        if (index_ >= nChains_) {
            return false;
        }
        if (table_ == MorphTable::mort) {
            return nextChain<MortChain>(chain, info, reporter);
        }
        return nextChain<MorphChain2>(chain, info, reporter);
    }

private:
    // The chain of header `Header` ('morx''s, or 'mort''s narrower one).
    template <class Header>
    bool nextChain(LETableReference &chain, MorxChainInfo &info, Reporter *reporter)
    {
        const uint32_t c = index_;
        constexpr uint32_t headerSize = sizeof(Header);
        LETableReference head(nullptr, 0);
        if (!sliceTable(morx_, offset_, headerSize, head)) {
            if (reporter != nullptr) {
                reporter->fault(MorxFault::chainHeader, c, 0, offset_, headerSize, morx_.length, 0, 0);
            }
            return false;
        }
        LEErrorCode success = LE_NO_ERROR;
        const LEReferenceTo<Header> header(head, success);
        info = {c,
                offset_,
                header->chainLength.get(),
                header->defaultFlags.get(),
                header->defaultFlags.get(),
                header->nFeatureEntries.get(),
                header->nSubtables.get(),
                table_};
        if (info.length < headerSize || !sliceTable(morx_, offset_, info.length, chain)) {
            if (reporter != nullptr) {
                reporter->fault(MorxFault::chainLength, c, 0, offset_, info.length, bytesLeft(morx_, offset_), 0,
                                info.length);
            }
            return false;
        }
        index_ += 1;
        offset_ += info.length;
        return true;
    }

    const LETableReference &morx_;
    uint32_t nChains_;
    MorphTable table_;
    uint32_t index_ = 0;
    uint64_t offset_ = kMorxHeaderSize;
};

// Whether the chain's feature entries lie inside it.
inline bool featuresFit(const MorxChainInfo &info)
{
    return morphChainHeaderSize(info.table) + uint64_t{info.nFeatureEntries} * sizeof(FeatureEntry) <= info.length;
}

// Reports, when they do not fit, the chain's feature entries; the chain's
// subtables are then not walked.
inline bool checkFeatures(const MorxChainInfo &info, Reporter &reporter)
{
    if (featuresFit(info)) {
        return true;
    }
    reporter.fault(MorxFault::featureEntries, info.chain, 0, morphChainHeaderSize(info.table),
                   uint64_t{info.nFeatureEntries} * sizeof(FeatureEntry), info.length, info.nFeatureEntries, 0);
    return false;
}

// Feature entry `index` of a chain whose header is `headerSize` bytes
// (morphChainHeaderSize), for a loop that reads it once.
inline const FeatureEntry *featureAt(const LETableReference &chain, uint32_t headerSize, uint32_t index)
{
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<FeatureEntry> entry(chain, success,
                                            chain.start + headerSize + uint64_t{index} * sizeof(FeatureEntry));
    return U_SUCCESS(success) ? entry.getAlias() : nullptr;
}

inline const FeatureEntry *featureAt(const LETableReference &chain, const MorxChainInfo &info, uint32_t index)
{
    return featureAt(chain, morphChainHeaderSize(info.table), index);
}

// Byte offset of the chain's first subtable, after its feature entries.
inline uint64_t firstSubtableOffset(const MorxChainInfo &chainInfo)
{
    return morphChainHeaderSize(chainInfo.table) + uint64_t{chainInfo.nFeatureEntries} * sizeof(FeatureEntry);
}

// sliceSubtable for a subtable header of `Header`: 'morx''s, or 'mort''s
// narrower one, whose type is its coverage's low 3 bits.
template <class Header>
inline bool sliceSubtableOf(const LETableReference &chain, const MorxChainInfo &chainInfo, uint32_t s,
                            uint64_t offset, MorxSubtableInfo &info, LETableReference &bytes, Reporter &reporter)
{
    constexpr uint32_t headerSize = sizeof(Header);
    constexpr MorphTable table = headerSize == sizeof(MortSubtableHeader) ? MorphTable::mort : MorphTable::morx;
    LETableReference head(nullptr, 0);
    if (!sliceTable(chain, offset, headerSize, head)) {
        reporter.fault(MorxFault::subtableHeader, chainInfo.chain, s, offset, headerSize, chain.length, 0, 0);
        return false;
    }
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<Header> header(head, success);
    info = {chainInfo.chain,
            s,
            offset,
            header->length.get(),
            header->coverage.get(),
            header->subtableFeatures.get(),
            chainInfo.flags,
            morphSubtableType(table, header->coverage.get()),
            -1,
            SubtableOutcome::applied,
            false,
            StateTableShape(),
            table};
    if (info.length < headerSize || !sliceTable(chain, offset, info.length, bytes)) {
        reporter.fault(MorxFault::subtableLength, chainInfo.chain, s, offset, info.length, bytesLeft(chain, offset),
                       0, info.length);
        return false;
    }
    return true;
}

// Subtable `s` at `offset` of the chain: its header read into `info` and
// its bytes into `bytes`; false, with the fault reported, when its header
// or its length runs past the chain, which ends the chain.
inline bool sliceSubtable(const LETableReference &chain, const MorxChainInfo &chainInfo, uint32_t s, uint64_t offset,
                          MorxSubtableInfo &info, LETableReference &bytes, Reporter &reporter)
{
    if (chainInfo.table == MorphTable::mort) {
        return sliceSubtableOf<MortSubtableHeader>(chain, chainInfo, s, offset, info, bytes, reporter);
    }
    return sliceSubtableOf<MorphSubtableHeader2>(chain, chainInfo, s, offset, info, bytes, reporter);
}

// Each subtable of the chain in turn, sliced, its header read into a
// MorxSubtableInfo: `visit(bytes, info)`. A fault in their layout ends the
// chain.
template <class Visit>
inline void forEachSubtable(const LETableReference &chain, const MorxChainInfo &chainInfo, Reporter &reporter,
                            Visit &&visit)
{
    uint64_t offset = firstSubtableOffset(chainInfo);
    for (uint32_t s = 0; s < chainInfo.nSubtables; s += 1) {
        MorxSubtableInfo info;
        LETableReference bytes(nullptr, 0);
        if (!sliceSubtable(chain, chainInfo, s, offset, info, bytes, reporter)) {
            return;
        }
        visit(bytes, info);
        offset += info.length;
    }
}

// The settings' ceiling on a run's length for one pass: the run's bound
// lowered to MorxSettings::maxRunLength while the pass runs, and given
// back when it ends, so that the run keeps its own bound for later calls.
class RunCeiling {
public:
    RunCeiling(GlyphRun &run, const MorxSettings &settings) : run_(run), bound_(run.bound())
    {
        if (settings.maxRunLength < bound_) {
            run_.setBound(settings.maxRunLength);
        }
    }
    ~RunCeiling() { run_.setBound(bound_); }
    RunCeiling(const RunCeiling &) = delete;
    RunCeiling &operator=(const RunCeiling &) = delete;

private:
    GlyphRun &run_;
    uint32_t bound_;
};

// False, with LE_ILLEGAL_ARGUMENT_ERROR in `success`, for settings whose
// feature arrays cannot be read (settingsReadable).
inline bool checkSettings(const MorxSettings &settings, LEErrorCode &success)
{
    if (settingsReadable(settings)) {
        return true;
    }
    reportFault(success, LE_ILLEGAL_ARGUMENT_ERROR);
    return false;
}

// The 'morx' table of font `fontIndex` of a font file, or its 'mort' where
// it has no 'morx' (`table` says which), and the settings with the font's
// glyph count from 'maxp' unless they give one: what applyFontMorx says of
// the font, FontMorx::applied when `morx` is found. `feat`, if given,
// receives the font's 'feat' table, empty where it has none or its record
// cannot be read.
inline FontMorx findFontMorx(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                             LEErrorCode &success, FontFileFault *fontFault, LETableReference &morx,
                             MorxSettings &withCount, LETableReference *feat = nullptr, MorphTable *table = nullptr)
{
    if (U_FAILURE(success) || !checkSettings(settings, success)) {
        return FontMorx::unreadable;
    }
    const FontFile font(file, fontIndex, success, fontFault);
    // The tables in one walk of the directory; a fault in 'maxp' only
    // leaves the glyph count unknown, one in 'feat' no type exclusive.
    const uint32_t tags[3] = {makeTag('m', 'o', 'r', 'x'), makeTag('m', 'a', 'x', 'p'), makeTag('f', 'e', 'a', 't')};
    LETableReference tables[4] = {LETableReference(nullptr, 0), LETableReference(nullptr, 0),
                                  LETableReference(nullptr, 0), LETableReference(nullptr, 0)};
    LEErrorCode statuses[4] = {success, LE_NO_ERROR, LE_NO_ERROR, success};
    FontFileFault faults[4];
    font.getTables(tags, feat != nullptr ? 3 : 2, tables, statuses, faults);
    // A font with a 'morx' is read by it, whatever its 'mort' holds; the
    // 'mort' is looked for only in a font without one.
    int chosen = 0;
    if (tables[0].isEmpty() && U_SUCCESS(statuses[0])) {
        const uint32_t mort = makeTag('m', 'o', 'r', 't');
        font.getTables(&mort, 1, &tables[3], &statuses[3], &faults[3]);
        chosen = !tables[3].isEmpty() || U_FAILURE(statuses[3]) ? 3 : 0;
    }
    if (fontFault != nullptr && faults[chosen].kind != FontFileFault::none) {
        *fontFault = faults[chosen];
    }
    reportFault(success, statuses[chosen]);
    if (U_FAILURE(success)) {
        return FontMorx::unreadable;
    }
    if (table != nullptr) {
        *table = chosen == 3 ? MorphTable::mort : MorphTable::morx;
    }
    morx = tables[chosen];
    if (feat != nullptr) {
        *feat = U_SUCCESS(statuses[2]) ? tables[2] : LETableReference(nullptr, 0);
    }
    if (morx.isEmpty()) {
        return FontMorx::noMorx;
    }
    withCount = settings;
    if (withCount.glyphCount == kUnknownGlyphCount) {
        withCount.glyphCount = FontFile::glyphCountOf(tables[1]);
    }
    return FontMorx::applied;
}

// What becomes of each subtable the walk selects: its flags are on, its
// coverage allows the direction, and its processor was made and checked
// in the slot that SelectedPasses gave. SelectedPasses takes the
// processor over.
class SelectedPasses {
public:
    virtual NonContextualProcessorSlot &nonContextualSlot() = 0;
    virtual StateMachineProcessorSlot &stateMachineSlot() = 0;
    virtual void nonContextual(NonContextualGlyphSubstitutionProcessor2 *processor, MorxSubtableInfo &info,
                               const LEReferenceTo<MorphSubtableHeader2> &subtable, Reporter &reporter) = 0;
    virtual void stateMachine(StateMachineProcessor2 *processor, MorxSubtableInfo &info,
                              const LEReferenceTo<MorphSubtableHeader2> &subtable, Reporter &reporter) = 0;

protected:
    ~SelectedPasses() = default;
};

// The walk of applyMorx over the whole table: its header, each chain with
// its flags from the requested features, each subtable selected and
// handed to `passes`, and, for an observer, the requested features the
// table lacks. `feat` is the font's 'feat' table, which says which feature
// types are exclusive; empty (or unreadable, which is no fault of the
// 'morx' table's) it makes none exclusive.
// `table` says whether `morx` is a 'morx' or a 'mort' table.
void walkMorx(const LETableReference &morx, const LETableReference &feat, const MorxSettings &settings,
              SelectedPasses &passes, Reporter &reporter, MorphTable table = MorphTable::morx);

// applyMorx with the font's 'feat' table beside the 'morx' one: the font
// entry points and a plan applied with an observer.
void applyMorxWithFeat(const LETableReference &morx, const LETableReference &feat, const MorxSettings &settings,
                       GlyphRun &run, LEErrorCode &success, MorxObserver *observer,
                       MorphTable table = MorphTable::morx);

// One subtable's step on its own (applyMorphSubtable).
void walkSubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, MorxSubtableInfo &info,
                  const MorxSettings &settings, SelectedPasses &passes, Reporter &reporter);

// The passes of selected subtables. `subtable` is read only to tell an
// observer (offsetBaseSuspect, subtableStarting); without one it may be
// null.
void passNonContextual(NonContextualGlyphSubstitutionProcessor2 &processor, MorxSubtableInfo &info,
                       const LEReferenceTo<MorphSubtableHeader2> *subtable, const MorxSettings &settings,
                       GlyphRun &run, Reporter &reporter);
void passStateMachine(const StateMachineProcessor2 &processor, MorxSubtableInfo &info,
                      const LEReferenceTo<MorphSubtableHeader2> *subtable, GlyphRun &run, Reporter &reporter);

// Counts a check's finding in `result` (a fault or a note) and tells the
// observer: the structural check and the deep check count alike.
template <class Finding, class Result>
void countFinding(const Finding &finding, Result &result, MorxObserver *observer)
{
    if (finding.isNote()) {
        result.notes += 1;
    } else {
        result.faults += 1;
    }
    if (observer != nullptr) {
        observer->checkFinding(finding);
    }
}

} // namespace morx_walk
} // namespace zembri_48

#endif
