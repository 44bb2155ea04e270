// What a memory slot offers for its content and the direct paste codes its
// dialog stores, over slots filled here from a small work.
#include "../../model/tests/ModelTestSupport.h"

#include "ElementIds.h"
#include "SlotPasteOptions.h"

#include <gtest/gtest.h>

namespace mvd::test {
namespace {

// Each test records into one slot over a voice of six bars. TearDown frees the selection and
// empties the slot, so every test starts with both empty.
class SlotPasteOptionsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        voice = AddVoice(6);
    }
    void TearDown() override
    {
        FreeListWithItems(&selection);
        slot.Clear();
        ModelTest::TearDown();
    }
    // The elements of the kinds in bar 0, recorded into the slot as one
    // element entry.
    void RecordElements(std::initializer_list<int> kinds)
    {
        // Only the entry list is reset, so repeated calls keep adding elements to bar 0. Within
        // one call, positions run 1, 2, 3 and so on.
        selection.Entries.clear();
        double position = 1;
        for (const int kind : kinds) {
            TScoreElement* e = AddElement(voice->Bars[0], kind, position++);
            // Each recorded element gets a fresh id from the work header, so it can be found again
            // later.
            SetElementId(e, NextElementId(CurrentWork().Header));
            selection.Entries.push_back({ voice->Bars[0], 0, e, 0 });
        }
        TBufferSource source;
        source.Element = selection.Entries.front().Element;
        source.Selection = &selection;
        // The count passed is at least 2, even for a single element.
        RecordBufferEntry("Symbol", BufferElements, std::max<int>(2, static_cast<int>(selection.Entries.size())), 0,
            0, 0, source, slot, 305);
    }
    // The first count bars of the voice are recorded as one bar entry, again with a count of at
    // least 2.
    void RecordBars(int count)
    {
        std::vector<TBar*> bars;
        for (int b = 0; b < count; ++b)
            bars.push_back(voice->Bars[b]);
        TBufferSource source;
        source.BarList = &bars;
        RecordBufferEntry("Takte", BufferBars, std::max(2, count), 0, 0, 0, source, slot, 0);
    }

    TVoice* voice = nullptr;
    TActiveBuffer selection;
    TBufferList slot;
};

// Options with an empty caption are not offered, so only the non-empty captions are counted.
int Visible(const TSlotPasteOptions& o)
{
    int n = 0;
    for (const auto& caption : o.Options)
        n += caption.empty() ? 0 : 1;
    return n;
}

// The content decides the label, the number of visible options and the code. In these cases the
// tens digit follows the content: 3 for bars, 2 for symbols and 1 for notes with symbols. The
// units digit follows the chosen option, and 100 is added for the reference box. For example,
// symbols with option 3 and the reference box give 100 + 23 = 123.
TEST_F(SlotPasteOptionsTest, ContentDecidesLabelOptionsAndTab)
{
    RecordBars(4);
    TSlotPasteOptions o = SlotPasteOptionsFor(slot);
    EXPECT_EQ(o.Label, "4 Takte");
    EXPECT_EQ(Visible(o), 3);
    EXPECT_EQ(SlotCodeFromChoice(o, { false, 1, false }, 0), 31);

    slot.Clear();
    RecordElements({ KindStaccato, KindStaccato, KindStaccato });
    o = SlotPasteOptionsFor(slot);
    EXPECT_EQ(o.Label, "3 Symbole");
    EXPECT_EQ(Visible(o), 4);
    EXPECT_TRUE(o.ReferenceAllowed);
    EXPECT_EQ(SlotCodeFromChoice(o, { false, 3, true }, 0), 123);

    slot.Clear();
    RecordElements({ 8, KindStaccato });
    o = SlotPasteOptionsFor(slot);
    EXPECT_EQ(o.Label, "2 Symbole/Noten");
    EXPECT_EQ(Visible(o), 2);
    EXPECT_EQ(SlotCodeFromChoice(o, { false, 1, false }, 0), 11);
}

TEST_F(SlotPasteOptionsTest, CodesReadAndWrittenBack)
{
    RecordElements({ KindStaccato, KindAccent });
    const TSlotPasteOptions o = SlotPasteOptionsFor(slot);
    struct TCase {
        int Code;
        bool ShowDialog;
        int Option;
        bool Reference;
    };
    // Code 0 and negative codes open the dialog. Code 100 is the reference with no option. In 121
    // and 23 the units digit gives the option. In 29 the digit 9 names no visible option, so the
    // option is -1 but the dialog stays closed.
    const TCase cases[] = { { 0, true, -1, false }, { 100, false, -1, true }, { 121, false, 1, true },
        { 23, false, 3, false }, { 29, false, -1, false }, { -5, true, -1, false } };
    for (const TCase& c : cases) {
        const TSlotCodeChoice choice = SlotChoiceFromCode(o, c.Code);
        EXPECT_EQ(choice.ShowDialog, c.ShowDialog) << c.Code;
        EXPECT_EQ(choice.Option, c.Option) << c.Code;
        EXPECT_EQ(choice.Reference, c.Reference) << c.Code;
    }
    // OK unchanged stores the code again.
    EXPECT_EQ(SlotCodeFromChoice(o, SlotChoiceFromCode(o, 121), 121), 121);
    // The dialog shown: 0, or 100 with the reference box.
    EXPECT_EQ(SlotCodeFromChoice(o, { true, -1, false }, 121), 0);
    // With the dialog shown, only the reference box counts: 100 with it, 0 without. The old code
    // 121 is dropped either way.
    EXPECT_EQ(SlotCodeFromChoice(o, { true, -1, true }, 121), 100);
    // No visible option checked: the old code's last two digits stay.
    EXPECT_EQ(SlotCodeFromChoice(o, { false, -1, false }, 129), 29);
}

// Once a recorded element is deleted from its bar, the slot no longer allows a reference.
TEST_F(SlotPasteOptionsTest, DeletedElementsAndOtherContent)
{
    RecordElements({ 8, 9 });
    // One of the two recorded elements is deleted; the other stays in the bar.
    DeleteElementAt(voice->Bars[0], 0);
    EXPECT_FALSE(SlotPasteOptionsFor(slot).ReferenceAllowed);

    // A voice entry takes no direct paste: only the dialog, never a tab of
    // its own.
    slot.Clear();
    TBufferSource source;
    source.Voice = voice;
    // A whole voice recorded with a count of 1.
    RecordBufferEntry("Stimme", BufferVoice, 1, 0, 0, 0, source, slot, 0);
    const TSlotPasteOptions o = SlotPasteOptionsFor(slot);
    EXPECT_EQ(o.Label, "Inhalt nicht zul\xE4ssig");
    EXPECT_EQ(Visible(o), 0);
    // Every option of the voice entry gives 0, and the old code 33 is not kept. This differs from
    // a slot with options, where 129 kept its 29. The reference box still gives 100.
    for (const int option : { 0, 1, 2, 3 })
        EXPECT_EQ(SlotCodeFromChoice(o, { false, option, false }, 0), 0);
    EXPECT_EQ(SlotCodeFromChoice(o, { false, 2, true }, 0), 100);
    EXPECT_EQ(SlotCodeFromChoice(o, { false, -1, false }, 33), 0);
}

} // namespace
} // namespace mvd::test
