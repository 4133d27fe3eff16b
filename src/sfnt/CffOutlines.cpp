// The 'CFF ' half of GlyphOutlines: the table's parts, found once, and
// each glyph's Type 2 charstring run through its subroutines, its hints
// counted only to step over hint masks.
#include <cmath>

#include "sfnt/CffData.h"
#include "sfnt/CffGlyphNames.h"
#include "sfnt/GlyphOutlines.h"
#include "tables/GlyphCount.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

namespace {

// Type 2 charstrings may hold at most 48 operands at once. CharStringRun sizes its array by this,
// and run() refuses the 49th push with stackOverflow, so the operators can index the stack up to
// depth without checks of their own.
constexpr uint32_t kMaxStack = 48;

// A Private DICT's subroutines and widths.
struct PrivateDict {
    uint64_t subrsAt = 0; // 0: none
    double defaultWidth = 0;
    double nominalWidth = 0;
};

// Fills `dict` from the Private DICT at `offset`, leaving fields with no entry as the caller set
// them. An empty DICT is valid and changes nothing. The local subroutine INDEX is parsed here only
// to prove that it can be read, because drawCff reads it again later without looking at the
// result.
bool readPrivate(const LETableReference &cff, uint64_t offset, uint64_t size, PrivateDict &dict)
{
    LETableReference bytes(nullptr, 0);
    if (size == 0) {
        return true;
    }
    if (!sliceTable(cff, offset, size, bytes)) {
        return false;
    }
    bool subrsOk = true;
    const bool read = readCffDict(cff, offset, offset + size, [&](const CffDictEntry &entry) {
        uint64_t subrs = 0;
        if (entry.op == 19) {
            subrsOk = entry.lastAsOffset(subrs) && subrs != 0;
            // The Subrs operand counts from the start of the Private DICT, not of the table. With
            // the DICT at 2000 and an operand of 40, the INDEX is at 2040. An operand of 0 is
            // refused above, since it would point back at the DICT itself.
            dict.subrsAt = offset + subrs;
        } else if (entry.op == 20 && entry.count != 0) {
            dict.defaultWidth = entry.operands[entry.count - 1];
        } else if (entry.op == 21 && entry.count != 0) {
            dict.nominalWidth = entry.operands[entry.count - 1];
        }
        return true;
    });
    LEErrorCode success = LE_NO_ERROR;
    CffIndex subrs;
    return read && subrsOk && (dict.subrsAt == 0 || readCffIndex(cff, dict.subrsAt, subrs, success));
}

// What a Font DICT (or the Top DICT) says of its Private DICT.
bool privateOf(const LETableReference &cff, uint64_t begin, uint64_t end, PrivateDict &dict)
{
    uint64_t size = 0;
    uint64_t offset = 0;
    bool ok = true;
    const bool read = readCffDict(cff, begin, end, [&](const CffDictEntry &entry) {
        if (entry.op == 18) {
            ok = entry.count == 2 && entry.operandAsOffset(0, size) && entry.operandAsOffset(1, offset);
        }
        return true;
    });
    return read && ok && readPrivate(cff, offset, size, dict);
}

// An endchar's accented glyph that cannot be built: a note.
void setNote(OutlineFault &fault, uint32_t inGlyph)
{
    if (fault.kind == OutlineFault::none) {
        fault.kind = OutlineFault::accentedEndchar;
        fault.inGlyph = inGlyph;
    }
}

// Subroutine operands are stored less this bias, so that small, short-coded numbers reach more of
// them. In an INDEX of 100 subroutines the bias is 107: operand -107 calls subroutine 0 and
// operand -8 calls subroutine 99.
uint32_t subrBias(uint32_t count) { return count < 1240 ? 107 : count < 33900 ? 1131 : 32768; }

// One glyph's charstring being run: the operand stack, the pen's place,
// the hints counted, the subroutine INDEXes, and the work done.
struct CharStringRun {
    // The members down to `priv` are filled by position with brace initialisation, in drawCff and
    // drawAccented. `globals` and `locals` have the same type, so swapping them here would still
    // compile and send calls to the wrong INDEX. The references mean that a run must not outlive
    // what it was built from.
    const LETableReference &cff;
    const CffIndex &globals;
    const CffIndex &locals;
    PathSink &sink;
    OutlineFault &fault;
    uint32_t glyph;
    const PrivateDict &priv;

