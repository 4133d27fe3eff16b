/*
 * Turns the events of a run over a 'morx' or 'mort' table into lines, faults, notes and warnings.
 * For a subtable that runs, subtableStarting takes a snapshot of the glyphs and remembers the run,
 * the pass changes that run, and subtable or fault then compares the two, so the calls must come
 * in that order. The settings choose what is kept: listing, explanation, trace, JSON and HTML each
 * need different records, and a run that wants none of them returns early. Text is built through
 * formatText and the two-call describers, so no message is cut to a fixed buffer.
 */
#include "tools/morx-subst/TextReport.h"

#include <cstdarg>
#include <algorithm>
#include <cstdio>

#include "morph/FeatureNames.h"
#include "morph/FeatureTags.h"
#include "morph/MorxCheck.h"
#include "morph/MorxFaultText.h"
#include "morph/SegmentOffsetCheck.h"
#include "morph/StateMachineProcessor2.h"
#include "sfnt/FontFileFaultText.h"
#include "tools/morx-subst/ReportText.h"
#include "tools/morx-subst/Utf8.h"

namespace zembri_48 {

// Formats twice: the first pass only measures, the second writes into a string of exactly that
// size. A pattern that yields nothing, or a formatting error (a negative size), gives an empty
// string.
std::string formatText(const char *pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    // The measuring call uses up `args`, so the writing call needs its own copy, taken before the
    // first one runs. Both lists must be ended before returning.
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) {
        // The size passed is one more than the text because vsnprintf also writes a terminating
        // zero, which lands on the string's own terminator.
        std::vsnprintf(&text[0], text.size() + 1, pattern, again);
    }
    va_end(again);
    return text;
}

// The name goes straight into report lines, so a type without a case gives "unknown" and never
// null.
const char *subtableTypeName(uint8_t type)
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

