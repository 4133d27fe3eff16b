#include "tools/morx-subst/TextReport.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>

#include "morph/FeatureNames.h"
#include "morph/FeatureTags.h"
#include "morph/MorxCheck.h"
#include "morph/MorxFaultText.h"
#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/NonContextualValue.h"
#include "morph/StateMachineProcessor2.h"
#include "sfnt/FontFileFaultText.h"
#include "tables/LookupValue.h"
#include "tools/morx-subst/Utf8.h"

namespace zembri_48 {

std::string formatText(const char *pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        std::vsnprintf(&text[0], text.size() + 1, pattern, again);
    }
    va_end(again);
    return text;
}

namespace {

const char *typeName(uint8_t type)
{
    switch (type) {
    case mstIndicRearrangement: return "rearrangement";
    case mstContextualGlyphSubstitution: return "contextual";
    case mstLigatureSubstitution: return "ligature";
    case mstNonContextualGlyphSubstitution: return "non-contextual";
    case mstContextualGlyphInsertion: return "insertion";
    default: return "unknown";
    }
}

unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// A state machine's line in --list: its classes and what a machine can
// reach from state 0.
std::string stateTableText(const StateTableShape &shape)
{
    if (shape.classes == 0) {
        return "no state table";
    }
    std::string text = formatText("%u classes (lookup format %d), %u %s, %u %s", shape.classes, shape.classLookupFormat,
                                  shape.states, shape.states == 1 ? "state" : "states", shape.entries,
                                  shape.entries == 1 ? "entry" : "entries");
    if (shape.fault.kind == StateTableFault::stateArray) {
        text += formatText(" (state %u's row runs past the subtable)", shape.fault.state);
    } else if (shape.fault.kind == StateTableFault::entryTable) {
        text += formatText(" (entry %lld lies past the subtable)", static_cast<long long>(shape.fault.index));
    }
    return text;
}

std::string plural(uint32_t n, const char *one, const char *many) { return n == 1 ? one : many; }

// What the record a glyph's lookup led to says, as an explanation.
std::string describe(const LookupValueRecord &record, uint64_t value)
{
    switch (record.kind) {
    case LookupValueRecord::segmentValue:
        return formatText("segment %u..%u, value %llu", record.firstGlyph, record.lastGlyph, ull(value));
    case LookupValueRecord::segmentEntry:
        return formatText("segment %u..%u, value %d", record.firstGlyph, record.lastGlyph, record.stored);
    case LookupValueRecord::singleValue:
        return formatText("record for glyph %u at byte %lld, value %llu", record.firstGlyph,
                          static_cast<long long>(record.recordOffset), ull(value));
    case LookupValueRecord::arrayValue:
        return formatText("value %llu at byte %lld", ull(value), static_cast<long long>(record.valueOffset));
    case LookupValueRecord::none: break;
    }
    return "no lookup table";
}

bool heldBySegments(const LookupValueRecord &record)
{
    return record.kind == LookupValueRecord::segmentValue || record.kind == LookupValueRecord::segmentEntry;
}

} // namespace

namespace {

// "feature 37:1 lowerCase: lowerCaseSmallCaps (smcp), flags ..., off by default".
std::string describeFeature(const MorxFeatureEntry &e)
{
    const char *type = featureTypeName(e.type);
    const char *setting = featureSettingName(e.type, e.setting);
    std::string text = formatText("feature %u:%u %s: %s", e.type, e.setting,
                                  type != nullptr ? type : formatText("type %u", e.type).c_str(),
                                  setting != nullptr ? setting : formatText("setting %u", e.setting).c_str());
    if (e.openTypeTag != 0) {
        text += formatText(" (%s%s)", e.openTypeOn ? "" : "-", tagText(e.openTypeTag).text);
    }
    return text + formatText(", flags +0x%08X &0x%08X, %s by default", e.enableFlags, e.disableFlags,
                             e.onByDefault ? "on" : "off");
}

} // namespace