    double stack[kMaxStack] = {};
    uint32_t depth = 0;
    // Counts stem hints over the whole charstring, subroutines included. The positions are
    // dropped, but the count gives the length of the mask bytes, so a miscount would make run()
    // read mask bytes as operators.
    uint32_t stems = 0;
    bool widthDone = false;
    double width = 0;
    bool open = false;
    double x = 0, y = 0;
    double startX = 0, startY = 0;
    // A line is held back until the next command: where close follows
    // and it returns to the contour's start, close draws it.
    bool lineHeld = false;
    double heldX = 0, heldY = 0;
    bool ended = false;
    // Steps taken so far, one for each operand or operator, compared with GlyphOutlines::kMaxWork.
    // Subroutines share it because they run in the same object; drawAccented hands it on from part
    // to part.
    uint32_t work = 0;
    // An endchar that builds an accented glyph: the accent's offset and
    // the Standard Encoding codes of base and accent.
    bool accented = false;
    double accentX = 0, accentY = 0;
    double baseCode = 0, accentCode = 0;

    // Records the first failure and keeps it, so an outer caller cannot overwrite the cause found
    // deeper down. It returns false so that callers can write `return fail(...)`.
    bool fail(OutlineFault::Kind kind, uint64_t offset = 0, uint32_t value = 0)
    {
        if (fault.kind == OutlineFault::none || fault.kind == OutlineFault::accentedEndchar) {
            fault.kind = kind;
            fault.inGlyph = glyph;
            fault.offset = offset;
            fault.value = value;
        }
        return false;
    }

    void flushLine()
    {
        if (lineHeld) {
            sink.lineTo(heldX, heldY);
            lineHeld = false;
        }
    }

    // Ends the contour, if one is open. A held line that comes back exactly to the start is
    // dropped, as close() draws that edge: for a square 0,0 to 10,0 to 10,10 to 0,10 to 0,0, the
    // sink gets three lineTo calls and a close. A held line ending elsewhere is sent first.
    void closePath()
    {
        if (!open) {
            return;
        }
        if (lineHeld && !(heldX == startX && heldY == startY)) {
            sink.lineTo(heldX, heldY);
        }
        lineHeld = false;
        sink.close();
        open = false;
    }

    // Each moveto closes the contour before it, since Type 2 charstrings have no closepath
    // operator. closePath must come before startX and startY change, because it compares the held
    // line with the old start.
    void moveBy(double dx, double dy)
    {
        closePath();
        x += dx;
        y += dy;
        startX = x;
        startY = y;
        sink.moveTo(x, y);
        open = true;
    }

    // A drawing command with no moveto before it starts at the pen.
    void begin()
    {
        if (!open) {
            moveBy(0, 0);
        }
        flushLine();
    }

    // begin() sends the line held before this one, so it must run before heldX and heldY are
    // overwritten; otherwise that earlier line would be lost.
    void lineBy(double dx, double dy)
    {
        begin();
        x += dx;
        y += dy;
        lineHeld = true;
        heldX = x;
        heldY = y;
    }

    void curveBy(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3)
    {
        begin();
        // Each pair of deltas counts from the point before it, not from the pen. From 100,100 with
        // deltas 10,0, 5,5 and 0,10, the control points are 110,100 and 115,105 and the curve ends
        // at 115,115.
        const double x1 = x + dx1, y1 = y + dy1;
        const double x2 = x1 + dx2, y2 = y1 + dy2;
        x = x2 + dx3;
        y = y2 + dy3;
        sink.cubicTo(x1, y1, x2, y2, x, y);
    }

