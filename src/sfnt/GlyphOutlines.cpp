/*
 * Draws glyph outlines into a PathSink and reads horizontal metrics. The constructor fetches the
 * tables, chooses 'glyf' or CFF and keeps trouble with the metrics apart, so that outlines work
 * without them. drawGlyph passes a glyph to drawGlyf or drawCff. On the 'glyf' route drawGlyfGlyph
 * finds the bytes and calls drawSimple, or drawComposite, which comes back to drawGlyfGlyph for
 * its components. One GlyfDraw goes down that recursion with the sink, the work spent, the chain
 * of composites and the fault, so limits hold for the whole glyph and not for each part.
 */
#include "sfnt/GlyphOutlines.h"

#include <cmath>
#include <cstdio>

#include "common/ReportFault.h"
#include "sfnt/SfntTables.h"
#include "tables/GlyphCount.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

PathSink::~PathSink() = default;

// Writes the letter and its values with a space between values only: M with 10 and -2.5 gives "M10
// -2.5".
void SvgPathSink::command(char letter, const double *values, int count)
{
    out += letter;
    for (int k = 0; k < count; k += 1) {
        // Thousandths are finer than any font unit a page draws; a value
        // that rounds to zero is written "0", never "-0".
        const double rounded = std::round(values[k] * 1000) / 1000;
        char number[32];
        int n = std::snprintf(number, sizeof number, "%.3f", rounded == 0 ? 0.0 : rounded);
        // snprintf gives the length it wanted, so 32 or more means the number was cut. "0" is
        // written then, since a number missing its last digits would look valid and be wrong.
        if (n <= 0 || n >= static_cast<int>(sizeof number)) {
            n = std::snprintf(number, sizeof number, "0");
        }
        // "12.500" becomes "12.5" and "10.000" becomes "10.", whose point goes next. The point
        // stops the loop, so the zero of 10 itself is kept.
        while (n > 1 && number[n - 1] == '0') {
            n -= 1;
        }
        if (number[n - 1] == '.') {
            n -= 1;
        }
        if (k != 0) {
            out += ' ';
        }
        out.append(number, static_cast<size_t>(n));
    }
}

void SvgPathSink::moveTo(double x, double y)
{
    const double v[] = {x, y};
    command('M', v, 2);
}

void SvgPathSink::lineTo(double x, double y)
{
    const double v[] = {x, y};
    command('L', v, 2);
}

void SvgPathSink::quadTo(double x1, double y1, double x, double y)
{
    const double v[] = {x1, y1, x, y};
    command('Q', v, 4);
}

void SvgPathSink::cubicTo(double x1, double y1, double x2, double y2, double x, double y)
{
    const double v[] = {x1, y1, x2, y2, x, y};
    command('C', v, 6);
}

void SvgPathSink::close() { out += 'Z'; }

namespace {

constexpr uint32_t kGlyf = makeTag('g', 'l', 'y', 'f');
constexpr uint32_t kLoca = makeTag('l', 'o', 'c', 'a');
constexpr uint32_t kHead = makeTag('h', 'e', 'a', 'd');
constexpr uint32_t kCff = makeTag('C', 'F', 'F', ' ');
constexpr uint32_t kHmtx = makeTag('h', 'm', 't', 'x');
constexpr uint32_t kHhea = makeTag('h', 'h', 'e', 'a');
constexpr uint32_t kMaxp = makeTag('m', 'a', 'x', 'p');

// A note does not stop the drawing: drawGlyph returns false for it but leaves `success` good.
bool isNote(OutlineFault::Kind kind)
{
    return kind == OutlineFault::pointMatched || kind == OutlineFault::accentedEndchar;
}

// A fault of the glyph being drawn: the first one stays, but a fault
// outranks a note.
void setFault(OutlineFault &fault, OutlineFault::Kind kind, uint32_t inGlyph, uint64_t offset = 0, uint32_t value = 0)
{
    // A pointMatched note gives way to a later locaOutside, but not the other way round, and of
    // two notes the first stays.
    if (fault.kind != OutlineFault::none && !(isNote(fault.kind) && !isNote(kind))) {
        return;
    }
    fault.kind = kind;
    fault.inGlyph = inGlyph;
    fault.offset = offset;
    fault.value = value;
}

// x' = xx x + yx y + dx, y' = xy x + yy y + dy: a component's place in
// its composite, composed down the tree.
struct Affine {
    // The defaults are the identity, which is what the outermost glyph is drawn with.
    double xx = 1, xy = 0, yx = 0, yy = 1, dx = 0, dy = 0;

