/*
 * Turns feature requests from one form into another: text into a request, an OpenType tag into its
 * row of Apple's registry, and an AAT type and setting back into a tag. One constant table serves
 * the lookups. The search by tag is binary and needs the rows in ascending order of tag; the
 * search by type and setting is a scan whose first hit wins, so the order of the rows also decides
 * which tag a shared setting gives. Parsing does not consult the table, so a well-formed tag is
 * accepted whether or not the registry maps it.
 */
#include "morph/FeatureTags.h"

namespace zembri_48 {

namespace {

// The first character lands in the top byte, so comparing two tags as numbers orders them as they
// are spelled, which is the order the binary search relies on. The casts to uint8_t keep a char
// that is signed from spreading its sign bit over the higher bytes.
constexpr uint32_t tag(char a, char b, char c, char d)
{
    return (uint32_t{static_cast<uint8_t>(a)} << 24) | (uint32_t{static_cast<uint8_t>(b)} << 16) |
           (uint32_t{static_cast<uint8_t>(c)} << 8) | uint32_t{static_cast<uint8_t>(d)};
}

// In a row of the table it stands for "none": as the third number, no off setting; as the last
// three, no fallback. The 'smcp' row reads 37:1 on, 37:0 off, then the fallback 3:3 on, 3:0 off.
constexpr uint16_t kNo = kNoFeatureSetting;

// Apple's font feature registry, as it maps OpenType tags to AAT feature
// types and settings, sorted by tag. Types: 1 ligatures, 4 vertical
// substitution, 6 number spacing, 10 vertical position, 11 fractions,
// 14 typographic extras, 15 mathematical extras, 19 style options,
// 20 character shape, 21 number case, 22 text spacing, 23 transliteration,
// 28 ruby kana, 32 italic CJK Roman, 33 case-sensitive layout,
// 34 alternate kana, 35 stylistic alternatives, 36 contextual alternates,
// 37 lower case, 38 upper case; 3 is the deprecated letter case, the only
// home of small capitals in older fonts. Exclusive types with no neutral
// setting have no "off": turning such a tag off leaves the defaults.
const FeatureMapping kMappings[] = {
    {tag('a', 'f', 'r', 'c'), 11, 1, 0, kNo, kNo, kNo},
    {tag('c', '2', 'p', 'c'), 38, 2, 0, kNo, kNo, kNo},
    {tag('c', '2', 's', 'c'), 38, 1, 0, kNo, kNo, kNo},
    {tag('c', 'a', 'l', 't'), 36, 0, 1, kNo, kNo, kNo},
    {tag('c', 'a', 's', 'e'), 33, 0, 1, kNo, kNo, kNo},
    {tag('c', 'l', 'i', 'g'), 1, 18, 19, kNo, kNo, kNo},
    {tag('c', 'p', 's', 'p'), 33, 2, 3, kNo, kNo, kNo},
    {tag('c', 's', 'w', 'h'), 36, 4, 5, kNo, kNo, kNo},
    {tag('d', 'l', 'i', 'g'), 1, 4, 5, kNo, kNo, kNo},
    {tag('e', 'x', 'p', 't'), 20, 10, kNo, kNo, kNo, kNo},
    {tag('f', 'r', 'a', 'c'), 11, 2, 0, kNo, kNo, kNo},
    {tag('f', 'w', 'i', 'd'), 22, 1, kNo, kNo, kNo, kNo},
    {tag('h', 'a', 'l', 't'), 22, 6, kNo, kNo, kNo, kNo},
    {tag('h', 'k', 'n', 'a'), 34, 0, 1, kNo, kNo, kNo},
    {tag('h', 'l', 'i', 'g'), 1, 20, 21, kNo, kNo, kNo},
    {tag('h', 'n', 'g', 'l'), 23, 1, 0, kNo, kNo, kNo},
    {tag('h', 'o', 'j', 'o'), 20, 12, kNo, kNo, kNo, kNo},
    {tag('h', 'w', 'i', 'd'), 22, 2, kNo, kNo, kNo, kNo},
    {tag('i', 't', 'a', 'l'), 32, 2, 3, kNo, kNo, kNo},
    {tag('j', 'p', '0', '4'), 20, 11, kNo, kNo, kNo, kNo},
    {tag('j', 'p', '7', '8'), 20, 2, kNo, kNo, kNo, kNo},
    {tag('j', 'p', '8', '3'), 20, 3, kNo, kNo, kNo, kNo},
    {tag('j', 'p', '9', '0'), 20, 4, kNo, kNo, kNo, kNo},
    {tag('l', 'i', 'g', 'a'), 1, 2, 3, kNo, kNo, kNo},
    {tag('l', 'n', 'u', 'm'), 21, 1, kNo, kNo, kNo, kNo},
    {tag('m', 'g', 'r', 'k'), 15, 10, 11, kNo, kNo, kNo},
    {tag('n', 'l', 'c', 'k'), 20, 13, kNo, kNo, kNo, kNo},
    {tag('o', 'n', 'u', 'm'), 21, 0, kNo, kNo, kNo, kNo},
    {tag('o', 'r', 'd', 'n'), 10, 3, 0, kNo, kNo, kNo},
    {tag('p', 'a', 'l', 't'), 22, 5, kNo, kNo, kNo, kNo},
    {tag('p', 'c', 'a', 'p'), 37, 2, 0, kNo, kNo, kNo},
    {tag('p', 'k', 'n', 'a'), 22, 0, kNo, kNo, kNo, kNo},
    {tag('p', 'n', 'u', 'm'), 6, 1, kNo, kNo, kNo, kNo},
    {tag('p', 'w', 'i', 'd'), 22, 0, kNo, kNo, kNo, kNo},
    {tag('q', 'w', 'i', 'd'), 22, 4, kNo, kNo, kNo, kNo},
    {tag('r', 'l', 'i', 'g'), 1, 0, 1, kNo, kNo, kNo},
    {tag('r', 'u', 'b', 'y'), 28, 2, 3, kNo, kNo, kNo},
    {tag('s', 'i', 'n', 'f'), 10, 4, 0, kNo, kNo, kNo},
    {tag('s', 'm', 'c', 'p'), 37, 1, 0, 3, 3, 0},
    {tag('s', 'm', 'p', 'l'), 20, 1, kNo, kNo, kNo, kNo},
    {tag('s', 's', '0', '1'), 35, 2, 3, kNo, kNo, kNo},
    {tag('s', 's', '0', '2'), 35, 4, 5, kNo, kNo, kNo},
    {tag('s', 's', '0', '3'), 35, 6, 7, kNo, kNo, kNo},
    {tag('s', 's', '0', '4'), 35, 8, 9, kNo, kNo, kNo},
    {tag('s', 's', '0', '5'), 35, 10, 11, kNo, kNo, kNo},
    {tag('s', 's', '0', '6'), 35, 12, 13, kNo, kNo, kNo},
    {tag('s', 's', '0', '7'), 35, 14, 15, kNo, kNo, kNo},
    {tag('s', 's', '0', '8'), 35, 16, 17, kNo, kNo, kNo},
    {tag('s', 's', '0', '9'), 35, 18, 19, kNo, kNo, kNo},
    {tag('s', 's', '1', '0'), 35, 20, 21, kNo, kNo, kNo},
    {tag('s', 's', '1', '1'), 35, 22, 23, kNo, kNo, kNo},
    {tag('s', 's', '1', '2'), 35, 24, 25, kNo, kNo, kNo},
    {tag('s', 's', '1', '3'), 35, 26, 27, kNo, kNo, kNo},
    {tag('s', 's', '1', '4'), 35, 28, 29, kNo, kNo, kNo},
    {tag('s', 's', '1', '5'), 35, 30, 31, kNo, kNo, kNo},
    {tag('s', 's', '1', '6'), 35, 32, 33, kNo, kNo, kNo},
    {tag('s', 's', '1', '7'), 35, 34, 35, kNo, kNo, kNo},
    {tag('s', 's', '1', '8'), 35, 36, 37, kNo, kNo, kNo},
    {tag('s', 's', '1', '9'), 35, 38, 39, kNo, kNo, kNo},
    {tag('s', 's', '2', '0'), 35, 40, 41, kNo, kNo, kNo},
    {tag('s', 'u', 'b', 's'), 10, 2, 0, kNo, kNo, kNo},
    {tag('s', 'u', 'p', 's'), 10, 1, 0, kNo, kNo, kNo},
    {tag('s', 'w', 's', 'h'), 36, 2, 3, kNo, kNo, kNo},
    {tag('t', 'i', 't', 'l'), 19, 4, 0, kNo, kNo, kNo},
    {tag('t', 'n', 'a', 'm'), 20, 14, kNo, kNo, kNo, kNo},
    {tag('t', 'n', 'u', 'm'), 6, 0, kNo, kNo, kNo, kNo},
    {tag('t', 'r', 'a', 'd'), 20, 0, kNo, kNo, kNo, kNo},
    {tag('t', 'w', 'i', 'd'), 22, 3, kNo, kNo, kNo, kNo},
    {tag('v', 'a', 'l', 't'), 22, 5, kNo, kNo, kNo, kNo},
    {tag('v', 'e', 'r', 't'), 4, 0, 1, kNo, kNo, kNo},
    {tag('v', 'h', 'a', 'l'), 22, 6, kNo, kNo, kNo, kNo},
    {tag('v', 'k', 'n', 'a'), 34, 2, 3, kNo, kNo, kNo},
    {tag('v', 'p', 'a', 'l'), 22, 5, kNo, kNo, kNo, kNo},
    {tag('v', 'r', 't', '2'), 4, 0, 1, kNo, kNo, kNo},
    {tag('z', 'e', 'r', 'o'), 14, 4, 5, kNo, kNo, kNo},
};

} // namespace

// Narrows [low, high) to the first row whose tag is not less than `wanted`. A row added out of
// order could make this miss tags that are in the table.
const FeatureMapping *findFeatureMapping(uint32_t wanted)
{
    size_t low = 0;
    size_t high = sizeof kMappings / sizeof kMappings[0];
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (kMappings[middle].tag < wanted) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // `low` may have run past the last row, so the bound is tested before the row is read.
    // Otherwise it stands on the match or on the next greater tag: 'kern' stops at 'liga', fails
    // the comparison and gives null.
    return low < sizeof kMappings / sizeof kMappings[0] && kMappings[low].tag == wanted ? &kMappings[low] : nullptr;
}

const FeatureMapping *featureMappingAt(size_t index)
{
    return index < sizeof kMappings / sizeof kMappings[0] ? &kMappings[index] : nullptr;
}

uint32_t openTypeTagFor(uint16_t type, uint16_t setting, bool &on)
{
    // The rows are sorted by tag, not by type, hence a scan from the top. 22:5 is shared by
    // 'palt', 'valt' and 'vpal' and gives 'palt'; 37:0 turns off both 'pcap' and 'smcp' and gives
    // 'pcap'.
    for (const FeatureMapping &m : kMappings) {
        const bool primary = m.type == type;
        const bool fallback = m.fallbackType == type;
        // The deprecated setting leads back to the same tag as the primary one: 3:3 gives 'smcp'
        // on, just as 37:1 does, and 3:0 gives it off.
        if ((primary && m.onSetting == setting) || (fallback && m.fallbackOnSetting == setting)) {
            on = true;
            return m.tag;
        }
        if ((primary && m.offSetting == setting) || (fallback && m.fallbackOffSetting == setting)) {
            on = false;
            return m.tag;
        }
    }
    on = false;
    return 0;
}

bool parseNumber(const char *text, size_t length, uint32_t limit, uint32_t &value)
{
    size_t at = 0;
    uint32_t base = 10;
    // The prefix counts only with something after it. A bare "0x" stays decimal and fails at the
    // 'x'.
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
    }
    if (at >= length) {
        return false;
    }
    uint64_t sum = 0;
    for (; at < length; at += 1) {
        const char c = text[at];
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<uint32_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<uint32_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
        // `sum` was no greater than `limit` before this step, so 64 bits hold the product even for
        // a 32-bit limit, however many digits follow. With a limit of 65535, "65536" passes 6553
        // and is refused at 65536.
        sum = sum * base + digit;
        if (sum > limit) {
            return false;
        }
    }
    value = static_cast<uint32_t>(sum);
    return true;
}

