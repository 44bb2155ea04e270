// A work file stores at most MaxStoredBars bars a voice: every command that
// adds bars refuses, with the work unchanged, where the voice would grow
// past that, and goes ahead where it ends exactly there.
#include "EntryTestSupport.h"

#include "ClipboardCopy.h"
#include "DirectEdits.h"
#include "PasteEngine.h"
#include "RecordCodecs.h"
#include "Selection.h"
#include "Transposition.h"

#include <gtest/gtest.h>

#include <functional>

namespace mvd::test {
namespace {

constexpr int Quarter = 4;

class BarLimit : public EntryTest {
public:
    // The table's steps act through these.
    using EntryTest::Key;
    std::vector<std::string> messages;

protected:
    void SetUp() override
    {
        EntryTest::SetUp();
        MainWindowHooks().ShowMessage = [this](const std::string& text) { messages.push_back(text); };
        ClearBufferList(ClipboardList(), true);
        messages.clear();
        texts.clear();
    }
    void TearDown() override
    {
        ClearBufferList(ClipboardList(), true);
        EntryTest::TearDown();
    }

    // A voice of `bars` empty 4/4 bars in C major whose first and last bars
    // hold four quarters each; the cursor on the last bar's last note.
    void Build(int bars)
    {
        GrowVoice(bars);
        for (int b : { 0, bars - 1 })
            for (int q = 0; q < 4; ++q)
                AddElement(BarAt(b), 20 + q, 1 + 32 * q, Quarter);
        for (int b = 0; b < bars; ++b)
            BarAt(b)->Header.Key = 8;
        SettleWork();
        Cursor.Taak = bars - 1;
        Cursor.Elak = 3;
        Modes.InputMode = 0;
    }
    // A whole-work undo step gives the work back in new voices.
    static int Bars() { return CurrentWork().VoiceList[0]->Bars.Count(); }
};

TEST_F(BarLimit, EveryCommandThatAddsBarsStopsAtTheStoredBarCount)
{
    const auto paste = [](BarLimit& t) {
        // The first bar's notes copied as elements, pasted after the last
        // note: they need a bar of their own.
        const int taak = Cursor.Taak;
        for (int i = 0; i < 4; ++i)
            AddToSelection(&ActiveBuffer(), 0, 0, 0, i);
        ASSERT_TRUE(CopySelectionToClipboard());
        FreeListWithItems(&ActiveBuffer());
        Cursor.Taak = taak;
        Cursor.Elak = 3;
        t.messages.clear();
        PasteBuffer(ClipboardList(), 11);
    };
    const auto memoryBar = [](BarLimit&) {
        // The first bar matches; the bar after it comes after the cursor bar.
        InsertMemoryBar([](int, int, int& b, bool& complete, int& v) {
            b = 0;
            v = 0;
            complete = true;
            return true;
        });
    };
    const std::string refused = " Die Stimme h\xE4tte danach 32768 Takte; eine Werkdatei h\xE4lt h\xF6"
                                "chstens 32767 Takte je Stimme.";
    struct TCase {
        const char* Name;
        std::function<void(BarLimit&)> Act;
        std::string Message; // a message box
        std::string Status;  // a status text
        // Tried one bar below the limit too: the paste counts the bars as it
        // places the notes, the others ask before they add one.
        bool UpToTheLimit = false;
    };
    const TCase cases[] = {
        { "element paste after the last note", paste,
            "Einf\xFCgen abgebrochen! Die Stimme h\xE4tte danach mehr als 32767 Takte; eine Werkdatei h\xE4lt "
            "h\xF6" "chstens 32767 Takte je Stimme.",
            "", true },
        { "split the bar",
            [](BarLimit&) {
                Cursor.Elak = 1;
                (void)SplitBar();
            },
            "Takt trennen abgebrochen!" + refused, "" },
        { "note entry after the last note", [](BarLimit& t) { t.Key(16); }, "", "Noteneingabe abgebrochen!" + refused,
            true },
        { "the next note into an inserted bar",
            [](BarLimit& t) {
                Cursor.Taak = 0;
                Entry.NextNoteInNewBar = true;
                t.Key(16);
            },
            "", "Noteneingabe abgebrochen!" + refused },
        { "duplicate the last bar", [](BarLimit&) { DuplicateLastBar(); }, "Takt duplizieren abgebrochen!" + refused,
            "" },
        { "memory bar after the cursor bar", memoryBar, "Memory-Takt einf\xFCgen abgebrochen!" + refused, "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const int bars : { MaxStoredBars - 1, MaxStoredBars }) {
            if (bars < MaxStoredBars && !c.UpToTheLimit)
                continue;
            SCOPED_TRACE(bars);
            SetUp();
            Build(bars);
            const uint64_t before = Digest();
            c.Act(*this);
            if (bars < MaxStoredBars) {
                // Up to the limit itself: the voice takes the bar.
                EXPECT_EQ(Bars(), MaxStoredBars);
                EXPECT_EQ(UndoList().Count(), 1);
                EXPECT_TRUE(messages.empty());
            } else {
                EXPECT_EQ(Bars(), MaxStoredBars);
                EXPECT_EQ(Digest(), before);
                EXPECT_EQ(UndoList().Count(), 0);
                EXPECT_EQ(messages, c.Message.empty() ? std::vector<std::string>() : std::vector { c.Message });
                EXPECT_EQ(texts, c.Status.empty() ? std::vector<std::string>() : std::vector { c.Status });
            }
            TearDown();
        }
    }
}

// Appending a transposed range that would reach past the stored bar count
// is refused before anything changes; one that ends there goes ahead.
TEST_F(BarLimit, TranspositionStopsAtTheStoredBarCount)
{
    Build(MaxStoredBars - 1);
    // A second up, bars 1 and 2 of the voice appended to it.
    TTransformJob job { .FirstBar = 1, .LastBar = 2, .IntervalSize = 2, .IntervalQuality = 1, .Direction = 1,
        .ContentMask = 255, .TargetMode = 3, .RangeMode = 2 };
    const uint64_t before = Digest();
    EXPECT_FALSE(TransposeVoiceRange(job, {}));
    EXPECT_EQ(Digest(), before);
    EXPECT_EQ(messages, std::vector<std::string> { "Transposition abgebrochen! Die Stimme h\xE4tte danach 32768 "
                                                   "Takte; eine Werkdatei h\xE4lt h\xF6" "chstens 32767 Takte je "
                                                   "Stimme." });
    messages.clear();
    job.LastBar = 1;
    EXPECT_TRUE(TransposeVoiceRange(job, {}));
    EXPECT_EQ(Bars(), MaxStoredBars);
    EXPECT_TRUE(messages.empty());
}

// A voice copied with halved bars has twice its bars: pasted as a new voice
// it is refused where that passes the stored bar count (the whole work as
// it was, no undo step, no question for the new voice's parameters) and
// taken where it stays within it. Pasted as layers it adds no bar.
TEST_F(BarLimit, AVoiceCopiedWithHalvedBarsIsPastedAsANewVoiceOnlyWithinTheStoredBarCount)
{
    int asked = 0;
    DialogHooks().Stimmenparameter = [&asked](TVoiceHeader&) {
        ++asked;
        return false;
    };
    struct TCase {
        int Bars;
        int Code; // 40 a new voice, 41 layers of the current voice
        bool Pasted;
    };
    for (const TCase& c : { TCase { 16400, 40, false }, TCase { 16384, 40, false }, TCase { 16383, 40, true },
             TCase { 16400, 41, true } }) {
        SCOPED_TRACE(std::to_string(c.Bars) + " bars, code " + std::to_string(c.Code));
        SetUp();
        Build(c.Bars);
        asked = 0;
        TCopyChoice copy;
        copy.Choice = 4;
        ASSERT_TRUE(CopyOrCut(copy, false));
        ASSERT_EQ(ClipboardList()[0]->Voices[0]->Bars.Count(), 2 * c.Bars);
        const uint64_t before = Digest();
        PasteBuffer(ClipboardList(), c.Code);
        if (c.Pasted) {
            EXPECT_EQ(UndoList().Count(), 1);
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(VoiceList().Count(), c.Code == 40 ? 2 : 1);
            EXPECT_EQ(VoiceList()[VoiceList().Count() - 1]->Bars.Count(), c.Code == 40 ? 2 * c.Bars : c.Bars);
        } else {
            EXPECT_EQ(Digest(), before);
            EXPECT_EQ(UndoList().Count(), 0);
            EXPECT_EQ(VoiceList().Count(), 1);
            EXPECT_EQ(asked, 0);
            EXPECT_EQ(texts, std::vector<std::string> {});
            EXPECT_EQ(messages, std::vector<std::string> { "Einf\xFCgen abgebrochen! Die Stimme h\xE4tte danach "
                + std::to_string(2 * c.Bars) + " Takte; eine Werkdatei h\xE4lt h\xF6" "chstens 32767 Takte je Stimme." });
        }
        TearDown();
    }
}

} // namespace
} // namespace mvd::test