namespace {

// The library's sentence for a fault, however long.
template <class Fault, class Describe>
std::string describe(const Fault &fault, Describe describer)
{
    std::string text(describer(fault, nullptr, 0), '\0');
    describer(fault, &text[0], text.size() + 1);
    return text;
}

std::string faultText(const MorxFault &fault) { return describe(fault, describeMorxFault); }
std::string faultText(const FontFileFault &fault) { return describe(fault, describeFontFileFault); }
std::string findingText(const MorxFinding &finding) { return describe(finding, describeMorxFinding); }

} // namespace

std::string TextReport::formatGlyph(uint32_t glyph) const
{
    // A name stands only for a plain glyph index: upper bits set keep the number.
    if (settings_.names && (glyph >> 16) == 0) {
        LEErrorCode status = LE_NO_ERROR;
        GlyphName name;
        if (names_ != nullptr && names_->getName(glyph, name, status)) {
            return std::string(name.text, name.length);
        }
        return formatText("gid%u", glyph);
    }
    return settings_.hex ? formatText("0x%04X", glyph) : formatText("%u", glyph);
}

std::string TextReport::label(const MorxSubtableInfo &info) const
{
    return info.chain == kNoChain ? std::string("subtable") : formatText("chain %u, subtable %u", info.chain, info.subtable);
}

void TextReport::table(uint16_t version, uint32_t nChains, uint32_t length)
{
    if (settings_.list) {
        lines.push_back(formatText("'morx' version %u, %u %s, %u bytes", version, nChains,
                                   plural(nChains, "chain", "chains").c_str(), length));
    }
}

void TextReport::chain(const MorxChainInfo &info)
{
    if (!settings_.list) {
        return;
    }
    std::string flags = formatText("default flags 0x%08X", info.defaultFlags);
    if (info.flags != info.defaultFlags) {
        flags += formatText(", with the features asked for 0x%08X", info.flags);
    }
    lines.push_back(formatText("chain %u: %s, %u feature %s, %u %s, %u bytes", info.chain, flags.c_str(),
                               info.nFeatureEntries, plural(info.nFeatureEntries, "entry", "entries").c_str(),
                               info.nSubtables, plural(info.nSubtables, "subtable", "subtables").c_str(), info.length));
    for (const MorxFeatureEntry &e : featureEntries_) {
        if (e.chain == info.chain) {
            lines.push_back("  " + describeFeature(e));
        }
    }
}

void TextReport::subtableStarting(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                  const GlyphRun &run)
{
    run_ = &run;
    passDetail_.clear();
    why_.clear();
    substitutes_.clear();
    stateMachine_ = info.type != mstNonContextualGlyphSubstitution;
    if (stateMachine_) {
        // The run in its stored order, as the caller sees it before and after.
        before_.clear();
        beforeClusters_.clear();
        if (settings_.explain) {
            before_.assign(run.glyphs(), run.glyphs() + run.size());
            for (uint32_t i = 0; i < run.size(); i += 1) {
                beforeClusters_.push_back(run.cluster(i));
            }
        }
        if (info.backward) {
            std::reverse(before_.begin(), before_.end());
            std::reverse(beforeClusters_.begin(), beforeClusters_.end());
        }
        return;
    }
    if (settings_.dump) {
        dumpLookup(info, subtable);
    }
    // The glyphs before the pass, 4 bytes each, for naming what a fault of
    // the pass hit; the records of each glyph only when asked for.
    before_.assign(run.glyphs(), run.glyphs() + run.size());
    pending_ = subtable;
    if (keepsGlyphRecords()) {
        examineGlyphs(subtable);
    }
}

