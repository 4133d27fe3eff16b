// The glyphs a character map gave last, one slot for each value of a code
// point's low bits, kept with a font for every text shaped with it: text
// repeats a few dozen characters, each otherwise a search of the 'cmap'
// subtable. Threads share it without a lock: a slot is one word, the code
// point beside its glyph, written whole and read whole.
#ifndef ZEMBRI_SFNT_CHARACTERGLYPHCACHE_H
#define ZEMBRI_SFNT_CHARACTERGLYPHCACHE_H

#include <atomic>
#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ReportFault.h"
#include "sfnt/CharacterMap.h"

namespace zembri_48 {

class CharacterGlyphCache {
public:
    static constexpr uint32_t kSlots = 256;

    CharacterGlyphCache() { clear(); }
    CharacterGlyphCache(const CharacterGlyphCache &) = delete;
    CharacterGlyphCache &operator=(const CharacterGlyphCache &) = delete;

    // cmap.glyphFor(codePoint, success), from the cache where it holds the
    // code point. One cache serves one character map: clear it before it
    // serves another. A lookup that faults is not kept, so that each text
    // that meets it reports the fault.
    uint32_t glyphFor(const CharacterMap &cmap, uint32_t codePoint, LEErrorCode &success) const
    {
        std::atomic<uint64_t> &slot = slots_[codePoint % kSlots];
        const uint64_t key = uint64_t{codePoint} + 1; // 0: an empty slot
        const uint64_t held = slot.load(std::memory_order_relaxed);
        if (held >> 32 == key) {
            return static_cast<uint32_t>(held);
        }
        LEErrorCode status = LE_NO_ERROR;
        const uint32_t glyph = cmap.glyphFor(codePoint, status);
        if (U_SUCCESS(status)) {
            slot.store(key << 32 | glyph, std::memory_order_relaxed);
        }
        reportFault(success, status);
        return glyph;
    }

    void clear()
    {
        for (std::atomic<uint64_t> &slot : slots_) {
            slot.store(0, std::memory_order_relaxed);
        }
    }

private:
    mutable std::atomic<uint64_t> slots_[kSlots];
};

} // namespace zembri_48

#endif
