/*
 * Reads a font's 'feat' table in two stages: construction proves that the header and the feature
 * records lie inside the table, and a feature's settings are checked when that feature is asked
 * for. getFeature or findFeature fills a FeatFeature, which getSetting then uses to locate single
 * settings. A fault goes to the error code and, where the caller gave one, into a FeatFault whose
 * numbers describeFeatFault turns into a sentence.
 */
#include "sfnt/FeatTable.h"

#include <cstdio>

#include "common/ReportFault.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

constexpr uint32_t kHeaderSize = 12;  // version, featureNameCount, two reserved fields
constexpr uint32_t kFeatureSize = 12; // type, nSettings, settingTable, flags, nameIndex
constexpr uint32_t kSettingSize = 4;  // setting, nameIndex

void note(FeatFault *fault, const FeatFault &what)
{
    if (fault != nullptr) {
        *fault = what;
    }
}

} // namespace

// feat and count are set only at the end, so after a fault or for an empty table the count stays 0
// and getFeature and findFeature give false.
FeatTable::FeatTable(const LETableReference &table, LEErrorCode &success, FeatFault *fault)
{
    if (U_FAILURE(success) || table.isEmpty()) {
        return;
    }
    FeatFault what;
    what.tableLength = table.length;
    uint32_t version = 0;
    uint16_t features = 0;
    // Four bytes are enough to read the version, so the length is tested too: an 8-byte table
    // gives a version yet holds no whole header.
    if (!longAt(table, 0, version) || table.length < kHeaderSize) {
        what.kind = FeatFault::header;
        what.size = kHeaderSize;
        note(fault, what);
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    if (version != 0x00010000u) {
        what.kind = FeatFault::version;
        what.word = version;
        note(fault, what);
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    // The header is proven to lie inside by now, so the result needs no test.
    wordAt(table, 4, features);
    const uint64_t size = uint64_t{features} * kFeatureSize;
    if (kHeaderSize + size > table.length) {
        what.kind = FeatFault::featureRecords;
        what.offset = kHeaderSize;
        what.size = size;
        what.count = features;
        note(fault, what);
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    feat = table;
    count = features;
}

bool FeatTable::getFeature(uint32_t index, FeatFeature &feature, LEErrorCode &success, FeatFault *fault) const
{
    if (U_FAILURE(success) || index >= count) {
        return false;
    }
    // The constructor proved every feature record lies inside.
    const uint64_t at = kHeaderSize + uint64_t{index} * kFeatureSize;
    // Filled apart from the caller's object, so a failure leaves feature as it was.
    FeatFeature read;
    wordAt(feat, at, read.type);
    wordAt(feat, at + 2, read.settingCount);
    longAt(feat, at + 4, read.settingsOffset);
    wordAt(feat, at + 8, read.flags);
    wordAt(feat, at + 10, read.nameId);
    const uint64_t size = uint64_t{read.settingCount} * kSettingSize;
    // With no settings the offset is not judged. Otherwise the sum is taken in 64 bits, so an
    // offset near 0xFFFFFFFF cannot wrap to a small value and pass.
    if (read.settingCount != 0 && read.settingsOffset + size > feat.length) {
        FeatFault what;
        what.kind = FeatFault::settingRecords;
        what.tableLength = feat.length;
        what.offset = read.settingsOffset;
        what.size = size;
        what.count = read.settingCount;
        what.index = index;
        note(fault, what);
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    feature = read;
    return true;
}

bool FeatTable::getSetting(const FeatFeature &feature, uint32_t index, FeatSetting &setting) const
{
    if (index >= feature.settingCount) {
        return false;
    }
    // Checked again: `feature` may come from elsewhere than getFeature.
    const uint64_t at = feature.settingsOffset + uint64_t{index} * kSettingSize;
    FeatSetting read;
    if (!wordAt(feat, at, read.setting) || !wordAt(feat, at + 2, read.nameId)) {
        return false;
    }
    setting = read;
    return true;
}

bool FeatTable::findFeature(uint16_t type, FeatFeature &feature, LEErrorCode &success, FeatFault *fault) const
{
    // The scan needs no order among the records. The first match decides: if its settings run past
    // the table, no later record of the same type is tried.
    for (uint32_t i = 0; i < count; i += 1) {
        uint16_t at = 0;
        wordAt(feat, kHeaderSize + uint64_t{i} * kFeatureSize, at);
        if (at == type) {
            return getFeature(i, feature, success, fault);
        }
    }
    return false;
}

size_t describeFeatFault(const FeatFault &f, char *text, size_t size)
{
    int n = 0;
    // uint64_t need not be unsigned long long, the type that %llu expects.
    const unsigned long long offset = f.offset;
    const unsigned long long bytes = f.size;
    switch (f.kind) {
    case FeatFault::none: n = std::snprintf(text, size, "%s", ""); break;
    case FeatFault::header:
        n = std::snprintf(text, size, "the 'feat' table's %u bytes hold no 12-byte header", f.tableLength);
        break;
    case FeatFault::version:
        n = std::snprintf(text, size, "the 'feat' table's version is 0x%08X, not 1.0", f.word);
        break;
    case FeatFault::featureRecords:
        n = std::snprintf(text, size,
                          "the 'feat' table's %u feature records (%llu bytes at byte %llu) run past its %u bytes",
                          f.count, bytes, offset, f.tableLength);
        break;
    case FeatFault::settingRecords:
        n = std::snprintf(text, size,
                          "'feat' feature record %u's %u settings (%llu bytes at byte %llu) run past the table's %u "
                          "bytes",
                          f.index, f.count, bytes, offset, f.tableLength);
        break;
    }
    // snprintf gives the full sentence's length even where text was too small, so a result of size
    // or more means the text was cut. A negative result, an output error, becomes 0.
    return n < 0 ? 0 : static_cast<size_t>(n);
}

} // namespace zembri_48