void TextReport::examineGlyphs(const LEReferenceTo<MorphSubtableHeader2> &subtable)
{
    why_.assign(before_.size(), std::string());
    substitutes_.assign(before_.size(), false);
    passDetail_.clear();
    // Each glyph's record and value as the table readers find them, for
    // the explanation and for naming what went wrong.
    LEErrorCode searchStatus = LE_NO_ERROR; // any glyph's
    std::vector<std::string> entryFaults;
    for (size_t i = 0; i < before_.size(); i += 1) {
        // A status of each glyph's own: a search reports a fault and then
        // does nothing more, and one glyph's fault must not hide the next
        // glyph's record, which the pass still finds.
        LEErrorCode glyphStatus = LE_NO_ERROR;
        const uint32_t glyph = before_[i];
        std::string &why = why_[i];
        LookupValueRecord record;
        uint64_t value = 0;
        const bool holds =
            nonContextualValue(subtable, glyph, settings_.offsets, settings_.glyphCount, value, record, glyphStatus);
        if (U_FAILURE(glyphStatus)) {
            searchStatus = glyphStatus;
        }
        if (!record.found) {
            why = record.kind == LookupValueRecord::none ? "no lookup table"
                  : heldBySegments(record)                ? "no segment"
                                                          : "not covered";
            continue;
        }
        why = describe(record, value);
        if (record.namesNoValue) {
            why += formatText(": value %d, no substitution", record.stored);
        } else if (!holds && record.kind == LookupValueRecord::segmentEntry) {
            why += formatText(", entry at byte %lld outside the subtable's %u bytes",
                              static_cast<long long>(record.valueOffset), subtable.length);
            entryFaults.push_back(formatText("glyph %zu (%s): entry at byte %lld lies outside the subtable's %u bytes", i,
                                             formatGlyph(glyph).c_str(), static_cast<long long>(record.valueOffset),
                                             subtable.length));
        } else if (!holds) {
            why = "not covered";
        } else if (!isSubstituteGlyph(value)) {
            why += ", which does not fit 16 bits";
            entryFaults.push_back(formatText("glyph %zu (%s): %s", i, formatGlyph(glyph).c_str(), why.c_str()));
        } else {
            if (record.kind == LookupValueRecord::segmentEntry) {
                why += formatText(", entry at byte %lld", static_cast<long long>(record.valueOffset));
            }
            substitutes_[i] = true;
        }
    }
    for (const std::string &entryFault : entryFaults) {
        passDetail_ += "; " + entryFault;
    }
    if (U_FAILURE(searchStatus)) {
        LEErrorCode coverageStatus = LE_NO_ERROR;
        const LookupCoverage coverage = nonContextualCoverage(subtable, settings_.glyphCount, coverageStatus);
        if (coverage.recordsCut) {
            passDetail_ += formatText("; the lookup table claims %u records of %u bytes, %llu bytes lie inside the "
                                      "subtable",
                                      coverage.claimed, coverage.stride, ull(coverage.room));
        } else if (entryFaults.empty()) {
            passDetail_ += formatText("; the lookup table's array runs past the subtable's %u bytes", subtable.length);
        }
    }
}

