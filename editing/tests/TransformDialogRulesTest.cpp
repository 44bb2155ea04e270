// What the transposition and transcription dialogs compute without widgets:
// the preview's distances, the metres and chord symbols of a range, the
// key and instrument-key labels.
#include "../../model/tests/ModelTestSupport.h"

#include "Bar.h"
#include "ScoreElement.h"
#include "TransformDialogRules.h"
#include "Voice.h"

namespace mvd {
namespace {

using namespace test;

class TransformDialogRulesTest : public ModelTest {};

TEST_F(TransformDialogRulesTest, PreviewDistancesByKeyAndByInterval)
{
    struct TCase {
        int Page, Source, Target, Size, Quality;
        bool Down, Octave;
        int Steps, HalfSteps, OctaveSteps, TargetKey;
    };
    const TCase cases[] = {
        // C to G: a fifth up or a fourth down.
        { 0, 8, 9, 0, 0, false, false, 4, 1, 0, 9 },
        { 0, 8, 9, 0, 0, true, false, -3, 1, 0, 9 },
        { 0, 8, 9, 0, 0, true, true, -3, 1, -7, 9 },
        { 0, 8, 9, 0, 0, false, true, 4, 1, 7, 9 },
        // G to C up: a fourth; the same key moves nothing.
        { 0, 9, 8, 0, 0, false, false, 3, 1, 0, 8 },
        { 0, 8, 8, 0, 0, false, false, 0, 0, 0, 8 },
        // Interval page: major third up from C gives E, perfect fifth down F.
        { 1, 8, 0, 3, 1, false, false, 2, 0, 0, 12 },
        { 1, 8, 0, 5, 5, true, false, -4, 1, 0, 7 },
        // A quality the size does not have moves nothing.
        { 1, 8, 0, 3, 5, false, false, 0, 0, 0, 8 },
        // Keys outside 1..15 give no target key.
        { 0, 0, 9, 0, 0, false, false, 0, 0, 0, 0 },
    };
    for (const TCase& c : cases) {
        const TPreviewDistances d
            = TransposePreviewDistances(c.Page, c.Source, c.Target, c.Size, c.Quality, c.Down, c.Octave);
        SCOPED_TRACE(testing::Message() << "page " << c.Page << " " << c.Source << "->" << c.Target << " size "
                                        << c.Size << " down " << c.Down);
        EXPECT_EQ(d.Steps, c.Steps);
        EXPECT_EQ(d.HalfSteps, c.HalfSteps);
        EXPECT_EQ(d.OctaveSteps, c.OctaveSteps);
        EXPECT_EQ(d.TargetKeyByte, c.TargetKey);
    }
}

TEST_F(TransformDialogRulesTest, MetresOfARange)
{
    TVoice* waltz = AddVoice(4, 3, 4);
    EXPECT_EQ(MetresInRange(waltz, 1, 4), Metre34);
    // Common time counts as 4/4; a change inside a bar adds its metre.
    waltz->Bars[1]->Header.MetreDisplay = 1;
    TScoreElement* change = AddElement(waltz->Bars[3], KindTimeSignatureChange, 1);
    SetElementByte(change, 6, 6);
    SetElementByte(change, 7, 8);
    EXPECT_EQ(MetresInRange(waltz, 1, 4), Metre34 | Metre44 | Metre68);
    EXPECT_EQ(MetresInRange(waltz, 3, 3), Metre34);
    // Ranges past the voice are cut to it; metres of 0/0 count as none.
    EXPECT_EQ(MetresInRange(waltz, 4, 900), Metre34 | Metre68);
    EXPECT_EQ(MetresInRange(waltz, 5, 9), 0);
    EXPECT_EQ(MetresInRange(AddVoice(2, 0, 0), 1, 2), 0);
    EXPECT_EQ(MetresInRange(nullptr, 1, 2), 0);
}

TEST_F(TransformDialogRulesTest, FirstBarWithoutChordSymbol)
{
    TVoice* voice = AddVoice(3);
    EXPECT_EQ(FirstBarWithoutChordSymbol(voice, 1, 3), 1);
    for (int b = 0; b < 3; ++b)
        AddElement(voice->Bars[b], KindChordSymbol, 1);
    EXPECT_EQ(FirstBarWithoutChordSymbol(voice, 1, 3), 0);
    voice->Bars[2]->Elements.Extract(0);
    EXPECT_EQ(FirstBarWithoutChordSymbol(voice, 1, 3), 3);
    EXPECT_EQ(FirstBarWithoutChordSymbol(voice, 1, 2), 0);
    EXPECT_EQ(FirstBarWithoutChordSymbol(voice, 3, 1), 0);
}

TEST_F(TransformDialogRulesTest, LabelsOfKeysAndInstrumentKeys)
{
    EXPECT_EQ(KeyLabel(1), "Ces-Dur/as-Moll");
    EXPECT_EQ(KeyLabel(8), "C-Dur/a-Moll");
    EXPECT_EQ(KeyLabel(9), "G-Dur/e-Moll");
    EXPECT_EQ(KeyLabel(15), "Cis-Dur/ais-Moll");
    EXPECT_EQ(KeyLabel(0), "");
    EXPECT_EQ(KeyLabel(16), "");
    EXPECT_EQ(InstrumentKeyName(-2), "B");
    EXPECT_EQ(InstrumentKeyName(6), "Fis");
    EXPECT_EQ(InstrumentKeyName(-6), "Ges");
    EXPECT_EQ(InstrumentKeyName(0), "");
    EXPECT_EQ(InstrumentKeyName(7), "");
    EXPECT_EQ(InstrumentKeyName(-100), "");
    for (int code : { 0, 1, 6, 8 })
        EXPECT_EQ(BellowsThicknessCode(BellowsThicknessIndex(code)), code);
    EXPECT_EQ(BellowsThicknessIndex(6), 2);
    EXPECT_EQ(BellowsThicknessIndex(3), -1);
}

} // namespace
} // namespace mvd
