// Where a processor factory makes its processor: on the heap, or inside a
// caller's slot so that a pass over a whole font allocates nothing. Each
// factory chooses the processor once and hands the choice to either.
#ifndef ZEMBRI_MORPH_PROCESSORPLACEMENT_H
#define ZEMBRI_MORPH_PROCESSORPLACEMENT_H

#include <new>
#include <utility>

namespace zembri_48 {

template <class Base>
struct OnTheHeap {
    template <class Processor, class... Arguments>
    Base *make(Arguments &&...arguments) const
    {
        return new Processor(std::forward<Arguments>(arguments)...);
    }
};

// `Slot` holds `bytes`, aligned for any processor of its factory.
template <class Base, class Slot>
struct InASlot {
    Slot &slot;
    template <class Processor, class... Arguments>
    Base *make(Arguments &&...arguments) const
    {
        static_assert(sizeof(Processor) <= sizeof slot.bytes && alignof(Processor) <= alignof(Slot),
                      "the slot holds every processor");
        return ::new (static_cast<void *>(slot.bytes)) Processor(std::forward<Arguments>(arguments)...);
    }
};

} // namespace zembri_48

#endif