void TextReport::subtable(const MorxSubtableInfo &info)
{
    std::string skipped;
    switch (info.outcome) {
    case SubtableOutcome::applied: break;
    case SubtableOutcome::unsupportedType: skipped = formatText("type %u has no processor", info.type); break;
    case SubtableOutcome::flagsOff:
        skipped = formatText("sub-feature flags 0x%08X miss the chain's flags 0x%08X", info.subFeatureFlags,
                             info.chainFlags);
        break;
    case SubtableOutcome::directionOff:
        skipped = (info.coverage & kCoverageVertical) != 0 ? "it applies to vertical text only"
                                                           : "it applies to horizontal text only";
        break;
    case SubtableOutcome::unknownLookupFormat:
        skipped = formatText("lookup format %d has no processor", info.lookupFormat);
        break;
    case SubtableOutcome::fault:
        skipped = stateMachineEntrySize(info.type) != 0 ? std::string("its state table's heads do not fit")
                  : info.lookupFormat < 0               ? formatText("%u bytes hold no lookup format", info.length)
                                                        : std::string("its lookup table does not fit");
        break;
    }
    subtableRecords_.push_back({info, skipped});
    const bool isMachine = stateMachineEntrySize(info.type) != 0;
    if (skipped.empty() && run_ != nullptr && !isMachine && keepsGlyphRecords()) {
        if (settings_.json) {
            changes_.resize(before_.size());
        }
        for (size_t i = 0; i < before_.size(); i += 1) {
            // The run is what the pass did: a glyph it changed is a change,
            // whatever the tool's own reading of the records found.
            if (!substitutes_[i] && run_->glyph(static_cast<uint32_t>(i)) != before_[i]) {
                substitutes_[i] = true;
                why_[i] += "; the pass substituted it";
            }
            if (substitutes_[i] && settings_.json) {
                changes_[i].push_back({info.chain, info.subtable, before_[i], run_->glyph(static_cast<uint32_t>(i)), why_[i]});
            }
        }
    }
    if (settings_.list) {
        const std::string what = isMachine ? stateTableText(info.stateTable)
                                 : info.lookupFormat < 0
                                     ? std::string("lookup format -")
                                     : formatText("lookup format %d", info.lookupFormat);
        lines.push_back(formatText("  subtable %u: type %u %s, coverage 0x%08X, flags 0x%08X, %u bytes, %s: %s",
                                   info.subtable, info.type, typeName(info.type), info.coverage, info.subFeatureFlags,
                                   info.length, what.c_str(),
                                   skipped.empty() ? "applied" : ("skipped, " + skipped).c_str()));
        return;
    }
    if (!settings_.explain) {
        return;
    }
    if (skipped.empty() && isMachine && run_ != nullptr) {
        // What the machine made of the whole run, in stored order.
        std::string before, after;
        for (size_t i = 0; i < before_.size(); i += 1) {
            before += (i == 0 ? "" : " ") + formatGlyph(before_[i]);
        }
        for (uint32_t i = 0; i < run_->size(); i += 1) {
            after += (i == 0 ? "" : " ") + formatGlyph(run_->glyph(i));
        }
        std::string line = label(info) + ": " + typeName(info.type) + (info.backward ? ", run backward" : "") + ": " +
                           before + " -> " + after;
        if (run_->size() != before_.size()) {
            line += formatText(" (%zu glyphs, now %u)", before_.size(), run_->size());
        } else if (before == after) {
            line += " (no change)";
        }
        lines.push_back(line);
        explainStateMachine(info);
        return;
    }
    if (!skipped.empty()) {
        lines.push_back(label(info) + ": skipped, " + skipped);
        return;
    }
    for (size_t i = 0; i < before_.size() && run_ != nullptr; i += 1) {
        const uint32_t after = run_->glyph(static_cast<uint32_t>(i));
        std::string result = "unchanged";
        if (substitutes_[i] && after != before_[i]) {
            result = "-> " + formatGlyph(after);
        } else if (substitutes_[i]) {
            result = "-> " + formatGlyph(after) + " (the same)";
        }
        if (substitutes_[i] && GlyphRun::isDeletedGlyph(after)) {
            result += " (0xFFFF: the deleted-glyph marker)";
        }
        lines.push_back(formatText("glyph %zu: %s %s (%s: %s)", i, formatGlyph(before_[i]).c_str(), result.c_str(),
                                   label(info).c_str(), why_[i].c_str()));
    }
}

