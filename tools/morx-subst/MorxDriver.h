// The metamorphosis driver behind morx-subst: finds a font's 'morx' table,
// walks its chains and subtables, and runs a processor over each
// segment-array non-contextual subtable that the chain enables.
//
// Every structure is read through a bounded reference after it has been
// tested against its bounds; a fault becomes a message that names the file,
// the structure and the byte counts.
#ifndef ZEMBRI_TOOLS_MORXDRIVER_H
#define ZEMBRI_TOOLS_MORXDRIVER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "morph/MorphTables.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

struct DriverSettings {
    bool explain = false; // a line per glyph and subtable, and the skipped subtables
    bool hex = false;     // glyph values in hexadecimal
};

// What a run said: lines for standard output and faults for standard error.
struct DriverReport {
    std::vector<std::string> lines;
    std::vector<std::string> faults;
    bool usageFault = false; // a fault in an argument (such as --index), not in the data
};

class MorxDriver {
public:
    MorxDriver(std::string source, DriverSettings settings) : source_(std::move(source)), settings_(settings) {}

    // Finds the 'morx' table of font `fontIndex` in a font file or
    // collection. On success `morxOffset` and `morxLength` locate it inside
    // `file`.
    bool locateMorx(const LETableReference &file, uint32_t fontIndex, uint32_t &morxOffset, uint32_t &morxLength);

    // Applies every enabled segment-array subtable of the table, in chain
    // and subtable order.
    void applyMorx(const LETableReference &morx, std::vector<uint32_t> &glyphs);

    // Lists the table's chains and subtables and what a run does with each.
    void listMorx(const LETableReference &morx);

    // Applies one raw morph subtable, given from the first byte of its
    // header; one of another type or lookup format is a fault.
    void applyRawSubtable(const LETableReference &bytes, std::vector<uint32_t> &glyphs);

    // Applies one morph subtable, labelled `label` in messages.
    void applySubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, const std::string &label,
                       std::vector<uint32_t> &glyphs);

    std::string formatGlyph(uint32_t glyph) const;

    // Records a fault, prefixed with the file it was found in.
    void fault(const std::string &message);

    DriverReport &report() { return report_; }

private:
    void walkMorx(const LETableReference &morx, std::vector<uint32_t> *glyphs);

    std::string source_;
    DriverSettings settings_;
    DriverReport report_;
};

} // namespace zembri_48

#endif
