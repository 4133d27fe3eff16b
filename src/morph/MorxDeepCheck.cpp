#include "morph/MorxDeepCheck.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "morph/ContextualGlyphInsertionProcessor2.h"
#include "morph/ContextualGlyphSubstitutionProcessor2.h"
#include "morph/LigatureSubstitutionProcessor2.h"
#include "morph/MorxWalk.h"

namespace zembri_48 {

using namespace morx_walk;

namespace {

// The search's containers allocate through a type of this file's own, so
// that their code is this file's too: a shared library exports none of it.
template <class T>
struct LocalAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = LocalAllocator<U>;
    };
    LocalAllocator() = default;
    template <class U>
    LocalAllocator(const LocalAllocator<U> &) noexcept
    {
    }
};
template <class T>
using LocalVector = std::vector<T, LocalAllocator<T>>;
template <class K, class V>
using LocalMap = std::unordered_map<K, V, std::hash<K>, std::equal_to<K>, LocalAllocator<std::pair<const K, V>>>;
template <class K>
using LocalSet = std::unordered_set<K, std::hash<K>, std::equal_to<K>, LocalAllocator<K>>;

constexpr uint32_t kNone = 0xFFFFFFFFu;

// One glyph for each class the font's glyphs take: the lowest that takes it.
struct ClassGlyph {
    uint32_t glyphClass;
    uint32_t glyph;
};

// A node of the search: the machine's state and, for a ligature machine,
// its component stack's depth and whether the top of the stack is the
// current glyph (pushed at a dontAdvance step, so the same glyph is not
// pushed twice). `pending`: after a dontAdvance step the next step reads
// the same glyph, of class `pending` (an index into the class glyphs).
struct Node {
    uint32_t state;
    uint32_t depth;
    bool topIsCurrent;
    uint32_t pending;
    uint32_t parent;  // kNone for a start
    uint32_t via;     // the class glyph the step into this node read
    bool fromLineStart; // reached from state 1 only: counted as reached, never run
};

uint64_t keyOf(uint32_t state, uint32_t depth, bool topIsCurrent, uint32_t pending)
{
    // pending + 1 fits 17 bits (class glyphs are at most 65537), depth 7.
    return (uint64_t{state} << 25) | (uint64_t{depth} << 18) | (uint64_t{topIsCurrent} << 17) |
           (pending == kNone ? 0 : uint64_t{pending} + 1);
}

// Where the deep check's findings go: the observer and the counts.
class DeepFindings {
public:
    DeepFindings(MorxObserver *observer, MorxDeepCheckResult &result) : observer_(observer), result_(result) {}

    void add(MorxFinding finding) { countFinding(finding, result_, observer_); }

private:
    MorxObserver *observer_;
    MorxDeepCheckResult &result_;
};

// What a ligature step does to the component stack, as the stack's depth
// sees it: setComponent pushes the current glyph (once, though a
// dontAdvance step meets it again); an action list pops a component a
// word up to the word marked last and pushes back each ligature it
// stores; a pop from an empty stack ends the list with the stack empty.
// False when an action word lies outside the body (the run stops there).
bool ligatureDepthAfter(const ExtendedStateTable &table, uint32_t actionOffset, const uint8_t *entry, bool endOfText,
                        uint32_t &depth, bool &topIsCurrent)
{
    if (endOfText) {
        return true;
    }
    const uint16_t flags = readBigEndianWord(entry + kEntryFlagsOffset);
    if ((flags & kLigatureSetComponent) != 0) {
        if (!topIsCurrent) {
            depth = std::min(depth + 1, kLigatureStackDepth);
        }
        topIsCurrent = true;
    }
    if ((flags & kLigaturePerformAction) == 0 || depth == 0) {
        return true;
    }
    const uint32_t first = readBigEndianWord(entry + kLigatureEntryActionIndexOffset);
    uint32_t stores = 0;
    bool firstStores = false;
    const bool topWasCurrent = topIsCurrent;
    for (uint64_t k = first;; k += 1) {
        if (depth == 0) {
            topIsCurrent = false;
            return true; // the list ends; what it stored is not pushed back
        }
        const uint8_t *word = table.bytesAt(uint64_t{actionOffset} + 4 * k, 4);
        if (word == nullptr) {
            return false;
        }
        const uint32_t action = (uint32_t{readBigEndianWord(word)} << 16) | readBigEndianWord(word + 2);
        depth -= 1;
        if ((action & (kLigatureActionStore | kLigatureActionLast)) != 0) {
            firstStores = firstStores || k == first;
            stores += 1;
        }
        if ((action & kLigatureActionLast) != 0) {
            break;
        }
    }
    depth = std::min(depth + stores, kLigatureStackDepth);
    // The ligature pushed last is the first store's, over the first glyph
    // popped: the current glyph only if it was the top.
    topIsCurrent = topWasCurrent && firstStores;
    return true;
}