    void apply(double x, double y, double &ox, double &oy) const
    {
        ox = xx * x + yx * y + dx;
        oy = xy * x + yy * y + dy;
    }

    // This transform after `inner`.
    Affine after(const Affine &inner) const
    {
        Affine r;
        r.xx = xx * inner.xx + yx * inner.xy;
        r.xy = xy * inner.xx + yy * inner.xy;
        r.yx = xx * inner.yx + yx * inner.yy;
        r.yy = xy * inner.yx + yy * inner.yy;
        apply(inner.dx, inner.dy, r.dx, r.dy);
        return r;
    }
};

// The outline in progress: the sink, the transform of the glyph being
// drawn, the work done so far and the composites it lies in.
struct GlyfDraw {
    // The reference members tie this object to the tables, sink and fault of one drawGlyf call; it
    // must not outlive them.
    const LETableReference &glyf;
    const LETableReference &loca;
    bool longOffsets;
    uint32_t glyphCount;
    PathSink &sink;
    OutlineFault &fault;
    // Shared by all components of the glyph, so a composite that uses the same part over and over
    // runs into the limit too.
    uint32_t work = 0;
    // `path[k]` is the glyph being drawn at depth k. The extra slot is for the deepest level
    // allowed.
    uint32_t path[GlyphOutlines::kMaxComponentDepth + 1] = {};

    bool spend(uint64_t steps, uint32_t glyph)
    {
        // `work` never passes kMaxWork, so the subtraction cannot wrap; adding `steps` first and
        // comparing afterwards could overflow.
        if (steps > GlyphOutlines::kMaxWork - work) {
            setFault(fault, OutlineFault::workLimit, glyph);
            return false;
        }
        work += static_cast<uint32_t>(steps);
        return true;
    }