void TextReport::explainStateMachine(const MorxSubtableInfo &info)
{
    const GlyphRun &run = *run_;
    const auto glyphAt = [&](uint32_t i) { return formatGlyph(run.glyph(i)); };
    if (info.type == mstContextualGlyphInsertion) {
        // Insertion only adds glyphs, so the run before is a subsequence of
        // the run after: what does not match it in order went in.
        size_t kept = 0;
        for (uint32_t i = 0; i < run.size();) {
            if (kept < before_.size() && run.glyph(i) == before_[kept] && run.cluster(i) == beforeClusters_[kept]) {
                kept += 1;
                i += 1;
                continue;
            }
            const uint32_t first = i;
            std::string glyphs;
            while (i < run.size() && (kept >= before_.size() || run.glyph(i) != before_[kept] ||
                                      run.cluster(i) != beforeClusters_[kept])) {
                glyphs += (i == first ? "" : " ") + glyphAt(i);
                i += 1;
                if (run.size() - i < before_.size() - kept) {
                    break; // the rest must be the glyphs that were there
                }
            }
            lines.push_back(formatText("  inserted %s at glyph %u (cluster %u)", glyphs.c_str(), first,
                                       run.cluster(first)));
        }
        return;
    }
    if (run.size() != before_.size()) {
        return;
    }
    if (info.type == mstIndicRearrangement) {
        uint32_t first = 0, end = run.size();
        while (first < end && run.glyph(first) == before_[first]) {
            first += 1;
        }
        while (end > first && run.glyph(end - 1) == before_[end - 1]) {
            end -= 1;
        }
        if (first < end) {
            std::string was, now;
            for (uint32_t i = first; i < end; i += 1) {
                was += (i == first ? "" : " ") + formatGlyph(before_[i]);
                now += (i == first ? "" : " ") + glyphAt(i);
            }
            lines.push_back(formatText("  moved glyphs %u..%u: %s -> %s", first, end - 1, was.c_str(), now.c_str()));
        }
        return;
    }
    for (uint32_t i = 0; i < run.size(); i += 1) {
        if (run.glyph(i) == before_[i]) {
            continue;
        }
        const char *what = run.isDeleted(i)                       ? " (deleted)"
                           : info.type == mstLigatureSubstitution ? " (ligature)"
                                                                  : "";
        std::string line = formatText("  glyph %u: %s -> %s%s", i, formatGlyph(before_[i]).c_str(), glyphAt(i).c_str(), what);
        if (info.type == mstLigatureSubstitution && !run.isDeleted(i)) {
            // Its components: itself and the glyphs of its cluster this
            // subtable deleted.
            std::string from = formatGlyph(before_[i]);
            for (uint32_t j = i + 1; j < run.size() && run.cluster(j) == run.cluster(i); j += 1) {
                if (run.isDeleted(j) && !GlyphRun::isDeletedGlyph(before_[j])) {
                    from += " " + formatGlyph(before_[j]);
                }
            }
            line += formatText(" from %s, cluster %u", from.c_str(), run.cluster(i));
        }
        lines.push_back(line);
    }
}

void TextReport::fault(const MorxFault &f)
{
    // The pass's own fault comes with what the tool's view of each glyph
    // found wrong.
    if (f.kind == MorxFault::pass && why_.size() != before_.size()) {
        // Not examined before the pass: the glyphs before it are kept.
        examineGlyphs(pending_);
        const std::string detail = passDetail_;
        std::vector<std::string>().swap(why_);
        std::vector<bool>().swap(substitutes_);
        passDetail_ = detail;
    }
    addFault(faultText(f) + (f.kind == MorxFault::pass ? passDetail_ : std::string()));
}

void TextReport::featureNotFound(const MorxFeature &feature)
{
    addNote(formatText("the font has no feature %u:%u (type:setting); it changes nothing", feature.type,
                       feature.setting));
}

void TextReport::checkFinding(const MorxFinding &finding)
{
    if (!finding.isNote()) {
        addFault(findingText(finding));
    } else if (finding.kind == MorxFinding::offsetBase) {
        addNote(findingText(finding) + (settings_.offsets == SegmentOffsetBase::lookupTable ? ": try --offsets subtable"
                                                                                            : ": try --offsets lookup"));
    } else {
        addNote(findingText(finding));
    }
}

std::string TextReport::checkText() const
{
    std::string out;
    for (const std::string &fault : faults) {
        out += fault + "\n";
    }
    for (const std::string &note : notes) {
        out += note + " (note)\n";
    }
    return out;
}

void TextReport::openTypeFeatureNotFound(const OpenTypeFeature &feature, const FeatureMapping *mapping)
{
    const std::string tag = tagText(feature.tag).text;
    if (mapping == nullptr) {
        addNote("no AAT feature maps to the OpenType feature '" + tag + "'; it changes nothing");
        return;
    }
    std::string settings = formatText("%u:%u", mapping->type, requestedSetting(*mapping, feature, false));
    if (mapping->fallbackType != kNoFeatureSetting && requestedSetting(*mapping, feature, true) != kNoFeatureSetting) {
        settings += formatText(" or %u:%u", mapping->fallbackType, requestedSetting(*mapping, feature, true));
    }
    addNote(formatText("the font has no feature %s%s (%s); it changes nothing", feature.value != 0 ? "" : "-",
                       tag.c_str(), settings.c_str()));
}

