// A file's bytes as the tool reads its font, subtable or text.
#ifndef ZEMBRI_TOOLS_FILEBYTES_H
#define ZEMBRI_TOOLS_FILEBYTES_H

#include <cstdint>
#include <memory>
#include <string>

namespace zembri_48 {

// The whole file at `path` (- for standard input) in `bytes`, `size` of
// them; false with `error` ("cannot open: ...") when it cannot be read.
bool readFile(const std::string &path, std::unique_ptr<uint8_t[]> &bytes, uint32_t &size, std::string &error);

} // namespace zembri_48

#endif