    void moveTo(const Affine &t, double x, double y)
    {
        double ox, oy;
        t.apply(x, y, ox, oy);
        sink.moveTo(ox, oy);
    }
    void lineTo(const Affine &t, double x, double y)
    {
        double ox, oy;
        t.apply(x, y, ox, oy);
        sink.lineTo(ox, oy);
    }
    // Moving the control point and the end point is enough: an affine image of a quadratic curve
    // is the curve of the moved points.
    void quadTo(const Affine &t, double x1, double y1, double x, double y)
    {
        double ox1, oy1, ox, oy;
        t.apply(x1, y1, ox1, oy1);
        t.apply(x, y, ox, oy);
        sink.quadTo(ox1, oy1, ox, oy);
    }
};

// The bytes of `glyph` in 'glyf' (cleared for a glyph with no outline);
// false with the fault set when its 'loca' entries or its bytes lie
// outside.
bool glyphBytes(GlyfDraw &d, uint32_t glyph, LETableReference &bytes)
{
    // A glyph's bytes run from its own 'loca' entry to the next one, so two entries are read: with
    // short offsets, glyph 3 uses those at 6 and 8.
    const uint64_t size = d.longOffsets ? 4 : 2;
    const uint64_t at = size * glyph;
    uint64_t begin = 0;
    uint64_t end = 0;
    if (d.longOffsets) {
        uint32_t b, e;
        if (!longAt(d.loca, at, b) || !longAt(d.loca, at + 4, e)) {
            setFault(d.fault, OutlineFault::locaOutside, glyph, at);
            return false;
        }
        begin = b;
        end = e;
    } else {
        uint16_t b, e;
        if (!wordAt(d.loca, at, b) || !wordAt(d.loca, at + 2, e)) {
            setFault(d.fault, OutlineFault::locaOutside, glyph, at);
            return false;
        }
        // Short entries hold half the offset: 100 stands for byte 200.
        begin = uint64_t{b} * 2;
        end = uint64_t{e} * 2;
    }
    // Equal entries mean a glyph without an outline, such as a space. This is settled before the
    // slice, because such an entry may lie at the very end of 'glyf'.
    if (begin == end) {
        bytes.clear();
        return true;
    }
    // The order is tested first, since `end - begin` would wrap to a huge size otherwise.
    if (end < begin || !sliceTable(d.glyf, begin, end - begin, bytes)) {
        setFault(d.fault, OutlineFault::glyphDataOutside, glyph, begin, static_cast<uint32_t>(end));
        return false;
    }
    return true;
}

// Flag bits of a simple glyph's points.
constexpr uint8_t kOnCurve = 0x01;
constexpr uint8_t kXShort = 0x02;
constexpr uint8_t kYShort = 0x04;
constexpr uint8_t kRepeat = 0x08;
// Has two meanings. With the short bit it is the sign of the one-byte delta, set for positive;
// without it, it says that the coordinate is unchanged and takes no bytes.
constexpr uint8_t kXSameOrPositive = 0x10;
constexpr uint8_t kYSameOrPositive = 0x20;

// 0x02 and 0x12 give 1 byte, 0x10 gives none and 0x00 gives 2.
uint32_t xBytesOf(uint8_t flag) { return (flag & kXShort) != 0 ? 1 : (flag & kXSameOrPositive) != 0 ? 0 : 2; }
uint32_t yBytesOf(uint8_t flag) { return (flag & kYShort) != 0 ? 1 : (flag & kYSameOrPositive) != 0 ? 0 : 2; }

// Where the next point of a simple glyph lies in its three arrays, and
// the point before it. Points are deltas, so they are read in order; a
// contour is read from a copy of the cursor at its start, which holds
// everything needed to read it again.
struct PointCursor {
    uint64_t flagAt = 0;
    uint64_t xAt = 0;
    uint64_t yAt = 0;
    // How many further points share `flag` before a new flag byte is read.
    uint32_t repeat = 0;
    uint8_t flag = 0;
    // Sums of deltas. A glyph has at most 65536 points and a delta is at most 32768 in size, so
    // int32_t holds them.
    int32_t x = 0;
    int32_t y = 0;
    bool on = false;

