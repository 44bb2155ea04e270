// Work-wide lookups: ids, the font table, change detection, releasing a
// work, cursor stepping and the playback order of bars.
#include "ModelTestSupport.h"

#include "ChangeDetection.h"
#include "CursorStepping.h"
#include "ElementIds.h"
#include "FontTable.h"
#include "PlaybackOrder.h"

namespace mvd {
namespace {

using test::AddElement;
using test::AddVoice;
using test::ModelTest;

class WorkLookups : public ModelTest {};

TEST_F(WorkLookups, IdsAndReferences)
{
    AddVoice(2);
    TScoreElement* a = AddElement(GetBar(0, 0), 20, 1);
    TScoreElement* b = AddElement(GetBar(0, 1), 21, 1);
    EXPECT_EQ(b->Id, a->Id + 1);
    EXPECT_EQ(WorkHeader().NextElementId, b->Id);

    int v = -1, bar = -1, i = -1;
    EXPECT_TRUE(FindElementById(b->Id, v, bar, i));
    EXPECT_EQ(std::tuple(v, bar, i), std::tuple(0, 1, 0));
    EXPECT_FALSE(FindElementById(999, v, bar, i));

    // A duplicated id: the match in the last such bar wins.
    TScoreElement* twin = AddElement(GetBar(0, 1), 22, 33);
    SetElementId(twin, a->Id);
    uint16_t v16, b16, i16;
    EXPECT_EQ(GetElementById(a->Id, v16, b16, i16), twin);
    EXPECT_EQ(std::tuple(v16, b16, i16), std::tuple(0, 1, 1));
    EXPECT_EQ(GetElementById(12345, v16, b16, i16), nullptr);

    SetElementSourceId(b, a->Id);
    std::vector<TReferenceRecord> refs(3);
    CollectReferencedElements(a->Id, refs);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0].Element, b);
    EXPECT_EQ(refs[0].Bar, GetBar(0, 1));
}

TEST_F(WorkLookups, FontTableMatchingAndIds)
{
    TWorkHeader& h = WorkHeader();
    TFontRec arial{"Arial", 0, -12, 0, 0, 0, 0};
    const uint8_t id = FindFontInWork(h, arial, -1, -1);
    EXPECT_EQ(id, 1);
    TFontRec boldRed = arial;
    boldRed.Bold = FontStyleOn;
    boldRed.Colour = 0xFF;
    EXPECT_EQ(FindFontInWork(h, boldRed, 0, -1), id); // bold and colour are not compared
    TFontRec italic = arial;
    italic.Italic = FontStyleOn;
    EXPECT_NE(FindFontInWork(h, italic, 0, -1), id);
    EXPECT_EQ(h.FontTable.size(), 2u);

    // Entries 1..12 take part only when named as a slot.
    h.FontTable.clear();
    for (uint8_t i : {1, 2, 4})
        h.FontTable.push_back({i, 0, {"F" + std::to_string(i), 0, -10, 0, 0, 0, 0}, 0});
    EXPECT_EQ(FindFontInWork(h, h.FontTable[1].Font, -1, -1), 3); // not a slot: new entry, first free id
    EXPECT_EQ(FindFontInWork(h, h.FontTable[1].Font, 1, -1), 2);
    EXPECT_EQ(FindFontEntryById(h, 4), 2);
    EXPECT_EQ(FindFontEntryById(h, 77), 0);

    // All 255 ids in use: an existing entry is reused, nothing wraps to 0.
    h.FontTable.clear();
    for (int i = 1; i <= 255; ++i)
        h.FontTable.push_back({static_cast<uint8_t>(i), 0, {"F" + std::to_string(i), 0, -10, 0, 0, 0, 0}, 0});
    TFontRec fresh{"F200", 0, -99, 0, 0, 0, 0};
    EXPECT_EQ(FindFontInWork(h, fresh, -1, -1), 200);
    fresh.Name = "Neu";
    EXPECT_EQ(FindFontInWork(h, fresh, -1, -1), 14);
    EXPECT_EQ(h.FontTable.size(), 255u);

    EXPECT_EQ(DescribeFontRec(arial), "Arial 12 ");
    italic.Bold = italic.Underline = FontStyleOn;
    EXPECT_EQ(DescribeFontRec(italic), "Arial 12 kursiv fett unterstr. ");
}

