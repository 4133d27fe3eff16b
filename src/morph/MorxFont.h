// A font made once from its file's bytes and its index, for a layout
// engine or a server that shapes many runs with it: its tables found once
// ('cmap', 'morx', 'maxp', 'post' and 'CFF ' for the names), and the
// plans (MorxPlan) of the settings it is asked to shape with, kept in a
// small cache of the most recently used.
//
// Shaping a run costs a plan's apply once a plan for those settings is in
// the cache; settings are compared by value, the feature arrays by their
// contents. Threads may share one font: the cache is taken under a lock,
// and a plan stays alive while a thread applies it even when another
// thread's settings push it out of the cache.
//
// The font holds references into the caller's bytes, never a copy: the
// bytes must outlive it. A font whose file cannot be read keeps the
// status that said so, and every call to shape reports it and leaves the
// run as it was.
#ifndef ZEMBRI_MORPH_MORXFONT_H
#define ZEMBRI_MORPH_MORXFONT_H

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "common/LEErrorCode.h"
#include "common/ZembriExport.h"
#include "morph/GlyphRun.h"
#include "morph/MorxDriver.h"
#include "morph/MorxPlan.h"
#include "morph/MorxSettings.h"
#include "sfnt/CharacterGlyphCache.h"
#include "sfnt/CharacterMap.h"
#include "sfnt/FontFile.h"
#include "sfnt/GlyphName.h"
#include "sfnt/GlyphNames.h"
#include "tables/LETableReference.h"

namespace zembri_48 {

struct FontFeatureSetting; // morph/FontFeatures.h
struct FontFeaturesFault;

class ZEMBRI_EXPORT MorxFont {
public:
    // Plans a font keeps at most; the least recently used one goes first.
    static constexpr uint32_t kPlanCacheSize = 8;

    // Font `fontIndex` (0 outside a collection) of the file `file`. A
    // fault in the file goes to `success` and, if given, `fault`, and is
    // kept (status()). A 'cmap', 'post' or 'CFF ' table that cannot be
    // read leaves no character map or no names, and is no fault of the
    // font: `success` says so, status() does not, and the font can still
    // shape glyphs. Empty bytes are a file too short for a font, as
    // applyFontMorx has them: LE_OUT_OF_BOUNDS_ERROR.
    MorxFont(const LETableReference &file, uint32_t fontIndex, LEErrorCode &success, FontFileFault *fault = nullptr);

    // A font made from nothing: status() is LE_ILLEGAL_ARGUMENT_ERROR, and
    // shape reports it and changes no run.
    MorxFont();

    ~MorxFont();
    MorxFont(const MorxFont &) = delete;
    MorxFont &operator=(const MorxFont &) = delete;

    // A font moves with its tables and its plans, and leaves `other` a
    // font made from nothing. No thread may be using either meanwhile.
    MorxFont(MorxFont &&other) noexcept;
    MorxFont &operator=(MorxFont &&other) noexcept;

    // What making the font found: LE_NO_ERROR, the file's fault, or
    // LE_ILLEGAL_ARGUMENT_ERROR for a font made from nothing.
    LEErrorCode status() const { return status_; }
    // What applyFontMorx would say of the font.
    FontMorx found() const { return found_; }

    // Applies the font's 'morx' table to `run` with `settings`, as
    // applyFontMorx does (the glyph count the font's unless the settings
    // give one), through the cached plan for the settings, made on first
    // use. A plan whose making fails leaves the run shaped by applyMorx:
    // the same glyphs, the walk taken once more. A font that could not be
    // read reports its status and leaves the run as it was; settings
    // whose feature arrays cannot be read give LE_ILLEGAL_ARGUMENT_ERROR.
    // Does nothing when `success` holds a failure on entry.
    FontMorx shape(GlyphRun &run, const MorxSettings &settings, LEErrorCode &success) const;

    // What a text layer needs of the font.
    const CharacterMap &characterMap() const { return characterMap_; }
    // The character map's glyphs as texts met them, shared by threads.
    const CharacterGlyphCache &glyphCache() const { return glyphCache_; }
    uint32_t glyphCount() const { return glyphCount_; }
    const GlyphNames &glyphNames() const { return glyphNames_; }
    bool glyphName(uint32_t glyph, GlyphName &name, LEErrorCode &success) const
    {
        return glyphNames_.getName(glyph, name, success);
    }
    // The font's feature settings for a user interface, with the names the
    // font gives them in `language`: listFontFeatures over this font.
    uint32_t features(const char *language, FontFeatureSetting *settings, uint32_t capacity, LEErrorCode &success,
                      FontFeaturesFault *fault = nullptr) const;

    // Any other of the font's tables, as FontFile::getTable gives it.
    LETableReference table(uint32_t tag, LEErrorCode &success) const { return fontFile_.getTable(tag, success); }
    // The table the font is shaped by: its 'morx', or its 'mort' where it
    // has no 'morx' (morphTable() says which).
    const LETableReference &morxTable() const { return morx_; }
    MorphTable morphTable() const { return table_; }

    // The plans in the cache now, and the bytes the font holds: its own
    // and its cached plans', never the font's bytes.
    uint32_t cachedPlans() const;
    bool hasPlan(const MorxSettings &settings) const;
    size_t bytes() const;

private:
    struct Entry;

    static FontFile noFont();
    static CharacterMap noCharacters();
    static GlyphNames noNames();

    void release();
    void take(MorxFont &other);
    Entry *find(const MorxSettings &settings, uint64_t key) const;
    Entry *make(const MorxSettings &settings, uint64_t key) const;
    static void unref(Entry *entry);

    FontFile fontFile_ = noFont();
    LETableReference morx_{nullptr, 0};
    LETableReference feat_{nullptr, 0}; // says which feature types are exclusive
    CharacterMap characterMap_ = noCharacters();
    CharacterGlyphCache glyphCache_; // of characterMap_
    GlyphNames glyphNames_ = noNames();
    uint32_t glyphCount_ = kUnknownGlyphCount;
    LEErrorCode status_ = LE_ILLEGAL_ARGUMENT_ERROR;
    FontMorx found_ = FontMorx::unreadable;
    MorphTable table_ = MorphTable::morx;

    mutable std::mutex mutex_;
    mutable Entry *cache_[kPlanCacheSize] = {};
    mutable uint64_t clock_ = 0; // stamps each use, for the least recently used
};

} // namespace zembri_48

#endif
