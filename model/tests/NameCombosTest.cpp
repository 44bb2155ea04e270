/*
 * Tests filling a name combo through a fake target that records each added item and the selected
 * index. Layouts and voices are listed either in list order or sorted caselessly, and one index
 * can be left out. Each item carries its list index, and the current index is the selected entry's
 * position: 0 when the selected layout is left out, -1 for an empty list. Long layout names are
 * cut to 150 characters.
 */
#include "NameCombos.h"

#include "ModelTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace mvd::test {
namespace {

struct TFakeCombo : TNameComboTarget {
    std::vector<std::pair<std::string, int>> Items;
    // -2 is never produced by these fills, so seeing -1 or an index shows the call set it.
    int Current = -2;
    void Clear() override { Items.clear(); }
    void AddItem(const std::string& name, int data) override { Items.emplace_back(name, data); }
    void SetCurrentIndex(int index) override { Current = index; }
};

class NameCombosTest : public ModelTest {
protected:
    void AddLayout(const std::string& name)
    {
        auto layout = std::make_unique<TLayout>();
        layout->LayoutName = name;
        CurrentWork().LayoutList.Add(std::move(layout));
    }
    TFakeCombo combo;
};

TEST_F(NameCombosTest, LayoutsInListOrderOrSortedWithoutTheExcludedOne)
{
    for (const char* name : { "Partitur", "\xD6l", "alt", "Oboe", "Bass" })
        AddLayout(name);
    // A stale entry that must vanish, which shows the fill clears the combo first.
    combo.Items = { { "stale", 9 } };
    // Selected index 3, list order, index 1 left out; Oboe then sits at position 2.
    FillLayoutNameCombo(3, 0, 1, combo);
    EXPECT_EQ(combo.Items,
        (std::vector<std::pair<std::string, int>> {
            { "Partitur", 0 }, { "alt", 2 }, { "Oboe", 3 }, { "Bass", 4 } }));
    EXPECT_EQ(combo.Current, 2);

    // Sorted, with nothing left out: selected layout 1 lands at position 3.
    FillLayoutNameCombo(1, 1, -1, combo);
    EXPECT_EQ(combo.Items,
        (std::vector<std::pair<std::string, int>> {
            { "alt", 2 }, { "Bass", 4 }, { "Oboe", 3 }, { "\xD6l", 1 }, { "Partitur", 0 } }));
    EXPECT_EQ(combo.Current, 3);

    FillLayoutNameCombo(1, 0, 1, combo); // the selected layout is left out: first item
    EXPECT_EQ(combo.Current, 0);
}

TEST_F(NameCombosTest, LayoutNamesAreCutAndEmptyListsSelectNothing)
{
    FillLayoutNameCombo(0, 0, -1, combo);
    EXPECT_TRUE(combo.Items.empty());
    EXPECT_EQ(combo.Current, -1);
    AddLayout(std::string(200, 'L'));
    FillLayoutNameCombo(0, 0, -1, combo);
    // A 200-character name is cut to 150.
    EXPECT_EQ(combo.Items.at(0).first.size(), 150u);
}

TEST_F(NameCombosTest, VoicesShowTheirDisplayNames)
{
    AddVoice(0)->Header.Name = "Tuba";
    AddVoice(0);
    AddVoice(0)->Header.Name = "Fl\xF6te";
    // The selected voice 2 sits at position 1 of the sorted list.
    FillVoiceNameCombo(2, 1, -1, combo);
    ASSERT_EQ(combo.Items.size(), 3u);
    EXPECT_EQ(combo.Items[0].second, 1); // "[Stimme Nr. 2]" sorts before letters
    EXPECT_EQ(combo.Items[1], (std::pair<std::string, int> { "Fl\xF6te", 2 }));
    EXPECT_EQ(combo.Items[2].second, 0);
    EXPECT_EQ(combo.Current, 1);
}

TEST_F(NameCombosTest, CaselessOrderIgnoresAccentsFirst)
{
    EXPECT_LT(CompareNamesCaseless("Oboe", "\xD6l"), 0);
    EXPECT_LT(CompareNamesCaseless("\xD6l", "Orgel"), 0);
    EXPECT_LT(CompareNamesCaseless("Ma\xDF", "Mast"), 0); // "mass"
    EXPECT_EQ(CompareNamesCaseless("ABC", "abc"), 0);
    EXPECT_EQ(CompareNamesCaseless("\xE9t\xE9", "Et\xC9"), 1); // accents break the tie
}

} // namespace
} // namespace mvd::test
