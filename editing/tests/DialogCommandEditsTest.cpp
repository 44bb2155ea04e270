// The work changes behind the dialog commands: bar parameters carried to the
// voices that follow a template voice, bar numbering, re-formatting, and
// the tenths of a point the layout dialogs show.
#include "EntryTestSupport.h"

#include "DialogCommandEdits.h"
#include "TextRoutines.h"

#include <random>

namespace mvd::test {
namespace {

// Voice 0 has four bars; voice 1 follows it with four bars, voice 2 follows it with one, voice 3
// follows nothing. Every bar is numbered from 1, has key 8 and volta text 255. Bar 1 of voice 1
// gets its own clef, staff lines, marker and spacing, which the template must not overwrite.
class DialogCommandEditsTest : public EntryTest {
protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        GrowVoice(4);
        TVoice* follower = AddVoice(4);
        follower->Header.TemplateVoice = 0;
        TVoice* shorter = AddVoice(1);
        shorter->Header.TemplateVoice = 0;
        AddVoice(4); // no template
        for (const auto& v : CurrentWork().VoiceList)
            for (int b = 0; b < v->Bars.Count(); ++b) {
                v->Bars[b]->Header.BarNumber = b + 1;
                v->Bars[b]->Header.VoltaText = 255;
                v->Bars[b]->Header.Key = 8;
            }
        CurrentWork().VoiceList[1]->Bars[1]->Header.Clef = 5;
        CurrentWork().VoiceList[1]->Bars[1]->Header.StaffLines = 3;
        CurrentWork().VoiceList[1]->Bars[1]->Header.Marker = "B";
        CurrentWork().VoiceList[1]->Bars[1]->Header.EndBarlineSpacing = { 1, 2, 9 };
        SettleWork();
    }
    static TBar* At(int v, int b) { return CurrentWork().VoiceList[v]->Bars[b]; }
};

TEST_F(DialogCommandEditsTest, BarParametersReachFollowersButNotTheirOwnFields)
{
    const uint64_t start = Digest();
    // Every field of bar 1 in voice 0 is changed, so the checks below show which ones reach the
    // follower and which stay its own.
    TBarHeader h = At(0, 1)->Header;
    h.Numerator = 6;
    h.Denominator = 8;
    h.Clef = 2;
    h.Key = 10;
    h.StaffLines = 1;
    h.TranspositionKey = 3;
    h.Tempo = 90;
    h.Marker = "A";
    h.EndBarline = 3;
    h.EndBarlineSpacing = { 7, 8, 40 };
    h.OutlineMark = 2;
    h.Volta = 0x19; // start mark with text label
    h.VoltaText = 0;
    h.BarNumber = 20;
    ASSERT_TRUE(ApplyBarParameters(0, 1, h, { "1.-3." }));

    // One undo entry covering the whole work, since the change reaches a second voice.
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Taktparameter 1/\xA7" "2");
    EXPECT_EQ(UndoList()[0]->Kind, BufferWholeWork);
    // The template bar and its followers.
    EXPECT_EQ(At(0, 1)->Header.NominalLength, 97);
    EXPECT_EQ(At(0, 2)->Header.Key, 10) << "key carried on in the current voice";
    const TBarHeader& f = At(1, 1)->Header;
    EXPECT_EQ(f.Numerator, 6);
    EXPECT_EQ(f.Denominator, 8);
    EXPECT_EQ(f.NominalLength, 97);
    EXPECT_EQ(f.EndBarline, 3);
    EXPECT_EQ(f.EndBarlineSpacing[0], 7);
    // The follower takes the first spacing value but keeps its own third (9, not 40), along with
    // its clef, key, staff lines, transposition key, tempo and marker.
    EXPECT_EQ(f.EndBarlineSpacing[2], 9) << "scaled space stays";
    EXPECT_EQ(f.OutlineMark, 2);
    EXPECT_EQ(f.BarNumber, 20);
    EXPECT_EQ(f.Clef, 5);
    EXPECT_EQ(f.Key, 8);
    EXPECT_EQ(f.StaffLines, 3);
    EXPECT_EQ(f.TranspositionKey, 0);
    EXPECT_NE(f.Tempo, 90);
    EXPECT_EQ(f.Marker, "B");
    // The volta text is added to the follower's text lines, and its header points at it.
    ASSERT_LT(f.VoltaText, At(1, 1)->TextLines.size());
    EXPECT_EQ(At(1, 1)->TextLines[f.VoltaText], "1.-3.");
    // Metre and numbering carried on in the follower, its key not.
    EXPECT_EQ(At(1, 2)->Header.Numerator, 6);
    EXPECT_EQ(At(1, 2)->Header.BarNumber, 21);
    EXPECT_EQ(At(1, 2)->Header.Key, 8);
    // The shorter follower and the free voice stay.
    EXPECT_EQ(At(2, 0)->Header.Numerator, 4);
    EXPECT_EQ(At(3, 1)->Header.Numerator, 4);

    Undo();
    EXPECT_EQ(Digest(), start);
    Redo();
    EXPECT_EQ(At(1, 1)->Header.Numerator, 6);
}

TEST_F(DialogCommandEditsTest, FollowerFindsAnEqualVoltaTextBeforeAddingOne)
{
    // The follower already holds "2." at index 1, so that line is reused and no third line is
    // added.
    At(1, 1)->TextLines = { "x", "2." };
    TBarHeader h = At(0, 1)->Header;
    h.Volta = 0x18;
    h.VoltaText = 0;
    ApplyBarParameters(0, 1, h, { "2." });
    EXPECT_EQ(At(1, 1)->Header.VoltaText, 1);
    EXPECT_EQ(At(1, 1)->TextLines.size(), 2u);
}

TEST_F(DialogCommandEditsTest, UndoTakesBackTheVoltaTextOfAVoiceWithoutFollowers)
{
    const uint64_t start = Digest();
    TBarHeader h = At(3, 0)->Header;
    h.Volta = 0x18;
    h.VoltaText = 0;
    ApplyBarParameters(3, 0, h, { "Fine" });
    ASSERT_EQ(UndoList().Count(), 1);
    // A voice without followers is recorded on its own, and undo removes the text line the change
    // added.
    EXPECT_EQ(UndoList()[0]->Kind, BufferVoice);
    EXPECT_EQ(At(3, 0)->TextLines.size(), 1u);
    Undo();
    EXPECT_TRUE(At(3, 0)->TextLines.empty());
    EXPECT_EQ(Digest(), start);
}

TEST_F(DialogCommandEditsTest, NominalLengthFromMetreOrContent)
{
    struct TCase {
        int Numerator, Denominator;
        bool Incomplete;
        int Expected;
    };
    // The quarter note gives bar content 32, which an incomplete bar takes as its nominal length
    // instead of the metre's.
    AddElement(At(3, 1), 25, 1, 4); // a quarter: content 32
    for (const TCase c : { TCase { 4, 4, false, 129 }, TCase { 6, 8, false, 97 }, TCase { 5, 12, false, 54 },
             TCase { 7, 12, false, 75 }, TCase { 4, 4, true, GetBarContentLength(At(3, 1)) } }) {
        TBarHeader h = At(3, 1)->Header;
        h.Numerator = static_cast<uint8_t>(c.Numerator);
        h.Denominator = static_cast<uint8_t>(c.Denominator);
        h.Incomplete = c.Incomplete ? 1 : 0;
        ApplyBarParameters(3, 1, h, {});
        EXPECT_EQ(At(3, 1)->Header.NominalLength, c.Expected) << c.Numerator << "/" << c.Denominator;
    }
}

TEST_F(DialogCommandEditsTest, BadBarsChangeNothing)
{
    const TBarHeader h = At(0, 0)->Header;
    // Voice -1, voice 9, bar -1 and bar 4 all lie outside the fixture's voices or bars; each is
    // refused without an undo entry.
    for (auto [v, b] : { std::pair { -1, 0 }, std::pair { 9, 0 }, std::pair { 0, -1 }, std::pair { 0, 4 } })
        EXPECT_FALSE(ApplyBarParameters(v, b, h, {}));
    EXPECT_EQ(UndoList().Count(), 0);
}

TEST_F(DialogCommandEditsTest, BarNumberingModes)
{
    // Bar 2 starts a movement (index 2), not counted; mode 2 lets the
    // count run on across it, the other modes start again after it.
    for (int v : { 0, 1 })
        At(v, 2)->Header.SectionFlags = 1;
    At(0, 2)->Header.BarNumber = 0;
    struct TCase {
        int Mode;
        std::vector<int> Numbers;
    };
    for (const TCase& c : { TCase { 0, { 5, 6, 0, 1 } }, TCase { 1, { 5, 6, 0, 1 } }, TCase { 2, { 5, 6, 0, 7 } } }) {
        // Reset on every pass, since the previous mode's renumbering wrote into bar 2.
        At(0, 2)->Header.SectionFlags = 1;
        At(0, 2)->Header.BarNumber = 0;
        UndoList().Clear();
        ASSERT_TRUE(RenumberBarRange(0, 0, 3, c.Mode, "5"));
        EXPECT_EQ(UndoList().Count(), 1);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(At(0, b)->Header.BarNumber, c.Numbers[size_t(b)]) << "mode " << c.Mode << " bar " << b;
        // Voice 1 follows voice 0, so it is renumbered with it; voice 3 keeps its 1.
        EXPECT_EQ(At(1, 0)->Header.BarNumber, 5) << "the follower is numbered too";
        EXPECT_EQ(At(3, 0)->Header.BarNumber, 1) << "a free voice is not";
    }
}

TEST_F(DialogCommandEditsTest, BarNumberingRefusesBadRanges)
{
    struct TCase {
        int First, Last;
        const char* Start;
    };
    // Refused: last before first, a negative first bar, a first bar past the end, and start texts
    // that are not a number.
    for (const TCase& c : { TCase { 2, 1, "1" }, TCase { -1, 2, "1" }, TCase { 4, 6, "1" }, TCase { 0, 3, "x" },
             TCase { 0, 3, "" } })
        EXPECT_FALSE(RenumberBarRange(0, c.First, c.Last, 0, c.Start)) << c.First << ".." << c.Last << " " << c.Start;
    EXPECT_EQ(UndoList().Count(), 0);
    // A last bar past the end stops at the end.
    EXPECT_TRUE(RenumberBarRange(0, 1, 99, 0, "10"));
    EXPECT_EQ(At(0, 3)->Header.BarNumber, 12);
}

TEST_F(DialogCommandEditsTest, TemplateAttributesCopiedForBarsBothVoicesHave)
{
    At(0, 0)->Header.Numerator = 3;
    CopyTemplateBarAttributes(2, 0);
    // Voice 2 follows voice 0, so its bar 0 takes the numerator 3. The next two calls are made
    // without checks.
    EXPECT_EQ(At(2, 0)->Header.Numerator, 3);
    CopyTemplateBarAttributes(0, 9); // no such template
    CopyTemplateBarAttributes(0, 0);
}

TEST_F(DialogCommandEditsTest, ReformatRecordsTheVoiceAndFormatsTheGivenBars)
{
    const TFormatSet set = FormatSetByNumber(Params(), FormatSetOne);
    // A bar list holding -1 or 7 is refused and records nothing.
    EXPECT_FALSE(ReformatBars(0, { -1, 7 }, set));
    EXPECT_EQ(UndoList().Count(), 0);
    const uint64_t start = Digest();
    EXPECT_TRUE(ReformatBars(0, { 0, 1 }, set));
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Nachformatieren");
    Undo();
    EXPECT_EQ(Digest(), start);
}

TEST_F(DialogCommandEditsTest, MarkedRangeIsTheBarsOfSelectedElements)
{
    TScoreElement* a = AddElement(At(0, 3), 25, 1);
    AddElement(At(0, 1), 25, 1);
    AddElement(At(1, 0), 25, 1);
    (void)a;
    Select(At(0, 3), 0);
    Select(At(0, 1), 0);
    Select(At(1, 0), 0);
    // Only voice 0's selection counts; its bars are returned in ascending order, 1 then 3, though
    // bar 3 was selected first. A voice index with no voice gives an empty list.
    EXPECT_EQ(BarsHoldingSelection(0), (std::vector<int> { 1, 3 }));
    EXPECT_TRUE(BarsHoldingSelection(7).empty());
}

TEST_F(DialogCommandEditsTest, TenthsOfAPointAsText)
{
    // The separator set here is the one written; reading accepts a comma or a point, leading
    // blanks and a trailing zero.
    FormatSettings.DecimalSeparator = ',';
    EXPECT_EQ(TenthsToText(125), "12,5");
    EXPECT_EQ(TenthsToText(0), "0,0");
    for (const char* text : { "7,5", "7.5", " 7.50" })
        EXPECT_EQ(TenthsFromText(text), 75) << text;
    // Text that is not a number gives 0; a value too large is held at 32767.
    EXPECT_EQ(TenthsFromText("abc"), 0);
    EXPECT_EQ(TenthsFromText("1e9"), 32767);
}

// Random bar-parameter, numbering and template commands: each records one
// entry, and undoing all of them gives back the start.
TEST_F(DialogCommandEditsTest, RandomCommandsUndoToTheStart)
{
    // Twenty fixed seeds of twelve random commands each. Some commands are invalid on purpose (bar
    // one past the end, a first or last bar of -1, start text "?") and must record nothing and
    // leave the work's digest unchanged.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const uint64_t start = Digest();
        UndoList().Clear();
        for (int step = 0; step < 12; ++step) {
            const int entries = UndoList().Count();
            const uint64_t before = Digest();
            const int v = Pick(rng, CurrentWork().VoiceList.Count());
            const int bars = CurrentWork().VoiceList[v]->Bars.Count();
            bool done = false;
            switch (Pick(rng, 3)) {
            case 0: {
                const int b = Pick(rng, bars + 1);
                // A bar index one past the end takes a default header, and the call is refused.
                TBarHeader h = b < bars ? At(v, b)->Header : TBarHeader();
                h.Numerator = static_cast<uint8_t>(1 + Pick(rng, 12));
                h.Denominator = static_cast<uint8_t>(1 << Pick(rng, 4));
                h.Key = static_cast<uint8_t>(1 + Pick(rng, 15));
                h.Volta = Pick(rng, 2) ? 0x19 : 0;
                h.VoltaText = 0;
                h.BarNumber = Pick(rng, 30);
                h.Incomplete = static_cast<uint8_t>(Pick(rng, 2));
                done = ApplyBarParameters(v, b, h, { "t" + std::to_string(Pick(rng, 3)) });
                break;
            }
            case 1:
                done = RenumberBarRange(v, Pick(rng, 5) - 1, Pick(rng, 6) - 1, Pick(rng, 3),
                    Pick(rng, 4) ? std::to_string(Pick(rng, 9)) : "?");
                break;
            default:
                done = ReformatBars(v, { Pick(rng, bars + 1) }, FormatSetByNumber(Params(), FormatSetOne));
                break;
            }
            EXPECT_EQ(UndoList().Count(), entries + (done ? 1 : 0));
            if (!done) {
                EXPECT_EQ(Digest(), before);
            }
        }
        // Undo and redo across every entry must agree with the digest, and undoing everything must
        // give back the digest taken before the seed's first command.
        ExpectUndoAllRedoAll(start, [] { return Digest(); });
        while (UndoList().Count() > 0)
            Undo();
        ASSERT_EQ(Digest(), start);
    }
}

} // namespace
} // namespace mvd::test