void TextReport::fontFault(const FontFileFault &f)
{
    if (f.kind == FontFileFault::none) {
        return;
    }
    const std::string text = faultText(f);
    if (f.kind == FontFileFault::tableMissing) {
        addNote(text + ": the run is unchanged");
    } else if (f.kind == FontFileFault::fontIndex) {
        usageFault = true;
        addFault("--index: " + text);
    } else {
        addFault(text);
    }
}

namespace {

std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const unsigned char u = static_cast<unsigned char>(c);
        uint32_t codePoint = 0;
        const size_t length = utf8Sequence(text, i, codePoint);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F || length == 0) {
            out += formatText("\\u%04x", u);
        } else {
            out.append(text, i, length);
            i += length;
            continue;
        }
        i += 1;
    }
    return out + "\"";
}

const char *outcomeName(SubtableOutcome outcome)
{
    switch (outcome) {
    case SubtableOutcome::applied: return "applied";
    case SubtableOutcome::unsupportedType: return "unsupported type";
    case SubtableOutcome::flagsOff: return "flags off";
    case SubtableOutcome::directionOff: return "direction off";
    case SubtableOutcome::unknownLookupFormat: return "unknown lookup format";
    case SubtableOutcome::fault: return "fault";
    }
    return "unknown";
}

} // namespace

void TextReport::offsetBaseSuspect(const MorxSubtableInfo &info, const SegmentOffsetSuspect &suspect)
{
    const std::string where =
        suspect.overlapsRecords
            ? formatText("overlaps the lookup table's header and records (bytes 12 to %llu)", ull(suspect.recordsEnd - 1))
        : suspect.arrayStart < 0 ? std::string("begins before the subtable")
                                 : formatText("runs past the subtable's %u bytes", suspect.subtableLength);
    const bool fromLookup = suspect.looksLike == SegmentOffsetBase::lookupTable;
    addWarning(formatText("%s: segment %u..%u's glyph array (subtable bytes %lld to %lld) %s: the font looks written "
                          "for the %s base; try --offsets %s",
                          label(info).c_str(), suspect.firstGlyph, suspect.lastGlyph,
                          static_cast<long long>(suspect.arrayStart), static_cast<long long>(suspect.arrayEnd - 1),
                          where.c_str(), fromLookup ? "lookup-table" : "subtable", fromLookup ? "lookup" : "subtable"));
}

// The array formats (0, 8, 10) as the segment formats print: each run of
// consecutive glyphs that the array changes, `first..last -> substitutes`;
// a glyph the array maps to itself prints nothing.
void TextReport::dumpArray(const LookupCoverage &coverage, const LEReferenceTo<MorphSubtableHeader2> &subtable)
{
    std::string line;
    uint32_t first = 0;
    uint32_t last = 0;
    const auto flush = [&]() {
        if (!line.empty()) {
            lines.push_back("  " + formatGlyph(first) + ".." + formatGlyph(last) + " ->" + line);
            line.clear();
        }
    };
    for (uint32_t r = 0; r < coverage.count; r += 1) {
        const uint32_t g = coverage.firstGlyph + r;
        LEErrorCode valueStatus = LE_NO_ERROR;
        LookupValueRecord record;
        uint64_t value = 0;
        if (!nonContextualValue(subtable, g, settings_.offsets, settings_.glyphCount, value, record, valueStatus)) {
            flush();
            lines.push_back("  " + formatGlyph(g) + ".. (the array runs past the subtable)");
            return;
        }
        if (!isSubstituteGlyph(value)) {
            flush();
            lines.push_back("  " + formatGlyph(g) + " -> (" + describe(record, value) + ", which does not fit 16 bits)");
            continue;
        }
        if (value == g) {
            flush();
            continue;
        }
        if (line.empty()) {
            first = g;
        }
        last = g;
        line += " " + formatGlyph(static_cast<uint32_t>(value));
    }
    flush();
}