// What the record a glyph's lookup led to says, as an explanation.
std::string lookupRecordText(const LookupValueRecord &record, uint64_t value)
{
    // The kind decides which fields of the record are printed. A segmentEntry shows the signed
    // number the record itself stores, while the other kinds show the `value` the caller passes
    // in. Kind `none` leaves the switch for the closing sentence.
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

namespace {

// A state machine's line in --list: its classes and what a machine can
// reach from state 0.
std::string stateTableText(const StateTableShape &shape)
{
    // Zero classes is taken to mean that no state table was read, so the other counts are not
    // printed.
    if (shape.classes == 0) {
        return "no state table";
    }
    std::string text = formatText("%u classes (lookup format %d), %u %s, %u %s", shape.classes, shape.classLookupFormat,
                                  shape.states, shape.states == 1 ? "state" : "states", shape.entries,
                                  shape.entries == 1 ? "entry" : "entries");
    // The counts stay in the text when the walk met a fault; the fault is added in brackets,
    // naming the state or entry that does not fit.
    if (shape.fault.kind == StateTableFault::stateArray) {
        text += formatText(" (state %u's row runs past the subtable)", shape.fault.state);
    } else if (shape.fault.kind == StateTableFault::entryTable) {
        text += formatText(" (entry %lld lies past the subtable)", static_cast<long long>(shape.fault.index));
    }
    return text;
}

// Returns a string, not a pointer, so callers that pass it to formatText take c_str() within the
// same call, where the temporary is still alive.
std::string plural(uint32_t n, const char *one, const char *many) { return n == 1 ? one : many; }

// "feature 37:1 lowerCase: lowerCaseSmallCaps (smcp), flags ..., off by default".
std::string describeFeature(const MorxFeatureEntry &e)
{
    // Both lookups may return null for a number without a name. The number then stands in, as in
    // "type 200: setting 4". The temporaries made for this live until formatText returns, so their
    // c_str() stays valid.
    const char *type = featureTypeName(e.type);
    const char *setting = featureSettingName(e.type, e.setting);
    std::string text = formatText("feature %u:%u %s: %s", e.type, e.setting,
                                  type != nullptr ? type : formatText("type %u", e.type).c_str(),
                                  setting != nullptr ? setting : formatText("setting %u", e.setting).c_str());
    // A zero tag means that no OpenType feature corresponds to the setting. A minus marks a
    // setting that answers to the feature being switched off, as in "(-liga)".
    if (e.openTypeTag != 0) {
        text += formatText(" (%s%s)", e.openTypeOn ? "" : "-", tagText(e.openTypeTag).text);
    }
    return text + formatText(", flags +0x%08X &0x%08X, %s by default", e.enableFlags, e.disableFlags,
                             e.onByDefault ? "on" : "off");
}

// A type's or setting's name: the font's, quoted, with the registry's
// after it; the registry's alone where the font gives none.
std::string settingText(const FontFeatureSetting &s)
{
    const std::string type = s.registryTypeName != nullptr ? s.registryTypeName : formatText("type %u", s.type);
    const std::string setting =
        s.registrySettingName != nullptr ? s.registrySettingName : formatText("setting %u", s.setting);
    // With both names present the result reads "\"Font name\" (registry name)"; the type and the
    // setting fall back separately, so one may be quoted while the other is not.
    std::string text = s.typeName.isEmpty() ? type : "\"" + nameText(s.typeName) + "\" (" + type + ")";
    text += ": ";
    text += s.settingName.isEmpty() ? setting : "\"" + nameText(s.settingName) + "\" (" + setting + ")";
    return text;
}

// The library's sentence for a fault, however long.
template <class Fault, class Describe>
std::string describe(const Fault &fault, Describe describer)
{
    // The describer is called with no buffer to learn the length, then again to fill the string.
    // It must return the full length without the terminator both times, or the text would be cut
    // or padded with zeros.
    std::string text(describer(fault, nullptr, 0), '\0');
    describer(fault, &text[0], text.size() + 1);
    return text;
}

// These overloads give the callers one name for both kinds of fault, and the argument's type picks
// the library's describer.
std::string faultText(const MorxFault &fault) { return describe(fault, describeMorxFault); }
std::string faultText(const FontFileFault &fault) { return describe(fault, describeFontFileFault); }
std::string findingText(const MorxFinding &finding) { return describe(finding, describeMorxFinding); }

} // namespace

// Measures first and writes second, as describe does. An empty name gives an empty string, since
// the second call then has room for the terminator alone.
std::string nameText(const NameString &name)
{
    std::string text(nameToUtf8(name, nullptr, 0), '\0');
    nameToUtf8(name, &text[0], text.size() + 1);
    return text;
}

// `switchCount` may exceed what the array holds, so the loop stops at the smaller of the two and
// the rest are only counted: three past the limit give "and 3 more".
std::string switchesText(const FontFeatureSetting &s)
{
    std::string text;
    const uint32_t held = s.switchCount < kMaxSwitchesPerSetting ? s.switchCount : kMaxSwitchesPerSetting;
    for (uint32_t i = 0; i < held; i += 1) {
        text += formatText("%s%s%s", i == 0 ? "" : " ", s.switches[i].on ? "+" : "-", tagText(s.switches[i].tag).text);
    }
    if (s.switchCount > held) {
        text += formatText(" and %u more", s.switchCount - held);
    }
    return text;
}

// The heading and the "only" remarks name the table through table_, which table() sets, so the
// listing belongs after that call. A font that offers no settings gets no heading either.
void TextReport::listFontFeatures()
{
    if (fontFeatures_.empty()) {
        return;
    }
    lines.push_back(formatText("%zu feature %s the font offers ('feat' and %s, names in English):",
                               fontFeatures_.size(), fontFeatures_.size() == 1 ? "setting" : "settings",
                               tableName(table_)));
    for (const FontFeatureSetting &s : fontFeatures_) {
        std::string text = formatText("  %u:%u ", s.type, s.setting) + settingText(s);
        if (s.inFeat) {
            text += s.exclusive ? ", exclusive" : ", not exclusive";
        }
        // An exclusive type's default is the one 'feat' names; any other's
        // is what the chains' default flags say.
        if (s.inFeat && s.exclusive) {
            text += s.featDefault ? ", the default" : ", not the default";
        } else if (s.inMorx) {
            text += s.onByDefault ? ", on by default" : ", off by default";
        }
        // Says where a setting was found only when one of the two tables lacks it; a setting in
        // both adds nothing here.
        text += !s.inFeat ? std::string(", ") + tableName(table_) + " only" : !s.inMorx ? ", 'feat' only" : "";
        if (s.openTypeTag != 0) {
            text += formatText(", answers to %s%s", s.openTypeOn ? "" : "-", tagText(s.openTypeTag).text);
        }
        if (s.switchCount != 0) {
            text += ", asked for by " + switchesText(s);
        }
        lines.push_back(text);
    }
}

void appendNumber(std::string &out, uint32_t value, bool hex)
{
    // Ten digits are enough for the largest 32-bit value in decimal, 4294967295; hexadecimal needs
    // at most eight.
    char digits[10];
    size_t count = 0;
    const uint32_t base = hex ? 16 : 10;
    // Digits come out lowest first and are read back in reverse below. The do-while makes zero
    // print as one digit instead of nothing.
    do {
        digits[count++] = "0123456789ABCDEF"[value % base];
        value /= base;
    } while (value != 0);
    // Hexadecimal is padded to at least four digits: 42 leaves "A", "2" in the buffer, two zeros
    // follow, and the reversed result is 0x002A. Longer values are not cut.
    if (hex) {
        out += "0x";
        for (; count < 4; count += 1) {
            digits[count] = '0';
        }
    }
    while (count != 0) {
        out += digits[--count];
    }
}

std::string TextReport::formatGlyph(uint32_t glyph) const
{
    std::string text;
    appendGlyph(text, glyph);
    return text;
}

void TextReport::appendGlyph(std::string &out, uint32_t glyph) const
{
    // A name stands only for a plain glyph index: upper bits set keep the number.
    if (settings_.names && (glyph >> 16) == 0) {
        // The status is local, so a failed name lookup does not reach the caller; the glyph is
        // then written as "gid" and its number.
        LEErrorCode status = LE_NO_ERROR;
        GlyphName name;
        if (names_ != nullptr && names_->getName(glyph, name, status)) {
            out.append(name.text, name.length);
            return;
        }
        out += "gid";
        appendNumber(out, glyph);
        return;
    }
    appendNumber(out, glyph, settings_.hex);
}

// A subtable given on its own carries kNoChain in place of a chain number, which must not be
// printed as if it were an index.
std::string TextReport::label(const MorxSubtableInfo &info) const
{
    return info.chain == kNoChain ? std::string("subtable") : formatText("chain %u, subtable %u", info.chain, info.subtable);
}

void TextReport::table(MorphTable kind, uint16_t version, uint32_t nChains, uint32_t length)
{
    // Kept even when nothing is listed, because later messages name the table by it.
    table_ = kind;
    if (settings_.list) {
        lines.push_back(formatText("%s version %u, %u %s, %u bytes", tableName(kind), version, nChains,
                                   plural(nChains, "chain", "chains").c_str(), length));
    }
}

void TextReport::chain(const MorxChainInfo &info)
{
    if (!settings_.list) {
        return;
    }
    std::string flags = formatText("default flags 0x%08X", info.defaultFlags);
    // The second value appears only when the requested features changed the flags, so a line
    // without it means that the chain runs on its defaults.
    if (info.flags != info.defaultFlags) {
        flags += formatText(", with the features asked for 0x%08X", info.flags);
    }
    lines.push_back(formatText("chain %u: %s, %u feature %s, %u %s, %u bytes", info.chain, flags.c_str(),
                               info.nFeatureEntries, plural(info.nFeatureEntries, "entry", "entries").c_str(),
                               info.nSubtables, plural(info.nSubtables, "subtable", "subtables").c_str(), info.length));
    // The entries of the chains share one list, so each chain picks its own by index and they
    // print in the list's order.
    for (const MorxFeatureEntry &e : featureEntries_) {
        if (e.chain == info.chain) {
            lines.push_back("  " + describeFeature(e));
        }
    }
}

void TextReport::subtableStarting(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                                  const GlyphRun &run)
{
    // Only the address is kept. The run must stay alive until subtable() has been called, which
    // reads the glyphs through this pointer once the pass has changed them.
    run_ = &run;
    // These belong to one subtable. An empty why_ beside a filled before_ is also how fault()
    // knows that the glyphs have not been examined yet.
    passDetail_.clear();
    why_.clear();
    substitutes_.clear();
    stateMachine_ = info.type != mstNonContextualGlyphSubstitution;
    if (stateMachine_) {
        // The run in its stored order, as the caller sees it before and after.
        before_.clear();
        beforeClusters_.clear();
        // The copy costs time and memory on long runs, so it is made only for the two reports that
        // compare a state machine's run before and after.
        if (settings_.explain || settings_.json) {
            before_.assign(run.glyphs(), run.glyphs() + run.size());
            for (uint32_t i = 0; i < run.size(); i += 1) {
                beforeClusters_.push_back(run.cluster(i));
            }
        }
        // A backward run is held reversed while it is processed. Glyphs and clusters are turned
        // round together so that index i still means the same glyph in both.
        if (info.backward) {
            std::reverse(before_.begin(), before_.end());
            std::reverse(beforeClusters_.begin(), beforeClusters_.end());
        }
        if (settings_.trace) {
            startTrace(info, run);
        }
        return;
    }
    if (settings_.dump) {
        dumpLookup(info, subtable);
    }
    // The glyphs before the pass, 4 bytes each, for naming what a fault of
    // the pass hit; the records of each glyph only when asked for.
    before_.assign(run.glyphs(), run.glyphs() + run.size());
    // Kept so that fault() can examine the glyphs later if the pass fails. That puts off the cost
    // of examining each glyph until a fault needs it, unless a report asked for the records.
    pending_ = subtable;
    if (keepsGlyphRecords()) {
        examineGlyphs(subtable);
    }
}

void TextReport::subtable(const MorxSubtableInfo &given)
{
    if (!settings_.explain && !settings_.json && !settings_.list && !settings_.trace) {
        return; // nothing of a subtable is reported: a text file's every line would pay for it
    }
    // Works on a copy because a subtable given alone may have its coverage and flags replaced by
    // the ones kept in rawCoverage_ and rawFlags_.
    MorxSubtableInfo info = given;
    if (rawHeader_ && info.chain == kNoChain) {
        info.coverage = rawCoverage_;
        info.subFeatureFlags = rawFlags_;
    }
    // Stays empty only when the subtable was applied. The code below tests this string, not the
    // outcome, to decide whether there are results to record.
    std::string skipped;
    switch (info.outcome) {
    case SubtableOutcome::applied: break;
    case SubtableOutcome::unsupportedType: skipped = formatText("type %u has no processor", info.type); break;
    case SubtableOutcome::flagsOff:
        skipped = formatText("sub-feature flags 0x%08X miss the chain's flags 0x%08X", info.subFeatureFlags,
                             info.chainFlags);
        break;
    case SubtableOutcome::directionOff:
        // The driver has already decided that the direction does not match; this only finds which
        // one the subtable wanted. The table kind is passed along because 'mort' and 'morx'
        // coverage differ in width.
        skipped = (morphCoverageFlags(info.table, info.coverage) & kCoverageVertical) != 0
                      ? "it applies to vertical text only"
                                                           : "it applies to horizontal text only";
        break;
    case SubtableOutcome::unknownLookupFormat:
        skipped = formatText("lookup format %d has no processor", info.lookupFormat);
        break;
    case SubtableOutcome::fault:
        // A nonzero entry size marks a state machine type. For the rest, a negative lookup format
        // means that the subtable was too short to hold one, which is a different message from a
        // table that does not fit.
        skipped = stateMachineEntrySize(info.type) != 0 ? std::string("its state table's heads do not fit")
                  : info.lookupFormat < 0               ? formatText("%u bytes hold no lookup format", info.length)
                                                        : std::string("its lookup table does not fit");
        break;
    }
    // Skipped subtables are recorded too, with their reason. The HTML and trace steps below fill
    // in this same record through back(), so it must be added first.
    subtableRecords_.push_back({info, skipped, std::string(), {}, {}, {}});
    // Copies the glyphs as they stand after this pass, since later subtables go on changing the
    // same run.
    if (settings_.html && skipped.empty() && run_ != nullptr) {
        SubtableRecord &record = subtableRecords_.back();
        record.glyphs.assign(run_->glyphs(), run_->glyphs() + run_->size());
        for (uint32_t i = 0; i < run_->size(); i += 1) {
            record.clusters.push_back(run_->cluster(i));
        }
        record.marks = glyphMarks(info.type, *run_);
    }
    if (settings_.trace) {
        finishTrace(info, subtableRecords_.back());
    }
    const bool isMachine = stateMachineEntrySize(info.type) != 0;
    if (skipped.empty() && run_ != nullptr && isMachine && settings_.json) {
        recordMachineChanges(info);
    }
    if (skipped.empty() && run_ != nullptr && !isMachine && keepsGlyphRecords()) {
        // Index i here is a position in the run, and changes_ is not cleared between subtables, so
        // a glyph's list grows by one entry for each pass that substitutes it.
        if (settings_.json) {
            changes_.resize(before_.size());
        }
        // Compares before_[i] with the run's glyph i, which relies on a lookup pass replacing
        // glyphs in place without changing the run's length. A state machine has a separate path
        // because its run may grow or shrink.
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
        // A 'mort' coverage is 16 bits.
        lines.push_back(formatText(info.table == MorphTable::mort
                                       ? "  subtable %u: type %u %s, coverage 0x%04X, flags 0x%08X, %u bytes, %s: %s"
                                       : "  subtable %u: type %u %s, coverage 0x%08X, flags 0x%08X, %u bytes, %s: %s",
                                   info.subtable, info.type, subtableTypeName(info.type), info.coverage,
                                   info.subFeatureFlags, info.length, what.c_str(),
                                   skipped.empty() ? "applied" : ("skipped, " + skipped).c_str()));
        // A listing ends here, so it takes precedence over explanations when both are set.
        return;
    }
    if (settings_.explain) {
        explainSubtable(info, skipped);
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
        // Swapping with an empty temporary gives the memory back, where clear() would keep it.
        // Only the detail text is wanted from this late examination.
        std::vector<std::string>().swap(why_);
        std::vector<bool>().swap(substitutes_);
        passDetail_ = detail;
    }
    // The detail describes glyphs of the current pass, so faults of other kinds are reported
    // without it.
    addFault(faultText(f) + (f.kind == MorxFault::pass ? passDetail_ : std::string()));
}

void TextReport::featureNotFound(const MorxFeature &feature)
{
    addNote(formatText("the font has no feature %u:%u (type:setting); it changes nothing", feature.type,
                       feature.setting));
}

// Builds up to two additions to a finding: the glyphs' names, and a text that would produce them.
// Names are shown if at least one glyph has one, the others appearing by number, as in " (A
// gid7)"; with no name at all that part is left out.
std::string TextReport::inputText(const MorxFinding &finding)
{
    std::string names;
    bool named = false;
    for (uint32_t i = 0; i < finding.valueCount; i += 1) {
        LEErrorCode status = LE_NO_ERROR;
        GlyphName name;
        names += i == 0 ? "" : " ";
        if (names_ != nullptr && names_->getName(finding.values[i], name, status)) {
            names.append(name.text, name.length);
            named = true;
        } else {
            names += formatText("gid%u", finding.values[i]);
        }
    }
    std::string out = named ? " (" + names + ")" : "";
    if (cmap_ == nullptr || !cmap_->isValid() || finding.valueCount == 0) {
        return out;
    }
    // Built on first use and kept, because it asks the cmap about more than a million code points.
    // It is indexed by 16-bit glyph number, and 0 marks a glyph that no code point reached.
    if (reverseCmap_.empty()) {
        // Every code point but the controls and surrogates, the lowest
        // first, so that plain letters are chosen over their variants.
        reverseCmap_.assign(0x10000, 0);
        for (uint32_t cp = 0x21; cp <= 0x10FFFF; cp += 1) {
            if (cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || (cp >= 0xD800 && cp < 0xE000)) {
                continue;
            }
            LEErrorCode status = LE_NO_ERROR;
            const uint32_t glyph = cmap_->glyphFor(cp, status);
            // The test for an empty slot makes the first, and so lowest, code point win. If U+0041
            // and U+0391 share a glyph, U+0041 is kept.
            if (U_SUCCESS(status) && glyph != 0 && glyph < reverseCmap_.size() && reverseCmap_[glyph] == 0) {
                reverseCmap_[glyph] = cp;
            }
        }
    }
    std::string text;
    for (uint32_t i = 0; i < finding.valueCount; i += 1) {
        const uint32_t glyph = finding.values[i];
        const uint32_t cp = glyph < reverseCmap_.size() ? reverseCmap_[glyph] : 0;
        // One glyph without a code point spoils the whole text, since the rest would make a
        // different run. An apostrophe is refused as well because it would close the quotes of the
        // suggested argument.
        if (cp == 0 || cp == '\'' ) {
            return out; // a glyph no text maps to: the glyphs alone
        }
        appendUtf8(text, cp);
    }
    return out + ", as text: --text '" + text + "'";
}

void TextReport::checkFinding(const MorxFinding &finding)
{
    // These two findings carry the glyphs that lead to them, so the input is added to let a reader
    // reproduce the case.
    if (finding.kind == MorxFinding::reachedFault || finding.kind == MorxFinding::dontAdvanceLoop) {
        addFault(findingText(finding) + inputText(finding));
    } else if (!finding.isNote()) {
        addFault(findingText(finding));
    } else if (finding.kind == MorxFinding::offsetBase) {
        // Suggests the base that is not in use now: a run with lookup-table offsets is told to try
        // subtable, and the reverse.
        addNote(findingText(finding) + (settings_.offsets == SegmentOffsetBase::lookupTable ? ": try --offsets subtable"
                                                                                            : ": try --offsets lookup"));
    } else {
        addNote(findingText(finding));
    }
}

// Faults come before notes whatever order they were found in, and "(note)" marks the lines that
// are not faults. With neither, the text is empty.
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
    // The alternative is named only if the mapping has a fallback type and that fallback has a
    // setting for this request; being switched on or off can make a difference.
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
    // A font without the table is a note, not a fault, and its ending depends on the mode: list,
    // check or an ordinary run.
    if (f.kind == FontFileFault::tableMissing) {
        addNote(text + (settings_.list ? ": there is nothing to list" : settings_.check ? ": there is nothing to check"
                                                                                      : ": the run is unchanged"));
    } else if (f.kind == FontFileFault::fontIndex) {
        // A wrong font index comes from the command line and not from the font, so it is marked as
        // a usage fault and the message starts with the option's name.
        usageFault = true;
        addFault("--index: " + text);
    } else {
        addFault(text);
    }
}

