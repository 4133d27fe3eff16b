// --json: the whole report as one JSON document: the run in and out,
// the subtables and what became of them, each glyph's changes, and the
// faults, warnings and notes.
#include "tools/morx-subst/TextReport.h"

#include <ostream>

#include "morph/FeatureNames.h"
#include "morph/FeatureTags.h"
#include "tools/morx-subst/ReportText.h"
#include "tools/morx-subst/Utf8.h"

namespace zembri_48 {

std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // The unsigned value matters where char is signed: a byte such as 0xE9 would be negative
        // there, pass the test for control characters below 0x20 and print wrongly.
        const unsigned char u = static_cast<unsigned char>(c);
        uint32_t codePoint = 0;
        const size_t length = utf8Sequence(text, i, codePoint);
        // The quote and the backslash are valid one-byte sequences, so they must be caught before
        // the branch that copies sequences unchanged.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F || length == 0) {
            out += formatText("\\u%04x", u);
        } else {
            out.append(text, i, length);
            i += length;
            // The copying branch has already moved past the whole sequence; the step of one byte
            // below is for the escaping branches only.
            continue;
        }
        i += 1;
    }
    return out + "\"";
}

namespace {

const char *outcomeName(SubtableOutcome outcome)
{
    // The switch has no default, so a compiler that checks enum switches can point out an outcome
    // added later. A value outside the listed ones falls through to "unknown".
    switch (outcome) {
    case SubtableOutcome::applied: return "applied";
    case SubtableOutcome::unsupportedType: return "unsupported type";
    case SubtableOutcome::flagsOff: return "flags off";
    case SubtableOutcome::directionOff: return "direction off";
    case SubtableOutcome::unknownLookupFormat: return "unknown lookup format";
    case SubtableOutcome::fault: return "fault";
    }
    return "unknown";
}

} // namespace

