// Which processor family reads a morph subtable type: the one place that
// knows every type, beside the factories (ProcessorFactory.cpp) that
// know every type and lookup format.
#ifndef ZEMBRI_MORPH_PROCESSORFACTORY_H
#define ZEMBRI_MORPH_PROCESSORFACTORY_H

#include <cstdint>

#include "morph/MorphTables.h"
#include "morph/StateMachineProcessor2.h"

namespace zembri_48 {

enum class ProcessorFamily : uint8_t {
    none,          // a type no processor reads (3, or past 5)
    nonContextual, // NonContextualGlyphSubstitutionProcessor2, by lookup format
    stateMachine   // StateMachineProcessor2, by type
};

constexpr ProcessorFamily processorFamilyOf(uint8_t type)
{
    return type == mstNonContextualGlyphSubstitution ? ProcessorFamily::nonContextual
           : stateMachineEntrySize(type) != 0        ? ProcessorFamily::stateMachine
                                                     : ProcessorFamily::none;
}

} // namespace zembri_48

#endif