void TextReport::offsetBaseSuspect(const MorxSubtableInfo &info, const SegmentOffsetSuspect &suspect)
{
    // The three cases are tried in order, overlap first, so an array that both overlaps the
    // records and runs past the end is reported as overlapping.
    const std::string where =
        suspect.overlapsRecords
            ? formatText("overlaps the lookup table's header and records (bytes 12 to %llu)", ull(suspect.recordsEnd - 1))
        : suspect.arrayStart < 0 ? std::string("begins before the subtable")
                                 : formatText("runs past the subtable's %u bytes", suspect.subtableLength);
    const bool fromLookup = suspect.looksLike == SegmentOffsetBase::lookupTable;
    // The ends are exclusive, so one is subtracted to print the last byte: an array from 40 up to
    // 52 reads as bytes 40 to 51.
    addWarning(formatText("%s: segment %u..%u's glyph array (subtable bytes %lld to %lld) %s: the font looks written "
                          "for the %s base; try --offsets %s",
                          label(info).c_str(), suspect.firstGlyph, suspect.lastGlyph,
                          static_cast<long long>(suspect.arrayStart), static_cast<long long>(suspect.arrayEnd - 1),
                          where.c_str(), fromLookup ? "lookup-table" : "subtable", fromLookup ? "lookup" : "subtable"));
}

// Appends to what the caller already has and keeps duplicates. Records hold glyphs only for
// applied subtables with HTML output set, so otherwise nothing is added.
void TextReport::addGlyphsShown(std::vector<uint32_t> &glyphs) const
{
    for (const SubtableRecord &record : subtableRecords_) {
        glyphs.insert(glyphs.end(), record.glyphs.begin(), record.glyphs.end());
    }
}

} // namespace zembri_48