    // Steps to the next point and leaves its place in `x`, `y` and `on`. A flag of 0x09 followed
    // by 3 serves four points; a repeated flag still reads fresh coordinate bytes for each of
    // them. After false the cursor may have moved part of the way and should be dropped.
    bool next(const LETableReference &g)
    {
        if (repeat > 0) {
            repeat -= 1;
        } else {
            if (!byteAt(g, flagAt, flag)) {
                return false;
            }
            flagAt += 1;
            if ((flag & kRepeat) != 0) {
                uint8_t count;
                if (!byteAt(g, flagAt, count)) {
                    return false;
                }
                flagAt += 1;
                repeat = count;
            }
        }
        // The comma expression sets `on` once both coordinates were read, and makes the whole
        // condition true even for an off-curve point.
        return delta(g, xAt, kXShort, kXSameOrPositive, x) && delta(g, yAt, kYShort, kYSameOrPositive, y) &&
               (on = (flag & kOnCurve) != 0, true);
    }

private:
    // One byte of 5 adds 5 with `sameBit` and takes off 5 without it. With neither bit a signed
    // word is read, so 0xFFFE adds -2. With `sameBit` alone the value stays.
    bool delta(const LETableReference &g, uint64_t &at, uint8_t shortBit, uint8_t sameBit, int32_t &value)
    {
        if ((flag & shortBit) != 0) {
            uint8_t b;
            if (!byteAt(g, at, b)) {
                return false;
            }
            at += 1;
            value += (flag & sameBit) != 0 ? int32_t{b} : -int32_t{b};
        } else if ((flag & sameBit) == 0) {
            uint16_t w;
            if (!wordAt(g, at, w)) {
                return false;
            }
            at += 2;
            value += static_cast<int16_t>(w);
        }
        return true;
    }
};

// One contour of `count` points from `start`, drawn from its first
// on-curve point, with the on-curve points midway between two off-curve
// ones; a contour of off-curve points only begins midway between its
// last and first. `start` moves past the contour.
bool drawContour(GlyfDraw &d, const LETableReference &g, uint32_t glyph, PointCursor &start, uint32_t count,
                 const Affine &t)
{
    // The first reading finds the first on-curve point and the last point.
    PointCursor c = start;
    // A copy taken just after the first on-curve point was read, so reading on from it gives the
    // point that follows.
    PointCursor afterFirstOn;
    bool sawOn = false;
    uint32_t firstOn = 0;
    double firstX = 0, firstY = 0, lastX = 0, lastY = 0;
    for (uint32_t k = 0; k < count; k += 1) {
        if (!c.next(g)) {
            setFault(d.fault, OutlineFault::pointsDontFit, glyph, 0, count);
            return false;
        }
        // The first and last points are kept for a contour that has no on-curve point to start
        // from.
        if (k == 0) {
            firstX = c.x;
            firstY = c.y;
        }
        if (c.on && !sawOn) {
            sawOn = true;
            afterFirstOn = c;
            firstOn = k;
        }
        lastX = c.x;
        lastY = c.y;
    }
    // Saved now because `c` is set back for the second reading; the next contour's deltas go on
    // from here.
    const PointCursor afterContour = c;

    double pendingX = 0, pendingY = 0;
    bool pending = false;
    // For off-curve points A, B and C the path starts midway between C and A, bends by A to the
    // middle of AB, by B to the middle of BC, and by C back to the start.
    if (!sawOn) {
        const double startX = (lastX + firstX) / 2;
        const double startY = (lastY + firstY) / 2;
        d.moveTo(t, startX, startY);
        c = start;
        for (uint32_t k = 0; k < count; k += 1) {
            c.next(g); // read once already
            // The first point has no curve to finish yet; it only becomes the pending control
            // point.
            if (pending) {
                d.quadTo(t, pendingX, pendingY, (pendingX + c.x) / 2, (pendingY + c.y) / 2);
            }
            pendingX = c.x;
            pendingY = c.y;
            pending = true;
        }
        d.quadTo(t, pendingX, pendingY, startX, startY);
        d.sink.close();
        start = afterContour;
        return true;
    }

    // From the first on-curve point round to it again: the points after
    // it, then those from the contour's start up to it.
    const double onX = afterFirstOn.x;
    const double onY = afterFirstOn.y;
    d.moveTo(t, onX, onY);
    c = afterFirstOn;
    // With 4 points and the first on-curve one at 2, k runs from 3 to 6: point 3 first, then at k
    // = 4 the cursor goes back to the start for points 0, 1 and 2. The last step always reads the
    // starting point again.
    for (uint32_t k = firstOn + 1; k <= firstOn + count; k += 1) {
        if (k == count) {
            c = start;
        }
        c.next(g);
        const bool last = k == firstOn + count;
        if (c.on) {
            if (pending) {
                d.quadTo(t, pendingX, pendingY, c.x, c.y);
                // A curve back to the start has to be drawn even on the last step, but a straight
                // line there is left out, because closing the path draws it.
                pending = false;
            } else if (!last) {
                d.lineTo(t, c.x, c.y);
            }
        } else {
            // Two off-curve points in a row imply an on-curve one between them: after (0, 10), a
            // point at (10, 10) ends the curve at (5, 10).
            if (pending) {
                d.quadTo(t, pendingX, pendingY, (pendingX + c.x) / 2, (pendingY + c.y) / 2);
            }
            pendingX = c.x;
            pendingY = c.y;
            pending = true;
        }
    }
    d.sink.close();
    start = afterContour;
    return true;
}

// Goes over the glyph twice. The first pass proves that contour ends, flags and coordinates fit,
// and only then does the second send anything to the sink, so a glyph cut short does not leave
// half an outline of its own.
bool drawSimple(GlyfDraw &d, const LETableReference &g, uint32_t glyph, uint16_t contours, const Affine &t)
{
    const uint64_t endsAt = 10;
    // The contour ends follow the 10-byte header at 2 bytes each: with 2 contours the instruction
    // length lies at 14.
    const uint64_t instructionsAt = endsAt + 2 * uint64_t{contours};
    uint16_t instructionLength = 0;
    if (!wordAt(g, instructionsAt, instructionLength)) {
        setFault(d.fault, OutlineFault::contoursDontFit, glyph, 0, contours);
        return false;
    }
    uint32_t points = 0;
    for (uint32_t k = 0; k < contours; k += 1) {
        uint16_t end = 0;
        wordAt(g, endsAt + 2 * uint64_t{k}, end); // inside: the instruction length lies after it
        // `points` is the previous end plus one, so the ends must rise strictly: 3 followed by 3
        // is refused. Each contour thus has at least one point, and the count passed to
        // drawContour cannot wrap.
        if (k != 0 && end < points) {
            setFault(d.fault, OutlineFault::contourOrder, glyph, 0, k);
            return false;
        }
        points = uint32_t{end} + 1;
    }
    // Three steps a point: a point is covered by the flag pass below and then by the two readings
    // in drawContour.
    if (!d.spend(3 * uint64_t{points}, glyph)) {
        return false;
    }
    // The flags first, to find where the coordinates begin and to prove
    // they all lie inside the glyph.
    uint64_t at = instructionsAt + 2 + instructionLength;
    // The x bytes of all points come before the y bytes, so the x total is needed to find where y
    // begins.
    uint64_t xBytes = 0;
    uint64_t yBytes = 0;
    for (uint32_t covered = 0; covered < points;) {
        uint8_t flag, repeat = 0;
        if (!byteAt(g, at, flag) || ((flag & kRepeat) != 0 && !byteAt(g, at + 1, repeat))) {
            setFault(d.fault, OutlineFault::pointsDontFit, glyph, 0, points);
            return false;
        }
        at += (flag & kRepeat) != 0 ? 2 : 1;
        // A repeat may claim more points than are left; it is cut to those: with 5 points, 3 of
        // them covered, a repeat of 9 counts for 2.
        const uint32_t times = uint32_t{repeat} + 1 < points - covered ? uint32_t{repeat} + 1 : points - covered;
        xBytes += uint64_t{times} * xBytesOf(flag);
        yBytes += uint64_t{times} * yBytesOf(flag);
        covered += times;
    }
    if (xBytes + yBytes > bytesLeft(g, at)) {
        setFault(d.fault, OutlineFault::pointsDontFit, glyph, 0, points);
        return false;
    }
    // Three places advance side by side. After the flag pass `at` is just past the flags, which is
    // where the x bytes start.
    PointCursor cursor;
    cursor.flagAt = instructionsAt + 2 + instructionLength;
    cursor.xAt = at;
    cursor.yAt = at + xBytes;
    uint32_t begun = 0;
    for (uint32_t k = 0; k < contours; k += 1) {
        uint16_t end = 0;
        wordAt(g, endsAt + 2 * uint64_t{k}, end);
        // The count comes from neighbouring ends: 3 and 7 give contours of 4 and 4 points. The
        // cursor carries over from one to the next, since a contour's first point is a delta from
        // the last point before it.
        if (!drawContour(d, g, glyph, cursor, uint32_t{end} + 1 - begun, t)) {
            return false;
        }
        begun = uint32_t{end} + 1;
    }
    return true;
}

bool drawGlyfGlyph(GlyfDraw &d, uint32_t glyph, const Affine &t, uint32_t depth);

// Composite flags.
constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kArgsAreXYValues = 0x0002;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;
constexpr uint16_t kScaledComponentOffset = 0x0800;
constexpr uint16_t kUnscaledComponentOffset = 0x1000;

// Signed, with 14 bits of fraction: 0x4000 is 1, 0x2000 is 0.5 and 0xC000 is -1.
double f2dot14(uint16_t word) { return static_cast<int16_t>(word) / 16384.0; }

// Draws each component as soon as its record is read, with its place folded into the transform, so
// no points are stored. The loop starts with the "more" flag set so that the first record is read;
// after that the record's own flags decide.
bool drawComposite(GlyfDraw &d, const LETableReference &g, uint32_t glyph, const Affine &t, uint32_t depth)
{
    uint64_t at = 10;
    for (uint16_t flags = kMoreComponents; (flags & kMoreComponents) != 0;) {
        const uint64_t record = at;
        uint16_t component = 0;
        // Reports where the record begins, whichever of its fields did not fit.
        const auto broken = [&]() {
            setFault(d.fault, OutlineFault::componentRecord, glyph, record);
            return false;
        };
        if (!wordAt(g, at, flags) || !wordAt(g, at + 2, component)) {
            return broken();
        }
        at += 4;
        double arg1 = 0, arg2 = 0;
        const bool xy = (flags & kArgsAreXYValues) != 0;
        if ((flags & kArgsAreWords) != 0) {
            uint16_t a, b;
            if (!wordAt(g, at, a) || !wordAt(g, at + 2, b)) {
                return broken();
            }
            // Offsets are signed while point numbers are not: the byte 0xF6 is -10 as an offset
            // and 246 as a point number.
            arg1 = xy ? static_cast<int16_t>(a) : a;
            arg2 = xy ? static_cast<int16_t>(b) : b;
            at += 4;
        } else {
            uint8_t a, b;
            if (!byteAt(g, at, a) || !byteAt(g, at + 1, b)) {
                return broken();
            }
            arg1 = xy ? static_cast<int8_t>(a) : a;
            arg2 = xy ? static_cast<int8_t>(b) : b;
            at += 2;
        }
        Affine place;
        // At most one kind of scale is read; if several flags are set, the first in this order
        // wins and fixes the record's length.
        const int scales = (flags & kHaveScale) != 0     ? 1
                           : (flags & kHaveXYScale) != 0 ? 2
                           : (flags & kHaveTwoByTwo) != 0 ? 4
                                                          : 0;
        uint16_t s[4] = {0, 0, 0, 0};
        for (int k = 0; k < scales; k += 1) {
            if (!wordAt(g, at, s[k])) {
                return broken();
            }
            at += 2;
        }
        if (scales == 1) {
            place.xx = place.yy = f2dot14(s[0]);
        } else if (scales == 2) {
            place.xx = f2dot14(s[0]);
            place.yy = f2dot14(s[1]);
        } else if (scales == 4) {
            // The file's order is xx, xy, yx, yy: the first two say where the x axis goes, the
            // last two the y axis.
            place.xx = f2dot14(s[0]);
            place.xy = f2dot14(s[1]);
            place.yx = f2dot14(s[2]);
            place.yy = f2dot14(s[3]);
        }
        // Tested before the point-matching case, so a component outside the font is a fault there
        // too. The fault's `offset` carries the glyph count and its `value` the component.
        if (component >= d.glyphCount) {
            setFault(d.fault, OutlineFault::componentOutside, glyph, d.glyphCount, component);
            return false;
        }
        if (!xy) {
            // Placed by matching a point of the composite with one of the
            // component, which needs the points drawn so far: left out.
            setFault(d.fault, OutlineFault::pointMatched, glyph, record, component);
            // `at` is already past the arguments and scales, so the loop can go straight to the
            // next record, if the flags just read announce one.
            continue;
        }
        // The offset is scaled with the component only where the flags
        // ask for it.
        if ((flags & kScaledComponentOffset) != 0 && (flags & kUnscaledComponentOffset) == 0) {
            // dx and dy are still 0 here, so this gives the scaled offset alone: with a scale of
            // 0.5, (100, 40) becomes (50, 20), where the other branch keeps (100, 40).
            place.apply(arg1, arg2, place.dx, place.dy);
        } else {
            place.dx = arg1;
            place.dy = arg2;
        }
        // A step is spent for the component itself, so that even empty ones count towards the
        // limit. `place` is applied first and the composite's own transform after it.
        if (!d.spend(1, glyph) || !drawGlyfGlyph(d, component, t.after(place), depth + 1)) {
            return false;
        }
    }
    return true;
}

bool drawGlyfGlyph(GlyfDraw &d, uint32_t glyph, const Affine &t, uint32_t depth)
{
    // Has to come before `path` is touched, since the array ends at kMaxComponentDepth.
    if (depth > GlyphOutlines::kMaxComponentDepth) {
        setFault(d.fault, OutlineFault::componentDepth, glyph);
        return false;
    }
    // Compares with the glyphs above this one only. Glyph 5 holding 7 holding 5 is caught at depth
    // 2, while a composite may use the same part twice side by side, because `path[depth]` is
    // overwritten.
    for (uint32_t k = 0; k < depth; k += 1) {
        if (d.path[k] == glyph) {
            setFault(d.fault, OutlineFault::componentCycle, glyph);
            return false;
        }
    }
    d.path[depth] = glyph;
    LETableReference g(nullptr, 0);
    if (!glyphBytes(d, glyph, g)) {
        return false;
    }
    // Nothing reaches the sink, yet this counts as success, so a composite goes on with its next
    // component.
    if (g.isEmpty()) {
        return true;
    }
    uint16_t contours = 0;
    if (g.length < 10 || !wordAt(g, 0, contours)) {
        setFault(d.fault, OutlineFault::glyphHeader, glyph);
        return false;
    }
    // A negative contour count marks a composite: the word 0xFFFF is -1.
    if (static_cast<int16_t>(contours) < 0) {
        return drawComposite(d, g, glyph, t, depth);
    }
    return contours == 0 || drawSimple(d, g, glyph, contours, t);
}

} // namespace

