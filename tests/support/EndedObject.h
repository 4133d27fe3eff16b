// Reads the bytes of an object whose lifetime has ended, for tests of what
// a destructor leaves in memory.
#ifndef ZEMBRI_TESTS_ENDEDOBJECT_H
#define ZEMBRI_TESTS_ENDEDOBJECT_H

#include <cstddef>
#include <cstdint>

namespace zembri_test {

// Byte by byte through volatile access from a pointer the optimiser cannot
// trace, so that it neither drops the read nor assumes the storage dead.
inline void readEndedBytes(const void *from, void *to, size_t count)
{
    const volatile unsigned char *volatile source = static_cast<const volatile unsigned char *>(from);
    unsigned char *target = static_cast<unsigned char *>(to);
    for (size_t i = 0; i < count; i += 1) {
        target[i] = source[i];
    }
}

template <class T>
T readEnded(const void *from)
{
    T value;
    readEndedBytes(from, &value, sizeof value);
    return value;
}

} // namespace zembri_test

#endif