void TextReport::dumpLookup(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable)
{
    lines.push_back(formatText("%s: lookup format %d", label(info).c_str(), info.lookupFormat));
    LEErrorCode status = LE_NO_ERROR;
    const LookupCoverage coverage = nonContextualCoverage(subtable, settings_.glyphCount, status);
    if (coverage.kind == LookupValueRecord::arrayValue) {
        dumpArray(coverage, subtable);
        return;
    }
    for (uint32_t r = 0; r < coverage.count; r += 1) {
        uint16_t first, last;
        if (!coverage.glyphs(r, first, last)) {
            continue;
        }
        // A segment lists its range and then its value, or each glyph's;
        // a single or an array value, its glyph.
        std::string line = "  " + formatGlyph(first) + (coverage.kind == LookupValueRecord::segmentValue ||
                                                                 coverage.kind == LookupValueRecord::segmentEntry
                                                             ? ".." + formatGlyph(last)
                                                             : std::string()) +
                           " ->";
        const uint32_t lastListed = coverage.kind == LookupValueRecord::segmentValue ? first : last;
        for (uint32_t g = first; g <= lastListed; g += 1) {
            LEErrorCode valueStatus = LE_NO_ERROR;
            LookupValueRecord record;
            uint64_t value = 0;
            const bool holds =
                nonContextualValue(subtable, g, settings_.offsets, settings_.glyphCount, value, record, valueStatus);
            if (record.namesNoValue) {
                line += " (no substitution)";
                break;
            }
            if (!holds && coverage.kind != LookupValueRecord::segmentEntry) {
                line = "  " + formatGlyph(g) + ".. (the array runs past the subtable)";
                lines.push_back(line);
                return;
            }
            line += !holds         ? " (outside)"
                    : !isSubstituteGlyph(value) ? " (" + describe(record, value) + ", which does not fit 16 bits)"
                                     : " " + formatGlyph(static_cast<uint32_t>(value));
        }
        lines.push_back(line);
    }
}

