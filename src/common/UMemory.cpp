/*
 * Backs class-level new and delete with malloc and free.
 */
#include "common/UMemory.h"

#include <cstdlib>

namespace zembri_48 {

void *UMemory::operator new(std::size_t size) noexcept
{
    // On null, the new-expression skips the constructor.
    return std::malloc(size);
}

void UMemory::operator delete(void *object) noexcept
{
    std::free(object);
}

} // namespace zembri_48
