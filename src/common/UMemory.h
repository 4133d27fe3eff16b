// Allocation base of the library's heap objects: processors are created
// and deleted through these class-level operators.
#ifndef ZEMBRI_COMMON_UMEMORY_H
#define ZEMBRI_COMMON_UMEMORY_H

#include <cstddef>

#include "common/ZembriExport.h"

namespace zembri_48 {

typedef void *UClassID;

class ZEMBRI_EXPORT UMemory {
public:
    // noexcept: the library raises no exceptions, so a failed allocation
    // yields null from the new-expression instead of throwing.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *object) noexcept;
};

} // namespace zembri_48

#endif