std::string TextReport::json(const std::vector<uint32_t> &input, const std::vector<uint32_t> *output,
                             const std::vector<uint32_t> *clusters) const
{
    const auto glyphList = [](const std::vector<uint32_t> &glyphs) {
        std::string out = "[";
        for (size_t i = 0; i < glyphs.size(); i += 1) {
            out += (i == 0 ? "" : ", ") + formatText("%u", glyphs[i]);
        }
        return out + "]";
    };
    const auto nameList = [this](const std::vector<uint32_t> &glyphs) {
        std::string out = "[";
        for (size_t i = 0; i < glyphs.size(); i += 1) {
            out += (i == 0 ? "" : ", ") + jsonString(formatGlyph(glyphs[i]));
        }
        return out + "]";
    };
    const auto strings = [](const std::vector<std::string> &list) {
        std::string out = "[";
        for (size_t i = 0; i < list.size(); i += 1) {
            out += (i == 0 ? "" : ", ") + jsonString(list[i]);
        }
        return out + "]";
    };
    const auto messages = [&]() {
        return "  \"faults\": " + strings(faults) + ",\n  \"warnings\": " + strings(warnings) +
               ",\n  \"notes\": " + strings(notes) + "\n}\n";
    };
    std::string out = "{\n";
    out += "  \"source\": " + jsonString(source_) + ",\n";
    out += "  \"offsets\": " + jsonString(settings_.offsets == SegmentOffsetBase::lookupTable ? "lookup" : "subtable") +
           ",\n";
    if (settings_.check) {
        return out + messages(); // --check applies nothing: there is no run
    }
    out += "  \"input\": " + glyphList(input) + ",\n";
    out += "  \"output\": " + (output != nullptr ? glyphList(*output) : std::string("null")) + ",\n";
    if (clusters != nullptr) {
        out += "  \"clusters\": " + (output != nullptr ? glyphList(*clusters) : std::string("null")) + ",\n";
    }
    if (settings_.names) {
        out += "  \"inputNames\": " + nameList(input) + ",\n";
        out += "  \"outputNames\": " + (output != nullptr ? nameList(*output) : std::string("null")) + ",\n";
    }
    if (settings_.list) {
        // The chains' feature entries, as --list prints them.
        out += "  \"features\": [";
        for (size_t i = 0; i < featureEntries_.size(); i += 1) {
            const MorxFeatureEntry &e = featureEntries_[i];
            const char *typeName = featureTypeName(e.type);
            const char *settingName = featureSettingName(e.type, e.setting);
            const uint32_t tag = e.openTypeTag;
            const bool on = e.openTypeOn;
            out += std::string(i == 0 ? "\n" : ",\n") +
                   formatText("    {\"chain\": %u, \"type\": %u, \"setting\": %u, \"typeName\": ", e.chain, e.type,
                              e.setting) +
                   (typeName != nullptr ? jsonString(typeName) : std::string("null")) + ", \"settingName\": " +
                   (settingName != nullptr ? jsonString(settingName) : std::string("null")) + ", \"openType\": " +
                   (tag != 0 ? jsonString(std::string(on ? "" : "-") + tagText(tag).text) : std::string("null")) +
                   formatText(", \"enableFlags\": %u, \"disableFlags\": %u, \"onByDefault\": %s}", e.enableFlags,
                              e.disableFlags, e.onByDefault ? "true" : "false");
        }
        out += featureEntries_.empty() ? "],\n" : "\n  ],\n";
    }
    out += "  \"subtables\": [";
    for (size_t i = 0; i < subtableRecords_.size(); i += 1) {
        const MorxSubtableInfo &s = subtableRecords_[i].info;
        out += std::string(i == 0 ? "\n" : ",\n") +
               formatText("    {\"chain\": %d, \"subtable\": %u, \"type\": %u, \"lookupFormat\": %d, \"coverage\": %u, "
                          "\"flags\": %u, \"length\": %u, \"outcome\": ",
                          s.chain == kNoChain ? -1 : static_cast<int>(s.chain), s.subtable, s.type, s.lookupFormat,
                          s.coverage, s.subFeatureFlags, s.length) +
               jsonString(outcomeName(s.outcome)) + ", \"backward\": " + (s.backward ? "true" : "false") +
               ", \"stateTable\": " +
               (s.stateTable.classes == 0
                    ? std::string("null")
                    : formatText("{\"classes\": %u, \"classLookupFormat\": %d, \"states\": %u, \"entries\": %u}",
                                 s.stateTable.classes, s.stateTable.classLookupFormat, s.stateTable.states,
                                 s.stateTable.entries)) +
               ", \"reason\": " +
               (subtableRecords_[i].reason.empty() ? std::string("null") : jsonString(subtableRecords_[i].reason)) + "}";
    }
    out += subtableRecords_.empty() ? "],\n" : "\n  ],\n";
    out += "  \"glyphs\": [";
    for (size_t i = 0; i < input.size(); i += 1) {
        out += std::string(i == 0 ? "\n" : ",\n") + formatText("    {\"index\": %zu, \"changes\": [", i);
        const std::vector<Change> none;
        const std::vector<Change> &list = i < changes_.size() ? changes_[i] : none;
        for (size_t c = 0; c < list.size(); c += 1) {
            const Change &change = list[c];
            out += (c == 0 ? "" : ", ") +
                   formatText("{\"chain\": %d, \"subtable\": %u, \"from\": %u, \"to\": %u, \"deleted\": %s, \"record\": ",
                              change.chain == kNoChain ? -1 : static_cast<int>(change.chain), change.subtable,
                              change.from, change.to, GlyphRun::isDeletedGlyph(change.to) ? "true" : "false") +
                   jsonString(change.record) + "}";
        }
        out += "]}";
    }
    out += input.empty() ? "],\n" : "\n  ],\n";
    return out + messages();
}

} // namespace zembri_48
