// Byte order of font values.
#ifndef ZEMBRI_COMMON_LESWAPS_H
#define ZEMBRI_COMMON_LESWAPS_H

#include <cstdint>
#include <cstring>

namespace zembri_48 {

class LESwaps {
public:
    // `value` is a word loaded from font bytes in the host's order. Taking
    // its bytes in address order gives the big-endian value on hosts of
    // either byte order, with no compile-time switch; compilers reduce it
    // to one rotate (little-endian) or nothing (big-endian).
    static inline uint16_t swapWord(uint16_t value)
    {
        uint8_t bytes[2];
        std::memcpy(bytes, &value, sizeof bytes);
        return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    }
};

} // namespace zembri_48

#endif