// A fault in the outline tables fails `success`; one in the metrics tables is only kept in
// `metricsFault`, for getMetrics to report.
GlyphOutlines::GlyphOutlines(const FontFile &font, LEErrorCode &success, OutlineFault *fault)
{
    OutlineFault what;
    if (U_FAILURE(success)) {
        return;
    }
    // The order matters: the tables are picked by position below, and the check of the outline
    // tables takes the first four.
    const uint32_t tags[] = {kGlyf, kLoca, kHead, kCff, kHmtx, kHhea, kMaxp};
    constexpr uint32_t kCount = sizeof tags / sizeof tags[0];
    LETableReference tables[kCount] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0},
                                       {nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
    LEErrorCode statuses[kCount] = {};
    font.getTables(tags, kCount, tables, statuses);
    const LETableReference &glyfTable = tables[0];
    const LETableReference &locaTable = tables[1];
    const LETableReference &head = tables[2];
    const LETableReference &cffTable = tables[3];
    glyphCount = FontFile::glyphCountOf(tables[6]);

    // The metrics first: they do not depend on the outlines.
    hmtx = tables[4];
    const LETableReference &hhea = tables[5];
    uint16_t metrics = 0;
    if (U_FAILURE(statuses[4]) || U_FAILURE(statuses[5])) {
        metricsFault.kind = OutlineFault::tableOutside;
        metricsFault.tag = U_FAILURE(statuses[4]) ? kHmtx : kHhea;
    } else if (hmtx.isEmpty() || hhea.isEmpty()) {
        metricsFault.kind = OutlineFault::metricsMissing;
        metricsFault.tag = hmtx.isEmpty() ? kHmtx : kHhea;
    } else if (!wordAt(hhea, 34, metrics) || metrics == 0) {
        // A metrics count of 0 is refused along with an 'hhea' too short to hold it, because
        // getMetrics uses the record at `metricsCount - 1`.
        metricsFault.kind = OutlineFault::metricsOutside;
        metricsFault.tag = kHhea;
    } else {
        metricsCount = metrics;
    }

    // One damaged table rejects the font, even if the other outline format is whole. With several
    // damaged, the last of them in `tags` is named.
    for (uint32_t k = 0; k < 4; k += 1) {
        if (U_FAILURE(statuses[k])) {
            what.kind = OutlineFault::tableOutside;
            what.tag = tags[k];
        }
    }
    uint16_t locFormat = 0;
    if (what.kind != OutlineFault::none) {
        // a table runs past the file
    } else if (glyfTable.isValid() && locaTable.isValid() && head.isValid()) {
        if (!wordAt(head, 50, locFormat)) {
            what.kind = OutlineFault::tableOutside;
            what.tag = kHead;
        } else {
            glyf = glyfTable;
            loca = locaTable;
            // Only 1 means long offsets; any other value is read as short.
            longOffsets = locFormat == 1;
            if (glyphCount == kUnknownGlyphCount) {
                // Without a count from 'maxp' it is worked out from 'loca', which has one entry
                // more than there are glyphs: 10 bytes of short entries are 5 entries, so 4
                // glyphs. The test for 0 keeps the subtraction from wrapping.
                const uint32_t entries = loca.length / (longOffsets ? 4 : 2);
                glyphCount = entries == 0 ? 0 : entries - 1;
            }
            format = Format::glyf;
        }
    } else if (cffTable.isValid()) {
        cff = cffTable;
        if (findCff(what)) {
            format = Format::cff;
        } else {
            // Cleared so that a table that could not be used does not stay behind while `format`
            // is none.
            cff.clear();
        }
    } else {
        what.kind = OutlineFault::noOutlines;
    }
    if (what.kind != OutlineFault::none) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        if (fault != nullptr) {
            *fault = what;
        }
    }
}

