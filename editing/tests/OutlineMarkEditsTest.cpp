// Outline marks: letters and numbers both ways, movement starts, the
// renumbering in a given order and the copy to the following voices.
#include "../../model/tests/ModelTestSupport.h"

#include "OutlineMarkEdits.h"

#include <gtest/gtest.h>

namespace mvd::test {
namespace {

using OutlineMarkEditsTest = ModelTest;

TEST_F(OutlineMarkEditsTest, LettersAndNumbers)
{
    struct TCase {
        const char* Letters;
        int Value;
    };
    // Both ways for the marks that exist.
    const TCase both[] = { { "A", 1 }, { "Z", 26 }, { "AA", 27 }, { "AB", 28 }, { "AZ", 52 }, { "BA", 53 },
        { "IU", 255 } };
    for (const TCase& c : both) {
        EXPECT_EQ(OutlineMarkText(c.Value), c.Letters) << c.Value;
        EXPECT_EQ(OutlineMarkValue(c.Letters), c.Value) << c.Letters;
    }
    // Typed texts: either case, beyond the largest mark, or refused.
    const TCase typed[] = { { "", 0 }, { "a", 1 }, { "iu", 255 }, { "JA", 261 }, { "ZZ", 702 }, { "a1", -1 },
        { "1", -1 }, { "ABC", -1 }, { "\xC4", -1 }, { "[", -1 }, { " A", -1 } };
    for (const TCase& c : typed)
        EXPECT_EQ(OutlineMarkValue(c.Letters), c.Value) << c.Letters;
    EXPECT_EQ(OutlineMarkText(0), "");
    EXPECT_EQ(OutlineMarkText(703), "");
}

TEST_F(OutlineMarkEditsTest, MovementStartsRenumberingAndFollowers)
{
    TVoice* a = AddVoice(10);
    TVoice* b = AddVoice(6);
    TVoice* c = AddVoice(12);
    b->Header.TemplateVoice = 0;
    for (const int start : { 0, 4, 7 })
        a->Bars[start]->Header.SectionFlags |= 1;
    a->Bars[5]->Header.OutlineMark = 9;
    MarkMovementStarts(0);
    EXPECT_EQ(MarkedBars(0), (std::vector<int> { 0, 4, 5, 7 }));
    EXPECT_EQ(a->Bars[0]->Header.OutlineMark, 1);
    EXPECT_EQ(a->Bars[4]->Header.OutlineMark, 2);
    EXPECT_EQ(a->Bars[7]->Header.OutlineMark, 3);
    EXPECT_EQ(a->Bars[5]->Header.OutlineMark, 9);

    // The rows sorted by bar, descending: the last marked bar becomes 1.
    RenumberMarks(0, { 7, 5, 4, 0 });
    EXPECT_EQ(a->Bars[7]->Header.OutlineMark, 1);
    EXPECT_EQ(a->Bars[0]->Header.OutlineMark, 4);

    b->Bars[2]->Header.OutlineMark = 33;
    CopyMarksToFollowers(0);
    for (int bar = 0; bar < 6; ++bar)
        EXPECT_EQ(b->Bars[bar]->Header.OutlineMark, a->Bars[bar]->Header.OutlineMark) << bar;
    EXPECT_TRUE(MarkedBars(2).empty()); // no template voice: not touched
    (void)c;
}

} // namespace
} // namespace mvd::test
