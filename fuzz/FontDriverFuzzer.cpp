// Fuzzes the font driver behind morx-subst with whole font files and
// collections, in a heap block of exactly their size.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/morx-subst/MorxDriver.h"

using namespace zembri_48;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFFFFFEu) {
        return 0;
    }
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) {
        std::memcpy(exact.get(), data, size);
    }
    const LETableReference file(exact.get(), static_cast<uint32_t>(size));

    for (uint32_t index = 0; index < 2; index += 1) {
        DriverSettings settings;
        settings.explain = true;
        MorxDriver driver("fuzz", settings);
        uint32_t morxOffset = 0;
        uint32_t morxLength = 0;
        if (!driver.locateMorx(file, index, morxOffset, morxLength)) {
            continue;
        }
        LEErrorCode success = LE_NO_ERROR;
        const LETableReference morx(file, morxOffset, morxLength, success);
        if (U_FAILURE(success)) {
            continue;
        }
        driver.listMorx(morx);
        // Glyphs around the ones fixtures use, and both ends of the range.
        std::vector<uint32_t> glyphs = {0, 1, 10, 11, 12, 13, 100, 201, 300, 0xFFFE, 0xFFFF, 0x0001000A};
        driver.applyMorx(morx, glyphs);
    }
    return 0;
}
