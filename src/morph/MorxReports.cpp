/*
 * Empty bodies for the reports, and defaults for the two questions the walk asks back, so that the
 * walk can call each on an observer that overrides none.
 */
#include "morph/MorxReports.h"

namespace zembri_48 {

// Every report is optional: an observer hears only what it overrides.
MorxObserver::~MorxObserver() {}
void MorxObserver::table(MorphTable, uint16_t, uint32_t, uint32_t) {}
void MorxObserver::chain(const MorxChainInfo &) {}
void MorxObserver::subtableStarting(const MorxSubtableInfo &, const LEReferenceTo<MorphSubtableHeader2> &,
                                    const GlyphRun &)
{
}
void MorxObserver::subtable(const MorxSubtableInfo &) {}
// Asked before the flags and direction are tested: with true, even a state machine that is then
// switched off has its shape read.
bool MorxObserver::wantsStateTableShapes() const { return true; }
StateMachineTracer *MorxObserver::stateMachineTracer() { return nullptr; }
void MorxObserver::fault(const MorxFault &) {}
void MorxObserver::offsetBaseSuspect(const MorxSubtableInfo &, const SegmentOffsetSuspect &) {}
void MorxObserver::checkFinding(const MorxFinding &) {}
void MorxObserver::featureNotFound(const MorxFeature &) {}
void MorxObserver::openTypeFeatureNotFound(const OpenTypeFeature &, const FeatureMapping *) {}

} // namespace zembri_48
