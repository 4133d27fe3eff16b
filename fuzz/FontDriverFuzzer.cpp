// Fuzzes the library's 'morx' driver (and its 'mort' path: a font without
// 'morx' is shaped by its 'mort', and the bytes of every font's 'morx' are
// also read as a 'mort' table), and the readers of 'cmap', 'post' (and 'CFF ' names)
// and .dfont resource forks, with whole font files and collections, in a
// heap block of exactly their size. The last four bytes also choose the
// settings (FontFuzzSettings.h). A plan of the same font and
// settings must give what the one-call walk gives.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ExactBytes.h"
#include "FontFuzzSettings.h"
#include "morph/MorxCheck.h"
#include "morph/MorxDriver.h"
#include "morph/MorxFeatures.h"
#include "morph/MorxFaultText.h"
#include "morph/MorxPlan.h"
#include "sfnt/CharacterMap.h"
#include "sfnt/FontFile.h"
#include "sfnt/GlyphNames.h"

using namespace zembri_48;

namespace {

// Counts what it is told, so every observer call is made and checked.
class CountingObserver : public MorxObserver {
public:
    void subtableStarting(const MorxSubtableInfo &, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                          const GlyphRun &) override
    {
        if (subtable.isEmpty()) {
            std::abort(); // the driver hands on only subtables it has proved
        }
    }
    void fault(const MorxFault &fault) override
    {
        faults += 1;
        // What a pass or a state machine meets depends on the glyphs (and
        // format 0's on a glyph count the font may not give); every other
        // fault lies in the table's structure whatever they are.
        tableFaults += fault.kind == MorxFault::stateMachine || fault.kind == MorxFault::pass ? 0 : 1;
        // Every fault has words, cut to a short buffer without overrun.
        char text[24];
        const size_t length = describeMorxFault(fault, text, sizeof text);
        if (length == 0 || std::strlen(text) != std::min(length, sizeof text - 1)) {
            std::abort();
        }
    }
    int faults = 0;
    int tableFaults = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0xFFFFFFFEu) {
        return 0;
    }
    zembri_fuzz::ExactBytes exact(data, size);
    const LETableReference file(exact.data(), static_cast<uint32_t>(size));

    MorxFeature feature{0, 0};
    const MorxSettings settings = zembri_fuzz::fontFuzzSettings(data, size, feature);

