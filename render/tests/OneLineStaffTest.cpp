// Where a bar drawn with one line sets the signs over and under its staff:
// as far from the line and the ink of the notes where they stand as they
// were stored from the outer line of five and that ink.

#include "OneLineStaff.h"

#include "../../model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace mvd::test {
namespace {

constexpr int WholeNote = 2;
constexpr int OnTheLine = 25; // the note kind of step 20, the middle line

class OneLineStaffTest : public ModelTest {};

TEST_F(OneLineStaffTest, SignsKeepTheirDistanceFromTheLineAndTheNotesInk)
{
    struct TCase {
        const char* What;
        bool OneLine;
        int NoteValue; // 0: no note at the sign's place
        double Stem; // negative: up
        int Kind;
        bool Verse;
        double Stored;
        double Drawn;
    };
    const TCase cases[] = {
        { "under, no note there", true, 0, 0, KindLetter, false, 12, 16 },
        { "over, no note there", true, 0, 0, KindLetter, false, 28, 24 },
        { "under a whole note on the line", true, WholeNote, 0, KindLetter, false, 12, 15 },
        { "over a whole note on the line", true, WholeNote, 0, KindDynamics, false, 28, 25 },
        { "under a quarter with its stem up", true, 4, -7, KindWord, false, 12, 15 },
        { "over a stem that passes the top line of five", true, 4, -7, KindLetter, false, 30, 30 },
        { "a verse stays", true, WholeNote, 0, KindWord, true, 12, 12 },
        { "five lines", false, WholeNote, 0, KindLetter, false, 12, 12 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TVoice* voice = AddVoice(1);
        TBar* bar = voice->Bars[0];
        bar->Header.StaffLines = c.OneLine ? 1 : 0;
        if (c.NoteValue) {
            TScoreElement* note = AddElement(bar, OnTheLine, 1, c.NoteValue);
            SetStemLength(note, c.Stem);
        }
        TScoreElement* sign = AddElement(bar, c.Kind, 1);
        SetElementByte(sign, 9, c.Verse ? 1 : 0);
        SetSymbolVerticalPosition(sign, c.Stored);
        EXPECT_DOUBLE_EQ(SignHeight(bar, sign), c.Drawn);
    }
}

} // namespace
} // namespace mvd::test
