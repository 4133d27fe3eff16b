#include "tools/morx-subst/FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zembri_48 {

// The whole file in a block of exactly its size, so that a read past its
// end is a fault the sanitizers see. Read without seeking, so that pipes
// and /dev/stdin work.
bool readFile(const std::string &path, std::unique_ptr<uint8_t[]> &bytes, uint32_t &size, std::string &error)
{
    const bool standardInput = path == "-";
    FILE *in = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        data.insert(data.end(), chunk, chunk + got);
        if (data.size() >= 0xFFFFFFFFu) {
            if (!standardInput) {
                std::fclose(in);
            }
            error = "cannot read: larger than 4 GiB";
            return false;
        }
    }
    const bool failed = std::ferror(in) != 0;
    const int readErrno = errno;
    if (!standardInput) {
        std::fclose(in);
    }
    if (failed) {
        error = std::string("cannot read: ") + std::strerror(readErrno);
        return false;
    }
    size = static_cast<uint32_t>(data.size());
    bytes.reset(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(bytes.get(), data.data(), size);
    }
    return true;
}

} // namespace zembri_48
