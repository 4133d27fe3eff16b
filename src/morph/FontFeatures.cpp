/*
 * Builds the list of a font's feature settings in the caller's own array. The settings of 'feat'
 * and then those of the chains are appended as raw records under one running count, which goes on
 * past the capacity. Only if the raw records all fit are repeats merged, the OpenType switches
 * attached and the names looked up, in that order: the later steps expect one record for a
 * setting, with its flags complete. Each table has its own error status, so a fault in one does
 * not keep the others from being listed.
 */
#include "morph/FontFeatures.h"

#include <algorithm>

#include "common/ReportFault.h"
#include "morph/FeatureNames.h"
#include "morph/FeatureTags.h"
#include "morph/MorxWalk.h"
#include "sfnt/SfntTables.h"

namespace zembri_48 {

using namespace morx_walk;

namespace {

// `order` is the running count at the time of the call, so it is distinct for each raw record and
// lets the merge restore the listing order after sorting.
FontFeatureSetting blankSetting(uint16_t type, uint16_t setting, uint32_t order)
{
    FontFeatureSetting s{};
    s.type = type;
    s.setting = setting;
    s.order = order;
    return s;
}

// Counts a setting and writes it while there is room.
void emit(const FontFeatureSetting &s, FontFeatureSetting *settings, uint32_t capacity, uint32_t &count)
{
    // The count grows even when nothing is written, which tells the caller how much room to bring
    // next time.
    if (count < capacity) {
        settings[count] = s;
    }
    count += 1;
}

void listFeat(const FeatTable &table, FontFeatureSetting *settings, uint32_t capacity, uint32_t &count,
              LEErrorCode &success, FeatFault *fault)
{
    for (uint32_t f = 0; f < table.featureCount(); f += 1) {
        FeatFeature feature;
        LEErrorCode status = LE_NO_ERROR;
        if (!table.getFeature(f, feature, status, fault)) {
            reportFault(success, status);
            return;
        }
        for (uint32_t i = 0; i < feature.settingCount; i += 1) {
            FeatSetting setting;
            table.getSetting(feature, i, setting); // getFeature proved the settings inside
            FontFeatureSetting s = blankSetting(feature.type, setting.setting, count);
            s.inFeat = true;
            s.exclusive = feature.exclusive();
            // `defaultIndex` is a position among the feature's settings, not a setting's number,
            // so it is compared with `i`.
            s.featDefault = s.exclusive && i == feature.defaultIndex();
            s.typeNameId = feature.nameId;
            s.settingNameId = setting.nameId;
            emit(s, settings, capacity, count);
        }
    }
}

void listMorx(const LETableReference &morx, FontFeatureSetting *settings, uint32_t capacity, uint32_t &count,
              LEErrorCode &success, MorphTable table)
{
    // A missing table is no error: the list then holds only what 'feat' gives.
    if (morx.isEmpty()) {
        return;
    }
    LEErrorCode status = LE_NO_ERROR;
    const LEReferenceTo<MorphHeader2> header(morx, status);
    if (U_FAILURE(status) || header.isEmpty() || !morphVersionKnown(table, *header.getAlias())) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return;
    }
    Reporter reporter(status, nullptr);
    ChainCursor chains(morx, header->nChains.get(), table);
    LETableReference chain(nullptr, 0);
    MorxChainInfo info;
    while (chains.next(chain, info, &reporter)) {
        // The entries are proved to lie inside the chain before the first is read. A chain that
        // fails ends the walk, but the settings of the chains before it stay in the list.
        if (!featuresFit(info)) {
            reporter.fault(MorxFault::featureEntries, info.chain, 0, 0, 0, 0, 0, 0);
            break;
        }
        for (uint32_t e = 0; e < info.nFeatureEntries; e += 1) {
            const FeatureEntry *entry = featureAt(chain, info, e);
            if (entry == nullptr) {
                continue;
            }
            const uint32_t disable = entry->disableFlags.get();
            FontFeatureSetting s = blankSetting(entry->featureType.get(), entry->featureSetting.get(), count);
            s.inMorx = true;
            // Applies the entry to the chain's default flags and asks whether they come out
            // unchanged. With defaults 0x5, an entry with disable 0xFFFFFFFB and enable 0x4 gives
            // 0x1 | 0x4 = 0x5 and is on; the same entry with enable 0 gives 0x1 and is not.
            s.onByDefault = ((info.defaultFlags & disable) | entry->enableFlags.get()) == info.defaultFlags;
            emit(s, settings, capacity, count);
        }
    }
    reportFault(success, status);
}

// std::sort does not keep equal elements in place, so `order` breaks the tie and the earliest
// record of a setting comes first among its repeats.
bool byTypeThenOrder(const FontFeatureSetting &a, const FontFeatureSetting &b)
{
    if (a.type != b.type) {
        return a.type < b.type;
    }
    if (a.setting != b.setting) {
        return a.setting < b.setting;
    }
    return a.order < b.order;
}

// Each setting once: the first record ('feat''s, where it has one) keeps
// its place and takes what the others add.
uint32_t mergeRepeats(FontFeatureSetting *settings, uint32_t count)
{
    // Brings repeats side by side, so comparing each record with the last one kept is enough.
    // `kept` never passes `i`, so compacting in place overwrites no record still to be read.
    std::sort(settings, settings + count, byTypeThenOrder);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; i += 1) {
        FontFeatureSetting &s = settings[i];
        if (kept != 0 && settings[kept - 1].type == s.type && settings[kept - 1].setting == s.setting) {
            FontFeatureSetting &first = settings[kept - 1];
            first.inFeat = first.inFeat || s.inFeat;
            if (s.inMorx) {
                // A record from 'feat' alone has `onByDefault` false only because no chain has
                // spoken yet, so the first chain entry sets the value and later ones are ANDed in.
                // Entries of true and then false end as false.
                first.onByDefault = first.inMorx ? first.onByDefault && s.onByDefault : s.onByDefault;
                first.inMorx = true;
            }
            continue;
        }
        settings[kept] = s;
        kept += 1;
    }
    // Returns to the order of listing. Merged repeats leave gaps in `order`, which do no harm
    // because only its sequence matters.
    std::sort(settings, settings + kept,
              [](const FontFeatureSetting &a, const FontFeatureSetting &b) { return a.order < b.order; });
    return kept;
}