TEST_F(WorkLookups, ChangeDetectionSeesWhatAByteSumMisses)
{
    TWork& work = CurrentWork();
    AddVoice(1);
    EXPECT_EQ(ComputeWorkChecksum(work), 0u); // one voice, one empty bar
    EXPECT_TRUE(IsWorkUnchanged(work));       // against the baseline 0

    AddVoice(1);
    TScoreElement* low = AddElement(GetBar(0, 0), 20, 1);
    TScoreElement* high = AddElement(GetBar(1, 0), 30, 1);
    TakeChangeBaseline(work);
    const uint32_t baseline = work.Header.ChecksumBaseline;
    EXPECT_NE(baseline, 0u);
    EXPECT_EQ(ComputeWorkChecksum(work), baseline); // the reduced form is stable
    EXPECT_TRUE(IsWorkUnchanged(work));

    // One note up, another down: same byte sum, but a changed work.
    SetElementKind(low, 21);
    SetElementKind(high, 29);
    EXPECT_EQ(ComputeWorkChecksum(work), baseline);
    EXPECT_FALSE(IsWorkUnchanged(work));
    SetElementKind(low, 20);
    SetElementKind(high, 30);
    EXPECT_TRUE(IsWorkUnchanged(work));

    // Swapped voices of equal content but for their notes.
    work.VoiceList.Exchange(0, 1);
    EXPECT_EQ(ComputeWorkChecksum(work), baseline);
    EXPECT_FALSE(IsWorkUnchanged(work));
    work.VoiceList.Exchange(0, 1);

    // View positions and voice dates are not part of the reduced form.
    work.Header.ViewPositions[0] = 1234;
    VoiceList()[0]->Header.DateChanged += 3;
    EXPECT_TRUE(IsWorkUnchanged(work));

    Modes.WorkLocked = 1;
    SetElementKind(low, 22);
    EXPECT_TRUE(IsWorkUnchanged(work));
    Modes.WorkLocked = 0;
    Modes.ShuttingDown = 1;
    EXPECT_EQ(ComputeWorkChecksum(work), 0u);
    EXPECT_FALSE(IsWorkUnchanged(work));
}

TEST_F(WorkLookups, FreeAllVoicesEmptiesTheWorkAndTheSelection)
{
    AddVoice(2);
    AddElement(GetBar(0, 0), 20, 1);
    CurrentWork().LayoutList.Add(std::make_unique<TLayout>());
    ConceptSystemDef().Staves.Add(std::make_unique<TStaffEntry>());
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);
    FreeAllVoices();
    EXPECT_EQ(VoiceList().Count(), 0);
    EXPECT_EQ(LayoutList().Count(), 0);
    EXPECT_EQ(ConceptSystemDef().Staves.Count(), 0);
    EXPECT_TRUE(ActiveBuffer().Entries.empty());
}

class CursorSteps : public ModelTest {
protected:
    struct Cursor3 {
        int element, bar, voice;
    };
    bool Step(Cursor3& c, int mode, bool single = false, int filter = StepAllElements)
    {
        int line = 0, staff = 0;
        return StepElementCursor(-1, mode, filter, 0, true, single, line, staff, c.element, c.bar, c.voice);
    }
};

TEST_F(CursorSteps, ChordsArePassedOverUnlessSingleStepping)
{
    AddVoice(3);
    TBar* bar = GetBar(0, 0);
    // Stored out of order on purpose: stepping follows the bar order.
    AddElement(bar, 30, 33);
    AddElement(bar, 24, 1);
    AddElement(bar, 20, 1); // lowest chord note
    AddElement(bar, 27, 1);
    AddElement(GetBar(0, 1), 22, 1);
    AddElement(GetBar(0, 2), 23, 1);

    Cursor3 c{2, 0, 0};
    ASSERT_TRUE(Step(c, StepNext));
    EXPECT_EQ(c.element, 0); // next time position, not the chord's other notes
    c = {2, 0, 0};
    ASSERT_TRUE(Step(c, StepNext, true));
    EXPECT_EQ(c.element, 1);
    ASSERT_TRUE(Step(c, StepPrevious, true));
    EXPECT_EQ(c.element, 2);
    c = {0, 0, 0};
    ASSERT_TRUE(Step(c, StepNext));
    EXPECT_EQ(std::tuple(c.element, c.bar), std::tuple(0, 1));
    ASSERT_TRUE(Step(c, StepPrevious));
    EXPECT_EQ(std::tuple(c.element, c.bar), std::tuple(0, 0));
    c = {-1, 0, 0};
    ASSERT_TRUE(Step(c, StepNext));
    EXPECT_EQ(c.element, 2);
    ASSERT_TRUE(Step(c, StepVoiceEnd));
    EXPECT_EQ(std::tuple(c.element, c.bar), std::tuple(0, 2));
    ASSERT_TRUE(Step(c, StepVoiceStart));
    EXPECT_EQ(std::tuple(c.element, c.bar), std::tuple(2, 0));
    EXPECT_FALSE(Step(c, StepVoiceStart)); // already there
    ASSERT_TRUE(Step(c, StepBarLast));
    EXPECT_EQ(c.element, 0);
}