    // The first stack-clearing operator may carry the advance before its
    // own operands; `extra` says whether it does.
    void takeWidth(bool extra)
    {
        if (widthDone) {
            return;
        }
        widthDone = true;
        width = priv.defaultWidth;
        if (extra && depth != 0) {
            width = priv.nominalWidth + stack[0];
            for (uint32_t k = 1; k < depth; k += 1) {
                stack[k - 1] = stack[k];
            }
            depth -= 1;
        }
    }

    bool need(uint32_t count, uint32_t op)
    {
        return depth >= count || fail(OutlineFault::stackUnderflow, 0, op);
    }

    bool run(uint64_t at, uint64_t end, uint32_t level);
    bool call(const CffIndex &subrs, uint32_t op, uint64_t at, uint32_t level);
    bool drawOperator(uint32_t op);
};

bool CharStringRun::call(const CffIndex &subrs, uint32_t op, uint64_t at, uint32_t level)
{
    if (!need(1, op)) {
        return false;
    }
    // Only the subroutine number is popped. What lies below stays on the stack for the subroutine,
    // and what the subroutine leaves stays for its caller.
    depth -= 1;
    const double number = stack[depth] + subrBias(subrs.count);
    if (!(number >= 0 && number < subrs.count)) {
        // Converting a double outside the range of uint32_t is undefined, so a number that cannot
        // be converted, such as a negative one, is reported as 0.
        const bool named = std::isfinite(number) && number >= 0 && number < 4294967295.0;
        return fail(OutlineFault::subrMissing, at, named ? static_cast<uint32_t>(number) : 0);
    }
    uint64_t begin = 0, stop = 0;
    if (!cffIndexEntry(cff, subrs, static_cast<uint32_t>(number), begin, stop)) {
        return fail(OutlineFault::subrMissing, at, static_cast<uint32_t>(number));
    }
    // The glyph's own charstring runs at level 0, so kMaxSubrDepth is the number of calls that may
    // be nested. This also stops a subroutine that calls itself before it can exhaust the native
    // stack.
    if (level + 1 > GlyphOutlines::kMaxSubrDepth) {
        return fail(OutlineFault::subrDepth, at, level + 1);
    }
    return run(begin, stop, level + 1);
}

// Interprets the bytes from `at` up to `end`, calling itself through call() for subroutines. True
// means that the bytes ran out, a return was met or endchar set `ended`; that flag also stops the
// loops of the outer levels. Contours are left open here, for the caller to finish with
// closePath().
bool CharStringRun::run(uint64_t at, uint64_t end, uint32_t level)
{
    while (at < end && !ended) {
        // The depth limit alone does not bound the time: ten levels that each call the next ten
        // times would run the innermost one 10,000,000,000 times.
        if (work == GlyphOutlines::kMaxWork) {
            return fail(OutlineFault::workLimit, at);
        }
        work += 1;
        uint8_t b0 = 0;
        if (!byteAt(cff, at, b0)) {
            return fail(OutlineFault::charStringEnd, at);
        }
        // Operands: every byte of one lies before the charstring's end.
        if (b0 >= 32 || b0 == 28) {
            // The first byte gives the operand's full length: 32 to 246 stand alone, 247 to 254
            // take one more byte, 28 takes two more and 255 takes four more.
            const uint64_t size = b0 <= 246 && b0 != 28 ? 1 : b0 == 28 ? 3 : b0 == 255 ? 5 : 2;
            uint8_t b[4] = {0, 0, 0, 0};
            for (uint64_t k = 1; k < size; k += 1) {
                if (at + k >= end || !byteAt(cff, at + k, b[k - 1])) {
                    return fail(OutlineFault::charStringEnd, at);
                }
            }
            double value = 0;
            if (b0 == 28) {
                value = static_cast<int16_t>((b[0] << 8) | b[1]);
            } else if (b0 <= 246) {
                // The one-byte form covers -107 to 107. The two-byte forms continue from there:
                // 247 0 is 108 and 250 255 is 3 * 256 + 255 + 108 = 1131, while 251 0 is -108 and
                // 254 255 is -1131.
                value = int32_t{b0} - 139;
            } else if (b0 <= 250) {
                value = (int32_t{b0} - 247) * 256 + b[0] + 108;
            } else if (b0 <= 254) {
                value = -(int32_t{b0} - 251) * 256 - b[0] - 108;
            } else {
                // 16.16 fixed
                const uint32_t word = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
                // The word is read as signed and divided by 65536: bytes 00 01 80 00 are 98304,
                // which gives 1.5.
                value = static_cast<int32_t>(word) / 65536.0;
            }
            if (depth == kMaxStack) {
                return fail(OutlineFault::stackOverflow, at);
            }
            stack[depth] = value;
            depth += 1;
            at += size;
            continue;
        }
        uint32_t op = b0;
        at += 1;
        if (b0 == 12) {
            uint8_t escaped = 0;
            if (at >= end || !byteAt(cff, at, escaped)) {
                return fail(OutlineFault::charStringEnd, at - 1);
            }
            // Two-byte operators are numbered from 1200 so that they cannot collide with one-byte
            // ones: 12 35 becomes 1235.
            op = 1200u + escaped;
            at += 1;
        }
        switch (op) {
        case 10: // callsubr
        case 29: // callgsubr
            if (!call(op == 10 ? locals : globals, op, at, level)) {
                return false;
            }
            // Skips the `depth = 0` below, since calls do not clear the stack.
            continue;
        case 11: // return
            return true;
        case 19: // hintmask
        case 20: // cntrmask
        {
            // Stems before the mask with no operator of their own are
            // vertical stems.
            takeWidth(depth % 2 == 1);
            stems += depth / 2;
            depth = 0;
            // One bit for each stem, rounded up to whole bytes: 8 stems take 1 byte and 9 take 2.
            // The stems just added from the stack must be counted first.
            const uint64_t bytes = (uint64_t{stems} + 7) / 8;
            if (bytes > end - at) {
                return fail(OutlineFault::charStringEnd, at);
            }
            at += bytes;
            continue;
        }
        default:
            if (!drawOperator(op)) {
                return false;
            }
            depth = 0;
        }
    }
    return true;
}

// Runs one operator that clears the stack; run() resets depth once it returns true. The first
// switch holds the operators that may carry a width, each with its own test for a spare operand.
// The rest fall through to the second switch, where the width can only be the default.
bool CharStringRun::drawOperator(uint32_t op)
{
    const double *s = stack;
    switch (op) {
    case 1:  // hstem
    case 3:  // vstem
    case 18: // hstemhm
    case 23: // vstemhm
        takeWidth(depth % 2 == 1);
        stems += depth / 2;
        return true;
    case 21: // rmoveto
        takeWidth(depth > 2);
        if (!need(2, op)) {
            return false;
        }
        moveBy(s[0], s[1]);
        return true;
    case 22: // hmoveto
    case 4:  // vmoveto
        takeWidth(depth > 1);
        if (!need(1, op)) {
            return false;
        }
        moveBy(op == 22 ? s[0] : 0, op == 22 ? 0 : s[0]);
        return true;
    case 14: // endchar
        takeWidth(depth % 2 == 1);
        closePath();
        // The four operands are read from the top of the stack, after takeWidth has removed a
        // leading fifth. They are only stored here; drawCff draws the two parts once this run is
        // over.
        if (depth >= 4) {
            // The accented glyph of a standard-encoded base and accent.
            accented = true;
            accentX = s[depth - 4];
            accentY = s[depth - 3];
            baseCode = s[depth - 2];
            accentCode = s[depth - 1];
        }
        ended = true;
        return true;
    default:
        break;
    }
    takeWidth(false); // no width after the first stack-clearing operator
    switch (op) {
    case 5: // rlineto
        if (!need(2, op)) {
            return false;
        }
        for (uint32_t k = 0; k + 1 < depth; k += 2) {
            lineBy(s[k], s[k + 1]);
        }
        return true;
    case 6: // hlineto
    case 7: // vlineto
    {
        if (!need(1, op)) {
            return false;
        }
        bool horizontal = op == 6;
        // The direction changes with each operand: hlineto with 10 20 30 goes 10 across, 20 up and
        // 30 across.
        for (uint32_t k = 0; k < depth; k += 1, horizontal = !horizontal) {
            lineBy(horizontal ? s[k] : 0, horizontal ? 0 : s[k]);
        }
        return true;
    }
    case 8: // rrcurveto
        if (!need(6, op)) {
            return false;
        }
        for (uint32_t k = 0; k + 5 < depth; k += 6) {
            curveBy(s[k], s[k + 1], s[k + 2], s[k + 3], s[k + 4], s[k + 5]);
        }
        return true;
    case 24: // rcurveline: curves, then a line
    {
        if (!need(8, op)) {
            return false;
        }
        uint32_t k = 0;
        // Stops while the line's two operands are still left. With 14 operands the curves use 0 to
        // 5 and 6 to 11, and the line uses 12 and 13.
        for (; k + 7 < depth; k += 6) {
            curveBy(s[k], s[k + 1], s[k + 2], s[k + 3], s[k + 4], s[k + 5]);
        }
        lineBy(s[k], s[k + 1]);
        return true;
    }
    case 25: // rlinecurve: lines, then a curve
    {
        if (!need(8, op)) {
            return false;
        }
        uint32_t k = 0;
        // Stops while the last curve's six operands are still left. With 10 operands the lines use
        // 0 to 3 and the curve uses 4 to 9.
        for (; k + 7 < depth; k += 2) {
            lineBy(s[k], s[k + 1]);
        }
        curveBy(s[k], s[k + 1], s[k + 2], s[k + 3], s[k + 4], s[k + 5]);
        return true;
    }
    case 26: // vvcurveto
    case 27: // hhcurveto
    {
        if (!need(4, op)) {
            return false;
        }
        // An odd count puts the off-axis start first. For hhcurveto with 5 operands, s[0] is the
        // first dy and the curve's own four start at s[1]; later curves start along the axis, so
        // `across` is cleared after the first.
        uint32_t k = depth % 2;
        double across = k == 1 ? s[0] : 0; // the first curve's start off its axis
        for (; k + 3 < depth; k += 4) {
            if (op == 26) {
                curveBy(across, s[k], s[k + 1], s[k + 2], 0, s[k + 3]);
            } else {
                curveBy(s[k], across, s[k + 1], s[k + 2], s[k + 3], 0);
            }
            across = 0;
        }
        return true;
    }
    case 30: // vhcurveto
    case 31: // hvcurveto
    {
        if (!need(4, op)) {
            return false;
        }
        bool horizontal = op == 31;
        // Curves alternate between starting horizontal and starting vertical, and each ends along
        // the other axis. With 9 operands the first curve takes 4, leaving 5, so the second takes
        // all of those and its fifth becomes the otherwise zero end delta.
        for (uint32_t k = 0; k + 3 < depth; horizontal = !horizontal) {
            // The last curve may end off its axis by a fifth operand.
            const double last = depth - k == 5 ? s[k + 4] : 0;
            if (horizontal) {
                curveBy(s[k], 0, s[k + 1], s[k + 2], last, s[k + 3]);
            } else {
                curveBy(0, s[k], s[k + 1], s[k + 2], s[k + 3], last);
            }
            k += depth - k == 5 ? 5 : 4;
        }
        return true;
    }
    case 1235: // flex
        if (!need(13, op)) {
            return false;
        }
        // The thirteenth operand, the flex depth, is not used: both curves are drawn at any size.
        // The other flex operators likewise draw two curves.
        curveBy(s[0], s[1], s[2], s[3], s[4], s[5]);
        curveBy(s[6], s[7], s[8], s[9], s[10], s[11]);
        return true;
    case 1234: // hflex
        if (!need(7, op)) {
            return false;
        }
        curveBy(s[0], 0, s[1], s[2], s[3], 0);
        // -s[2] undoes the first curve's only vertical move, so the pair ends at the height where
        // it started.
        curveBy(s[4], 0, s[5], -s[2], s[6], 0);
        return true;
    case 1236: // hflex1
        if (!need(9, op)) {
            return false;
        }
        curveBy(s[0], s[1], s[2], s[3], s[4], 0);
        // The last dy is minus the sum of the other vertical moves, which brings the end point
        // back to the starting height.
        curveBy(s[5], 0, s[6], s[7], s[8], -(s[1] + s[3] + s[7]));
        return true;
    case 1237: // flex1: the last point lies on the longer axis of the sum
    {
        if (!need(11, op)) {
            return false;
        }
        // Sums the first five deltas, leaving out the sixth, of which only one coordinate is
        // stored. With sums of 50 and 3 the shape is horizontal: s[10] is the last dx, and the
        // last dy is -3, which returns to the starting height.
        const double dx = s[0] + s[2] + s[4] + s[6] + s[8];
        const double dy = s[1] + s[3] + s[5] + s[7] + s[9];
        curveBy(s[0], s[1], s[2], s[3], s[4], s[5]);
        if (std::fabs(dx) > std::fabs(dy)) {
            curveBy(s[6], s[7], s[8], s[9], s[10], -dy);
        } else {
            curveBy(s[6], s[7], s[8], s[9], -dx, s[10]);
        }
        return true;
    }
    default:
        return fail(OutlineFault::unsupportedOperator, 0, op);
    }
}

bool drawAccented(const LETableReference &cff, uint32_t glyph, double baseCode, double accentCode, double x, double y,
                  const CffIndex &charStrings, const CffIndex &globals, const CffIndex &locals, const PrivateDict &priv,
                  PathSink &sink, OutlineFault &fault, uint32_t &work)
{
    // The base and the accent are the glyphs that the charset names with
    // the Standard Encoding's strings for their codes, drawn with the
    // accent moved by (x, y). A CID-keyed font names none.
    LEErrorCode success = LE_NO_ERROR;
    const CffGlyphNames names(cff, success);
    const double codes[2] = {baseCode, accentCode};
    uint32_t parts[2] = {0, 0};
    for (int k = 0; k < 2; k += 1) {
        const double code = codes[k];
        // The code must be a whole number from 0 to 255. The range is tested before the cast,
        // which would be undefined for a negative or huge value. String ID 0 stands for a code
        // that the encoding leaves out, so it is refused below.
        const uint32_t sid = code >= 0 && code < 256 && code == static_cast<double>(static_cast<uint32_t>(code))
                                 ? CffGlyphNames::kStandardEncoding[static_cast<uint32_t>(code)]
                                 : 0;
        if (sid == 0 || !names.findString(sid, parts[k], success)) {
            setNote(fault, glyph);
            return false;
        }
    }
    // Drawing starts only after both glyphs have been found, so a missing accent does not leave a
    // lone base in the sink.
    for (int k = 0; k < 2; k += 1) {
        uint64_t begin = 0, end = 0;
        if (!cffIndexEntry(cff, charStrings, parts[k], begin, end)) {
            fault.kind = OutlineFault::charStringOutside;
            fault.inGlyph = parts[k];
            return false;
        }
        CharStringRun part{cff, globals, locals, sink, fault, parts[k], priv};
        // Charstring moves are relative, so starting the pen at (x, y) shifts the whole accent.
        // The part's own width is read off its stack but not passed on; the glyph keeps the width
        // from its own charstring.
        part.x = k == 0 ? 0 : x;
        part.y = k == 0 ? 0 : y;
        part.work = work; // one bound for the glyph and its parts
        const bool drawn = part.run(begin, end, 0);
        work = part.work;
        if (!drawn) {
            return false;
        }
        part.closePath();
        if (part.accented) {
            setNote(fault, parts[k]); // an accented glyph built of accented glyphs: not drawn further
            return false;
        }
    }
    return true;
}

} // namespace

