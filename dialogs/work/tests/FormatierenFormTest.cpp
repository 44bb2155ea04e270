// "Formatieren" over a six-bar voice: the option tree and its exclusion
// groups, the set buttons, reset, what OK stores in the parameter set and
// the whole set it hands to the re-format command.
#include "../../kit/tests/DialogTestSupport.h"

#include "FormatCodes.h"
#include "FormatierenForm.h"
#include "Hooks.h"
#include "ObjectNames.h"
#include "ParameterSet.h"
#include "Work.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace mvd {
namespace {

using namespace test;

std::string Codes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes)
        s += static_cast<char>(c);
    return s;
}

class FormatierenFormTest : public DialogTest {
protected:
    TParameterSet& Parameters() { return CurrentWork().ParameterSet; }
    void SetSet(int number, const std::string& codes, uint8_t fill)
    {
        uint8_t* bytes = Parameters().FormatSetBytes(number);
        std::fill(bytes, bytes + FormatSetStoredSize, fill);
        TFormatSet set = FormatSetFromBytes(bytes);
        WriteFormatCodes(set, codes);
        std::copy(set.Stored.begin(), set.Stored.end(), bytes);
    }
    std::string StoredCodes(int number) { return FormatCodesOf(FormatSetByNumber(Parameters(), number)); }
    bool Checked(TFormatierenForm& form, int code)
    {
        return form.formatview->ItemOfCode(code)->checkState(0) == Qt::Checked;
    }
};

TEST_F(FormatierenFormTest, TheTreeMarksAndExcludes)
{
    SetSet(0, Codes({ 19, 7, 9, 12, 5, 5 }), 0);
    TFormatRequest request;
    request.FirstBar = request.LastBar = 3;
    TFormatierenForm form(Parameters(), request, 0);
    EXPECT_TRUE(ObjectNameProblems(&form).isEmpty()) << ObjectNameProblems(&form).join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(form.formatview->topLevelItemCount(), 9);
    EXPECT_EQ(form.formatview->topLevelItem(1)->text(0), QStringLiteral("Balken"));
    EXPECT_TRUE(form.SetButtons[0]->isChecked());
    EXPECT_TRUE(Checked(form, 19) && Checked(form, 7) && Checked(form, 5));
    EXPECT_FALSE(Checked(form, 6));
    // Checking an item applies the groups.
    form.formatview->ItemOfCode(6)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(form.formatview->Codes(), Codes({ 9, 12, 5, 5, 6 }));
    EXPECT_FALSE(Checked(form, 19) || Checked(form, 7));
    // Through the check box of a clicked node: 16 removes 12 and keeps 9.
    form.formatview->setCurrentItem(form.formatview->ItemOfCode(16));
    form.formatviewClick();
    EXPECT_TRUE(form.Causwahl->isVisibleTo(&form));
    EXPECT_FALSE(form.Causwahl->isChecked());
    form.Causwahl->click();
    EXPECT_EQ(form.formatview->Codes(), Codes({ 9, 5, 5, 6, 16 }));
    // A code twice stays checked until both copies are gone.
    form.formatview->ItemOfCode(5)->setCheckState(0, Qt::Unchecked);
    EXPECT_TRUE(Checked(form, 5));
    form.formatview->ItemOfCode(5)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(Checked(form, 5));
    // A heading hides the check box; a double click changes nothing.
    form.formatview->setCurrentItem(form.formatview->topLevelItem(1));
    form.formatviewClick();
    EXPECT_FALSE(form.Causwahl->isVisibleTo(&form));
    const std::string before = form.formatview->Codes();
    form.formatviewDblClick();
    EXPECT_EQ(form.formatview->Codes(), before);
}

TEST_F(FormatierenFormTest, SetButtonsResetAndWhatOkStores)
{
    SetSet(0, Codes({ 1, 2 }), 0x11);
    SetSet(1, Codes({ 3 }), 0x22);
    {
        // Press "Set 2", check 4, OK: only the codes of set 2 change; the
        // request carries set 2's kept bytes and layer flag.
        TFormatRequest request;
        TFormatierenForm form(Parameters(), request, 0);
        form.SetButtons[1]->click();
        EXPECT_FALSE(form.SetButtons[0]->isChecked());
        EXPECT_EQ(form.formatview->Codes(), Codes({ 3 }));
        form.formatview->ItemOfCode(4)->setCheckState(0, Qt::Checked);
        ASSERT_TRUE(PressAndClose(form, form.OKbtn));
        EXPECT_EQ(StoredCodes(1), Codes({ 3, 4 }));
        EXPECT_EQ(StoredCodes(0), Codes({ 1, 2 }));
        const uint8_t* set2 = Parameters().FormatSetBytes(1);
        for (int i = FormatSetCodesSize; i < FormatSetStoredSize; ++i)
            EXPECT_EQ(set2[i], 0x22) << i;
        EXPECT_EQ(FormatCodesOf(FormatSetFromBytes(request.FormatSet.data())), Codes({ 3, 4 }));
        EXPECT_EQ(request.FormatSet[FormatSetUpperLayersOffset], 0x22);
        EXPECT_TRUE(request.RTakte);
    }
    {
        // Releasing the pressed button reloads its set and stores nothing.
        TFormatRequest request;
        TFormatierenForm form(Parameters(), request, 0);
        form.formatview->ItemOfCode(8)->setCheckState(0, Qt::Checked);
        form.SetButtons[0]->click();
        EXPECT_EQ(form.PressedSet(), -1);
        EXPECT_EQ(form.formatview->Codes(), Codes({ 1, 2 }));
        form.formatview->ItemOfCode(8)->setCheckState(0, Qt::Checked);
        ASSERT_TRUE(PressAndClose(form, form.OKbtn));
        EXPECT_EQ(StoredCodes(0), Codes({ 1, 2 }));
        EXPECT_EQ(FormatCodesOf(FormatSetFromBytes(request.FormatSet.data())), Codes({ 1, 2, 8 }));
        EXPECT_EQ(request.FormatSet[FormatSetUpperLayersOffset], 0x11);
    }
    {
        // Reset leaves an empty selection and no set pressed.
        TFormatRequest request;
        TFormatierenForm form(Parameters(), request, 0);
        form.SpeedButton5->click();
        EXPECT_EQ(form.PressedSet(), -1);
        EXPECT_TRUE(form.formatview->Codes().empty());
        ASSERT_TRUE(PressAndClose(form, form.OKbtn));
        EXPECT_EQ(request.FormatSet[0], 0);
        EXPECT_EQ(StoredCodes(0), Codes({ 1, 2 }));
    }
    {
        // Cancel keeps everything.
        const TParameterSet now = Parameters();
        TFormatRequest request;
        TFormatierenForm form(Parameters(), request, 0);
        form.formatview->ItemOfCode(8)->setCheckState(0, Qt::Checked);
        ASSERT_TRUE(PressAndClose(form, form.cancelbtn));
        EXPECT_TRUE(Parameters().Stored == now.Stored);
    }
}

TEST_F(FormatierenFormTest, TheRangeRunsFromTheCursorBarToTheEnd)
{
    TFormatRequest request;
    request.FirstBar = request.LastBar = 5;
    TFormatierenForm form(Parameters(), request, 0);
    EXPECT_FALSE(form.RMarkiert->isEnabled());
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(request.FirstBar, 5);
    EXPECT_EQ(request.LastBar, 6);
}

} // namespace
} // namespace mvd