    for (uint32_t index = 0; index < 2; index += 1) {
        // The tables morx-subst reads beside 'morx'.
        LEErrorCode fontStatus = LE_NO_ERROR;
        const FontFile font(file, index, fontStatus);
        const uint32_t glyphCount = font.getGlyphCount();
        // Each table with a status of its own, so that a fault in one does
        // not keep the other from being read.
        LEErrorCode tableStatus = LE_NO_ERROR;
        LEErrorCode namesStatus = LE_NO_ERROR;
        const CharacterMap characters(font.getTable(makeTag('c', 'm', 'a', 'p'), tableStatus), tableStatus);
        // 'post', and the 'CFF ' charset where 'post' names no glyph.
        LEErrorCode cffStatus = LE_NO_ERROR;
        const GlyphNames names(font.getTable(makeTag('p', 'o', 's', 't'), namesStatus),
                               font.getTable(makeTag('C', 'F', 'F', ' '), cffStatus), glyphCount, namesStatus);
        for (const uint32_t codePoint : {0x20u, 0x61u, 0x62u, 0xFFFFu, 0x1F600u}) {
            const uint32_t glyph = characters.glyphFor(codePoint, tableStatus);
            GlyphName name;
            if (names.getName(glyph, name, tableStatus)) {
                uint32_t found = 0;
                // The first glyph of that name is at most this one.
                if (!names.findGlyph(name, found, tableStatus) || found > glyph) {
                    std::abort();
                }
            }
        }

        // Glyphs around the ones fixtures use, and both ends of the range.
        const std::vector<uint32_t> input = {0, 1, 10, 11, 12, 13, 100, 201, 300, 0xFFFE, 0xFFFF, 0x0001000A};
        LEErrorCode quietStatus = LE_NO_ERROR;
        LEErrorCode observedStatus = LE_NO_ERROR;
        GlyphRun quiet;
        GlyphRun observed;
        quiet.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), quietStatus);
        observed.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), observedStatus);
        CountingObserver observer;
        const bool quietFound = applyFontMorx(file, index, settings, quiet, quietStatus) == FontMorx::applied;
        const bool observedFound =
            applyFontMorx(file, index, settings, observed, observedStatus, &observer) == FontMorx::applied;
        // A report changes nothing of the result, and every fault is told.
        const bool same = quiet.size() == observed.size() &&
                          std::equal(quiet.glyphs(), quiet.glyphs() + quiet.size(), observed.glyphs()) &&
                          std::equal(quiet.clusters(), quiet.clusters() + quiet.size(), observed.clusters());
        if (!same || quietStatus != observedStatus || quietFound != observedFound ||
            (observer.faults > 0) != (U_FAILURE(observedStatus) && observedFound)) {
            std::abort();
        }

        // The feature list counts the same whatever room it is given.
        LEErrorCode listStatus = LE_NO_ERROR;
        LEErrorCode roomStatus = LE_NO_ERROR;
        MorxFeatureEntry entries[4];
        const LETableReference morx = font.getTable(makeTag('m', 'o', 'r', 'x'), listStatus);
        if (!morx.isEmpty() && listMorxFeatures(morx, nullptr, 0, listStatus) !=
                                   listMorxFeatures(morx, entries, 4, roomStatus)) {
            std::abort();
        }

        // The 'morx' bytes read as a 'mort' table, and a 'mort' table read
        // as one: the one-call walk and a plan agree, and read safely.
        for (const uint32_t tableTag : {makeTag('m', 'o', 'r', 'x'), makeTag('m', 'o', 'r', 't')}) {
            LEErrorCode tagStatus = LE_NO_ERROR;
            const LETableReference bytes = font.getTable(tableTag, tagStatus);
            if (bytes.isEmpty()) {
                continue;
            }
            LEErrorCode walkStatus = LE_NO_ERROR;
            GlyphRun walked;
            walked.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), walkStatus);
            applyMort(bytes, settings, walked, walkStatus);
            LEErrorCode mortPlanStatus = LE_NO_ERROR;
            const MorxPlan mortPlan(MorphTable::mort, bytes, LETableReference(nullptr, 0), settings, mortPlanStatus);
            LEErrorCode appliedStatus = LE_NO_ERROR;
            GlyphRun planned;
            planned.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), appliedStatus);
            mortPlan.apply(planned, appliedStatus);
            if (planned.size() != walked.size() ||
                !std::equal(walked.glyphs(), walked.glyphs() + walked.size(), planned.glyphs()) ||
                appliedStatus != walkStatus) {
                std::abort();
            }
            MorxFeatureEntry mortEntries[4];
            LEErrorCode mortListStatus = LE_NO_ERROR;
            listMorxFeatures(bytes, mortEntries, 4, mortListStatus, MorphTable::mort);
            checkMorx(bytes, settings, nullptr, MorphTable::mort);
        }

        // A plan, made once and applied twice, says what the subtable-by-
        // subtable walk says: its non-contextual subtables composed, its
        // state machines' classes cached, the table's faults kept.
        LEErrorCode planStatus = LE_NO_ERROR;
        const MorxPlan plan(file, index, settings, planStatus);
        for (int round = 0; round < 2; round += 1) {
            LEErrorCode appliedStatus = LE_NO_ERROR;
            GlyphRun planned;
            planned.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), appliedStatus);
            plan.apply(planned, appliedStatus);
            const bool agrees = planned.size() == quiet.size() &&
                                std::equal(quiet.glyphs(), quiet.glyphs() + quiet.size(), planned.glyphs()) &&
                                std::equal(quiet.clusters(), quiet.clusters() + quiet.size(), planned.clusters());
            if (!agrees || appliedStatus != quietStatus || (plan.found() == FontMorx::applied) != quietFound ||
                (U_FAILURE(planStatus) && U_SUCCESS(appliedStatus))) {
                std::abort();
            }
        }

        // The check of the whole table finds every fault of its structure
        // that a run met, and reads it as safely.
        MorxCheckResult checked;
        LEErrorCode checkStatus = LE_NO_ERROR;
        const bool checkFound = checkFontMorx(file, index, settings, checked, checkStatus) == FontMorx::applied;
        if (checkFound != observedFound || (observer.tableFaults > 0 && checked.faults == 0)) {
            std::abort();
        }

        // A fixed array, lent to the run with no room to spare and its
        // deleted glyphs kept, gives the same glyphs, wherever no subtable
        // would lengthen the run.
        MorxSettings keeping = settings;
        keeping.keepDeleted = true;
        const uint32_t count = static_cast<uint32_t>(input.size());
        std::vector<uint32_t> fixed = input;
        GlyphRun fixedRun(fixed.data(), nullptr, count, count);
        LEErrorCode fixedStatus = LE_NO_ERROR;
        applyFontMorx(file, index, keeping, fixedRun, fixedStatus);
        LEErrorCode keepingPlanStatus = LE_NO_ERROR;
        const MorxPlan keepingPlan(file, index, keeping, keepingPlanStatus);
        std::vector<uint32_t> fixedPlanned = input;
        GlyphRun plannedRun(fixedPlanned.data(), nullptr, count, count);
        LEErrorCode fixedPlanStatus = LE_NO_ERROR;
        keepingPlan.apply(plannedRun, fixedPlanStatus);
        if (fixedRun.size() != count || plannedRun.size() != count) {
            std::abort();
        }
        if (fixedPlanned != fixed || fixedPlanStatus != fixedStatus) {
            std::abort();
        }
        if (quietStatus == LE_NO_ERROR && fixedStatus == LE_NO_ERROR && quiet.size() == fixed.size() &&
            !std::equal(fixed.begin(), fixed.end(), quiet.glyphs())) {
            std::abort();
        }
    }
    return 0;
}