// Whether an entry's action may fault, so that a run must show whether it
// does: everything but newState and flags is an index into the body.
bool actionMayFault(uint8_t type, const uint8_t *entry, bool endOfText, uint32_t depthAfterPush)
{
    const uint16_t flags = readBigEndianWord(entry + kEntryFlagsOffset);
    switch (type) {
    case mstContextualGlyphSubstitution:
        return readBigEndianWord(entry + kContextualMarkIndexOffset) != kContextualNoLookup ||
               readBigEndianWord(entry + kContextualCurrentIndexOffset) != kContextualNoLookup;
    case mstLigatureSubstitution:
        return !endOfText && (flags & kLigaturePerformAction) != 0 && depthAfterPush != 0;
    case mstContextualGlyphInsertion:
        return insertionCurrentCount(flags) != 0 || insertionMarkedCount(flags) != 0;
    default:
        return false;
    }
}

bool hangsOnGlyphValues(StateTableFault::Kind kind)
{
    return kind == StateTableFault::componentIndex || kind == StateTableFault::ligatureIndex ||
           kind == StateTableFault::wideSubstitute;
}

// Values as ranges for a note: "a-b" pairs would need text; the note's
// values are the members themselves, at most this many.
constexpr uint32_t kListedValues = 64;

class SubtableSearch {
public:
    SubtableSearch(const StateMachineProcessor2 &processor, uint8_t type, const MorxSubtableInfo &info,
                   uint32_t glyphCount, bool backward, const MorxDeepCheckLimits &limits, uint64_t &tableWork,
                   DeepFindings &out, MorxDeepCheckResult &result)
        : processor_(processor), table_(processor.stateTable()), type_(type), info_(info), backward_(backward),
          limits_(limits), tableWork_(tableWork), out_(out), result_(result)
    {
        glyphCount_ = glyphCount == kUnknownGlyphCount || glyphCount > 0xFFFFu ? 0xFFFFu : glyphCount;
        if (type == mstLigatureSubstitution) {
            actionOffset_ = static_cast<const LigatureSubstitutionProcessor2 &>(processor).actionOffset();
        }
    }

    void run()
    {
        findClassGlyphs();
        const StateTableShape shape = table_.shape();
        seed(0, false);
        search();
        if (!cut_ && shape.states > 1 && reachedStates_.count(1) == 0) {
            // State 1 is the format's start of a line; runs here always
            // start in state 0, so what only state 1 reaches is counted
            // as reached but never run.
            seed(1, true);
            search();
        }
        noteUnreached(shape);
        result_.states += reachedStates_.size();
        result_.entries += takenEntries_.size();
        if (cut_) {
            result_.cut = true;
            MorxFinding note = finding(MorxFinding::searchCut);
            note.count = static_cast<uint32_t>(nodes_.size());
            note.size = work_;
            out_.add(note);
        }
    }

private:
    MorxFinding finding(MorxFinding::Kind kind) const
    {
        MorxFinding f{kind, info_.chain, info_.subtable, MorxFinding::subtableLookup, 0, 0, 0, 0, 0, 0, 0,
                      StateTableFault()};
        return f;
    }

    void findClassGlyphs()
    {
        LocalMap<uint32_t, uint32_t> seen;
        for (uint32_t g = 0; g < glyphCount_; g += 1) {
            if (!spend(1)) {
                return;
            }
            LEErrorCode status = LE_NO_ERROR;
            StateTableFault fault;
            const uint32_t c = table_.lookUpClass(g, status, fault);
            if (U_FAILURE(status)) {
                // The class lookup itself faults for this glyph: any run
                // that holds it meets the fault at its first step.
                confirm({g}, 0, 0, kNone, false);
                continue;
            }
            if (seen.emplace(c, g).second) {
                classes_.push_back({c, g});
            }
        }
        if (seen.count(kClassDeletedGlyph) == 0) {
            classes_.push_back({kClassDeletedGlyph, GlyphRun::kDeletedGlyph});
        }
    }

    // Takes `units` of work from the subtable's and the table's budgets;
    // false, the search cut, when either is spent.
    bool spend(uint64_t units)
    {
        if (work_ >= limits_.work || tableWork_ >= limits_.tableWork) {
            cut_ = true;
            return false;
        }
        work_ += units;
        tableWork_ += units;
        return true;
    }

