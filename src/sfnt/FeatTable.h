// The 'feat' table: the feature types a font offers a user, each with its
// settings, the flags that say whether the settings exclude each other and
// which is the default, and the 'name' IDs of their names. Every record is
// checked against the table before it is read; the table's bytes are only
// read.
#ifndef ZEMBRI_SFNT_FEATTABLE_H
#define ZEMBRI_SFNT_FEATTABLE_H

#include <cstddef>
#include <cstdint>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// What was wrong with a 'feat' table, with the numbers that say where.
struct FeatFault {
    enum Kind : uint8_t {
        none,
        header,         // a table shorter than its 12-byte header
        version,        // the header's version, `word`, is not 1.0
        featureRecords, // `count` feature records (`size` bytes at `offset`) run past the table
        settingRecords  // feature record `index`'s `count` settings (`size` bytes at `offset`) run past the table
    };
    Kind kind = none;
    uint32_t tableLength = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t count = 0;
    uint32_t index = 0;
    uint32_t word = 0;
};

// Feature flags: the settings exclude each other; the low byte is the
// index of the default setting (else it is the first).
constexpr uint16_t kFeatExclusive = 0x8000;
constexpr uint16_t kFeatDefaultGiven = 0x4000;
constexpr uint16_t kFeatDefaultIndexMask = 0x00FF;

// One feature record.
struct FeatFeature {
    uint16_t type = 0;
    uint16_t settingCount = 0;
    uint32_t settingsOffset = 0; // from the table's start
    uint16_t flags = 0;
    uint16_t nameId = 0;

    bool exclusive() const { return (flags & kFeatExclusive) != 0; }
    // The index among the settings of the default one: exclusive
    // features only; the others have a default per on/off pair, which
    // 'morx' gives.
    uint16_t defaultIndex() const
    {
        return (flags & kFeatDefaultGiven) != 0 ? static_cast<uint16_t>(flags & kFeatDefaultIndexMask) : 0;
    }
};

// One setting record of a feature.
struct FeatSetting {
    uint16_t setting = 0;
    uint16_t nameId = 0;
};

class ZEMBRI_EXPORT FeatTable {
public:
    // No table: no features, no fault.
    FeatTable() = default;

    // Checks the header and the feature records. An empty `feat` gives no
    // features and no fault; on a fault `success` holds
    // LE_OUT_OF_BOUNDS_ERROR, `fault` (if given) says what, and the table
    // gives no features.
    FeatTable(const LETableReference &feat, LEErrorCode &success, FeatFault *fault = nullptr);

    uint32_t featureCount() const { return count; }

    // Feature record `index` (below featureCount()), its setting records
    // checked: false with LE_OUT_OF_BOUNDS_ERROR and `fault` when they run
    // past the table.
    bool getFeature(uint32_t index, FeatFeature &feature, LEErrorCode &success, FeatFault *fault = nullptr) const;

    // Setting `index` (below settingCount) of a feature that getFeature
    // gave; false past its settings.
    bool getSetting(const FeatFeature &feature, uint32_t index, FeatSetting &setting) const;

    // The first feature record of `type`; false when there is none (or its
    // settings run past the table, which `success` reports).
    bool findFeature(uint16_t type, FeatFeature &feature, LEErrorCode &success, FeatFault *fault = nullptr) const;

private:
    LETableReference feat{nullptr, 0};
    uint32_t count = 0;
};

// A FeatFault in words, as describeFontFileFault writes one: into `text`
// (at most `size` bytes, NUL-terminated; null when `size` is 0), the
// sentence's length given. FeatFault::none gives the empty sentence.
ZEMBRI_EXPORT size_t describeFeatFault(const FeatFault &fault, char *text, size_t size);

} // namespace zembri_48

#endif