bool parseFeatureRequest(const char *text, size_t length, FeatureRequest &request)
{
    // The value starts at 1, so a bare "smcp" turns the feature on. The request is overwritten
    // even when parsing then fails, so a caller must not count on its old contents.
    request = FeatureRequest{false, 0, 0, {0, 1}};
    for (size_t colon = 0; colon < length; colon += 1) {
        // The first colon settles the form: both sides must then be numbers, with no second try as
        // a tag. "1:2:3" fails because "2:3" is not a number.
        if (text[colon] == ':') {
            uint32_t type, setting;
            if (!parseNumber(text, colon, 0xFFFF, type) ||
                !parseNumber(text + colon + 1, length - colon - 1, 0xFFFF, setting)) {
                return false;
            }
            request.type = static_cast<uint16_t>(type);
            request.setting = static_cast<uint16_t>(setting);
            return true;
        }
    }
    size_t start = 0;
    size_t end = length;
    if (length > 0 && (text[0] == '+' || text[0] == '-')) {
        request.openType.value = text[0] == '+' ? 1 : 0;
        start = 1;
    }
    for (size_t equals = start; equals < length; equals += 1) {
        if (text[equals] == '=') {
            // An explicit number replaces what the sign set, so "-liga=2" ends with the value 2.
            if (!parseNumber(text + equals + 1, length - equals - 1, 0xFFFFFFFFu, request.openType.value)) {
                return false;
            }
            end = equals;
            break;
        }
    }
    // Refuses an empty tag, as in "+" or "=1". The first test also keeps the unsigned subtraction
    // in the second from wrapping.
    if (end <= start || end - start > 4) {
        return false;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < 4; i += 1) {
        const char c = start + i < end ? text[start + i] : ' ';
        // A space passes only as padding beyond the end of the tag; one typed in the text is
        // refused. Where char is signed, bytes of 0x80 and above are negative and stop here; where
        // it is unsigned, the test against 0x7E below stops them.
        if (c < 0x21 && !(c == ' ' && start + i >= end)) {
            return false;
        }
        if (c > 0x7E) {
            return false;
        }
        value = (value << 8) | static_cast<uint8_t>(c);
    }
    // Set only once the whole tag has passed, so a failed parse leaves it false.
    request.isOpenType = true;
    request.openType.tag = value;
    return true;
}

TagText tagText(uint32_t value)
{
    TagText t = printableTag(value);
    // Cuts from the end and stops at the first character that is not a space, so spaces inside a
    // tag stay. The index is signed because a tag of four spaces takes it down to -1.
    for (int i = 3; i >= 0 && t.text[i] == ' '; i -= 1) {
        t.text[i] = '\0';
    }
    return t;
}

} // namespace zembri_48
