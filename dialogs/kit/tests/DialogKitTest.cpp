// The dialog kit: colours as the work stores them, the two unit orders,
// the binder's mixed states and masked writes, field ranges, the modal
// results of the dialog convention and its page memory.
#include "DialogTestSupport.h"

#include "EditZahl.h"
#include "KitWidgets.h"
#include "MixedControls.h"
#include "MvdDialog.h"
#include "SelectionField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace mvd::test {
namespace {

TEST(DialogKitColourTest, ColorRefIsBlueGreenRed)
{
    EXPECT_EQ(ColorRefToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(QColorToColorRef(QColor(0x11, 0x22, 0x33)), 0x00332211u);
    // The byte above blue is not a colour.
    EXPECT_EQ(ColorRefToQColor(0xFF0000FF), QColor(0xFF, 0, 0));
    for (uint32_t c : { 0u, 0x00FFFFFFu, 0x000080FFu })
        EXPECT_EQ(QColorToColorRef(ColorRefToQColor(c)), c);
}

class DialogKitTest : public DialogTest { };

// Page set-up lists pt, mm, cm, in; page items and text blocks pt, cm, mm:
// item 1 is a millimetre in one and a centimetre in the other.
// Each bar-line code has a picture of its own; an open end draws no stroke
// across the staff at its right edge.
TEST_F(DialogKitTest, BarlinePicturesDifferByCode)
{
    const int codes[] = { 0, 1, 2, 3, 6 };
    std::vector<QImage> pictures;
    for (const int code : codes)
        pictures.push_back(BarlineIcon(code).toImage());
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(pictures[a], pictures[b]) << codes[a] << " and " << codes[b];
    const auto inkBetweenLines = [](const QImage& image) {
        // Between the second and third staff line, near the right edge.
        const int x = image.width() - 3;
        const int y = image.height() / 6 * 2 + image.height() / 12;
        return qAlpha(image.pixel(x, y)) > 0;
    };
    EXPECT_FALSE(inkBetweenLines(pictures[0]));
    EXPECT_TRUE(inkBetweenLines(pictures[1]));
}

TEST_F(DialogKitTest, TheTwoUnitOrdersStayApart)
{
    TLengthEdit setup(QStringLiteral("Rand"), TLengthEdit::PageSetupUnits);
    TLengthEdit item(QStringLiteral("Abstand"), TLengthEdit::PageItemUnits);
    EXPECT_EQ(setup.UnitBox()->itemText(1), QStringLiteral("mm"));
    EXPECT_EQ(item.UnitBox()->itemText(1), QStringLiteral("cm"));
    struct Case {
        TLengthEdit* edit;
        int unit;
        const char* text;
        int points;
    } cases[] = { { &setup, 1, "5", 14 }, { &setup, 2, "2", 57 }, { &item, 2, "5", 14 }, { &item, 1, "2", 57 } };
    for (const Case& c : cases) {
        c.edit->SetUnit(c.unit);
        c.edit->Edit()->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(std::lround(c.edit->Points()), c.points) << c.edit->objectName().toStdString() << " " << c.text;
    }
    // Shown in the other unit, the length stays.
    setup.SetUnit(0);
    setup.SetPoints(72);
    setup.SetUnit(3);
    EXPECT_EQ(setup.Edit()->text(), QStringLiteral("1,00"));
}

// A check box bound to a bit: shared values fill it, differing ones gray
// it, a grayed box writes nothing and a set one writes only its bit.
TEST_F(DialogKitTest, BoundCheckBoxWritesOnlyItsBitAndOnlyWhenDefined)
{
    TScoreElement* a = AddSymbol(0, KindSlurStart);
    TScoreElement* b = AddSymbol(1, KindSlurStart);
    SetElementByte(a, 6, 0x41);
    SetElementByte(b, 6, 0xC0);
    QCheckBox box;
    TSelectionField field(&box, BitAccess(6, 0));
    field.Fill(&Selection);
    EXPECT_EQ(box.checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(field.Write(&Selection));
    EXPECT_EQ(GetElementByte(a, 6), 0x41);
    EXPECT_EQ(GetElementByte(b, 6), 0xC0);
    box.setCheckState(Qt::Checked);
    EXPECT_TRUE(field.Write(&Selection));
    EXPECT_EQ(GetElementByte(a, 6), 0x41);
    EXPECT_EQ(GetElementByte(b, 6), 0xC1);

    TSelectionField high(&box, BitAccess(6, 6));
    high.Fill(&Selection);
    EXPECT_EQ(box.checkState(), Qt::Checked);
    box.setCheckState(Qt::Unchecked);
    high.Write(&Selection);
    EXPECT_EQ(GetElementByte(a, 6), 0x01);
    EXPECT_EQ(GetElementByte(b, 6), 0x81);
}

// A masked field shows its bits shifted down, takes its width as range
// and leaves every other bit of each element alone.
TEST_F(DialogKitTest, BitFieldsKeepTheOtherBitsOfEachElement)
{
    TScoreElement* a = AddSymbol(0, KindBracketStart);
    TScoreElement* b = AddSymbol(1, KindBracketStart);
    SetElementByte(a, 8, 5 << 3 | 1);
    SetElementByte(b, 8, 5 << 3 | 2);
    TEditZahl edit;
    TSelectionField field(&edit, BitsAccess(8, 0xF8));
    field.Fill(&Selection);
    EXPECT_EQ(edit.text(), QStringLiteral("5"));
    EXPECT_EQ(static_cast<int>(edit.MaxValue()), 31);
    // Typed beyond the field, limited on leaving: nothing wraps.
    TypeAndLeave(&edit, QStringLiteral("40"));
    EXPECT_EQ(edit.text(), QStringLiteral("31"));
    field.Write(&Selection);
    EXPECT_EQ(GetElementByte(a, 8), 31 << 3 | 1);
    EXPECT_EQ(GetElementByte(b, 8), 31 << 3 | 2);

    TSelectionField style(&edit, BitsAccess(8, 0x07));
    style.Fill(&Selection);
    EXPECT_TRUE(edit.Empty());
    EXPECT_FALSE(style.Write(&Selection));
    EXPECT_EQ(GetElementByte(a, 8) & 7, 1);
}

// Every field shows its stored value, limited to the field's range: bytes
// 0 to 255, "128 - x" fields -127 to 128; an untouched edit writes back
// what it read.
TEST_F(DialogKitTest, FieldRangesAndStoredValues)
{
    TScoreElement* a = AddSymbol(0, KindArrow);
    SetElementByte(a, 7, 200);
    SetElementByte(a, 10, 1);
    TEditZahl byteEdit;
    TSelectionField byteField(&byteEdit, ByteAccess(7));
    byteField.Fill(&Selection);
    EXPECT_EQ(byteEdit.text(), QStringLiteral("200"));
    TypeAndLeave(&byteEdit, QStringLiteral("300"));
    EXPECT_EQ(byteEdit.text(), QStringLiteral("255"));
    byteField.Write(&Selection);
    EXPECT_EQ(GetElementByte(a, 7), 255);

    TEditZahl complementEdit;
    TSelectionField complement(&complementEdit, ComplementAccess(10));
    complement.Fill(&Selection);
    EXPECT_EQ(complementEdit.text(), QStringLiteral("127"));
    complement.Write(&Selection);
    EXPECT_EQ(GetElementByte(a, 10), 1);
    TypeAndLeave(&complementEdit, QStringLiteral("-200"));
    EXPECT_EQ(complementEdit.text(), QStringLiteral("-127"));
    complement.Write(&Selection);
    EXPECT_EQ(GetElementByte(a, 10), 255);
}

// Lists, radio groups and sliders in their mixed states write nothing;
// a moved slider shows its ticks again and writes.
TEST_F(DialogKitTest, MixedListsGroupsAndSlidersWriteNothing)
{
    TScoreElement* a = AddSymbol(0, KindBellowsLine);
    TScoreElement* b = AddSymbol(1, KindBellowsLine);
    SetElementByte(a, 7, 1);
    SetElementByte(b, 7, 2);
    QComboBox combo;
    combo.addItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    TSelectionField comboField(&combo, ByteAccess(7));
    comboField.Fill(&Selection);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_FALSE(comboField.Write(&Selection));

    TRadioGroup group(QStringLiteral("Gruppe"), QStringLiteral("Gruppe"), { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    TSelectionField groupField(&group, ByteAccess(7));
    groupField.Fill(&Selection);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.Button(1)->objectName(), QStringLiteral("Gruppe1"));
    EXPECT_FALSE(groupField.Write(&Selection));

    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 7);
    TSelectionField sliderField(&slider, ByteAccess(7));
    sliderField.Fill(&Selection);
    EXPECT_TRUE(IsMixed(&slider));
    EXPECT_FALSE(sliderField.Write(&Selection));
    EXPECT_EQ(GetElementByte(a, 7), 1);
    EXPECT_EQ(GetElementByte(b, 7), 2);

    // A value no item shows leaves the list without a choice.
    SetElementByte(b, 7, 1);
    TSelectionField listed(&combo, ByteAccess(7), { 0, 2, 4 });
    listed.Fill(&Selection);
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.setCurrentIndex(2);
    listed.Write(&Selection);
    EXPECT_EQ(GetElementByte(a, 7), 4);
    EXPECT_EQ(GetElementByte(b, 7), 4);
}

class ProbeDialog : public TMvdDialog {
public:
    ProbeDialog()
    {
        setObjectName(QStringLiteral("ProbeForm"));
        Pages = new QTabWidget(this);
        Pages->setObjectName(QStringLiteral("PageControl1"));
        for (const char* name : { "Allgemein", "Details", "Extra" }) {
            auto* page = new QWidget(Pages);
            page->setObjectName(QString::fromLatin1(name));
            Pages->addTab(page, QString::fromLatin1(name));
        }
        Body()->addWidget(Pages);
    }
    bool Refuse = false;
    int Stored = 0;
    QTabWidget* Pages;

protected:
    bool StoreValues() override
    {
        if (Refuse)
            return false;
        ++Stored;
        StorePage(Pages);
        return true;
    }
};

// OK, "<< Zurück" and "Schließen" store and end with 1, 7 and 6; Cancel
// ends with 2 without storing; a refused store keeps the dialog open.
TEST_F(DialogKitTest, ModalResultsOfTheButtons)
{
    {
        ProbeDialog d;
        EXPECT_EQ(d.OKbtn->text(), QStringLiteral("OK"));
        EXPECT_EQ(d.cancelbtn->text(), QStringLiteral("Abbrechen"));
        EXPECT_FALSE(d.windowFlags() & Qt::WindowContextHelpButtonHint);
        d.open();
        d.OKbtn->click();
        EXPECT_EQ(d.result(), mrOk);
        EXPECT_EQ(d.Stored, 1);
    }
    {
        ProbeDialog d;
        d.SetWizardStep(2, 3, QStringLiteral("Stimmen"), true);
        EXPECT_EQ(d.OKbtn->text(), QStringLiteral("Weiter >>"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Schritt 2/3: Stimmen"));
        EXPECT_FALSE(d.Zurueckbtn->isHidden());
        d.open();
        d.Zurueckbtn->click();
        EXPECT_EQ(d.result(), mrNo);
        EXPECT_EQ(d.Stored, 1);
    }
    {
        ProbeDialog d;
        d.ShowCloseButton();
        d.open();
        d.Schliessenbtn->click();
        EXPECT_EQ(d.result(), mrYes);
    }
    {
        ProbeDialog d;
        d.open();
        d.cancelbtn->click();
        EXPECT_EQ(d.result(), mrCancel);
        EXPECT_EQ(d.Stored, 0);
    }
    {
        ProbeDialog d;
        d.Refuse = true;
        d.open();
        d.OKbtn->click();
        EXPECT_TRUE(d.isVisible());
        d.Refuse = false;
        d.cancelbtn->click();
    }
}

// Every dialog opens wholly on its screen, the kit's and plain ones alike:
// one placed across the screen's edge is moved in, one larger than the
// screen is made smaller; one whose contents need more than the screen
// keeps its top left corner on it.
TEST_F(DialogKitTest, DialogsOpenWhollyOnTheScreen)
{
    InstallDialogPlacement();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        ProbeDialog d;
        d.resize(area.width() + 300, area.height() + 200);
        d.move(area.left() + 100, area.top() + 50);
        d.open();
        EXPECT_TRUE(area.contains(d.frameGeometry())) << d.frameGeometry().x() << "," << d.frameGeometry().width();
        d.cancelbtn->click();
    }
    {
        QDialog d;
        d.resize(200, 120);
        d.move(area.right() - 50, area.bottom() - 30);
        d.show();
        EXPECT_TRUE(area.contains(d.frameGeometry())) << d.frameGeometry().x() << "," << d.frameGeometry().y();
        EXPECT_EQ(d.size(), QSize(200, 120));
    }
    {
        QDialog d;
        d.setMinimumSize(area.width() + 40, 100);
        d.resize(area.width() + 40, 100);
        d.move(area.left() - 70, area.top() + 20);
        d.show();
        EXPECT_TRUE(area.contains(d.frameGeometry().topLeft())) << d.frameGeometry().x();
        EXPECT_GT(d.width(), area.width());
    }
}

// The page confirmed last opens again while the setting is on.
TEST_F(DialogKitTest, PageMemoryFollowsTheSetting)
{
    for (bool remember : { true, false }) {
        ClearDialogPageMemory();
        ProgramSettings.RememberDialogPages = remember;
        {
            ProbeDialog d;
            d.open();
            d.Pages->setCurrentIndex(2);
            d.OKbtn->click();
        }
        ProbeDialog again;
        again.RestorePage();
        EXPECT_EQ(again.Pages->currentIndex(), remember ? 2 : 0) << remember;
    }
}

// The choosers go through the hooks; nothing answered, nothing changes.
TEST_F(DialogKitTest, ChoosersGoThroughTheHooks)
{
    TFontRec font;
    font.Name = "Arial";
    EXPECT_FALSE(ChooseFont(font));
    EXPECT_EQ(font.Name, "Arial");
    TFontRec chosen;
    chosen.Name = "Times New Roman";
    chosen.Size = -12;
    FontAnswer = chosen;
    EXPECT_TRUE(ChooseFont(font));
    EXPECT_EQ(font.Name, "Times New Roman");
    uint32_t colour = 5;
    EXPECT_FALSE(ChooseColour(colour));
    EXPECT_EQ(colour, 5u);
    ColourAnswer = 0x00FF8000;
    EXPECT_TRUE(ChooseColour(colour));
    EXPECT_EQ(colour, 0x00FF8000u);
    EXPECT_EQ(FontChooserOpened, 2);
    EXPECT_EQ(ColourChooserOpened, 2);
}

} // namespace
} // namespace mvd::test
