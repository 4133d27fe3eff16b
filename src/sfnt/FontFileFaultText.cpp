/*
 * Turns the kind and numbers of a fault into one English sentence, with a snprintf format for each
 * kind. A branch uses only the fields that its kind gives meaning to, so the cases here must
 * change together with what FontFile fills in. A kind without a case would leave `text` unwritten
 * and give 0.
 */
#include "sfnt/FontFileFaultText.h"

#include <cstdio>

#include "sfnt/SfntTables.h"

namespace zembri_48 {

namespace {

// `%llu` needs exactly unsigned long long, while uint64_t is unsigned long on some platforms;
// passing the wrong type to snprintf is undefined.
unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// Only 1 takes the singular, so 0 gives "0 fonts".
const char *plural(uint32_t n, const char *one, const char *many) { return n == 1 ? one : many; }

} // namespace

// The result is the length of the whole sentence, even when it was cut. A 40-character sentence
// with `size` 16 writes 15 characters and a NUL and returns 40, so a result of `size` or more
// means that text was lost.
size_t describeFontFileFault(const FontFileFault &f, char *text, size_t size)
{
    int n = 0;
    switch (f.kind) {
    case FontFileFault::none:
        // Printing an empty string still writes the NUL whenever `size` is not 0.
        n = std::snprintf(text, size, "%s", "");
        break;
    case FontFileFault::collectionHeader:
        n = std::snprintf(text, size, "collection header needs 12 bytes, the file holds %u", f.fileLength);
        break;
    case FontFileFault::fontIndex:
        // `inCollection` is also set for resource forks, so they get the first wording.
        n = f.inCollection ? std::snprintf(text, size, "font index %u is past the collection, which holds %u %s",
                                           f.index, f.count, plural(f.count, "font", "fonts"))
                           : std::snprintf(text, size, "font index %u is past the file, which holds one font and is "
                                                       "no collection",
                                           f.index);
        break;
    case FontFileFault::collectionOffsets:
        n = std::snprintf(text, size,
                          "collection offsets of %u fonts (%llu bytes at offset 12) run past the end of the file "
                          "(%u bytes)",
                          f.count, ull(f.size), f.fileLength);
        break;
    case FontFileFault::fontHeader:
        n = std::snprintf(text, size, "font header (12 bytes at offset %llu) runs past the end of the file (%u bytes)",
                          ull(f.offset), f.fileLength);
        break;
    case FontFileFault::notAFont:
        n = std::snprintf(text, size, "not a TrueType/OpenType font or collection (it begins with 0x%08X)", f.word);
        break;
    case FontFileFault::directory:
        n = std::snprintf(text, size,
                          "table directory of %u tables (%llu bytes at offset %llu) runs past the end of the file "
                          "(%u bytes)",
                          f.count, ull(f.size), ull(f.offset), f.fileLength);
        break;
    case FontFileFault::tableMissing:
        // `.text` is taken inside the call, so a temporary it belongs to lives until snprintf has
        // finished.
        n = std::snprintf(text, size, "no '%s' table (the font has %u %s)", printableTag(f.word).text, f.count,
                          plural(f.count, "table", "tables"));
        break;
    case FontFileFault::tableOutside:
        // One kind covers two cases, told apart by the size: a record of length 0 is called empty,
        // since "runs past the end" would mislead.
        n = f.size == 0 ? std::snprintf(text, size, "'%s' table at offset %llu is empty", printableTag(f.word).text,
                                        ull(f.offset))
                        : std::snprintf(text, size,
                                        "'%s' table (%llu bytes at offset %llu) runs past the end of the file "
                                        "(%u bytes)",
                                        printableTag(f.word).text, ull(f.size), ull(f.offset), f.fileLength);
        break;
    case FontFileFault::resourceMap:
        n = std::snprintf(text, size,
                          "resource fork: its map or 'sfnt' resource %u runs past the end of the file (%u bytes)",
                          f.index, f.fileLength);
        break;
    }
    // A negative result means an encoding error; cast as it is, it would become a huge length.
    return n < 0 ? 0 : static_cast<size_t>(n);
}

} // namespace zembri_48
