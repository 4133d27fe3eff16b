/*
 * Gives tracers empty defaults for component events, leaving only step() to write.
 */
#include "morph/StateMachineTrace.h"

namespace zembri_48 {

StateMachineTracer::~StateMachineTracer() {}
void StateMachineTracer::componentPushed(uint32_t) {}
void StateMachineTracer::componentPopped(uint32_t) {}

} // namespace zembri_48
