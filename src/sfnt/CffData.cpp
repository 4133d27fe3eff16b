/*
 * Decodes the INDEXes and DICTs of a 'CFF ' table. readCffIndex settles where an INDEX's offsets,
 * data and end lie; cffIndexEntry then turns an entry number into a byte range held against that
 * end. DICT bytes pass through readCffDictToken, which gathers operands in one CffDictEntry until
 * an operator arrives, and whoever calls it must reset the count before the next operator's
 * operands.
 */
#include "sfnt/CffData.h"

#include <initializer_list>

#include "common/ReportFault.h"
#include "tables/TableSlice.h"

namespace zembri_48 {

bool cffIndexOffset(const LETableReference &cff, const CffIndex &index, uint32_t i, uint64_t &offset)
{
    // Offsets are big-endian: with offSize 2, the bytes 01 2C give 1 * 256 + 44 = 300. i may equal
    // count, as an INDEX holds one offset more than it has entries.
    uint64_t value = 0;
    for (uint32_t k = 0; k < index.offSize; k += 1) {
        uint8_t byte;
        if (!byteAt(cff, index.offsets + uint64_t{i} * index.offSize + k, byte)) {
            return false;
        }
        value = (value << 8) | byte;
    }
    offset = value;
    return true;
}

bool readCffIndex(const LETableReference &cff, uint64_t at, CffIndex &index, LEErrorCode &success)
{
    uint16_t count = 0;
    if (!wordAt(cff, at, count, success)) {
        return false;
    }
    index = CffIndex();
    index.count = count;
    if (count == 0) {
        // An empty INDEX is its count word alone, with no offSize or offsets, so what follows
        // starts two bytes on.
        index.end = at + 2;
        return true;
    }
    uint64_t last = 0;
    if (!byteAt(cff, at + 2, index.offSize) || index.offSize < 1 || index.offSize > 4) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    index.offsets = at + 3;
    // The -1 is there because offsets count from 1. For an INDEX at 10 with 2 entries and offSize
    // 1, offsets start at 13 and data is 13 + 3 - 1 = 15, so offset 1 is byte 16; a last offset of
    // 6 puts end at 21.
    index.data = index.offsets + (uint64_t{count} + 1) * index.offSize - 1;
    if (!cffIndexOffset(cff, index, count, last) || last < 1 || index.data + last > cff.length) {
        reportFault(success, LE_OUT_OF_BOUNDS_ERROR);
        return false;
    }
    index.end = index.data + last;
    return true;
}

bool cffIndexEntry(const LETableReference &cff, const CffIndex &index, uint32_t i, uint64_t &begin, uint64_t &end)
{
    uint64_t first = 0;
    uint64_t next = 0;
    // Equal offsets pass and give an empty entry. The i test comes first, so i + 1 is at most
    // count, the last offset there is.
    if (i >= index.count || !cffIndexOffset(cff, index, i, first) || !cffIndexOffset(cff, index, i + 1, next) ||
        first < 1 || next < first || index.data + next > index.end) {
        return false;
    }
    begin = index.data + first;
    end = index.data + next;
    return true;
}

bool CffDictEntry::operandAsOffset(uint32_t k, uint64_t &value) const
{
    if (k >= count) {
        return false;
    }
    const double v = operands[k];
    // Written as !(v >= 0) so that NaN fails too. The range test must precede the cast, since
    // converting a double too large for the integer is undefined.
    if (!(v >= 0) || v > 4294967295.0 || v != static_cast<double>(static_cast<uint64_t>(v))) {
        return false;
    }
    value = static_cast<uint64_t>(v);
    return true;
}

bool CffDictEntry::lastAsOffset(uint64_t &value) const
{
    return count != 0 && operandAsOffset(count - 1, value);
}

namespace {

// A real operand: nibbles of digits, a point, an exponent and a minus,
// up to the nibble 0xF. Its value is built by hand, which no locale
// changes.
bool readReal(const LETableReference &cff, uint64_t &at, uint64_t end, double &value)
{
    double mantissa = 0;
    double fraction = 0; // the scale of the next digit after the point, 0 before it
    int exponent = 0;
    int exponentSign = 0; // 0: no exponent yet
    bool negative = false;
    // The bytes 1A 5C 2F read as 1, point, 5, negative exponent, 2, end: mantissa 1.5, exponent 2,
    // value 1.5 / 100 = 0.015.
    for (;;) {
        uint8_t byte;
        if (at >= end || !byteAt(cff, at, byte)) {
            return false;
        }
        at += 1;
        for (const uint8_t nibble : {static_cast<uint8_t>(byte >> 4), static_cast<uint8_t>(byte & 0x0F)}) {
            if (nibble <= 9) {
                if (exponentSign != 0) {
                    exponent = exponent < 1000 ? exponent * 10 + nibble : exponent;
                } else if (fraction != 0) {
                    mantissa += nibble * fraction;
                    fraction /= 10;
                } else {
                    mantissa = mantissa * 10 + nibble;
                }
            } else if (nibble == 0xA) {
                fraction = 0.1;
            } else if (nibble == 0xB || nibble == 0xC) {
                exponentSign = nibble == 0xB ? 1 : -1;
            } else if (nibble == 0xE) {
                negative = true;
            } else if (nibble == 0xF) {
                // The exponent takes no more digits once it reaches 1000, which keeps the int from
                // overflowing, and the loop stops near 1e300, so a huge exponent costs few turns.
                // at is already past this byte, even when 0xF is its high nibble.
                double scale = 1;
                for (int k = 0; k < exponent && scale < 1e300; k += 1) {
                    scale *= 10;
                }
                value = (negative ? -mantissa : mantissa) * (exponentSign < 0 ? 1 / scale : scale);
                return true;
            }
            // 0xD is reserved: skipped.
        }
    }
}

} // namespace

bool readCffDictToken(const LETableReference &cff, uint64_t &at, uint64_t end, CffDictEntry &entry,
                      bool &isOperator)
{
    isOperator = false;
    uint8_t b0;
    if (at >= end || !byteAt(cff, at, b0)) {
        return false;
    }
    uint8_t b[4] = {0, 0, 0, 0};
    // Reads the n bytes after b0 into b and moves at past them all, b0 included; on failure at
    // stays on b0. n must not exceed the 4 bytes of b.
    const auto take = [&](uint32_t n) {
        for (uint32_t k = 0; k < n; k += 1) {
            if (at + 1 + k >= end || !byteAt(cff, at + 1 + k, b[k])) {
                return false;
            }
        }
        at += 1 + n;
        return true;
    };
    // 0-21 are operators, and so are the reserved 22-27, 31 and 255.
    if (b0 <= 27 || b0 == 31 || b0 == 255) {
        if (b0 == 12) {
            if (!take(1)) {
                return false;
            }
            entry.op = 1200u + b[0];
        } else {
            entry.op = b0;
            at += 1;
        }
        isOperator = true;
        return true;
    }
    double value = 0;
    if (b0 >= 32 && b0 <= 246) {
        // One byte covers -107 to 107: 139 is 0. The two-byte forms below carry on from there, 247
        // 0 being 108 and 251 0 being -108.
        value = int32_t{b0} - 139;
        at += 1;
    } else if (b0 >= 247 && b0 <= 250) {
        if (!take(1)) {
            return false;
        }
        value = (int32_t{b0} - 247) * 256 + b[0] + 108;
    } else if (b0 >= 251 && b0 <= 254) {
        if (!take(1)) {
            return false;
        }
        value = -(int32_t{b0} - 251) * 256 - b[0] - 108;
    } else if (b0 == 28) {
        if (!take(2)) {
            return false;
        }
        // The cast brings back the sign: FF FE is 65534 as a word and -2 as an operand.
        value = static_cast<int16_t>((b[0] << 8) | b[1]);
    } else if (b0 == 29) {
        if (!take(4)) {
            return false;
        }
        value = static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]);
    } else if (b0 == 30) {
        at += 1;
        if (!readReal(cff, at, end, value)) {
            return false;
        }
    }
    // Tested before the store, so an operand too many fails the DICT and is never written past the
    // array.
    if (entry.count == CffDictEntry::kMaxOperands) {
        return false;
    }
    entry.operands[entry.count] = value;
    entry.count += 1;
    return true;
}

} // namespace zembri_48
