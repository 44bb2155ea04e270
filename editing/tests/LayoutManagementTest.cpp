// Deleting a layout takes its own elements and offsets with it and moves
// those of later layouts down with their layout; the figures the layout
// dialogs show.
#include "../../model/tests/ModelTestSupport.h"

#include "Layout.h"
#include "LayoutManagement.h"
#include "SystemDef.h"

namespace mvd::test {
namespace {

class LayoutManagementTest : public ModelTest {
protected:
    void AddLayouts(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto layout = std::make_unique<TLayout>();
            layout->LayoutName = "L" + std::to_string(i);
            CurrentWork().LayoutList.Add(std::move(layout));
        }
    }
    // A dynamics mark of the layout (-1: shown in every layout) in bar 0.
    static TScoreElement* Mark(TVoice* voice, int layout)
    {
        TScoreElement* e = AddElement(voice->Bars[0], KindDynamics, 0);
        if (layout >= 0) {
            SetLayoutSpecific(e, true);
            e->LayoutIndex = layout;
        }
        return e;
    }
    static void Offset(TVoice* voice, int layout, int value)
    {
        TLayoutOffset o;
        o.ElementId = 1;
        o.LayoutIndex = layout;
        o.Offset = value;
        voice->Offsets.push_back(o);
    }
    // "layout:offset" of each offset, in order.
    static std::vector<std::string> Offsets(const TVoice* voice)
    {
        std::vector<std::string> out;
        for (const TLayoutOffset& o : voice->Offsets)
            out.push_back(std::to_string(o.LayoutIndex) + ":" + std::to_string(o.Offset));
        return out;
    }
    // The layout index of each layout-specific mark, -1 for the others.
    static std::vector<int> Marks(const TVoice* voice)
    {
        std::vector<int> out;
        for (int i = 0; i < voice->Bars[0]->Elements.Count(); ++i) {
            const TScoreElement* e = voice->Bars[0]->Elements[i];
            out.push_back(IsLayoutSpecific(e) ? e->LayoutIndex : -1);
        }
        return out;
    }
};

TEST_F(LayoutManagementTest, DeletingALayoutTakesItsElementsAndOffsetsAndRenumbersLaterOnes)
{
    struct Case {
        int layouts;
        int deleted;
        std::vector<int> marks;
        std::vector<std::string> offsets;
    };
    // Each layout has one mark and one offset (its index x 10); one mark
    // belongs to no layout.
    const Case cases[] = {
        { 1, 0, { -1 }, {} },
        { 2, 0, { -1, 0 }, { "0:10" } },
        { 3, 0, { -1, 0, 1 }, { "0:10", "1:20" } },
        { 3, 1, { -1, 0, 1 }, { "0:0", "1:20" } },
        { 3, 2, { -1, 0, 1 }, { "0:0", "1:10" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layouts) + " layouts, deleting " + std::to_string(c.deleted));
        ResetModelForTest();
        TVoice* voice = AddVoice(2);
        AddLayouts(c.layouts);
        Mark(voice, -1);
        for (int l = 0; l < c.layouts; ++l) {
            Mark(voice, l);
            Offset(voice, l, l * 10);
        }
        Cursor.LastLayout = c.layouts - 1;
        ASSERT_TRUE(DeleteLayout(CurrentWork(), c.deleted));
        EXPECT_EQ(CurrentWork().LayoutList.Count(), c.layouts - 1);
        EXPECT_EQ(Marks(voice), c.marks);
        EXPECT_EQ(Offsets(voice), c.offsets);
        EXPECT_EQ(Cursor.LastLayout, c.layouts - 2);
    }
}

TEST_F(LayoutManagementTest, TheLastLayoutShownFollowsItsLayoutThroughADeletion)
{
    struct Case {
        int layouts, last, deleted, expected;
    };
    const Case cases[] = {
        { 3, 2, 0, 1 }, // the layout shown last moves down with its index
        { 3, 0, 2, 0 }, // a later deletion leaves it alone
        { 3, 1, 1, 1 }, // deleted: the layout now at its place
        { 3, 2, 2, 1 }, // deleted at the end: the one before it
        { 1, 0, 0, -1 },
        { 2, 7, 0, 0 }, // a stored index out of range is clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.layouts) + " layouts, last " + std::to_string(c.last) + ", deleting "
            + std::to_string(c.deleted));
        ResetModelForTest();
        AddVoice(1);
        AddLayouts(c.layouts);
        Cursor.LastLayout = c.last;
        ASSERT_TRUE(DeleteLayout(CurrentWork(), c.deleted));
        EXPECT_EQ(Cursor.LastLayout, c.expected);
    }
}

TEST_F(LayoutManagementTest, APageFileNameNamesNoFolder)
{
    const std::pair<std::string, std::string> cases[] = {
        { "Chor/Orchester", "Chor_Orchester" },
        { "a\\b", "a_b" },
        { "Tab\tNeu\x7F", "Tab_Neu_" },
        { "", "Seite" },
        { "Sch\xF6n..", "Sch\xF6n.." }, // Windows-1252 letters stay
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(PageFileName(name), expected) << name;
}

TEST_F(LayoutManagementTest, AnIndexOutsideTheListDeletesNothing)
{
    AddVoice(1);
    AddLayouts(1);
    EXPECT_FALSE(DeleteLayout(CurrentWork(), 1));
    EXPECT_FALSE(DeleteLayout(CurrentWork(), -1));
    EXPECT_EQ(CurrentWork().LayoutList.Count(), 1);
}

TEST_F(LayoutManagementTest, CountsOfTheParameterDialog)
{
    TLayout layout;
    auto add = [&](int kind, TLayoutItemPayload payload) {
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = static_cast<uint8_t>(kind);
        item->Payload = std::move(payload);
        layout.Items.Add(std::move(item));
    };
    TSystemLine four;
    four.BarEntries.resize(4);
    TSystemLine five;
    five.BarEntries.resize(5);
    five.BarEntries[2].BarsCovered = 3; // a multi-bar rest counts once
    add(ItemSystemLine, four);
    add(ItemTextBlock, TTextBlockItem {});
    add(ItemSystemLine, five);
    TTextBlockPlacement flowing;
    TTextBlockPlacement fixed;
    fixed.Flags = 1;
    add(ItemRichText, flowing);
    add(ItemRichText, fixed);
    const TLayoutCounts counts = CountLayoutItems(layout);
    EXPECT_EQ(counts.SystemLines, 2);
    EXPECT_EQ(counts.TextBlocks, 2);
    EXPECT_EQ(counts.Bars, 9);
}

TEST_F(LayoutManagementTest, WorkingTimeShowsTotalHours)
{
    const std::pair<int32_t, const char*> cases[] = {
        { 0, "00:00" }, { 59, "00:00" }, { 3660, "01:01" }, { 25 * 3600, "25:00" }, { 100 * 3600 + 120, "100:02" },
        { -5, "00:00" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(WorkingTimeText(seconds), text) << seconds;
}

TEST_F(LayoutManagementTest, StaffCountsListEachCountOnce)
{
    TLayout layout;
    for (int staves : { 4, 8, 4 }) {
        auto sheet = CreateItemSystemDef();
        for (int s = 0; s < staves; ++s)
            sheet->Staves.Add(std::make_unique<TStaffEntry>());
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemSheetUse;
        item->Payload = std::move(sheet);
        layout.Items.Add(std::move(item));
    }
    EXPECT_EQ(LayoutStaffCountsText(layout), " 4 8 ");
    EXPECT_EQ(LayoutStaffCountsText(TLayout()), " ");
}

} // namespace
} // namespace mvd::test