    void seed(uint32_t state, bool fromLineStart)
    {
        add(Node{state, 0, false, kNone, kNone, kNone, fromLineStart});
    }

    void add(const Node &node)
    {
        if (nodes_.size() >= limits_.nodes) {
            cut_ = true;
            return;
        }
        const uint64_t key = keyOf(node.state, node.depth, node.topIsCurrent, node.pending);
        if (!index_.emplace(key, static_cast<uint32_t>(nodes_.size())).second) {
            return;
        }
        reachedStates_.insert(node.state);
        nodes_.push_back(node);
    }

    // The glyphs that reach node `n`, in the order the machine reads them.
    LocalVector<uint32_t> pathTo(uint32_t n) const
    {
        LocalVector<uint32_t> path;
        for (uint32_t at = n; nodes_[at].parent != kNone; at = nodes_[at].parent) {
            // A step from a node after dontAdvance reads the glyph already there.
            if (nodes_[nodes_[at].parent].pending == kNone) {
                path.push_back(classes_[nodes_[at].via].glyph);
            }
        }
        std::reverse(path.begin(), path.end());
        return path;
    }

    void search()
    {
        for (; next_ < nodes_.size() && !cut_; next_ += 1) {
            const uint32_t n = static_cast<uint32_t>(next_);
            if (nodes_[n].pending != kNone) {
                step(n, nodes_[n].pending);
            } else {
                step(n, kNone); // end of text first: the shortest input
                for (uint32_t c = 0; c < classes_.size() && !cut_; c += 1) {
                    step(n, c);
                }
            }
        }
    }

    // The step from node `n` on class glyph `c` (kNone: end of text).
    void step(uint32_t n, uint32_t c)
    {
        if (!spend(1)) {
            return;
        }
        const Node node = nodes_[n];
        const bool endOfText = c == kNone;
        const uint32_t glyphClass = endOfText ? kClassEndOfText : classes_[c].glyphClass;
        uint32_t entryIndex = 0;
        if (!table_.entryIndex(node.state, glyphClass, entryIndex)) {
            if (!node.fromLineStart) {
                confirmStep(n, c, false);
            }
            return;
        }
        takenEntries_.insert(entryIndex);
        LEErrorCode status = LE_NO_ERROR;
        StateTableFault fault;
        const uint8_t *entry = table_.lookUpEntry(node.state, glyphClass, status, fault);
        if (entry == nullptr) {
            return;
        }
        const uint16_t flags = readBigEndianWord(entry + kEntryFlagsOffset);
        const bool dontAdvance = (flags & kEntryDontAdvance) != 0 && !endOfText;
        uint32_t depth = node.depth;
        bool topIsCurrent = node.pending != kNone && node.topIsCurrent;
        bool actionFits = true;
        if (type_ == mstLigatureSubstitution) {
            uint32_t pushed = depth;
            if (!endOfText && (flags & kLigatureSetComponent) != 0 && !topIsCurrent) {
                pushed = std::min(depth + 1, kLigatureStackDepth);
            }
            if (!node.fromLineStart && actionMayFault(type_, entry, endOfText, pushed) && confirmStep(n, c, false)) {
                return; // the run stopped here
            }
            actionFits = ligatureDepthAfter(table_, actionOffset_, entry, endOfText, depth, topIsCurrent);
        } else if (!node.fromLineStart && actionMayFault(type_, entry, endOfText, 0) && confirmStep(n, c, false)) {
            return;
        }
        if (endOfText || !actionFits) {
            return; // the machine ends after end of text
        }
        if (dontAdvance && node.pending == kNone && !node.fromLineStart && loops(node.state, glyphClass)) {
            confirmStep(n, c, true);
        }
        add(Node{readBigEndianWord(entry + kEntryNewStateOffset), type_ == mstLigatureSubstitution ? depth : 0,
                 dontAdvance && topIsCurrent, dontAdvance ? c : kNone, n, c, node.fromLineStart});
    }