// Writes the members in a fixed order, each ending in a comma and a newline, because the closing
// lambda messages supplies the last members and the final brace. A null run or a false printRun
// turns the output lists into null, while the input is still listed.
void TextReport::writeJson(std::ostream &stream, const std::vector<uint32_t> &input, const GlyphRun *run,
                           bool printRun) const
{
    // The document goes out in pieces: a long run is never held twice.
    std::string out;
    // Sends the buffer on and empties it once it holds kOutputPiece characters, or at once when
    // always is true. A cut may fall in the middle of a list, which is harmless because text is
    // only ever appended at the end of the same buffer.
    const auto spill = [&](bool always) {
        if (always || out.size() >= kOutputPiece) {
            stream.write(out.data(), static_cast<std::streamsize>(out.size()));
            out.clear();
        }
    };
    // `count` numbers or names, each from `item`.
    const auto writeList = [&](size_t count, const auto &item) {
        // The buffer is checked after each item, not after the list, so a long run leaves in
        // pieces. Since a spill may empty the buffer, text that belongs before the list has to be
        // appended before this is called.
        out += "[";
        for (size_t i = 0; i < count; i += 1) {
            out += i == 0 ? "" : ", ";
            out += item(i);
            spill(false);
        }
        out += "]";
    };
    const auto number = [](uint32_t value) { return formatText("%u", value); };
    // Unlike writeList this returns its text, since messages joins three such lists into one
    // expression.
    const auto strings = [](const std::vector<std::string> &messages) {
        std::string text = "[";
        for (size_t i = 0; i < messages.size(); i += 1) {
            text += (i == 0 ? "" : ", ") + jsonString(messages[i]);
        }
        return text + "]";
    };
    const auto messages = [&]() {
        // These members close the document: no comma follows the notes, and the brace ends the
        // object. Nothing may be appended after this call, and both ways out of writeJson go
        // through it once.
        out += "  \"faults\": " + strings(faults) + ",\n  \"warnings\": " + strings(warnings) +
               ",\n  \"notes\": " + strings(notes) + "\n}\n";
        // The forced spill sends out the remainder, which is usually shorter than a full piece and
        // would otherwise stay in the buffer.
        spill(true);
    };
    out = "{\n";
    out += "  \"source\": " + jsonString(source_) + ",\n";
    out += "  \"table\": " + jsonString(table_ == MorphTable::mort ? "mort" : "morx") + ",\n";
    out += "  \"offsets\": " + jsonString(settings_.offsets == SegmentOffsetBase::lookupTable ? "lookup" : "subtable") +
           ",\n";
    if (settings_.check) {
        messages(); // --check applies nothing: there is no run
        return;
    }
    // The request goes in without quoting or escaping, so request_ must already hold a complete
    // JSON value.
    out += "  \"request\": " + request_ + ",\n";
    const bool output = run != nullptr && printRun;
    // The size is zero when there is no output to print, so the run is not touched through a null
    // pointer.
    const uint32_t size = output ? run->size() : 0;
    out += "  \"input\": ";
    writeList(input.size(), [&](size_t i) { return number(input[i]); });
    out += ",\n  \"output\": ";
    if (output) {
        writeList(size, [&](size_t i) { return number(run->glyph(static_cast<uint32_t>(i))); });
    } else {
        out += "null";
    }
    out += ",\n";
    // The two absent cases differ here: without a run the clusters member is left out, while a run
    // that is not to be printed gives null. The output member above is null in both cases.
    if (run != nullptr) {
        out += "  \"clusters\": ";
        if (output) {
            writeList(size, [&](size_t i) { return number(run->cluster(static_cast<uint32_t>(i))); });
        } else {
            out += "null";
        }
        out += ",\n";
    }
    // The name lists run parallel to the input and output lists: entry i of inputNames belongs to
    // entry i of input.
    if (settings_.names) {
        out += "  \"inputNames\": ";
        writeList(input.size(), [&](size_t i) { return jsonString(formatGlyph(input[i])); });
        out += ",\n  \"outputNames\": ";
        if (output) {
            writeList(size, [&](size_t i) { return jsonString(formatGlyph(run->glyph(static_cast<uint32_t>(i)))); });
        } else {
            out += "null";
        }
        out += ",\n";
    }
    if (settings_.html) {
        out += "  \"inputClusters\": ";
        writeList(inputClusters_.size(), [&](size_t i) { return number(inputClusters_[i]); });
        out += ",\n";
    }
    if (settings_.list || settings_.html) {
        // The chains' feature entries, as --list prints them.
        out += "  \"features\": [";
        for (size_t i = 0; i < featureEntries_.size(); i += 1) {
            const MorxFeatureEntry &e = featureEntries_[i];
            const char *typeName = featureTypeName(e.type);
            const char *settingName = featureSettingName(e.type, e.setting);
            // A zero tag means there is no OpenType counterpart and prints null. Otherwise the tag
            // is prefixed with a minus when the entry stands for the feature being off, so liga
            // turned off reads "-liga".
            const uint32_t tag = e.openTypeTag;
            const bool on = e.openTypeOn;
            out += std::string(i == 0 ? "\n" : ",\n") +
                   formatText("    {\"chain\": %u, \"type\": %u, \"setting\": %u, \"typeName\": ", e.chain, e.type,
                              e.setting) +
                   (typeName != nullptr ? jsonString(typeName) : std::string("null")) + ", \"settingName\": " +
                   (settingName != nullptr ? jsonString(settingName) : std::string("null")) + ", \"openType\": " +
                   (tag != 0 ? jsonString(std::string(on ? "" : "-") + tagText(tag).text) : std::string("null")) +
                   formatText(", \"enableFlags\": %u, \"disableFlags\": %u, \"onByDefault\": %s}", e.enableFlags,
                              e.disableFlags, e.onByDefault ? "true" : "false");
        }
        // An empty list closes on the line that opened it and gives [], while a filled one puts
        // its bracket on a line of its own. The lists of font features, subtables and glyphs below
        // do the same.
        out += featureEntries_.empty() ? "],\n" : "\n  ],\n";
    }
    if (settings_.list) {
        // The font's feature settings, as --list prints them, with the
        // font's names in every language it holds them in.
        const auto namesOf = [&](uint16_t nameId, bool given) {
            std::string list = "[";
            LEErrorCode status = LE_NO_ERROR;
            NameString name;
            bool first = true;
            // Testing given first means that a setting without names of its own reads no record
            // and yields an empty list. The loop otherwise runs until getRecord returns false.
            for (uint32_t r = 0; given && nameTable_.getRecord(r, name, status); r += 1) {
                // Records for another name, or in an encoding that cannot be read, are passed
                // over. That is why the comma depends on first and not on r: the first record
                // printed need not be record 0.
                if (name.nameId != nameId || name.encoding == NameEncoding::unsupported) {
                    continue;
                }
                const char *language = nameLanguageTag(name);
                list += std::string(first ? "" : ", ") +
                        formatText("{\"platform\": %u, \"encoding\": %u, \"languageId\": %u, \"language\": ",
                                   name.platform, name.platformEncoding, name.language) +
                        (language != nullptr ? jsonString(language) : std::string("null")) +
                        ", \"text\": " + jsonString(nameText(name)) + "}";
                first = false;
            }
            return list + "]";
        };
        const auto optionalName = [&](const NameString &name) {
            return name.isEmpty() ? std::string("null") : jsonString(nameText(name));
        };
        const auto optionalText = [&](const char *text) {
            return text != nullptr ? jsonString(text) : std::string("null");
        };
        out += "  \"fontFeatures\": [";
        for (size_t i = 0; i < fontFeatures_.size(); i += 1) {
            const FontFeatureSetting &s = fontFeatures_[i];
            std::string switches = "[";
            // Stops at the smaller of switchCount and kMaxSwitchesPerSetting, so a count above the
            // maximum does not carry the index beyond it.
            for (uint32_t k = 0; k < s.switchCount && k < kMaxSwitchesPerSetting; k += 1) {
                switches += std::string(k == 0 ? "" : ", ") +
                            jsonString(std::string(s.switches[k].on ? "+" : "-") + tagText(s.switches[k].tag).text);
            }
            switches += "]";
            // Null here means that the question does not apply, as opposed to false. The exclusive
            // member needs an entry in feat, featDefault needs an exclusive one, and onByDefault
            // needs an entry in morx. A setting found only in morx thus has exclusive and
            // featDefault null but a real onByDefault.
            out += std::string(i == 0 ? "\n" : ",\n") +
                   formatText("    {\"type\": %u, \"setting\": %u, \"typeName\": ", s.type, s.setting) +
                   optionalName(s.typeName) + ", \"settingName\": " + optionalName(s.settingName) +
                   ", \"registryTypeName\": " + optionalText(s.registryTypeName) +
                   ", \"registrySettingName\": " + optionalText(s.registrySettingName) +
                   formatText(", \"typeNameId\": %u, \"settingNameId\": %u", s.typeNameId, s.settingNameId) +
                   ", \"typeNames\": " + namesOf(s.typeNameId, s.inFeat) +
                   ", \"settingNames\": " + namesOf(s.settingNameId, s.inFeat) +
                   ", \"inMorx\": " + (s.inMorx ? "true" : "false") + ", \"inFeat\": " + (s.inFeat ? "true" : "false") +
                   ", \"exclusive\": " + (s.inFeat ? (s.exclusive ? "true" : "false") : "null") +
                   ", \"featDefault\": " + (s.inFeat && s.exclusive ? (s.featDefault ? "true" : "false") : "null") +
                   ", \"onByDefault\": " + (s.inMorx ? (s.onByDefault ? "true" : "false") : "null") +
                   ", \"openType\": " +
                   (s.openTypeTag != 0 ? jsonString(std::string(s.openTypeOn ? "" : "-") + tagText(s.openTypeTag).text)
                                       : std::string("null")) +
                   ", \"switches\": " + switches + "}";
        }
        out += fontFeatures_.empty() ? "],\n" : "\n  ],\n";
    }
    out += "  \"subtables\": [";
    for (size_t i = 0; i < subtableRecords_.size(); i += 1) {
        const MorxSubtableInfo &s = subtableRecords_[i].info;
        // A subtable outside any chain carries kNoChain, which is printed as chain -1. A class
        // count of 0 marks a subtable with no state table and gives null. The trace is inserted as
        // it stands, so it must already be JSON, and its key is left out when it is empty.
        out += std::string(i == 0 ? "\n" : ",\n") +
               formatText("    {\"chain\": %d, \"subtable\": %u, \"type\": %u, \"lookupFormat\": %d, \"coverage\": %u, "
                          "\"flags\": %u, \"length\": %u, \"outcome\": ",
                          s.chain == kNoChain ? -1 : static_cast<int>(s.chain), s.subtable, s.type, s.lookupFormat,
                          s.coverage, s.subFeatureFlags, s.length) +
               jsonString(outcomeName(s.outcome)) + ", \"typeName\": " + jsonString(subtableTypeName(s.type)) + ", \"backward\": " + (s.backward ? "true" : "false") +
               ", \"stateTable\": " +
               (s.stateTable.classes == 0
                    ? std::string("null")
                    : formatText("{\"classes\": %u, \"classLookupFormat\": %d, \"states\": %u, \"entries\": %u}",
                                 s.stateTable.classes, s.stateTable.classLookupFormat, s.stateTable.states,
                                 s.stateTable.entries)) +
               ", \"reason\": " +
               (subtableRecords_[i].reason.empty() ? std::string("null") : jsonString(subtableRecords_[i].reason)) +
               (subtableRecords_[i].trace.empty() ? std::string() : ",\n      \"trace\": " + subtableRecords_[i].trace);
        // The run is attached only for the page, and only to a subtable with no recorded reason.
        // The object is still open at this point; its closing brace follows after the optional
        // run.
        if (settings_.html && subtableRecords_[i].reason.empty()) {
            const SubtableRecord &record = subtableRecords_[i];
            out += ",\n      \"run\": {\"glyphs\": ";
            writeList(record.glyphs.size(), [&](size_t k) { return number(record.glyphs[k]); });
            out += ", \"clusters\": ";
            writeList(record.clusters.size(), [&](size_t k) { return number(record.clusters[k]); });
            out += ", \"marks\": ";
            // Mark names are put between quotes without escaping, so glyphMarkName must return
            // names free of quotes, backslashes and control characters.
            writeList(record.marks.size(),
                      [&](size_t k) { return "\"" + std::string(glyphMarkName(record.marks[k])) + "\""; });
            out += "}";
        }
        out += "}";
        // Each subtable may carry a long trace, so the buffer is checked after every record.
        spill(false);
    }
    out += subtableRecords_.empty() ? "],\n" : "\n  ],\n";
    out += "  \"glyphs\": [";
    // There is one entry per input glyph, indexed by its place in the input and not in the output,
    // so a glyph that was later deleted keeps its entry.
    for (size_t i = 0; i < input.size(); i += 1) {
        out += std::string(i == 0 ? "\n" : ",\n") + formatText("    {\"index\": %zu, \"changes\": [", i);
        const std::vector<Change> none;
        // The change lists may be fewer than the input glyphs, for instance when nothing was
        // recorded; the remaining glyphs then get an empty changes list.
        const std::vector<Change> &list = i < changes_.size() ? changes_[i] : none;
        for (size_t c = 0; c < list.size(); c += 1) {
            const Change &change = list[c];
            // A deletion is recorded as a change to the deleted-glyph id, so the flag is worked
            // out from the new id. The raw id is still printed beside it.
            out += (c == 0 ? "" : ", ") +
                   formatText("{\"chain\": %d, \"subtable\": %u, \"from\": %u, \"to\": %u, \"deleted\": %s, \"record\": ",
                              change.chain == kNoChain ? -1 : static_cast<int>(change.chain), change.subtable,
                              change.from, change.to, GlyphRun::isDeletedGlyph(change.to) ? "true" : "false") +
                   jsonString(change.record) + "}";
        }
        out += "]}";
        spill(false);
    }
    out += input.empty() ? "],\n" : "\n  ],\n";
    messages();
}

} // namespace zembri_48