// Gives the first match, which is the only one once repeats are merged.
FontFeatureSetting *findSetting(FontFeatureSetting *settings, uint32_t count, uint16_t type, uint16_t setting)
{
    for (uint32_t i = 0; i < count; i += 1) {
        if (settings[i].type == type && settings[i].setting == setting) {
            return &settings[i];
        }
    }
    return nullptr;
}

// The setting that `tag` on (or off) asks for in this font, as the chains'
// feature selection takes it: the primary setting where a chain has it,
// else the fallback.
FontFeatureSetting *settingAskedFor(const FeatureMapping &mapping, bool on, FontFeatureSetting *settings,
                                    uint32_t count)
{
    const OpenTypeFeature feature{mapping.tag, on ? 1u : 0u};
    const uint16_t primary = requestedSetting(mapping, feature, false);
    // 0xFFFF is tested for and not searched, since a font's table could hold that number as a real
    // setting.
    FontFeatureSetting *found =
        primary != kNoFeatureSetting ? findSetting(settings, count, mapping.type, primary) : nullptr;
    // Being listed in 'feat' is not enough: with no chain entry the setting cannot change the
    // chain's flags. For 'smcp' on, a font with 37:1 only in 'feat' but 3:3 in a chain gives 3:3.
    if (found != nullptr && found->inMorx) {
        return found;
    }
    const uint16_t fallback = requestedSetting(mapping, feature, true);
    if (mapping.fallbackType == kNoFeatureSetting || fallback == kNoFeatureSetting) {
        return nullptr;
    }
    found = findSetting(settings, count, mapping.fallbackType, fallback);
    return found != nullptr && found->inMorx ? found : nullptr;
}

void addSwitches(FontFeatureSetting *settings, uint32_t count)
{
    for (size_t m = 0; featureMappingAt(m) != nullptr; m += 1) {
        const FeatureMapping &mapping = *featureMappingAt(m);
        // On and off are resolved separately and may reach different records, or only one of them.
        // Turning 'expt' off asks for no setting, so that tag yields at most its "on" switch.
        for (const bool on : {true, false}) {
            FontFeatureSetting *s = settingAskedFor(mapping, on, settings, count);
            if (s == nullptr) {
                continue;
            }
            if (s->switchCount < kMaxSwitchesPerSetting) {
                s->switches[s->switchCount] = {mapping.tag, on};
            }
            // Counts past the room in `switches`, so a reader of the array must stop at the
            // smaller of `switchCount` and kMaxSwitchesPerSetting.
            s->switchCount += 1;
        }
    }
}