// Returns true only for an outline with neither fault nor note. The sink may already have received
// contours when a fault turns up, for instance in a composite's second component, so callers
// should drop the path when `success` fails. `width` gets what drawCff finds and is 0 for 'glyf'
// outlines.
bool GlyphOutlines::drawGlyph(uint32_t glyph, PathSink &sink, LEErrorCode &success, OutlineFault *fault,
                              double *width) const
{
    OutlineFault what;
    what.glyph = glyph;
    what.inGlyph = glyph;
    if (U_FAILURE(success)) {
        return false;
    }
    double charStringWidth = 0;
    if (format == Format::none) {
        what.kind = OutlineFault::noOutlines;
    } else if (glyph >= glyphCount) {
        setFault(what, OutlineFault::glyphOutside, glyph, 0, glyphCount);
    } else if (format == Format::glyf) {
        // The result is not needed, because `what` already holds any fault and decides the outcome
        // below.
        drawGlyf(glyph, sink, what);
    } else {
        drawCff(glyph, sink, what, charStringWidth);
    }
    if (width != nullptr) {
        *width = charStringWidth;
    }
    if (what.kind != OutlineFault::none && !isNote(what.kind)) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
    }
    if (fault != nullptr) {
        *fault = what;
    }
    return what.kind == OutlineFault::none;
}

