// Turns what the library's 'morx' driver reports into morx-subst's text:
// listing lines and explanations for standard output, faults and notes
// for standard error, or one JSON document. The listing, faults and notes
// are in TextReport.cpp, --explain in GlyphExplanation.cpp, --dump in
// LookupDump.cpp, --json in JsonReport.cpp.
#ifndef ZEMBRI_TOOLS_TEXTREPORT_H
#define ZEMBRI_TOOLS_TEXTREPORT_H

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "morph/MorxDriver.h"
#include "morph/FontFeatures.h"
#include "morph/MorxFeatures.h"
#include "morph/StateMachineTrace.h"
#include "sfnt/CharacterMap.h"
#include "sfnt/FontFile.h"
#include "sfnt/GlyphNames.h"
#include "tables/LookupValue.h"

namespace zembri_48 {

std::string formatText(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

// `value` in decimal (with `hex`, as 0x%04X), put after `out`'s end: for
// lines of millions of glyphs, where formatText's cost would be the run's.
void appendNumber(std::string &out, uint32_t value, bool hex = false);

// --trace follows runs of at most this many glyphs: each step compares
// the run with the one before it, so a run's trace costs its length
// squared.
constexpr uint32_t kTraceMaxGlyphs = 5000;
// And at most this many steps of a run's state machines: a font may make
// its machines loop to their budget, or hold thousands of subtables.
constexpr uint32_t kTraceMaxSteps = 100000;

// Output is written in pieces of about this many bytes, as it is made: a
// long run is never held a second time as text.
constexpr size_t kOutputPiece = 64 * 1024;

// What a subtable did to a glyph of the run after it, as --explain,
// --json and the inspector's page say it.
enum class GlyphMark : uint8_t { none, substituted, formed, deleted, inserted, moved };
const char *glyphMarkName(GlyphMark mark); // "" for none

struct ReportSettings {
    bool explain = false; // a line per glyph and subtable, and the skipped subtables
    bool list = false;    // the table's chains and subtables
    bool hex = false;     // glyph values in hexadecimal
    bool names = false;   // glyph names from 'post' instead of numbers
    bool dump = false;    // each applied lookup's mapping
    bool json = false;    // one JSON document instead of text
    bool check = false;   // check the whole 'morx' table, apply nothing
    bool deepCheck = false; // and run its state machines (--check=deep)
    bool trace = false;   // every step of every state machine, and every non-contextual change
    // --html: what the page draws, gathered as --json --trace gathers it,
    // with each applied subtable's run after it and the chains' features.
    bool html = false;
    SegmentOffsetBase offsets = SegmentOffsetBase::lookupTable;
    uint32_t glyphCount = kUnknownGlyphCount; // the font's, as the driver uses it
};

class TextReport : public MorxObserver, public StateMachineTracer {
public:
    TextReport(std::string source, ReportSettings settings) : source_(std::move(source)), settings_(settings)
    {
        traceText_ = settings_.trace && !settings_.json;
        if (settings_.html) {
            settings_.json = true;
            settings_.trace = true;
        }
    }

    void setGlyphCount(uint32_t glyphCount) { settings_.glyphCount = glyphCount; }
    void setGlyphNames(const GlyphNames *names) { names_ = names; }
    // The font's 'cmap', from which --check=deep finds text for the glyphs
    // that reach a fault.
    void setCharacterMap(const CharacterMap *cmap) { cmap_ = cmap; }
    // --dump's lookups are printed before the first run only.
    void stopDumping() { settings_.dump = false; }
    // A raw subtable's coverage and sub-feature flags as its header holds
    // them: the tool may run it with others, and its record shows these.
    void setRawHeader(uint32_t coverage, uint32_t subFeatureFlags)
    {
        rawHeader_ = true;
        rawCoverage_ = coverage;
        rawFlags_ = subFeatureFlags;
    }

    // Which table the walk read: 'morx', or a font's 'mort'; set before
    // any walk, by what the font holds, for the reports that come first.
    MorphTable tableRead() const { return table_; }
    void setTable(MorphTable kind) { table_ = kind; }
    void table(MorphTable kind, uint16_t version, uint32_t nChains, uint32_t length) override;
    void chain(const MorxChainInfo &info) override;
    void subtableStarting(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable,
                          const GlyphRun &run) override;
    void subtable(const MorxSubtableInfo &info) override;
    // Only a listing or a JSON document says what a state table holds.
    bool wantsStateTableShapes() const override { return settings_.list || settings_.json; }
    void fault(const MorxFault &fault) override;
    // --trace: each machine's steps (TraceReport.cpp).
    StateMachineTracer *stateMachineTracer() override { return tracing_ ? this : nullptr; }
    void step(const StateMachineStepTrace &step, const TracedRun &run) override;
    void componentPushed(uint32_t position) override { stackChanges_.push_back({true, position}); }
    void componentPopped(uint32_t position) override { stackChanges_.push_back({false, position}); }
    // What --json says was asked for: the features, the direction and the
    // settings of the run.
    void setRequest(const MorxSettings &settings);
    // --html: the input's clusters (text: each glyph's code point), and
    // every glyph the runs and subtables held, for the page to draw.
    void setInputClusters(std::vector<uint32_t> clusters) { inputClusters_ = std::move(clusters); }
    void addGlyphsShown(std::vector<uint32_t> &glyphs) const;
    void offsetBaseSuspect(const MorxSubtableInfo &info, const SegmentOffsetSuspect &suspect) override;
    void featureNotFound(const MorxFeature &feature) override;
    void checkFinding(const MorxFinding &finding) override;
    // --check's output: every fault, then every note, a line each.
    std::string checkText() const;
    void openTypeFeatureNotFound(const OpenTypeFeature &feature, const FeatureMapping *mapping) override;
    // The feature entries that --list shows under their chains.
    void setFeatureEntries(std::vector<MorxFeatureEntry> entries) { featureEntries_ = std::move(entries); }
    // The font's feature settings (listFontFeatures) and its 'name' table,
    // which --list shows after the chains, with every language's name in
    // --json.
    void setFontFeatures(std::vector<FontFeatureSetting> settings, const NameTable &names)
    {
        fontFeatures_ = std::move(settings);
        nameTable_ = names;
    }
    // --list's lines for the font's feature settings.
    void listFontFeatures();

    // A fault of the font file; a missing 'morx' table is only a note.
    void fontFault(const FontFileFault &fault);
    // A fault or note of the tool's own, prefixed with the source.
    // Faults and warnings also name the run's label (`line N: ` of a text
    // file), where one is set.
    void addFault(const std::string &message) { faults.push_back(source_ + ": " + runLabel_ + message); }
    void addNote(const std::string &message) { notes.push_back(source_ + ": " + message); }
    void addWarning(const std::string &message) { warnings.push_back(source_ + ": " + runLabel_ + message); }
    void setRunLabel(std::string label) { runLabel_ = std::move(label); }
    const std::string &source() const { return source_; }

    // Writes the whole report to `stream` as one JSON document (see the
    // README for its fields; written in JsonReport.cpp). `run`, where given,
    // is the run after the pass: its glyphs and clusters are the output when
    // `printRun` says so, else null.
    void writeJson(std::ostream &stream, const std::vector<uint32_t> &input, const GlyphRun *run = nullptr,
                   bool printRun = false) const;

    std::string formatGlyph(uint32_t glyph) const;
    // formatGlyph(glyph) put after `out`'s end.
    void appendGlyph(std::string &out, uint32_t glyph) const;

    std::vector<std::string> lines;  // standard output, before the run
    std::vector<std::string> faults; // standard error; each makes the exit status 1
    std::vector<std::string> notes;    // standard error; the exit status stays 0
    std::vector<std::string> warnings; // standard error; the exit status stays 0
    bool usageFault = false;         // a fault in an argument (such as --index), not in the data

private:
    MorphTable table_ = MorphTable::morx; // the table walked, as table() said
    std::string label(const MorxSubtableInfo &info) const;
    // --explain's lines for a subtable the pass is done with: why it was
    // skipped, or what it did to each glyph (`skipped` empty).
    void explainSubtable(const MorxSubtableInfo &info, const std::string &skipped);
    // --explain's lines for what a state machine did to each glyph.
    void explainStateMachine(const MorxSubtableInfo &info);
    void dumpLookup(const MorxSubtableInfo &info, const LEReferenceTo<MorphSubtableHeader2> &subtable);
    // Each glyph's record before the pass (why_, substitutes_, passDetail_).
    void examineGlyphs(const LEReferenceTo<MorphSubtableHeader2> &subtable);
    // Per-glyph records are kept only for --explain and --json: a long run
    // costs no more than its glyphs otherwise.
    bool keepsGlyphRecords() const { return settings_.explain || settings_.json || settings_.trace; }
    // --json's changes of a state machine to each glyph, where it kept
    // the run's length (GlyphExplanation.cpp).
    void recordMachineChanges(const MorxSubtableInfo &info);
    // What a subtable of `type` did to each glyph of `run` (after it),
    // against the run before it (before_, and beforeClusters_ where kept).
    std::vector<GlyphMark> glyphMarks(uint8_t type, const GlyphRun &run) const;
    void dumpArray(const LookupCoverage &coverage, const LEReferenceTo<MorphSubtableHeader2> &subtable);

    // --trace: the subtable being traced, the run before the step being
    // taken (in the machine's order), the stack changes of that step, and
    // the text and JSON made so far.
    MorxSubtableInfo traced_{};
    bool tracing_ = false;
    uint32_t traceSteps_ = 0;
    bool traceEventful_ = false; // a step changed the run, or met the loop guard or a fault
    bool traceCutNoted_ = false;
    bool traceText_ = false; // --trace's lines, beside what --json or --html gather
    uint32_t traceStepsLeft_ = kTraceMaxSteps; // of this run's
    bool traceStepsCut_ = false;
    std::vector<uint32_t> traceGlyphs_, traceClusters_;
    std::vector<std::pair<bool, uint32_t>> stackChanges_; // in order: pushed (true) or popped, and the position
    std::string traceJson_;
    std::string request_ = "null"; // setRequest's JSON
    std::vector<uint32_t> inputClusters_;

    // What --json reports of each subtable and each glyph's changes.
    struct SubtableRecord {
        MorxSubtableInfo info;
        std::string reason; // empty when applied
        std::string trace;  // --trace with --json: the subtable's "trace" object, or empty
        std::vector<uint32_t> glyphs, clusters; // --html: the run after an applied subtable
        std::vector<GlyphMark> marks;           // and what it did to each glyph
    };
    struct Change {
        uint32_t chain, subtable, from, to;
        std::string record;
    };
    std::vector<SubtableRecord> subtableRecords_;
    // --trace of one subtable (TraceReport.cpp): begun before its pass,
    // ended once the driver is done with it.
    void startTrace(const MorxSubtableInfo &info, const GlyphRun &run);
    void finishTrace(const MorxSubtableInfo &info, SubtableRecord &record);
    std::vector<std::vector<Change>> changes_; // by glyph index
    const GlyphNames *names_ = nullptr;
    const CharacterMap *cmap_ = nullptr;
    // --check=deep: the first code point the cmap maps to each glyph, made
    // once, when a finding first wants text.
    std::vector<uint32_t> reverseCmap_;
    // The names and the text of a deep finding's glyphs, where the font has them.
    std::string inputText(const MorxFinding &finding);
    std::vector<MorxFeatureEntry> featureEntries_;
    std::vector<FontFeatureSetting> fontFeatures_;
    NameTable nameTable_;

    std::string source_;
    std::string runLabel_;
    ReportSettings settings_;
    // The subtable being applied: each glyph before the pass, and what its
    // lookup says of it.
    std::vector<uint32_t> before_;
    std::vector<uint32_t> beforeClusters_;
    LEReferenceTo<MorphSubtableHeader2> pending_; // the subtable being applied
    std::vector<std::string> why_;
    std::vector<bool> substitutes_;
    std::string passDetail_;
    const GlyphRun *run_ = nullptr;
    bool rawHeader_ = false; // setRawHeader
    uint32_t rawCoverage_ = 0;
    uint32_t rawFlags_ = 0;
    bool stateMachine_ = false; // the subtable being applied is a state machine
};

} // namespace zembri_48

#endif