void addNames(const NameTable &names, const char *language, FontFeatureSetting *settings, uint32_t count,
              LEErrorCode &success, NameFault *fault)
{
    for (uint32_t i = 0; i < count; i += 1) {
        FontFeatureSetting &s = settings[i];
        s.registryTypeName = featureTypeName(s.type);
        s.registrySettingName = featureSettingName(s.type, s.setting);
        s.openTypeTag = openTypeTagFor(s.type, s.setting, s.openTypeOn);
        LEErrorCode status = LE_NO_ERROR;
        if (s.inFeat) {
            names.findName(s.typeNameId, language, s.typeName, status, fault);
            names.findName(s.settingNameId, language, s.settingName, status, fault);
        }
        reportFault(success, status);
    }
}

} // namespace

uint32_t listFontFeatures(const LETableReference &morx, const LETableReference &feat, const LETableReference &name,
                          const char *language, FontFeatureSetting *settings, uint32_t capacity, LEErrorCode &success,
                          FontFeaturesFault *fault, MorphTable table)
{
    if (U_FAILURE(success)) {
        return 0;
    }
    // Without an array the call only counts.
    if (settings == nullptr) {
        capacity = 0;
    }
    LEErrorCode featStatus = LE_NO_ERROR;
    const FeatTable featTable(feat, featStatus, fault != nullptr ? &fault->feat : nullptr);
    LEErrorCode nameStatus = LE_NO_ERROR;
    const NameTable nameTable(name, nameStatus, fault != nullptr ? &fault->name : nullptr);
    uint32_t count = 0;
    listFeat(featTable, settings, capacity, count, featStatus, fault != nullptr ? &fault->feat : nullptr);
    LEErrorCode morxStatus = LE_NO_ERROR;
    listMorx(morx, settings, capacity, count, morxStatus, table);
    // The test is on raw records, repeats included. If 'feat' and the chains list the same 3
    // settings, room for 3 gives back 6 with nothing merged, and a second call with room for 6
    // gives 3.
    if (count <= capacity) {
        count = mergeRepeats(settings, count);
        addSwitches(settings, count);
        addNames(nameTable, language, settings, count, nameStatus, fault != nullptr ? &fault->name : nullptr);
    }
    reportFault(success, morxStatus);
    reportFault(success, featStatus);
    reportFault(success, nameStatus);
    return count;
}

uint32_t listFontFeatures(const FontFile &font, const char *language, FontFeatureSetting *settings, uint32_t capacity,
                          LEErrorCode &success, FontFeaturesFault *fault)
{
    if (U_FAILURE(success)) {
        return 0;
    }
    // The order fixes the indexes used below: 0 'morx', 1 'feat', 2 'name', 3 'mort'.
    const uint32_t tags[4] = {makeTag('m', 'o', 'r', 'x'), makeTag('f', 'e', 'a', 't'), makeTag('n', 'a', 'm', 'e'),
                              makeTag('m', 'o', 'r', 't')};
    LETableReference tables[4] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
    LEErrorCode statuses[4] = {LE_NO_ERROR, LE_NO_ERROR, LE_NO_ERROR, LE_NO_ERROR};
    font.getTables(tags, 4, tables, statuses);
    // The 'mort' where the font has no 'morx'.
    const bool mort = tables[0].isEmpty() && U_SUCCESS(statuses[0]);
    for (int k = 0; k < 3; k += 1) {
        reportFault(success, statuses[k]);
    }
    // A bad 'mort' is reported only when it is the table in use. A 'morx' that could not be
    // fetched does not bring 'mort' in; only one that is absent without error does.
    if (mort) {
        reportFault(success, statuses[3]);
    }
    // A separate status, because `success` may already hold the failure of one table, and the call
    // below would then return 0 at once and not list the rest.
    LEErrorCode status = LE_NO_ERROR;
    const uint32_t count = listFontFeatures(mort ? tables[3] : tables[0], tables[1], tables[2], language, settings,
                                            capacity, status, fault, mort ? MorphTable::mort : MorphTable::morx);
    reportFault(success, status);
    return count;
}

} // namespace zembri_48