// Checks the table's structure once and stores offsets in cffParts for drawCff to use for each
// glyph. The fault is set to cffStructure at the start, so every early return reports it, and is
// cleared only at the end.
bool GlyphOutlines::findCff(OutlineFault &fault)
{
    fault.kind = OutlineFault::cffStructure;
    LEErrorCode success = LE_NO_ERROR;
    uint8_t major = 0;
    uint8_t headerSize = 0;
    CffIndex names, top, strings, globals, charStrings;
    uint64_t topBegin = 0, topEnd = 0;
    if (!byteAt(cff, 0, major) || major != 1 || !byteAt(cff, 2, headerSize)) {
        fault.value = major;
        return false;
    }
    // The header is followed by the Name, Top DICT, String and Global Subr INDEXes with no offsets
    // to find them by, so each one is read from where the last ended. Only the first font's Top
    // DICT is used.
    if (!readCffIndex(cff, headerSize, names, success) || !readCffIndex(cff, names.end, top, success) ||
        !readCffIndex(cff, top.end, strings, success) || !readCffIndex(cff, strings.end, globals, success) ||
        !cffIndexEntry(cff, top, 0, topBegin, topEnd)) {
        return false;
    }
    fault.offset = topBegin;
    uint64_t charStringsAt = 0, privateSize = 0, privateAt = 0, fdArrayAt = 0, fdSelectAt = 0;
    // A Top DICT that does not state its charstring type means type 2, so `type2` starts true and
    // only an entry with another value turns it off.
    bool cidKeyed = false, type2 = true, ok = true;
    const bool read = readCffDict(cff, topBegin, topEnd, [&](const CffDictEntry &entry) {
        switch (entry.op) {
        case 17:
            ok = ok && entry.lastAsOffset(charStringsAt);
            break;
        case 18:
            ok = ok && entry.count == 2 && entry.operandAsOffset(0, privateSize) && entry.operandAsOffset(1, privateAt);
            break;
        case 1206:
            type2 = entry.count == 1 && entry.operands[0] == 2;
            break;
        case 1230:
            cidKeyed = true;
            break;
        // DICT operators have their own numbering: 1236 and 1237 here are FDArray and FDSelect,
        // while in a charstring the same numbers are hflex1 and flex1.
        case 1236:
            ok = ok && entry.lastAsOffset(fdArrayAt);
            break;
        case 1237:
            ok = ok && entry.lastAsOffset(fdSelectAt);
            break;
        default:
            break;
        }
        return true;
    });
    if (!read || !ok || !type2 || charStringsAt == 0 || !readCffIndex(cff, charStringsAt, charStrings, success)) {
        return false;
    }
    cffParts.charStringsAt = charStringsAt;
    cffParts.globalSubrsAt = strings.end;
    if (cidKeyed) {
        CffIndex fonts;
        uint8_t selectFormat = 0;
        fault.offset = fdArrayAt;
        if (fdArrayAt == 0 || fdSelectAt == 0 || !readCffIndex(cff, fdArrayAt, fonts, success) ||
            !byteAt(cff, fdSelectAt, selectFormat) || (selectFormat != 0 && selectFormat != 3)) {
            return false;
        }
        // A nonzero fdArrayAt is what tells drawCff that the font is CID-keyed. The Font DICTs'
        // Private DICTs are not read here but for each glyph as it is drawn.
        cffParts.fdArrayAt = fdArrayAt;
        cffParts.fdSelectAt = fdSelectAt;
    } else {
        PrivateDict priv;
        fault.offset = privateAt;
        if (!readPrivate(cff, privateAt, privateSize, priv)) {
            return false;
        }
        cffParts.localSubrsAt = priv.subrsAt;
        cffParts.defaultWidth = priv.defaultWidth;
        cffParts.nominalWidth = priv.nominalWidth;
    }
    if (glyphCount == kUnknownGlyphCount) {
        glyphCount = charStrings.count;
    }
    fault = OutlineFault();
    return true;
}