// A new GlyfDraw for each call, so the work limit starts from 0 for each glyph drawn.
bool GlyphOutlines::drawGlyf(uint32_t glyph, PathSink &sink, OutlineFault &fault) const
{
    GlyfDraw d{glyf, loca, longOffsets, glyphCount, sink, fault};
    return drawGlyfGlyph(d, glyph, Affine(), 0);
}

bool GlyphOutlines::getMetrics(uint32_t glyph, GlyphMetrics &metrics, LEErrorCode &success, OutlineFault *fault) const
{
    if (U_FAILURE(success)) {
        return false;
    }
    // Starts from the fault found at construction, so unusable metrics tables are reported on each
    // call and the reads below are skipped.
    OutlineFault what = metricsFault;
    what.glyph = glyph;
    what.inGlyph = glyph;
    if (what.kind == OutlineFault::none && glyph >= glyphCount) {
        setFault(what, OutlineFault::glyphOutside, glyph, 0, glyphCount);
    }
    if (what.kind == OutlineFault::none) {
        // The last advance serves the glyphs after the long records, each
        // of which has a bearing of its own after them.
        const uint64_t last = metricsCount - 1;
        // With 3 long records, glyph 1 has its advance at 4 and its bearing at 6, while glyph 5
        // takes its advance from record 2 at 8 and its bearing at 12 + 2 * 2 = 16.
        const uint64_t advanceAt = 4 * (glyph < metricsCount ? glyph : last);
        const uint64_t bearingAt = glyph < metricsCount
                                       ? 4 * uint64_t{glyph} + 2
                                       : 4 * uint64_t{metricsCount} + 2 * (uint64_t{glyph} - metricsCount);
        uint16_t advance = 0;
        uint16_t bearing = 0;
        if (!wordAt(hmtx, advanceAt, advance)) {
            setFault(what, OutlineFault::metricsOutside, glyph, advanceAt);
        } else if (!wordAt(hmtx, bearingAt, bearing)) {
            setFault(what, OutlineFault::metricsOutside, glyph, bearingAt);
        } else {
            // Written only when both reads succeeded, so `metrics` is never half filled.
            metrics.advance = advance;
            metrics.leftSideBearing = static_cast<int16_t>(bearing);
        }
    }
    if (what.kind != OutlineFault::none) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
    }
    if (fault != nullptr) {
        *fault = what;
    }
    return what.kind == OutlineFault::none;
}

} // namespace zembri_48
