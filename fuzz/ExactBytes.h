// An input's bytes copied into a heap block of exactly their size, so
// that one byte read past them is an AddressSanitizer report.
#ifndef ZEMBRI_FUZZ_EXACTBYTES_H
#define ZEMBRI_FUZZ_EXACTBYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace zembri_fuzz {

class ExactBytes {
public:
    ExactBytes(const uint8_t *data, size_t size) : bytes_(new uint8_t[size == 0 ? 1 : size]), size_(size)
    {
        if (size != 0) {
            std::memcpy(bytes_.get(), data, size);
        }
    }
    uint8_t *data() { return bytes_.get(); }
    const uint8_t *data() const { return bytes_.get(); }
    uint8_t &operator[](size_t index) { return bytes_[index]; }
    size_t size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

} // namespace zembri_fuzz

#endif
