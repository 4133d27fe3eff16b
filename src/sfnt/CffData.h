// The pieces of a 'CFF ' table that its readers share: INDEXes and DICTs,
// each read through checked reads of the table. Internal to the library.
#ifndef ZEMBRI_SFNT_CFFDATA_H
#define ZEMBRI_SFNT_CFFDATA_H

#include <cstdint>

#include "common/LEErrorCode.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

// An INDEX: `count` entries whose offsets (`offSize` bytes each, from 1)
// follow its head, counting from the byte before its data.
struct CffIndex {
    uint32_t count = 0;
    uint8_t offSize = 0;
    uint64_t offsets = 0; // the first offset
    uint64_t data = 0;    // the byte before the first entry
    uint64_t end = 0;     // one past the INDEX
};

// Offset `i` of `index`; false when its bytes lie outside the table.
bool cffIndexOffset(const LETableReference &cff, const CffIndex &index, uint32_t i, uint64_t &offset);

// The INDEX at `at`; false, with `success` failed, when its head, offsets
// or data run past the table or its offsets make no sense.
bool readCffIndex(const LETableReference &cff, uint64_t at, CffIndex &index, LEErrorCode &success);

// Entry `i`'s bytes, [begin, end) in the table; false when `i` is past the
// count or its offsets fall outside the INDEX.
bool cffIndexEntry(const LETableReference &cff, const CffIndex &index, uint32_t i, uint64_t &begin, uint64_t &end);

// A DICT's operator with its operands: escaped operators (12 x) are
// 1200 + x. Reals are read as doubles, integers exactly.
struct CffDictEntry {
    static constexpr uint32_t kMaxOperands = 48;
    uint32_t op = 0;
    uint32_t count = 0;
    double operands[kMaxOperands];

    // The last operand as an offset or count: false when there is none
    // or it is negative or not whole.
    bool lastAsOffset(uint64_t &value) const;
    bool operandAsOffset(uint32_t k, uint64_t &value) const;
};

// Reads the DICT in [at, end) of the table, entry after entry, handing
// each to `visit`, which returns false to stop. False for a DICT whose
// operand runs past `end`, that holds more than kMaxOperands operands
// before an operator, or that ends with operands and no operator.
template <class Visit>
bool readCffDict(const LETableReference &cff, uint64_t at, uint64_t end, Visit &&visit);

// One token of a DICT at `at` (below `end`): an operand into `entry`, or
// an operator (`isOperator`, in entry.op). False when it runs past `end`
// or the operands overflow.
bool readCffDictToken(const LETableReference &cff, uint64_t &at, uint64_t end, CffDictEntry &entry,
                      bool &isOperator);

template <class Visit>
bool readCffDict(const LETableReference &cff, uint64_t at, uint64_t end, Visit &&visit)
{
    CffDictEntry entry;
    while (at < end) {
        bool isOperator = false;
        if (!readCffDictToken(cff, at, end, entry, isOperator)) {
            return false;
        }
        if (isOperator) {
            if (!visit(static_cast<const CffDictEntry &>(entry))) {
                return true;
            }
            entry.count = 0;
        }
    }
    return entry.count == 0;
}

} // namespace zembri_48

#endif