    // Whether dontAdvance steps on class `glyphClass` from `state` come
    // back to a state they passed: the machine then loops on that glyph,
    // through loopLength_ states.
    bool loops(uint32_t state, uint32_t glyphClass)
    {
        LocalVector<uint32_t> walked;
        uint32_t s = state;
        for (;;) {
            const uint64_t key = (uint64_t{glyphClass} << 32) | s;
            const auto known = loopKnown_.find(key);
            if (known != loopKnown_.end()) {
                return settle(walked, glyphClass, known->second);
            }
            const auto again = std::find(walked.begin(), walked.end(), s);
            if (again != walked.end()) {
                return settle(walked, glyphClass, static_cast<uint32_t>(walked.end() - again));
            }
            walked.push_back(s);
            LEErrorCode status = LE_NO_ERROR;
            StateTableFault fault;
            const uint8_t *entry = table_.lookUpEntry(s, glyphClass, status, fault);
            if (entry == nullptr || (readBigEndianWord(entry + kEntryFlagsOffset) & kEntryDontAdvance) == 0) {
                return settle(walked, glyphClass, 0);
            }
            s = readBigEndianWord(entry + kEntryNewStateOffset);
        }
    }

    bool settle(const LocalVector<uint32_t> &walked, uint32_t glyphClass, uint32_t loopLength)
    {
        for (uint32_t s : walked) {
            loopKnown_[(uint64_t{glyphClass} << 32) | s] = loopLength;
        }
        loopLength_ = loopLength;
        return loopLength != 0;
    }

    // Runs the subtable over the glyphs of the step from node `n` on
    // class glyph `c` and reports the fault the run meets at that step;
    // true when the run stopped there.
    bool confirmStep(uint32_t n, uint32_t c, bool loop)
    {
        LocalVector<uint32_t> input = pathTo(n);
        uint32_t position = static_cast<uint32_t>(input.size());
        if (nodes_[n].pending != kNone) {
            position -= 1;
        } else if (c != kNone) {
            input.push_back(classes_[c].glyph);
        }
        return confirm(input, position, nodes_[n].state, c, loop);
    }

    bool confirm(const LocalVector<uint32_t> &input, uint32_t position, uint32_t state, uint32_t c, bool loop)
    {
        if (!spend(input.size() + 1)) {
            return false;
        }
        GlyphRun run;
        LEErrorCode status = LE_NO_ERROR;
        run.assign(input.data(), nullptr, static_cast<uint32_t>(input.size()), status);
        if (U_FAILURE(status)) {
            return false;
        }
        StateMachineFaults faults;
        processor_.process(run, status, faults);
        spend(run.work().steps - run.work().stepsLeft); // its dontAdvance steps
        const uint32_t glyphClass = c == kNone ? kClassEndOfText : classes_[c].glyphClass;
        if (faults.stopped && faults.stop.position == position) {
            report(faults.stop, input, state, glyphClass, loop);
            return true;
        }
        for (uint32_t k = 0; k < faults.wentOnCount; k += 1) {
            if (faults.wentOn[k].position == position) {
                report(faults.wentOn[k], input, state, glyphClass, loop);
            }
        }
        return false;
    }

    void report(const StateTableFault &fault, LocalVector<uint32_t> input, uint32_t state, uint32_t glyphClass,
                bool loop)
    {
        if (loop != (fault.kind == StateTableFault::stepLimit)) {
            return; // a loop is reported where it was found, not where a run passes its budget
        }
        // The shortest input for each kind of fault and each thing it
        // names: the search meets the shortest first.
        // A row outside the body is one fault, whichever class meets it.
        const uint64_t named = fault.kind == StateTableFault::stateArray ? fault.state
                                                                         : static_cast<uint64_t>(fault.index);
        const uint64_t key = (uint64_t{fault.kind} << 56) ^ named ^
                             (loop ? (uint64_t{state} << 24) ^ glyphClass : 0);
        if (!reported_.insert(key).second || reportedCount_ >= limits_.faultsPerSubtable) {
            return;
        }
        reportedCount_ += 1;
        if (backward_) {
            std::reverse(input.begin(), input.end());
        }
        MorxFinding f = finding(loop ? MorxFinding::dontAdvanceLoop : MorxFinding::reachedFault);
        f.record = fault.state;
        f.value = glyphClass;
        f.count = loop ? loopLength_ : hangsOnGlyphValues(fault.kind) ? 1 : 0;
        f.offset = static_cast<int64_t>(kStateMachineBodyOffset + fault.offset);
        f.size = fault.size;
        f.available = fault.available;
        f.state = fault;
        f.values = input.data();
        f.valueCount = static_cast<uint32_t>(input.size());
        out_.add(f);
    }

