/*
 * Finds the 'morx' table in a font file or collection, walks its chains and subtables, and either
 * lists them or applies the non-contextual segment-array subtables to a glyph run. Listing and
 * applying share one walk, in which a null glyph vector selects listing. Each nested structure is
 * carved out of its parent with a bounds check before its fields are read. Problems are added to
 * the report as messages and the code carries on wherever the next structure can still be located.
 * A bare subtable can also be applied without a font, and both routes end in the same step, which
 * runs the processor and explains its result glyph by glyph.
 */
#include "tools/morx-subst/MorxDriver.h"

#include <cstdarg>
#include <cstdio>

#include "morph/NonContextualGlyphSubstitution.h"
#include "morph/NonContextualGlyphSubstitutionProcessor2.h"
#include "tables/LookupTables.h"
#include "tools/morx-subst/FontRecords.h"

namespace zembri_48 {

namespace {

std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

// Formats into a fixed buffer, so a result is cut after 511 characters. The attribute on the
// declaration lets the compiler check the arguments against the pattern.
std::string format(const char *pattern, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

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

// Bytes that `parent` holds from `offset` on (0 past its end).
uint64_t bytesLeft(const LETableReference &parent, uint64_t offset)
{
    // The comparison comes first because the subtraction is unsigned: an offset past the end would
    // otherwise wrap to a huge count.
    return offset >= parent.length ? 0 : parent.length - offset;
}

// A child of `count` bytes at `offset`; false, with the child cleared, when
// it does not lie inside the parent.
bool carve(const LETableReference &parent, uint64_t offset, uint64_t count, LETableReference &child)
{
    // Offsets and counts arrive in 64 bits so that callers can multiply counts from the font
    // without overflow. They are narrowed only after this test. A count of zero is refused as
    // well, so a caller cannot use this to carve an empty child.
    if (offset > 0xFFFFFFFEu || count == 0 || count > 0xFFFFFFFEu) {
        child.clear();
        return false;
    }
    LEErrorCode success = LE_NO_ERROR;
    child = LETableReference(parent, static_cast<uint32_t>(offset), static_cast<uint32_t>(count), success);
    return U_SUCCESS(success) && child.isValid();
}

} // namespace

// Only records the message, prefixed with the source; it stops nothing. Each caller decides
// whether to return, break or go on.
void MorxDriver::fault(const std::string &message)
{
    report_.faults.push_back(source_ + ": " + message);
}

std::string MorxDriver::formatGlyph(uint32_t glyph) const
{
    return settings_.hex ? format("0x%04X", glyph) : format("%u", glyph);
}

// Returns the table's position counted from the start of the file, also for a font inside a
// collection. The two outputs mean something only when the result is true: they stay untouched if
// no record is found, but are already set when the range check fails.
bool MorxDriver::locateMorx(const LETableReference &file, uint32_t fontIndex, uint32_t &morxOffset,
                            uint32_t &morxLength)
{
    LEErrorCode success = LE_NO_ERROR;
    uint64_t fontOffset = 0;

    // The length is tested before the first four bytes are read, so a shorter file goes on to the
    // header check below and is reported there.
    if (file.length >= 4 && reinterpret_cast<const BigEndianUInt32 *>(file.start)->get() == makeTag('t', 't', 'c', 'f')) {
        const LEReferenceTo<CollectionHeader> collection(file, success);
        if (U_FAILURE(success)) {
            fault(format("collection header needs 12 bytes, the file holds %u", file.length));
            return false;
        }
        const uint32_t numFonts = collection->numFonts.get();
        if (fontIndex >= numFonts) {
            // A wrong index is the caller's mistake and not the font's, so it is flagged apart
            // from the message. An empty collection ends here too, since even index 0 is not below
            // 0.
            report_.usageFault = true;
            fault(format("--index %u: the collection holds %u font%s", fontIndex, numFonts, numFonts == 1 ? "" : "s"));
            return false;
        }
        LETableReference offsets(nullptr, 0);
        // The whole offset array is checked before one entry is read. Three fonts need 12 bytes at
        // offset 12, and index 2 then reads the four bytes at file offset 20.
        if (!carve(file, 12, uint64_t{numFonts} * 4, offsets)) {
            fault(format("collection offsets of %u fonts (%llu bytes at offset 12) run past the end of the file "
                         "(%u bytes)",
                         numFonts, static_cast<unsigned long long>(uint64_t{numFonts} * 4), file.length));
            return false;
        }
        fontOffset = reinterpret_cast<const BigEndianUInt32 *>(offsets.start + 4 * uint64_t{fontIndex})->get();
    } else if (fontIndex != 0) {
        report_.usageFault = true;
        fault(format("--index %u: not a font collection, it holds one font", fontIndex));
        return false;
    }

    LETableReference font(nullptr, 0);
    // The font is taken to run from its header to the end of the file, as the header gives no
    // length. The 12-byte test has to come before the header fields are read below.
    if (!carve(file, fontOffset, bytesLeft(file, fontOffset), font) || font.length < 12) {
        fault(format("font header (12 bytes at offset %llu) runs past the end of the file (%u bytes)",
                     static_cast<unsigned long long>(fontOffset), file.length));
        return false;
    }
    const LEReferenceTo<SfntHeader> header(font, success);
    const uint32_t version = header->sfntVersion.get();
    if (version != 0x00010000u && version != makeTag('t', 'r', 'u', 'e') && version != makeTag('O', 'T', 'T', 'O')) {
        fault(format("not a TrueType/OpenType font or collection (it begins with 0x%08X)", version));
        return false;
    }
    const uint32_t numTables = header->numTables.get();
    LETableReference directory(nullptr, 0);
    // Each table record takes 16 bytes, so 10 tables need 160 bytes after the 12-byte header. A
    // directory of no tables fails here, because carve refuses an empty child.
    if (!carve(font, 12, uint64_t{numTables} * 16, directory)) {
        fault(format("table directory of %u tables (%u bytes at offset %llu) runs past the end of the file "
                     "(%u bytes)",
                     numTables, numTables * 16, static_cast<unsigned long long>(fontOffset + 12), file.length));
        return false;
    }
    for (uint32_t i = 0; i < numTables; i += 1) {
        const LEReferenceTo<TableRecord> record(directory, success, directory.start + 16 * i);
        if (U_FAILURE(success)) {
            fault(format("table record %u lies outside the table directory", i));
            return false;
        }
        // The first matching record decides; the loop returns from it either way, so a second
        // record with the same tag is not looked at.
        if (record->tag.get() != makeTag('m', 'o', 'r', 'x')) {
            continue;
        }
        morxOffset = record->offset.get();
        morxLength = record->length.get();
        // The sum is made in 64 bits because offset and length are both 32-bit values from the
        // font and could wrap to a small number. An empty table is refused with the same message.
        if (uint64_t{morxOffset} + morxLength > file.length || morxLength == 0) {
            fault(format("'morx' table (%u bytes at offset %u) runs past the end of the file (%u bytes)", morxLength,
                         morxOffset, file.length));
            return false;
        }
        return true;
    }
    fault(format("no 'morx' table (the font has %u table%s)", numTables, numTables == 1 ? "" : "s"));
    return false;
}

void MorxDriver::applyMorx(const LETableReference &morx, std::vector<uint32_t> &glyphs)
{
    walkMorx(morx, &glyphs);
}

void MorxDriver::listMorx(const LETableReference &morx)
{
    walkMorx(morx, nullptr);
}

// Goes through the table by the lengths it declares: each chain starts where the previous one
// ends, and so does each subtable within its chain. The glyph vector is handed by reference from
// one applied subtable to the next, so their order matters.
void MorxDriver::walkMorx(const LETableReference &morx, std::vector<uint32_t> *glyphs)
{
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphHeader2> header(morx, success);
    if (U_FAILURE(success)) {
        fault(format("'morx' header needs 8 bytes, the table holds %u", morx.length));
        return;
    }
    const uint16_t version = header->version.get();
    if (version != 2 && version != 3) {
        fault(format("'morx' version %u is not supported (2 and 3 are)", version));
        return;
    }
    const uint32_t nChains = header->nChains.get();
    if (glyphs == nullptr) {
        report_.lines.push_back(format("'morx' version %u, %u chain%s, %u bytes", version, nChains,
                                       nChains == 1 ? "" : "s", morx.length));
    }

    // The chains begin right after the 8-byte table header. The offset is 64 bits wide so that
    // adding 32-bit lengths does not wrap it.
    uint64_t chainOffset = 8;
    for (uint32_t c = 0; c < nChains; c += 1) {
        LETableReference chainHead(nullptr, 0);
        // Only the 16-byte head is carved at first, because the length needed to carve the whole
        // chain is stored in it.
        if (!carve(morx, chainOffset, 16, chainHead)) {
            fault(format("chain %u: header (16 bytes at offset %llu) runs past the 'morx' table (%u bytes)", c,
                         static_cast<unsigned long long>(chainOffset), morx.length));
            return;
        }
        const LEReferenceTo<MorphChain2> chainHeader(chainHead, success);
        const uint32_t defaultFlags = chainHeader->defaultFlags.get();
        const uint32_t chainLength = chainHeader->chainLength.get();
        const uint32_t nFeatures = chainHeader->nFeatureEntries.get();
        const uint32_t nSubtables = chainHeader->nSubtables.get();

        LETableReference chainRef(nullptr, 0);
        // The minimum of 16 keeps the chain from being shorter than its own head and makes the
        // walk move forward; a length of 0 would bring the same chain back. With a bad length the
        // next chain cannot be found, so the walk ends.
        if (chainLength < 16 || !carve(morx, chainOffset, chainLength, chainRef)) {
            fault(format("chain %u: length %u at offset %llu runs past the 'morx' table (%llu bytes left)%s", c,
                         chainLength, static_cast<unsigned long long>(chainOffset),
                         static_cast<unsigned long long>(bytesLeft(morx, chainOffset)),
                         chainLength < 16 ? " or is shorter than its 16-byte header" : ""));
            return;
        }
        if (glyphs == nullptr) {
            report_.lines.push_back(format("chain %u: default flags 0x%08X, %u feature entr%s, %u subtable%s, %u bytes",
                                           c, defaultFlags, nFeatures, nFeatures == 1 ? "y" : "ies", nSubtables,
                                           nSubtables == 1 ? "" : "s", chainLength));
        }

        const uint64_t featureBytes = uint64_t{nFeatures} * kFeatureEntrySize;
        // The chain's own length has already been checked, so the walk can step over this chain
        // and still read the next one.
        if (16 + featureBytes > chainLength) {
            fault(format("chain %u: %u feature entries (%llu bytes at offset 16) run past the chain (%u bytes)", c,
                         nFeatures, static_cast<unsigned long long>(featureBytes), chainLength));
            chainOffset += chainLength;
            continue;
        }

        uint64_t subtableOffset = 16 + featureBytes;
        for (uint32_t s = 0; s < nSubtables; s += 1) {
            const std::string label = format("chain %u, subtable %u", c, s);
            LETableReference subtableHead(nullptr, 0);
            // Subtable offsets count from the start of the chain, and the check is against the
            // chain and not the table, so a subtable cannot reach into the next chain.
            if (!carve(chainRef, subtableOffset, 12, subtableHead)) {
                fault(format("%s: header (12 bytes at offset %llu of the chain) runs past the chain (%u bytes)",
                             label.c_str(), static_cast<unsigned long long>(subtableOffset), chainLength));
                break;
            }
            const LEReferenceTo<MorphSubtableHeader2> head(subtableHead, success);
            const uint32_t length = head->length.get();
            const uint32_t coverage = head->coverage.get();
            const uint32_t flags = head->subtableFeatures.get();
            const uint8_t type = head->getType();

            LETableReference subtableBytes(nullptr, 0);
            // A bad length hides where the next subtable starts, so the rest of this chain is
            // given up. The break leaves only the inner loop, and the next chain is still read.
            if (length < 12 || !carve(chainRef, subtableOffset, length, subtableBytes)) {
                fault(format("%s: length %u at offset %llu of the chain %s (%llu bytes left)", label.c_str(), length,
                             static_cast<unsigned long long>(subtableOffset),
                             length < 12 ? "is shorter than its 12-byte header" : "runs past the chain",
                             static_cast<unsigned long long>(bytesLeft(chainRef, subtableOffset))));
                break;
            }
            const LEReferenceTo<MorphSubtableHeader2> subtable(subtableBytes, success);

            // What a run does with this subtable, and why.
            std::string lookupFormat = "-";
            // An empty text means that the subtable is to be applied. Listing and applying read
            // the same decision, so a listing shows what a run would do.
            std::string skipped;
            if (type != mstNonContextualGlyphSubstitution) {
                skipped = format("type %u is not non-contextual", type);
            } else if (length < 14) {
                skipped = format("%u bytes hold no lookup format", length);
                // A subtable too short for a lookup format is reported as a fault in both modes,
                // besides being skipped. The other reasons are ordinary skips and add no fault.
                fault(format("%s: %u bytes hold no lookup table", label.c_str(), length));
            } else {
                // The lookup table follows the 12-byte subtable header directly and opens with its
                // format, which is why at least 14 bytes are needed.
                const uint16_t lookup = readBigEndianWord(subtable.getAliasRAW() + 12);
                lookupFormat = format("%u", lookup);
                if (lookup != ltfSegmentArray) {
                    skipped = format("lookup format %u is not a segment array", lookup);
                } else if ((flags & defaultFlags) == 0) {
                    skipped = format("sub-feature flags 0x%08X miss the chain's default flags 0x%08X", flags,
                                     defaultFlags);
                }
            }

            if (glyphs == nullptr) {
                report_.lines.push_back(format("  subtable %u: type %u %s, coverage 0x%08X, flags 0x%08X, %u bytes, "
                                               "lookup format %s: %s",
                                               s, type, typeName(type), coverage, flags, length, lookupFormat.c_str(),
                                               skipped.empty() ? "applied" : ("skipped, " + skipped).c_str()));
            } else if (!skipped.empty()) {
                if (settings_.explain) {
                    report_.lines.push_back(label + ": skipped, " + skipped);
                }
            } else {
                applySubtable(subtable, label, *glyphs);
            }
            subtableOffset += length;
        }
        chainOffset += chainLength;
    }
}

// Takes the bytes as one subtable with no chain around it, so there are no default flags to test
// and the sub-feature flags play no part. The size is that of the bytes given, not the length
// field in the header.
void MorxDriver::applyRawSubtable(const LETableReference &bytes, std::vector<uint32_t> &glyphs)
{
    LEErrorCode success = LE_NO_ERROR;
    const LEReferenceTo<MorphSubtableHeader2> subtable(bytes, success);
    if (U_FAILURE(success)) {
        fault(format("%u bytes do not hold a 12-byte morph subtable header", bytes.length));
        return;
    }
    const uint8_t type = subtable->getType();
    if (type != mstNonContextualGlyphSubstitution) {
        fault(format("subtable type %u is not non-contextual (4)", type));
        return;
    }
    // Below 14 bytes there is no format to read. Such input is passed on, and applySubtable
    // reports it when the processor cannot be built.
    if (subtable.length >= 14) {
        const uint16_t lookup = readBigEndianWord(subtable.getAliasRAW() + 12);
        if (lookup != ltfSegmentArray) {
            fault(format("lookup format %u is not a segment array (4)", lookup));
            return;
        }
    }
    applySubtable(subtable, "subtable", glyphs);
}

// Searches each glyph first to work out what should happen to it, and only then runs the
// processor. The search must see the ids from before the pass, because the pass changes the vector
// that the results are later read from.
void MorxDriver::applySubtable(const LEReferenceTo<MorphSubtableHeader2> &subtable, const std::string &label,
                               std::vector<uint32_t> &glyphs)
{
    LEErrorCode success = LE_NO_ERROR;
    NonContextualGlyphSubstitutionProcessor2 *processor =
        NonContextualGlyphSubstitutionProcessor2::createInstance(subtable, success);
    if (U_FAILURE(success) || processor == nullptr) {
        fault(format("%s: construction failed with LE_OUT_OF_BOUNDS_ERROR: its %u bytes do not hold the "
                     "header and lookup table head (24 bytes)",
                     label.c_str(), subtable.length));
        delete processor;
        return;
    }

    // The driver's own view of each glyph's segment and entry, for the
    // explanation and for naming what went wrong. It searches as the pass
    // does, through the lookup table's own reference.
    LEErrorCode searchStatus = LE_NO_ERROR;
    // The lookup table starts at byte 12 of the subtable and its segments 12 bytes further on, at
    // byte 24. That matches the 24 bytes named in the construction message above.
    const LEReferenceTo<SegmentArrayLookupTable> lookup(subtable, searchStatus, subtable.getAliasRAW() + 12);
    const LookupSegment *segments = reinterpret_cast<const LookupSegment *>(lookup.getAliasRAW() + 12);
    std::vector<std::string> explanations;
    std::vector<bool> substituted;
    std::vector<std::string> entryFaults;
    for (size_t i = 0; i < glyphs.size(); i += 1) {
        const uint32_t glyph = glyphs[i];
        const LookupSegment *segment = lookup->lookupSegment(lookup, segments, glyph, searchStatus);
        std::string why;
        bool substitutes = false;
        if (segment == nullptr) {
            why = "no segment";
        } else {
            const int16_t value = segment->value.get();
            // The value is a byte offset from the start of the subtable to the segment's first
            // 16-bit entry, with one entry per glyph after it. For a segment from glyph 10 with
            // value 40, glyph 12 has its entry at 40 + 2 * 2 = 44. The 64-bit arithmetic keeps a
            // negative value negative, so the range test below can catch it.
            const int64_t entry = int64_t{value} + 2 * (int64_t{glyph & 0xFFFF} - segment->firstGlyph.get());
            why = format("segment %u..%u, value %d", segment->firstGlyph.get(), segment->lastGlyph.get(), value);
            // A value of 0 is tested before the range, since it stands for no substitution and its
            // computed offset would have no meaning.
            if (value == 0) {
                why += ": value 0, no substitution";
            } else if (entry < 0 || entry + 2 > int64_t{subtable.length}) {
                why += format(", entry at byte %lld outside the subtable's %u bytes", static_cast<long long>(entry),
                              subtable.length);
                // Kept aside and not reported yet. These details are added only if the pass itself
                // reports a failure.
                entryFaults.push_back(format("glyph %zu (%s): entry at byte %lld lies outside the subtable's %u bytes",
                                             i, formatGlyph(glyph).c_str(), static_cast<long long>(entry),
                                             subtable.length));
            } else {
                why += format(", entry at byte %lld", static_cast<long long>(entry));
                substitutes = true;
            }
        }
        // Both vectors get one element per glyph in every case, so that index i below refers to
        // the same glyph throughout.
        explanations.push_back(why);
        substituted.push_back(substitutes);
    }

    // The old ids are copied because the explanation prints them beside the new ones.
    const std::vector<uint32_t> before = glyphs;
    LEGlyphStorage storage(glyphs.data(), static_cast<int32_t>(glyphs.size()));
    processor->process(storage, success);
    delete processor;

    // The lines are written before the status is examined, so the explanation also appears for a
    // pass that failed. Glyphs without a usable entry are shown as unchanged, with the reason in
    // brackets.
    if (settings_.explain) {
        for (size_t i = 0; i < glyphs.size(); i += 1) {
            const std::string result = substituted[i] ? "-> " + formatGlyph(glyphs[i]) : "unchanged";
            report_.lines.push_back(format("glyph %zu: %s %s (%s: %s)", i, formatGlyph(before[i]).c_str(),
                                           result.c_str(), label.c_str(), explanations[i].c_str()));
        }
    }
    if (U_FAILURE(success)) {
        std::string detail;
        for (const std::string &entryFault : entryFaults) {
            detail += "; " + entryFault;
        }
        // A failed search means that the table's own claims do not fit its size, so the message
        // sets the claimed segment count and unit size against the bytes that follow the 12-byte
        // lookup head.
        if (U_FAILURE(searchStatus)) {
            const auto *head = lookup.getAlias();
            detail += format("; the lookup table claims %u segments of %u bytes, %u bytes lie inside the subtable",
                             head->nUnits.get(), head->unitSize.get(), lookup.length - 12);
        }
        fault(format("%s: the pass reported LE_OUT_OF_BOUNDS_ERROR%s", label.c_str(), detail.c_str()));
    }
}

} // namespace zembri_48
