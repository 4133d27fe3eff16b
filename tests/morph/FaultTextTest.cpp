// Faults in words: the sentences the library gives for a MorxFault and a
// FontFileFault, and how they fill a caller's buffer.
#include "morph/MorxFaultText.h"

#include <gtest/gtest.h>

#include <string>

#include "sfnt/FontFileFaultText.h"

namespace zembri_48 {
namespace {

// Calls describe twice: with a null buffer and capacity 0 it only returns the length, which sizes
// the string for the second call. That length leaves out the terminating null, so the capacity
// passed is one more, and the null lands on the string's own terminator.
template <class Fault, class Describe>
std::string sentence(const Fault &fault, Describe describe)
{
    std::string text(describe(fault, nullptr, 0), '\0');
    describe(fault, &text[0], text.size() + 1);
    return text;
}

TEST(FaultText, MorxFaultsNameTheStructureAndTheBytes)
{
    struct Case {
        MorxFault fault;
        const char *text;
    };
    // The last number is the value at fault and the sixth the bytes left. Both chainLength rows
    // have 70 left: 65536 exceeds that, while 12 fits but is under the 16-byte header, so the
    // wording differs. A chain of UINT32_MAX yields a sentence with no chain or subtable number.
    const Case cases[] = {
        {{MorxFault::morxHeader, 0, 0, 0, 8, 4, 0, 0}, "'morx' header needs 8 bytes, the table holds 4"},
        {{MorxFault::chainLength, 1, 0, 120, 0, 70, 0, 65536},
         "chain 1: length 65536 at offset 120 runs past the 'morx' table (70 bytes left)"},
        {{MorxFault::chainLength, 0, 0, 8, 0, 70, 0, 12},
         "chain 0: length 12 at offset 8 runs past the 'morx' table (70 bytes left) or is shorter than its 16-byte "
         "header"},
        {{MorxFault::subtableLength, 0, 2, 16, 0, 42, 0, 8},
         "chain 0, subtable 2: length 8 at offset 16 of the chain is shorter than its 12-byte header (42 bytes left)"},
        {{MorxFault::pass, UINT32_MAX, 0, 0, 0, 0, 0, 100}, "subtable: the pass reported LE_OUT_OF_BOUNDS_ERROR"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sentence(c.fault, describeMorxFault), c.text);
    }
}

TEST(FaultText, FontFileFaultsNameTheFileAndTheBytes)
{
    FontFileFault outside;
    outside.kind = FontFileFault::tableOutside;
    outside.word = 0x6D6F7278; // 'morx'
    outside.offset = 516;
    outside.size = 64;
    outside.fileLength = 416;
    EXPECT_EQ(sentence(outside, describeFontFileFault),
              "'morx' table (64 bytes at offset 516) runs past the end of the file (416 bytes)");
    FontFileFault missing;
    missing.kind = FontFileFault::tableMissing;
    missing.word = 0x6D6F7278;
    // A count of 1 also checks the singular "table".
    missing.count = 1;
    EXPECT_EQ(sentence(missing, describeFontFileFault), "no 'morx' table (the font has 1 table)");
    FontFileFault index;
    index.kind = FontFileFault::fontIndex;
    index.inCollection = true;
    // With two fonts the valid indices are 0 and 1, so 2 is the first one past the end.
    index.index = 2;
    index.count = 2;
    EXPECT_EQ(sentence(index, describeFontFileFault), "font index 2 is past the collection, which holds 2 fonts");
    EXPECT_EQ(sentence(FontFileFault(), describeFontFileFault), "");
}

TEST(FaultText, AShortBufferGetsTheSentenceCutAndTheWholeLength)
{
    const MorxFault fault{MorxFault::morxVersion, 0, 0, 0, 0, 0, 0, 1};
    char small[10];
    const size_t length = describeMorxFault(fault, small, sizeof small);
    EXPECT_EQ(length, std::string("'morx' version 1 is not supported (2 and 3 are)").size());
    // Ten bytes hold nine characters and the null, while the returned length is still 47, so a
    // result of at least the buffer's size means the text was cut.
    EXPECT_STREQ(small, "'morx' ve");
}

} // namespace
} // namespace zembri_48