// Draws one glyph from the offsets that findCff stored, so findCff must have succeeded first.
// `width` is left alone when the charstring or Font DICT cannot be found, but is set even if the
// drawing then fails. On false the sink may already have received part of the outline.
bool GlyphOutlines::drawCff(uint32_t glyph, PathSink &sink, OutlineFault &fault, double &width) const
{
    LEErrorCode success = LE_NO_ERROR;
    CffIndex charStrings, globals, locals;
    uint64_t begin = 0, end = 0;
    // Read whole when the font was found.
    readCffIndex(cff, cffParts.charStringsAt, charStrings, success);
    readCffIndex(cff, cffParts.globalSubrsAt, globals, success);
    if (!cffIndexEntry(cff, charStrings, glyph, begin, end)) {
        fault.kind = OutlineFault::charStringOutside;
        return false;
    }
    PrivateDict priv;
    priv.subrsAt = cffParts.localSubrsAt;
    priv.defaultWidth = cffParts.defaultWidth;
    priv.nominalWidth = cffParts.nominalWidth;
    if (cffParts.fdArrayAt != 0) {
        // A CID-keyed glyph's Private DICT is its Font DICT's, which
        // FDSelect names: a byte a glyph (format 0) or ranges (format 3).
        uint8_t selectFormat = 0;
        uint8_t fd = 0;
        bool found = false;
        byteAt(cff, cffParts.fdSelectAt, selectFormat);
        fault.offset = cffParts.fdSelectAt;
        if (selectFormat == 0) {
            found = byteAt(cff, cffParts.fdSelectAt + 1 + glyph, fd);
        } else {
            uint16_t ranges = 0;
            found = wordAt(cff, cffParts.fdSelectAt + 1, ranges);
            for (uint32_t r = 0; found && r < ranges; r += 1) {
                // A format 3 range is a two-byte first glyph and a one-byte Font DICT number, and
                // it ends where the next range's first glyph begins. The last is closed by a
                // sentinel in the same place. With ranges at 0 and 5 and a sentinel of 10, glyph 7
                // fails the first (0 to 4) and matches the second.
                const uint64_t at = cffParts.fdSelectAt + 3 + 3 * uint64_t{r};
                uint16_t first = 0, next = 0;
                if (!wordAt(cff, at, first) || !byteAt(cff, at + 2, fd) || !wordAt(cff, at + 3, next)) {
                    found = false;
                } else if (glyph >= first && glyph < next) {
                    break;
                } else if (r + 1 == ranges) {
                    found = false;
                }
            }
            // With no ranges the loop does not run and `found` would still be true from reading
            // the count.
            found = found && ranges != 0;
        }
        CffIndex fonts;
        uint64_t dictBegin = 0, dictEnd = 0;
        if (!found || !readCffIndex(cff, cffParts.fdArrayAt, fonts, success) ||
            !cffIndexEntry(cff, fonts, fd, dictBegin, dictEnd) || !privateOf(cff, dictBegin, dictEnd, priv)) {
            fault.kind = OutlineFault::fontDictOutside;
            fault.value = fd;
            return false;
        }
        fault.offset = 0;
    }
    if (priv.subrsAt != 0) {
        readCffIndex(cff, priv.subrsAt, locals, success);
    }
    CharStringRun run{cff, globals, locals, sink, fault, glyph, priv};
    bool drawn = run.run(begin, end, 0);
    if (drawn) {
        run.closePath();
    }
    // Sets the default width for a charstring that had no operator to settle it, such as an empty
    // one; otherwise it does nothing.
    run.takeWidth(false);
    width = run.width;
    if (drawn && run.accented) {
        drawn = drawAccented(cff, glyph, run.baseCode, run.accentCode, run.accentX, run.accentY, charStrings, globals,
                             locals, priv, sink, fault, run.work);
    }
    return drawn;
}

} // namespace zembri_48