TEST_F(CursorSteps, EmptyBarsStopSteppingAndTrailingOnesGo)
{
    TVoice* v = AddVoice(4);
    AddElement(GetBar(0, 0), 20, 1);
    AddElement(GetBar(0, 2), 20, 1);
    std::vector<int> removed;
    EditingHooks().RemoveBarFromLayouts = [&](int, int bar) { removed.push_back(bar); };

    Cursor3 c{0, 0, 0};
    EXPECT_FALSE(Step(c, StepNext)); // bar 1 is empty
    EXPECT_EQ(std::tuple(c.element, c.bar), std::tuple(0, 0));
    EXPECT_EQ(v->Bars.Count(), 3); // the empty last bar went
    EXPECT_EQ(removed, std::vector<int>{3});

    TVoice* single = AddVoice(1);
    Cursor3 d{-1, 0, 1};
    EXPECT_FALSE(Step(d, StepNext));
    EXPECT_EQ(single->Bars.Count(), 1);
}

TEST_F(CursorSteps, FiltersAndSections)
{
    TVoice* v = AddVoice(4);
    AddElement(GetBar(0, 0), KindRest, 1);
    AddElement(GetBar(0, 0), KindStaccato, 20);
    AddElement(GetBar(0, 0), 20, 33);
    for (int b = 1; b < 4; ++b)
        AddElement(GetBar(0, b), 20, 1);
    v->Bars[2]->Header.SectionFlags = 1;

    Cursor3 c{0, 0, 0};
    ASSERT_TRUE(Step(c, StepNext, false, StepNotesOnly));
    EXPECT_EQ(c.element, 2);
    c = {0, 3, 0};
    ASSERT_TRUE(Step(c, StepSectionStart));
    EXPECT_EQ(c.bar, 2);
    c = {0, 2, 0};
    ASSERT_TRUE(Step(c, StepSectionEnd)); // on the last element already: the next bar's
    EXPECT_EQ(c.bar, 3);
    c = {0, 0, 0};
    ASSERT_TRUE(Step(c, StepSectionEnd));
    EXPECT_EQ(std::tuple(c.element, c.bar), std::tuple(0, 1));
    Modes.ShuttingDown = 1;
    EXPECT_FALSE(Step(c, StepNext));
}

TEST_F(CursorSteps, InALayoutOnlyShownBarsCount)
{
    AddVoice(4);
    for (int b = 0; b < 4; ++b)
        AddElement(GetBar(0, b), 20, 1);
    auto layout = std::make_unique<TLayout>();
    auto sheet = CreateItemSystemDef();
    sheet->Id = 3;
    auto staff = std::make_unique<TStaffEntry>();
    staff->Voice = 0;
    sheet->Staves.Add(std::move(staff));
    auto sheetItem = std::make_unique<TLayoutItem>();
    sheetItem->Kind = ItemSheetUse;
    sheetItem->Payload = std::move(sheet);
    layout->Items.Add(std::move(sheetItem));
    TSystemLine line;
    line.BarEntries = {{3, 0, 0, 0, 0, {}}, {3, 2, 0, 0, 0, {}}};
    auto lineItem = std::make_unique<TLayoutItem>();
    lineItem->Kind = ItemSystemLine;
    lineItem->Payload = std::move(line);
    layout->Items.Add(std::move(lineItem));
    CurrentWork().LayoutList.Add(std::move(layout));

    int item = -1, entry = -1;
    int element = 0, bar = 0, voice = 0;
    ASSERT_TRUE(StepElementCursor(0, StepNext, StepAllElements, 0, true, false, item, entry, element, bar, voice));
    EXPECT_EQ(bar, 2); // bar 1 is not shown in this layout
    EXPECT_EQ(std::tuple(item, entry), std::tuple(1, 1));
    EXPECT_FALSE(StepElementCursor(0, StepNext, StepAllElements, 0, true, false, item, entry, element, bar, voice));
    bar = 0;
    ASSERT_TRUE(StepElementCursor(0, StepVoiceEnd, StepAllElements, 0, true, false, item, entry, element, bar, voice));
    EXPECT_EQ(bar, 2); // the last shown bar, not the voice's last
}

