#include "morph/MorxFont.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/ReportFault.h"
#include "morph/FontFeatures.h"
#include "morph/MorxWalk.h"
#include "sfnt/SfntTables.h"

namespace zembri_48 {

namespace {

constexpr uint64_t kHashStart = 0xCBF29CE484222325u;
constexpr uint64_t kHashFactor = 0x100000001B3u;

uint64_t mix(uint64_t hash, uint32_t value)
{
    for (int byte = 0; byte < 4; byte += 1) {
        hash = (hash ^ ((value >> (8 * byte)) & 0xFFu)) * kHashFactor;
    }
    return hash;
}

// A hash of everything the settings ask, the feature arrays' contents
// among it: the cache compares whole settings only where it matches.
uint64_t hashOf(const MorxSettings &settings)
{
    uint64_t hash = kHashStart;
    hash = mix(hash, static_cast<uint32_t>(settings.direction));
    hash = mix(hash, static_cast<uint32_t>(settings.offsets));
    hash = mix(hash, settings.glyphCount);
    hash = mix(hash, settings.keepDeleted ? 1 : 0);
    hash = mix(hash, settings.maxRunLength);
    hash = mix(hash, settings.featureCount);
    for (uint32_t f = 0; f < settings.featureCount; f += 1) {
        hash = mix(hash, uint32_t{settings.features[f].type} << 16 | settings.features[f].setting);
    }
    hash = mix(hash, settings.openTypeFeatureCount);
    for (uint32_t f = 0; f < settings.openTypeFeatureCount; f += 1) {
        hash = mix(mix(hash, settings.openTypeFeatures[f].tag), settings.openTypeFeatures[f].value);
    }
    return hash;
}

bool sameSettings(const MorxSettings &a, const MorxSettings &b)
{
    if (a.direction != b.direction || a.offsets != b.offsets || a.glyphCount != b.glyphCount ||
        a.keepDeleted != b.keepDeleted || a.maxRunLength != b.maxRunLength || a.featureCount != b.featureCount ||
        a.openTypeFeatureCount != b.openTypeFeatureCount) {
        return false;
    }
    for (uint32_t f = 0; f < a.featureCount; f += 1) {
        if (a.features[f].type != b.features[f].type || a.features[f].setting != b.features[f].setting) {
            return false;
        }
    }
    for (uint32_t f = 0; f < a.openTypeFeatureCount; f += 1) {
        if (a.openTypeFeatures[f].tag != b.openTypeFeatures[f].tag ||
            a.openTypeFeatures[f].value != b.openTypeFeatures[f].value) {
            return false;
        }
    }
    return true;
}

template <class T>
T *copyArray(const T *from, uint32_t count, bool &failed)
{
    if (count == 0) {
        return nullptr;
    }
    auto *to = static_cast<T *>(std::malloc(size_t{count} * sizeof(T)));
    if (to == nullptr) {
        failed = true;
        return nullptr;
    }
    std::memcpy(to, from, size_t{count} * sizeof(T));
    return to;
}

} // namespace

// A cached plan and the settings it was made for, its feature arrays the
// entry's own. The cache holds one reference, and each thread applying
// the plan one more: the last to let go ends it.
struct MorxFont::Entry {
    MorxPlan plan;
    MorxSettings settings;
    uint64_t key;
    uint64_t used = 0; // the font's clock when it was last found
    std::atomic<uint32_t> refs{1};

    Entry(MorxPlan &&made, const MorxSettings &wanted, uint64_t hash) : plan(std::move(made)), settings(wanted), key(hash)
    {
        settings.features = nullptr;
        settings.openTypeFeatures = nullptr;
    }
    ~Entry()
    {
        std::free(const_cast<MorxFeature *>(settings.features));
        std::free(const_cast<OpenTypeFeature *>(settings.openTypeFeatures));
    }
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;