    void noteUnreached(const StateTableShape &shape)
    {
        const auto note = [&](MorxFinding::Kind kind, uint32_t total, const LocalSet<uint32_t> &reached) {
            LocalVector<uint32_t> missed;
            uint32_t count = 0;
            for (uint32_t v = 0; v < total; v += 1) {
                if (reached.count(v) == 0) {
                    count += 1;
                    if (missed.size() < kListedValues) {
                        missed.push_back(v);
                    }
                }
            }
            if (count == 0) {
                return;
            }
            MorxFinding f = finding(kind);
            f.count = count;
            f.size = total;
            f.values = missed.data();
            f.valueCount = static_cast<uint32_t>(missed.size());
            out_.add(f);
        };
        if (cut_ || shape.fault.kind != StateTableFault::none) {
            // What a cut search did not reach says nothing, nor do the
            // rows and entries of a table that names some outside itself.
            return;
        }
        note(MorxFinding::unreachedStates, shape.states, reachedStates_);
        note(MorxFinding::unreachedEntries, shape.entries, takenEntries_);
    }

    const StateMachineProcessor2 &processor_;
    const ExtendedStateTable &table_;
    uint8_t type_;
    const MorxSubtableInfo &info_;
    bool backward_;
    const MorxDeepCheckLimits &limits_;
    uint64_t &tableWork_; // shared by the table's subtables
    DeepFindings &out_;
    MorxDeepCheckResult &result_;
    uint32_t glyphCount_ = 0;
    uint32_t actionOffset_ = 0;

    LocalVector<ClassGlyph> classes_;
    LocalVector<Node> nodes_;
    size_t next_ = 0;
    LocalMap<uint64_t, uint32_t> index_;
    LocalSet<uint32_t> reachedStates_;
    LocalSet<uint32_t> takenEntries_;
    LocalMap<uint64_t, uint32_t> loopKnown_; // 0: the steps end; else the loop's length
    uint32_t loopLength_ = 0;
    LocalSet<uint64_t> reported_;
    uint32_t reportedCount_ = 0;
    uint64_t work_ = 0;
    bool cut_ = false;
};

} // namespace

MorxDeepCheckResult checkMorxDeep(const LETableReference &morx, const MorxSettings &settings, MorxObserver *observer,
                                  const MorxDeepCheckLimits &limits, MorphTable table)
{
    MorxDeepCheckResult result;
    // The structure's faults are the plain check's to report: here they
    // only end the walk where they end the driver's.
    LEErrorCode status = LE_NO_ERROR;
    Reporter reporter(status, nullptr);
    DeepFindings findings(observer, result);
    uint64_t tableWork = 0;
    uint16_t version;
    uint32_t nChains;
    if (!readMorxHeader(morx, reporter, version, nChains, table)) {
        return result;
    }
    ChainCursor chains(morx, nChains, table);
    LETableReference chain(nullptr, 0);
    MorxChainInfo chainInfo;
    while (chains.next(chain, chainInfo, &reporter)) {
        result.chains += 1;
        if (!featuresFit(chainInfo)) {
            continue;
        }
        forEachSubtable(chain, chainInfo, reporter, [&](const LETableReference &bytes, MorxSubtableInfo &info) {
            result.subtables += 1;
            if (stateMachineEntrySize(info.type, table) == 0) {
                return;
            }
            LEErrorCode made = LE_NO_ERROR;
            const LEReferenceTo<MorphSubtableHeader2> subtable(bytes, made);
            StateTableFault fault;
            std::unique_ptr<StateMachineProcessor2> processor(
                StateMachineProcessor2::createInstance(subtable, settings.glyphCount, made, fault, table));
            if (processor == nullptr || U_FAILURE(made)) {
                return; // the plain check says why it cannot be made
            }
            result.stateMachines += 1;
            SubtableSearch search(*processor, info.type, info, settings.glyphCount,
                                  processesBackward(morphCoverageFlags(table, info.coverage), settings.direction),
                                  limits, tableWork, findings,
                                  result);
            search.run();
        });
    }
    return result;
}

FontMorx checkFontMorxDeep(const LETableReference &file, uint32_t fontIndex, const MorxSettings &settings,
                           MorxDeepCheckResult &result, LEErrorCode &success, MorxObserver *observer,
                           FontFileFault *fontFault, const MorxDeepCheckLimits &limits)
{
    LETableReference morx(nullptr, 0);
    MorxSettings withCount;
    MorphTable table = MorphTable::morx;
    const FontMorx found = findFontMorx(file, fontIndex, settings, success, fontFault, morx, withCount, nullptr, &table);
    if (found == FontMorx::applied) {
        result = checkMorxDeep(morx, withCount, observer, limits, table);
    }
    return found;
}

} // namespace zembri_48