class PlaybackOrderTest : public ModelTest {
protected:
    std::vector<int> Order(const TVoice* v, bool repeats, int from = 0, int to = 999)
    {
        std::vector<int> list;
        BuildPlaybackBarOrder(v, from, to, false, repeats, list);
        return list;
    }
};

TEST_F(PlaybackOrderTest, RepeatsEndingsAndConditions)
{
    TVoice* v = AddVoice(4);
    v->Bars[2]->Header.EndBarline = 3;
    EXPECT_EQ(Order(v, true), (std::vector<int>{0, 1, 2, 0, 1, 2, 3}));
    EXPECT_EQ(Order(v, false), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Order(v, true, 1, 2), (std::vector<int>{1, 2, 0, 1, 2}));

    // First ending at bar 2 is passed over on the second time through.
    TVoice* w = AddVoice(5);
    w->Bars[1]->Header.StartBarline = 1;
    w->Bars[2]->Header.Volta = 1;
    w->Bars[2]->Header.VoltaHeight = 10;
    w->Bars[2]->Header.EndBarline = 3;
    w->Bars[3]->Header.Volta = 2 | 4 | 16;
    w->Bars[3]->Header.VoltaHeight = 10;
    EXPECT_EQ(Order(w, true), (std::vector<int>{0, 1, 2, 1, 3, 4}));

    // Conditions at bar 5: the first time through jump back to bar 2 with
    // repeats off, the second time on to bar 7; a zero target ends playing.
    TVoice* u = AddVoice(8);
    TBarHeader& h = u->Bars[5]->Header;
    h.Conditions = {1 | (0 << 1), 1 | (1 << 1), 0};
    h.JumpTargets = {3, 8, 0};
    EXPECT_EQ(Order(u, true), (std::vector<int>{0, 1, 2, 3, 4, 5, 2, 3, 4, 5, 7}));
    h.JumpTargets[0] = 0;
    EXPECT_EQ(Order(u, true), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// Bars with volta bits are endings whatever height their bracket has: after
// the repeat, and without repeats, the first ending is passed over, also
// when it spans bars that only continue its bracket.
TEST_F(PlaybackOrderTest, FirstEndingsArePassedOverWhateverTheirHeight)
{
    struct TCase {
        const char* Name;
        std::vector<uint32_t> Voltas; // per bar; the last bar of the first ending ends with a repeat
        int RepeatBar;
        std::vector<int> WithRepeats, WithoutRepeats;
    };
    const TCase cases[] = {
        { "C | D (1.) | E (2.)", { 0, 1 | 2 | 4 | 8, 1 | 2 | 4 | 16 }, 1, { 0, 1, 0, 2 }, { 0, 2 } },
        { "entered over two bars", { 0, 1 | 2 | 8, 2 | 4, 1 | 2 | 16, 0 }, 2, { 0, 1, 2, 0, 3, 4 }, { 0, 3, 4 } },
        { "imported over two bars", { 0, 1 | 2 | 8, 2 | 4 | 8, 1 | 2 | 16, 0 }, 2, { 0, 1, 2, 0, 3, 4 }, { 0, 3, 4 } },
    };
    for (const TCase& c : cases)
        for (const int height : { 0, 10 }) {
            test::ResetModelForTest();
            TVoice* v = AddVoice(static_cast<int>(c.Voltas.size()));
            for (size_t b = 0; b < c.Voltas.size(); ++b) {
                v->Bars[static_cast<int>(b)]->Header.Volta = c.Voltas[b];
                v->Bars[static_cast<int>(b)]->Header.VoltaHeight = static_cast<uint8_t>(c.Voltas[b] ? height : 0);
            }
            v->Bars[c.RepeatBar]->Header.EndBarline = 3;
            EXPECT_EQ(Order(v, true), c.WithRepeats) << c.Name << " height " << height;
            EXPECT_EQ(Order(v, false), c.WithoutRepeats) << c.Name << " height " << height;
        }
}

} // namespace
} // namespace mvd
