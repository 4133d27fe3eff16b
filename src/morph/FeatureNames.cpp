/*
 * Turns AAT feature type and setting numbers into fixed names by way of constant tables. Each type
 * has an array of setting names, indexed by setting number, and a row in kTypes that ties the type
 * number to its name, that array and the array's length. Both public functions find the row
 * through typeNames, then return the row's name or index its settings. Unknown numbers give null
 * rather than an error. The tables are never written and the strings are literals, so the returned
 * pointers stay valid for the whole program and nobody frees them.
 */
#include "morph/FeatureNames.h"

#include <cstddef>

namespace zembri_48 {

namespace {

// One row of kTypes. It carries its type number because rows can't be found by position: the
// numbers have gaps (6 is followed by 8, 11 by 13, 38 by 103), so type 8 sits at index 7.
struct TypeNames {
    uint16_t type;
    const char *name;
    const char *const *settings; // by setting number; null entries have no name
    // The length of `settings`, and the only bound on indexing it. ZEMBRI_TYPE computes it with
    // sizeof, which works only while it is given the array itself; from a pointer it would get the
    // size of the pointer instead. kLetterCase has six names, so its count is 6 and its settings
    // run from 0 to 5.
    uint16_t count;
};

// Defines one array whose length follows from the names listed, so adding a name at the end also
// raises the count in its kTypes row. The macro supplies the closing semicolon, which is why its
// uses have none.
#define ZEMBRI_SETTINGS(name, ...) const char *const name[] = {__VA_ARGS__};
// A name's place in its list is its setting number, so inserting or dropping one in the middle
// renames every setting after it. In the on/off lists "on" is even and "off" the next odd number:
// commonLigaturesOn is 2 and commonLigaturesOff 3. A number without a name needs a nullptr to hold
// its place: kStylisticAlternatives has one at 1, so that stylisticAltOneOn falls on 2 and, in
// general, alternative n on 2n and 2n + 1, up to stylisticAltTwentyOff at 41.
ZEMBRI_SETTINGS(kAllTypographic, "allTypeFeaturesOn", "allTypeFeaturesOff")
ZEMBRI_SETTINGS(kLigatures, "requiredLigaturesOn", "requiredLigaturesOff", "commonLigaturesOn", "commonLigaturesOff",
                "rareLigaturesOn", "rareLigaturesOff", "logosOn", "logosOff", "rebusPicturesOn", "rebusPicturesOff",
                "diphthongLigaturesOn", "diphthongLigaturesOff", "squaredLigaturesOn", "squaredLigaturesOff",
                "abbrevSquaredLigaturesOn", "abbrevSquaredLigaturesOff", "symbolLigaturesOn", "symbolLigaturesOff",
                "contextualLigaturesOn", "contextualLigaturesOff", "historicalLigaturesOn", "historicalLigaturesOff")
ZEMBRI_SETTINGS(kCursive, "unconnected", "partiallyConnected", "cursive")
ZEMBRI_SETTINGS(kLetterCase, "upperAndLowerCase", "allCaps", "allLowerCase", "smallCaps", "initialCaps",
                "initialCapsAndSmallCaps")
ZEMBRI_SETTINGS(kVertical, "substituteVerticalFormsOn", "substituteVerticalFormsOff")
ZEMBRI_SETTINGS(kRearrangement, "linguisticRearrangementOn", "linguisticRearrangementOff")
ZEMBRI_SETTINGS(kNumberSpacing, "monospacedNumbers", "proportionalNumbers", "thirdWidthNumbers",
                "quarterWidthNumbers")
ZEMBRI_SETTINGS(kSmartSwash, "wordInitialSwashesOn", "wordInitialSwashesOff", "wordFinalSwashesOn",
                "wordFinalSwashesOff", "lineInitialSwashesOn", "lineInitialSwashesOff", "lineFinalSwashesOn",
                "lineFinalSwashesOff", "nonFinalSwashesOn", "nonFinalSwashesOff")
ZEMBRI_SETTINGS(kDiacritics, "showDiacritics", "hideDiacritics", "decomposeDiacritics")
ZEMBRI_SETTINGS(kVerticalPosition, "normalPosition", "superiors", "inferiors", "ordinals", "scientificInferiors")
ZEMBRI_SETTINGS(kFractions, "noFractions", "verticalFractions", "diagonalFractions")
ZEMBRI_SETTINGS(kOverlapping, "preventOverlapOn", "preventOverlapOff")
ZEMBRI_SETTINGS(kTypographicExtras, "hyphensToEmDashOn", "hyphensToEmDashOff", "hyphenToEnDashOn",
                "hyphenToEnDashOff", "slashedZeroOn", "slashedZeroOff", "formInterrobangOn", "formInterrobangOff",
                "smartQuotesOn", "smartQuotesOff", "periodsToEllipsisOn", "periodsToEllipsisOff")
ZEMBRI_SETTINGS(kMathematicalExtras, "hyphenToMinusOn", "hyphenToMinusOff", "asteriskToMultiplyOn",
                "asteriskToMultiplyOff", "slashToDivideOn", "slashToDivideOff", "inequalityLigaturesOn",
                "inequalityLigaturesOff", "exponentsOn", "exponentsOff", "mathematicalGreekOn", "mathematicalGreekOff")
ZEMBRI_SETTINGS(kOrnaments, "noOrnaments", "dingbats", "piCharacters", "fleurons", "decorativeBorders",
                "internationalSymbols", "mathSymbols")
ZEMBRI_SETTINGS(kCharacterAlternatives, "noAlternates")
ZEMBRI_SETTINGS(kDesignComplexity, "designLevel1", "designLevel2", "designLevel3", "designLevel4", "designLevel5")
ZEMBRI_SETTINGS(kStyleOptions, "noStyleOptions", "displayText", "engravedText", "illuminatedCaps", "titlingCaps",
                "tallCaps")
ZEMBRI_SETTINGS(kCharacterShape, "traditionalCharacters", "simplifiedCharacters", "JIS1978Characters",
                "JIS1983Characters", "JIS1990Characters", "traditionalAltOne", "traditionalAltTwo",
                "traditionalAltThree", "traditionalAltFour", "traditionalAltFive", "expertCharacters",
                "JIS2004Characters", "hojoCharacters", "NLCCharacters", "traditionalNamesCharacters")
ZEMBRI_SETTINGS(kNumberCase, "lowerCaseNumbers", "upperCaseNumbers")
ZEMBRI_SETTINGS(kTextSpacing, "proportionalText", "monospacedText", "halfWidthText", "thirdWidthText",
                "quarterWidthText", "altProportionalText", "altHalfWidthText")
ZEMBRI_SETTINGS(kTransliteration, "noTransliteration", "hanjaToHangul", "hiraganaToKatakana", "katakanaToHiragana",
                "kanaToRomanization", "romanizationToHiragana", "romanizationToKatakana", "hanjaToHangulAltOne",
                "hanjaToHangulAltTwo", "hanjaToHangulAltThree")
ZEMBRI_SETTINGS(kAnnotation, "noAnnotation", "boxAnnotation", "roundedBoxAnnotation", "circleAnnotation",
                "invertedCircleAnnotation", "parenthesisAnnotation", "periodAnnotation", "romanNumeralAnnotation",
                "diamondAnnotation", "invertedBoxAnnotation", "invertedRoundedBoxAnnotation")
ZEMBRI_SETTINGS(kKanaSpacing, "fullWidthKana", "proportionalKana")
ZEMBRI_SETTINGS(kIdeographicSpacing, "fullWidthIdeographs", "proportionalIdeographs", "halfWidthIdeographs")
ZEMBRI_SETTINGS(kUnicodeDecomposition, "canonicalCompositionOn", "canonicalCompositionOff",
                "compatibilityCompositionOn", "compatibilityCompositionOff", "transcodingCompositionOn",
                "transcodingCompositionOff")
ZEMBRI_SETTINGS(kRubyKana, "noRubyKana", "rubyKana", "rubyKanaOn", "rubyKanaOff")
ZEMBRI_SETTINGS(kCJKSymbolAlternatives, "noCJKSymbolAlternatives", "CJKSymbolAltOne", "CJKSymbolAltTwo",
                "CJKSymbolAltThree", "CJKSymbolAltFour", "CJKSymbolAltFive")
ZEMBRI_SETTINGS(kIdeographicAlternatives, "noIdeographicAlternatives", "ideographicAltOne", "ideographicAltTwo",
                "ideographicAltThree", "ideographicAltFour", "ideographicAltFive")
ZEMBRI_SETTINGS(kCJKVerticalRoman, "CJKVerticalRomanCentered", "CJKVerticalRomanHBaseline")
ZEMBRI_SETTINGS(kItalicCJKRoman, "noCJKItalicRoman", "CJKItalicRoman", "CJKItalicRomanOn", "CJKItalicRomanOff")
ZEMBRI_SETTINGS(kCaseSensitive, "caseSensitiveLayoutOn", "caseSensitiveLayoutOff", "caseSensitiveSpacingOn",
                "caseSensitiveSpacingOff")
ZEMBRI_SETTINGS(kAlternateKana, "alternateHorizKanaOn", "alternateHorizKanaOff", "alternateVertKanaOn",
                "alternateVertKanaOff")
ZEMBRI_SETTINGS(kStylisticAlternatives, "noStylisticAlternates", nullptr, "stylisticAltOneOn", "stylisticAltOneOff",
                "stylisticAltTwoOn", "stylisticAltTwoOff", "stylisticAltThreeOn", "stylisticAltThreeOff",
                "stylisticAltFourOn", "stylisticAltFourOff", "stylisticAltFiveOn", "stylisticAltFiveOff",
                "stylisticAltSixOn", "stylisticAltSixOff", "stylisticAltSevenOn", "stylisticAltSevenOff",
                "stylisticAltEightOn", "stylisticAltEightOff", "stylisticAltNineOn", "stylisticAltNineOff",
                "stylisticAltTenOn", "stylisticAltTenOff", "stylisticAltElevenOn", "stylisticAltElevenOff",
                "stylisticAltTwelveOn", "stylisticAltTwelveOff", "stylisticAltThirteenOn", "stylisticAltThirteenOff",
                "stylisticAltFourteenOn", "stylisticAltFourteenOff", "stylisticAltFifteenOn",
                "stylisticAltFifteenOff", "stylisticAltSixteenOn", "stylisticAltSixteenOff",
                "stylisticAltSeventeenOn", "stylisticAltSeventeenOff", "stylisticAltEighteenOn",
                "stylisticAltEighteenOff", "stylisticAltNineteenOn", "stylisticAltNineteenOff",
                "stylisticAltTwentyOn", "stylisticAltTwentyOff")
ZEMBRI_SETTINGS(kContextualAlternates, "contextualAlternatesOn", "contextualAlternatesOff", "swashAlternatesOn",
                "swashAlternatesOff", "contextualSwashAlternatesOn", "contextualSwashAlternatesOff")
ZEMBRI_SETTINGS(kLowerCase, "defaultLowerCase", "lowerCaseSmallCaps", "lowerCasePetiteCaps")
ZEMBRI_SETTINGS(kUpperCase, "defaultUpperCase", "upperCaseSmallCaps", "upperCasePetiteCaps")
ZEMBRI_SETTINGS(kCJKRomanSpacing, "halfWidthCJKRoman", "proportionalCJKRoman", "defaultCJKRoman",
                "fullWidthCJKRoman")
#undef ZEMBRI_SETTINGS

#define ZEMBRI_TYPE(type, name, settings) {type, name, settings, sizeof settings / sizeof settings[0]}
// By type number, as the registry numbers them.
const TypeNames kTypes[] = {
    ZEMBRI_TYPE(0, "allTypographicFeatures", kAllTypographic),
    ZEMBRI_TYPE(1, "ligatures", kLigatures),
    ZEMBRI_TYPE(2, "cursiveConnection", kCursive),
    ZEMBRI_TYPE(3, "letterCase", kLetterCase),
    ZEMBRI_TYPE(4, "verticalSubstitution", kVertical),
    ZEMBRI_TYPE(5, "linguisticRearrangement", kRearrangement),
    ZEMBRI_TYPE(6, "numberSpacing", kNumberSpacing),
    ZEMBRI_TYPE(8, "smartSwash", kSmartSwash),
    ZEMBRI_TYPE(9, "diacritics", kDiacritics),
    ZEMBRI_TYPE(10, "verticalPosition", kVerticalPosition),
    ZEMBRI_TYPE(11, "fractions", kFractions),
    ZEMBRI_TYPE(13, "overlappingCharacters", kOverlapping),
    ZEMBRI_TYPE(14, "typographicExtras", kTypographicExtras),
    ZEMBRI_TYPE(15, "mathematicalExtras", kMathematicalExtras),
    ZEMBRI_TYPE(16, "ornamentSets", kOrnaments),
    ZEMBRI_TYPE(17, "characterAlternatives", kCharacterAlternatives),
    ZEMBRI_TYPE(18, "designComplexity", kDesignComplexity),
    ZEMBRI_TYPE(19, "styleOptions", kStyleOptions),
    ZEMBRI_TYPE(20, "characterShape", kCharacterShape),
    ZEMBRI_TYPE(21, "numberCase", kNumberCase),
    ZEMBRI_TYPE(22, "textSpacing", kTextSpacing),
    ZEMBRI_TYPE(23, "transliteration", kTransliteration),
    ZEMBRI_TYPE(24, "annotation", kAnnotation),
    ZEMBRI_TYPE(25, "kanaSpacing", kKanaSpacing),
    ZEMBRI_TYPE(26, "ideographicSpacing", kIdeographicSpacing),
    ZEMBRI_TYPE(27, "unicodeDecomposition", kUnicodeDecomposition),
    ZEMBRI_TYPE(28, "rubyKana", kRubyKana),
    ZEMBRI_TYPE(29, "CJKSymbolAlternatives", kCJKSymbolAlternatives),
    ZEMBRI_TYPE(30, "ideographicAlternatives", kIdeographicAlternatives),
    ZEMBRI_TYPE(31, "CJKVerticalRomanPlacement", kCJKVerticalRoman),
    ZEMBRI_TYPE(32, "italicCJKRoman", kItalicCJKRoman),
    ZEMBRI_TYPE(33, "caseSensitiveLayout", kCaseSensitive),
    ZEMBRI_TYPE(34, "alternateKana", kAlternateKana),
    ZEMBRI_TYPE(35, "stylisticAlternatives", kStylisticAlternatives),
    ZEMBRI_TYPE(36, "contextualAlternates", kContextualAlternates),
    ZEMBRI_TYPE(37, "lowerCase", kLowerCase),
    ZEMBRI_TYPE(38, "upperCase", kUpperCase),
    ZEMBRI_TYPE(103, "CJKRomanSpacing", kCJKRomanSpacing),
};
#undef ZEMBRI_TYPE

// Finds the row for `type` by a linear scan, which needs neither sorted nor gapless rows. The
// table is a few dozen rows long, so a scan stays cheap. If two rows had the same number, the
// first would win. The result points into kTypes and must not be freed.
const TypeNames *typeNames(uint16_t type)
{
    // `t` has to be a reference: its address is returned, and the address of a loop copy would
    // dangle.
    for (const TypeNames &t : kTypes) {
        if (t.type == type) {
            return &t;
        }
    }
    // Reached for numbers in the gaps, such as 7 and 12, and for 39, which has no row.
    return nullptr;
}

} // namespace

// Null means the number is neither 39 nor in kTypes, so a caller that prints the name has to test
// for it first.
const char *featureTypeName(uint16_t type)
{
    // Answered before the table is searched, because a row needs an array of setting names and
    // this type has none to list. featureSettingName has no such case: for type 39 it finds no row
    // and returns null for every setting.
    if (type == 39) {
        return "languageTag"; // its settings are the font's own
    }
    const TypeNames *t = typeNames(type);
    return t == nullptr ? nullptr : t->name;
}

// Returns null in three cases that the caller can't tell apart: the type has no row, the setting
// is past the end of the type's list, or its entry is null. So (3, 3) gives "smallCaps", (3, 6)
// null because that list ends at 5, and (35, 1) null from the placeholder. Type 17 lists only
// setting 0, so its settings from 1 up have no name here.
const char *featureSettingName(uint16_t type, uint16_t setting)
{
    const TypeNames *t = typeNames(type);
    // The order of the tests matters: `t` is checked before its count is read, and the count
    // before the array is indexed. `setting` is unsigned, so the upper bound is the only one
    // needed.
    return t == nullptr || setting >= t->count ? nullptr : t->settings[setting];
}

} // namespace zembri_48
