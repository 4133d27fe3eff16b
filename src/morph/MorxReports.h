// What the driver reports of a 'morx' table as it walks it, and the
// observer a caller gives to hear it: the table, each chain and subtable
// with what became of it, each fault with the numbers that say where, and
// the notes that are no fault.
#ifndef ZEMBRI_MORPH_MORXREPORTS_H
#define ZEMBRI_MORPH_MORXREPORTS_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/MorphTables.h"
#include "morph/MorxSettings.h"
#include "tables/LETableReference.h"
#include "tables/StateTableFault.h"

namespace zembri_48 {

class GlyphRun;
class StateMachineTracer; // morph/StateMachineTrace.h
struct MorphSubtableHeader2;
struct SegmentOffsetSuspect; // morph/SegmentOffsetCheck.h

struct MorxChainInfo {
    uint32_t chain;
    uint64_t offset; // in the 'morx' table
    uint32_t length;
    uint32_t defaultFlags;
    uint32_t flags; // after the requested features
    uint32_t nFeatureEntries;
    uint32_t nSubtables;
    MorphTable table = MorphTable::morx; // the table the chain is in ('mort': its narrower fields)
};

enum class SubtableOutcome : uint8_t {
    applied,
    unsupportedType,     // a type no processor reads (3, or past 5)
    flagsOff,            // its sub-feature flags miss the chain's flags
    directionOff,        // its coverage rules out the text direction
    unknownLookupFormat, // no processor reads its lookup format
    fault                // construction or the pass reported a fault
};

// A subtable's chain number when it is applied on its own, outside a chain.
constexpr uint32_t kNoChain = 0xFFFFFFFFu;

struct MorxSubtableInfo {
    uint32_t chain; // kNoChain: a subtable applied on its own
    uint32_t subtable;
    uint64_t offset; // in its chain
    uint32_t length;
    uint32_t coverage;
    uint32_t subFeatureFlags;
    uint32_t chainFlags; // a subtable applied on its own: 0xFFFFFFFF, any sub-feature flag enables it
    uint8_t type;
    int32_t lookupFormat; // -1: not read (another type, or no room for it)
    SubtableOutcome outcome;
    bool backward = false;       // a state machine that ran over the run reversed
    StateTableShape stateTable;  // a state machine's, when an observer is told (classes 0: none read)
    // The table the subtable is in: for 'mort', `coverage` is its 16-bit
    // word (morphCoverageFlags gives its bits in 'morx' terms), `length`
    // its 16-bit length, and its body begins at byte 8.
    MorphTable table = MorphTable::morx;
};

struct MorxFault {
    enum Kind : uint8_t {
        morxHeader,      // the table holds `available` bytes, fewer than its 8-byte header
        morxVersion,     // `value` is not 2 or 3 ('mort': its 32-bit version is not 0x00010000)
        chainHeader,     // 16 bytes at `offset` run past the table (`available` bytes)
        chainLength,     // `value` at `offset` is under 16 or runs past the table (`available` left)
        featureEntries,  // `count` entries (`size` bytes) run past the chain (`available` bytes)
        subtableHeader,  // 12 bytes at `offset` of the chain run past it (`available` bytes)
        subtableLength,  // `value` at `offset` of the chain is under 12 or runs past it (`available` left)
        lookupFormat,    // `value` bytes hold no lookup format
        construction,    // `value` bytes do not hold the header and lookup head, or a state machine's heads (`machine`)
        pass,            // the pass reported a fault (an entry or records outside the subtable)
        stateMachine     // a state machine stopped, or went past a fault, where `machine` says; `status`: its report
    };
    Kind kind;
    uint32_t chain;
    uint32_t subtable;
    uint64_t offset;
    uint64_t size;
    uint64_t available;
    uint32_t count;
    uint32_t value;
    StateTableFault machine = StateTableFault(); // a state machine's construction or stop
    LEErrorCode status = LE_OUT_OF_BOUNDS_ERROR;
};

struct MorxFinding; // what the check finds inside a subtable (morph/MorxCheck.h)

// Told what the driver does, for a caller that wants a report. Every
// method does nothing by default.
class ZEMBRI_EXPORT MorxObserver {
public:
    virtual ~MorxObserver();
    // `version`: 'morx' 2 or 3, 'mort' 1 (the high word of 0x00010000).
    virtual void table(MorphTable kind, uint16_t version, uint32_t nChains, uint32_t length);
    virtual void chain(const MorxChainInfo &info);
    // An enabled subtable, just before its pass; a state machine that runs
    // backward sees the run here already reversed.
    virtual void subtableStarting(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                  const GlyphRun &run);
    // Every subtable, once the driver is done with it.
    virtual void subtable(const MorxSubtableInfo &info);
    // Whether `subtable` reads a state machine's `info.stateTable`, which
    // costs a walk of the whole state table for every run: an observer
    // that reports only faults says no.
    virtual bool wantsStateTableShapes() const;
    // Where each state machine reports each step, or null (the default):
    // a tracer makes every machine run its slower loop over the table's
    // bytes.
    virtual StateMachineTracer *stateMachineTracer();
    virtual void fault(const MorxFault &fault);
    // A format-4 subtable that looks written for the other reading of its
    // segment values, just before its pass: not a fault, the pass still runs.
    virtual void offsetBaseSuspect(const MorxSubtableInfo &info, const SegmentOffsetSuspect &suspect);
    // A fault or a note that checkMorx finds inside a subtable.
    virtual void checkFinding(const MorxFinding &finding);
    // A requested feature that no chain of the table has: not a fault.
    virtual void featureNotFound(const MorxFeature &feature);
    // A requested OpenType feature whose AAT setting (and fallback) no
    // chain has, or, with a null `mapping`, one that no AAT feature maps
    // to: not a fault.
    virtual void openTypeFeatureNotFound(const OpenTypeFeature &feature, const FeatureMapping *mapping);
};

} // namespace zembri_48

#endif
