// The phrases that the report's files (TextReport.cpp, GlyphExplanation.cpp,
// LookupDump.cpp, JsonReport.cpp) share.
#ifndef ZEMBRI_TOOLS_REPORTTEXT_H
#define ZEMBRI_TOOLS_REPORTTEXT_H

#include "morph/MorphTables.h"
#include <cstdint>
#include <string>

#include "morph/FontFeatures.h"
#include "sfnt/NameTable.h"
#include "tables/LookupValue.h"

namespace zembri_48 {

inline unsigned long long ull(uint64_t v) { return static_cast<unsigned long long>(v); }

// `text` as a JSON string, quoted; a byte that is no UTF-8 is read as Latin-1.
std::string jsonString(const std::string &text);

// "'morx'" or "'mort'", as the reports name the table.
inline const char *tableName(MorphTable table) { return table == MorphTable::mort ? "'mort'" : "'morx'"; }

// "rearrangement", "contextual", "ligature", "non-contextual", "insertion".
const char *subtableTypeName(uint8_t type);

// What the record a glyph's lookup led to says, as an explanation.
std::string lookupRecordText(const LookupValueRecord &record, uint64_t value);

// A name from the font's 'name' table as UTF-8.
std::string nameText(const NameString &name);

// The OpenType switches that ask for a setting: "+smcp -c2sc", with
// "and N more" past those the listing holds.
std::string switchesText(const FontFeatureSetting &setting);

} // namespace zembri_48

#endif