    size_t bytes() const
    {
        return sizeof *this - sizeof plan + plan.bytes() + size_t{settings.featureCount} * sizeof(MorxFeature) +
               size_t{settings.openTypeFeatureCount} * sizeof(OpenTypeFeature);
    }
};

FontFile MorxFont::noFont()
{
    LEErrorCode none = LE_NO_ERROR;
    return FontFile(LETableReference(nullptr, 0), 0, none);
}

CharacterMap MorxFont::noCharacters()
{
    LEErrorCode none = LE_NO_ERROR;
    return CharacterMap(LETableReference(nullptr, 0), none);
}

GlyphNames MorxFont::noNames()
{
    LEErrorCode none = LE_NO_ERROR;
    return GlyphNames(LETableReference(nullptr, 0), 0, none);
}

MorxFont::MorxFont() = default;

MorxFont::MorxFont(const LETableReference &file, uint32_t fontIndex, LEErrorCode &success, FontFileFault *fault)
{
    if (U_FAILURE(success)) {
        status_ = success; // nothing is read
        return;
    }
    LEErrorCode status = LE_NO_ERROR;
    fontFile_ = FontFile(file, fontIndex, status, fault);
    // The tables in one walk of the directory.
    enum { morx, maxp, feat, cmap, post, cff, mort, tableCount };
    const uint32_t tags[tableCount] = {makeTag('m', 'o', 'r', 'x'), makeTag('m', 'a', 'x', 'p'),
                                       makeTag('f', 'e', 'a', 't'), makeTag('c', 'm', 'a', 'p'),
                                       makeTag('p', 'o', 's', 't'), makeTag('C', 'F', 'F', ' '),
                                       makeTag('m', 'o', 'r', 't')};
    LETableReference tables[tableCount] = {LETableReference(nullptr, 0), LETableReference(nullptr, 0),
                                           LETableReference(nullptr, 0), LETableReference(nullptr, 0),
                                           LETableReference(nullptr, 0), LETableReference(nullptr, 0),
                                           LETableReference(nullptr, 0)};
    LEErrorCode statuses[tableCount] = {status,      LE_NO_ERROR, LE_NO_ERROR, LE_NO_ERROR,
                                        LE_NO_ERROR, LE_NO_ERROR, status};
    FontFileFault faults[tableCount];
    fontFile_.getTables(tags, mort, tables, statuses, faults);
    // As applyFontMorx has it: the 'mort' where there is no 'morx' (looked
    // for only then); a record of the one read past the file makes the
    // font unreadable, a fault elsewhere leaves only that table out.
    int chosen = morx;
    if (tables[morx].isEmpty() && U_SUCCESS(statuses[morx])) {
        fontFile_.getTables(&tags[mort], 1, &tables[mort], &statuses[mort], &faults[mort]);
        chosen = !tables[mort].isEmpty() || U_FAILURE(statuses[mort]) ? mort : morx;
    }
    table_ = chosen == mort ? MorphTable::mort : MorphTable::morx;
    if (fault != nullptr && U_SUCCESS(status) && faults[chosen].kind != FontFileFault::none) {
        *fault = faults[chosen];
    }
    reportFault(status, statuses[chosen]);
    if (U_FAILURE(status)) {
        status_ = status;
        reportFault(success, status);
        return;
    }
    status_ = LE_NO_ERROR;
    morx_ = tables[chosen];
    found_ = morx_.isEmpty() ? FontMorx::noMorx : FontMorx::applied;
    glyphCount_ = FontFile::glyphCountOf(tables[maxp]);
    // Which feature types are exclusive, as applyFontMorx reads it: a
    // 'feat' that cannot be read says none is, and is no fault.
    feat_ = U_SUCCESS(statuses[feat]) ? tables[feat] : LETableReference(nullptr, 0);
    LEErrorCode readers = LE_NO_ERROR;
    for (int t = cmap; t < tableCount; t += 1) {
        reportFault(readers, statuses[t]);
    }
    characterMap_ = CharacterMap(tables[cmap], readers);
    glyphNames_ = GlyphNames(tables[post], tables[cff], glyphCount_, readers);
    reportFault(success, readers);
}

MorxFont::~MorxFont() { release(); }

MorxFont::MorxFont(MorxFont &&other) noexcept { take(other); }

MorxFont &MorxFont::operator=(MorxFont &&other) noexcept
{
    if (this != &other) {
        release();
        take(other);
    }
    return *this;
}

void MorxFont::release()
{
    for (Entry *&entry : cache_) {
        if (entry != nullptr) {
            unref(entry);
            entry = nullptr;
        }
    }
}

// Takes what `other` holds, its plans among it, and leaves it a font made
// from nothing.
void MorxFont::take(MorxFont &other)
{
    fontFile_ = other.fontFile_;
    morx_ = other.morx_;
    feat_ = other.feat_;
    characterMap_ = other.characterMap_;
    glyphCache_.clear();
    glyphNames_ = other.glyphNames_;
    glyphCount_ = other.glyphCount_;
    status_ = other.status_;
    found_ = other.found_;
    table_ = other.table_;
    clock_ = other.clock_;
    for (uint32_t e = 0; e < kPlanCacheSize; e += 1) {
        cache_[e] = other.cache_[e];
        other.cache_[e] = nullptr;
    }
    other.fontFile_ = noFont();
    other.morx_ = LETableReference(nullptr, 0);
    other.feat_ = LETableReference(nullptr, 0);
    other.characterMap_ = noCharacters();
    other.glyphCache_.clear();
    other.glyphNames_ = noNames();
    other.glyphCount_ = kUnknownGlyphCount;
    other.status_ = LE_ILLEGAL_ARGUMENT_ERROR;
    other.found_ = FontMorx::unreadable;
    other.table_ = MorphTable::morx;
    other.clock_ = 0;
}

void MorxFont::unref(Entry *entry)
{
    if (entry->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete entry;
    }
}

// The cached entry for the settings, with a reference for the caller;
// null when none is cached. The lock is held.
MorxFont::Entry *MorxFont::find(const MorxSettings &settings, uint64_t key) const
{
    for (Entry *entry : cache_) {
        if (entry != nullptr && entry->key == key && sameSettings(entry->settings, settings)) {
            entry->used = ++clock_;
            entry->refs.fetch_add(1, std::memory_order_relaxed);
            return entry;
        }
    }
    return nullptr;
}

// A new entry for the settings, its plan made, with the one reference of
// its maker; null when it cannot be allocated.
MorxFont::Entry *MorxFont::make(const MorxSettings &settings, uint64_t key) const
{
    MorxSettings withCount = settings;
    if (withCount.glyphCount == kUnknownGlyphCount) {
        withCount.glyphCount = glyphCount_;
    }
    // The plan keeps the table's faults and reports them on every run.
    LEErrorCode planStatus = LE_NO_ERROR;
    MorxPlan plan(table_, morx_, feat_, withCount, planStatus);
    auto *entry = new (std::nothrow) Entry(std::move(plan), settings, key);
    if (entry == nullptr) {
        return nullptr;
    }
    bool failed = false;
    entry->settings.features = copyArray(settings.features, settings.featureCount, failed);
    entry->settings.openTypeFeatures = copyArray(settings.openTypeFeatures, settings.openTypeFeatureCount, failed);
    if (failed) {
        delete entry;
        return nullptr;
    }
    return entry;
}

FontMorx MorxFont::shape(GlyphRun &run, const MorxSettings &settings, LEErrorCode &success) const
{
    if (U_FAILURE(success)) {
        return FontMorx::unreadable;
    }
    if (U_FAILURE(status_)) {
        reportFault(success, status_);
        return FontMorx::unreadable;
    }
    if (!morx_walk::checkSettings(settings, success)) {
        return FontMorx::unreadable;
    }
    if (found_ != FontMorx::applied) {
        return found_;
    }
    const uint64_t key = hashOf(settings);
    Entry *entry;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        entry = find(settings, key);
    }
    if (entry == nullptr) {
        // Made outside the lock, so that other threads' runs go on; a
        // thread that made the same plan meanwhile has it cached first.
        Entry *made = make(settings, key);
        if (made == nullptr) {
            MorxSettings withCount = settings;
            if (withCount.glyphCount == kUnknownGlyphCount) {
                withCount.glyphCount = glyphCount_;
            }
            morx_walk::applyMorxWithFeat(morx_, feat_, withCount, run, success, nullptr, table_);
            return FontMorx::applied;
        }
        Entry *evicted = nullptr;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            entry = find(settings, key);
            if (entry == nullptr) {
                uint32_t slot = 0;
                for (uint32_t e = 0; e < kPlanCacheSize; e += 1) {
                    if (cache_[e] == nullptr) {
                        slot = e;
                        break;
                    }
                    if (cache_[e]->used < cache_[slot]->used) {
                        slot = e;
                    }
                }
                evicted = cache_[slot];
                made->used = ++clock_;
                made->refs.store(2, std::memory_order_relaxed); // the cache's and this call's
                cache_[slot] = made;
                entry = made;
                made = nullptr;
            }
        }
        // Ended outside the lock; an evicted plan that another thread is
        // applying ends when that thread lets go of it.
        if (made != nullptr) {
            unref(made);
        }
        if (evicted != nullptr) {
            unref(evicted);
        }
    }
    entry->plan.apply(run, success);
    unref(entry);
    return FontMorx::applied;
}

uint32_t MorxFont::cachedPlans() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    uint32_t count = 0;
    for (const Entry *entry : cache_) {
        count += entry != nullptr ? 1 : 0;
    }
    return count;
}

bool MorxFont::hasPlan(const MorxSettings &settings) const
{
    if (!settingsReadable(settings)) {
        return false;
    }
    const uint64_t key = hashOf(settings);
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry *entry : cache_) {
        if (entry != nullptr && entry->key == key && sameSettings(entry->settings, settings)) {
            return true;
        }
    }
    return false;
}

size_t MorxFont::bytes() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    size_t total = sizeof *this;
    for (const Entry *entry : cache_) {
        if (entry != nullptr) {
            total += entry->bytes();
        }
    }
    return total;
}

uint32_t MorxFont::features(const char *language, FontFeatureSetting *settings, uint32_t capacity,
                            LEErrorCode &success, FontFeaturesFault *fault) const
{
    return listFontFeatures(fontFile_, language, settings, capacity, success, fault);
}

} // namespace zembri_48
