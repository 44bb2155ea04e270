/*
 * Checks the texts shown for playback directives. These are a tone name built from a pitch step
 * and an alteration, and a content string built from a directive's five parameter bytes according
 * to its kind. The tests also cover a caption and group per kind and the rows that list the
 * directives of one element. Directive fills a TPlaybackDirective whose parameters stay zero
 * unless given.
 */
#include "DirectiveTexts.h"

#include "Bar.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace mvd::test {
namespace {

TPlaybackDirective Directive(int32_t elementId, uint8_t kind, std::array<uint8_t, 5> params = {})
{
    TPlaybackDirective d;
    d.ElementId = elementId;
    d.Kind = kind;
    d.Params = params;
    return d;
}

// Steps count from the treble clef's offset: step 7 sounds s = 21.
TEST(DirectiveTextsTest, ToneNamesFollowTheOctaveOfTheStep)
{
    // Alteration 1 gives the plain name, 0 adds "es" (step 13 then reads "b") and 2 adds "is".
    // Steps 0 to 6 are capitals and 7 to 13 plain lower case. Steps 14, 20 and 49 add an octave
    // number counted up from 0 at 14. Steps 56 and 255 read without a number.
    const struct {
        uint8_t Step;
        uint8_t Alteration;
        const char* Expected;
    } cases[] = {
        { 7, 1, "c" },
        { 7, 0, "ces" },
        { 7, 2, "cis" },
        { 8, 1, "d" },
        { 13, 1, "h" },
        { 13, 0, "b" },
        { 14, 1, "c0" },
        { 20, 2, "his0" },
        { 0, 1, "C" },
        { 6, 0, "B" },
        { 0, 2, "Cis" },
        { 49, 1, "c5" },
        { 56, 1, "c" },
        { 255, 1, "f" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectiveToneName(c.Step, c.Alteration), c.Expected)
            << int(c.Step) << "/" << int(c.Alteration);
}

TEST(DirectiveTextsTest, ContentDescribesTheValuesOfEachType)
{
    // Two parameter bytes form one number, high byte first: { 1, 44 } gives 1 × 256 + 44 = 300,
    // and the arpeggio's { 0, 1, 0 } reads a duration of 256. For kind 2 the second byte chooses
    // between raising by the third byte, lowering by the fourth and setting to the fifth.
    const struct {
        uint8_t Kind;
        std::array<uint8_t, 5> Params;
        const char* Expected;
    } cases[] = {
        { 0, { 1, 2, 3, 4, 5 }, "" },
        { 1, { 7, 1, 0, 0, 0 }, "c" },
        { 2, { 0, 0, 10, 20, 30 }, "Metronom erh\xF6hen um 10" },
        { 2, { 0, 1, 10, 20, 30 }, "Metronom verringern um 20" },
        { 2, { 0, 2, 10, 20, 30 }, "Metronom setzen auf 30" },
        { 2, { 0, 3, 10, 20, 30 }, "Metronom" },
        { 3, { 1, 44, 0, 0, 0 }, "Metronom=300" },
        { 4, { 0, 2, 0, 0, 90 }, "Lautst\xE4rke setzen auf 90" },
        { 5, { 100, 0, 0, 0, 0 }, "Lautst\xE4rke=100" },
        { 6, { 0, 1, 2, 0, 80 }, "Spielweise=258 80" },
        { 7, { 1, 0, 120, 0, 0 }, "Arpeggio von oben, Dauer = 120" },
        { 7, { 0, 1, 0, 0, 0 }, "Arpeggio von unten, Dauer = 256" },
        { 9, { 1, 2, 3, 4, 5 }, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaybackDirectiveContent(Directive(1, c.Kind, c.Params)), c.Expected) << int(c.Kind);
    EXPECT_EQ(PlaybackDirectiveCaption(4), "Lautst\xE4rke\xE4nderung");
    EXPECT_EQ(PlaybackDirectiveGroup(3), 2);
    EXPECT_EQ(PlaybackDirectiveCaption(8), "");
}

TEST(DirectiveTextsTest, RowsListTheElementsDirectivesOrAllForANegativeId)
{
    const std::vector<TPlaybackDirective> directives = {
        Directive(5, 3, { 0, 120 }),
        Directive(6, 0),
        Directive(5, 7, { 1, 0, 120 }),
    };
    const auto rows = PlaybackDirectiveRows(directives, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Index, 0);
    EXPECT_EQ(rows[0].Caption, "Neues Tempo");
    EXPECT_EQ(rows[0].Content, "Metronom=120");
    // Index is the position in the whole list, so the skipped directive of element 6 leaves a gap
    // from 0 to 2.
    EXPECT_EQ(rows[1].Index, 2);
    EXPECT_EQ(rows[1].Caption, "Arpeggio");

    // A negative id lists every directive, and an id without directives lists none.
    EXPECT_EQ(PlaybackDirectiveRows(directives, -1).size(), 3u);
    EXPECT_TRUE(PlaybackDirectiveRows(directives, 7).empty());
}

} // namespace
} // namespace mvd::test
