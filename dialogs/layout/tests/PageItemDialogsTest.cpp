// The page-item dialogs, page settings and layout templates with their
// commands: typed values with either decimal mark and their limits, where
// new items go, refused pictures, the page set-up a command edits, and the
// template files the management writes.
#include "../../kit/tests/DialogTestSupport.h"

#include "BufferList.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "LayoutOpeners.h"
#include "LayoutTemplateForms.h"
#include "PageBreaking.h"
#include "PageItemDialogs.h"
#include "PageItemForms.h"
#include "PageItemOpeners.h"
#include "PageSetupPanel.h"
#include "SeiteneinstellungenForm.h"
#include "Settings.h"
#include "SideFiles.h"
#include "SystemDef.h"
#include "WorkSaving.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

// Looks a child up by its object name; if it is missing, the test fails with that name in the
// message.
template <typename T>
T* Child(QObject* parent, const char* name)
{
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Clicks the button found by its object name, as a user would. Set up through OnNextDialog, this
// drives a dialog that a command opens and waits on.
void Press(QDialog* dialog, const char* button)
{
    Child<QPushButton>(dialog, button)->click();
}

// Wraps a payload in a layout item. The kind is cut to a byte, so callers pass the item constants.
template <typename T>
std::unique_ptr<TLayoutItem> MakeItem(int kind, T payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = static_cast<uint8_t>(kind);
    item->Payload = std::move(payload);
    return item;
}

// Encodes a small 8 by 6 picture filled with one colour as JPEG. The picture test compares the
// stored bytes with a second call, so both calls must give the same bytes.
std::vector<uint8_t> JpegBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg");
    return std::vector<uint8_t>(data.begin(), data.end());
}

class PageItemDialogsTest : public DialogTest {
protected:
    // Each run works in its own temporary folder named after the process id, and the template
    // folder setting Folders[2] points there for the test. Yes/no questions are recorded and
    // answered yes. A layout named L becomes current layout 0, so commands act on Layout.
    void SetUp() override
    {
        DialogTest::SetUp();
        folder = fs::temp_directory_path() / ("mvd-pageitems-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        savedFolder = Settings.Folders[2];
        Settings.Folders[2] = folder.string();
        MainWindowHooks().AskYesNo = [this](const std::string& text) {
            Questions.push_back(text);
            return true;
        };
        auto layout = std::make_unique<TLayout>();
        layout->LayoutName = "L";
        Layout = CurrentWork().LayoutList.Add(std::move(layout));
        Cursor.CurrentLayout = 0;
    }
    void TearDown() override
    {
        // Puts the folder setting back and resets the page-item dialog hooks, so a hook such as
        // ShowTemplate set in one test cannot reach the next.
        fs::remove_all(folder);
        Settings.Folders[2] = savedFolder;
        PageItemDialogs() = TPageItemDialogs();
        DialogTest::TearDown();
    }
    // Three manual breaks (page breaking keeps them) numbered in their
    // third byte, the current item the
    // middle one.
    void ThreeItems()
    {
        for (uint8_t i = 0; i < 3; ++i)
            Layout->Items.Add(MakeItem(ItemPageBreak, TPageBreakItem { 1, 0, i }));
        Cursor.aktzeile = 1;
    }
    // Kinds of the current layout's items in order, so a whole list can be compared at once.
    std::vector<int> Kinds() const
    {
        std::vector<int> kinds;
        for (const auto& item : Layout->Items)
            kinds.push_back(item->Kind);
        return kinds;
    }
    // Writes the bytes as a file in the test folder and returns its path; a failed save fails the
    // test.
    std::string WriteFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        const fs::path path = folder / name;
        TMemoryStream s(bytes);
        EXPECT_TRUE(SaveStreamToFile(s, path.string()));
        return path.string();
    }

    fs::path folder;
    // Folders[2] as it was before the test, put back in TearDown.
    std::string savedFolder;
    TLayout* Layout = nullptr;
    // Texts passed to the yes/no hook, in order.
    std::vector<std::string> Questions;
};

TEST_F(PageItemDialogsTest, MarkDialog)
{
    TLayoutItemList items;
    for (int id : { 4, 7 }) {
        // The sheets with ids 4 and 7 are added in this order, so sheet 7 is at index 1 of the
        // list.
        auto sheet = CreateItemSystemDef();
        InitSystemDefDefaults(sheet.get());
        sheet->Id = static_cast<uint8_t>(id);
        sheet->Name = "Bogen " + std::to_string(id);
        items.Add(MakeItem(ItemSheetUse, std::move(sheet)));
    }
    TSectionMarker mark;
    mark.SheetId = 7;
    mark.Number = 3;
    {
        TMarkeForm form(mark, items);
        form.FormShow();
        // SheetId 7 selects the second entry, and a nonzero Number checks RSatznummer and shows 3.
        EXPECT_EQ(form.Clobs->currentIndex(), 1);
        EXPECT_TRUE(form.RSatznummer->isChecked());
        EXPECT_EQ(form.Ssatznummer->value(), 3);
        // The byte keeps no more than 255.
        form.Ssatznummer->setValue(300);
        EXPECT_EQ(form.Ssatznummer->value(), 255);
        // The sheet is written at once; Cancel keeps it.
        form.Clobs->setCurrentIndex(0);
        EXPECT_TRUE(PressAndClose(form, form.cancelbtn));
    }
    // Index 0 is sheet 4, written although the dialog was cancelled; Number stays 3 because only
    // the sheet is written at once.
    EXPECT_EQ(mark.SheetId, 4);
    EXPECT_EQ(mark.Number, 3);
    {
        TMarkeForm form(mark, items);
        form.FormShow();
        // Ralle in place of a set number is stored as Number 0 on OK.
        form.Ralle->setChecked(true);
        EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    }
    EXPECT_EQ(mark.Number, 0);
    ClearLayoutItems(&items);
}

// New spaces, indents and pictures go before or after the current item.
TEST_F(PageItemDialogsTest, InsertingSpacesAndIndents)
{
    // Each case types a distance and picks a side. tenths is the stored value, ten per typed unit,
    // and index is where the new space lands among the four items.
    struct Case {
        const char* typed;
        bool after;
        int32_t tenths;
        int index;
    };
    // With the current item at 1, before puts the space at index 1 and after puts it at 2. "12,5"
    // and "12.5" both give 125, so either decimal mark works; "-3" gives -30, so negative
    // distances are taken.
    const Case cases[] = { { "12,5", false, 125, 1 }, { "12.5", true, 125, 2 }, { "-3", false, -30, 1 } };
    for (const Case& c : cases) {
        ClearLayoutItems(&Layout->Items);
        ThreeItems();
        OnNextDialog([&c](QDialog* d) {
            Child<QLineEdit>(d, "EVertAbst")->setText(QString::fromLatin1(c.typed));
            Child<QRadioButton>(d, c.after ? "RNachAktZeile" : "RVorAktZeile")->setChecked(true);
            Press(d, "OKbtn");
        });
        Leerraum_Einfuegen_ActnExecute(nullptr);
        ASSERT_EQ(Layout->Items.Count(), 4) << c.typed;
        const TVerticalSpace* space = Layout->Items[c.index]->As<TVerticalSpace>();
        ASSERT_NE(space, nullptr) << c.typed;
        EXPECT_EQ(space->Space, c.tenths) << c.typed;
        // Every accepted insert leaves this caption on the last undo step.
        EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "Abstand ver\xE4ndern");
    }

    // A space beyond its field or no number: a message, the dialog stays.
    ClearLayoutItems(&Layout->Items);
    ThreeItems();
    // Records, after each refused OK, whether the dialog is still open; Cancel closes it at the
    // end.
    std::vector<bool> stayedOpen;
    OnNextDialog([&](QDialog* d) {
        for (const char* typed : { "5000", "viel" }) {
            Child<QLineEdit>(d, "EVertAbst")->setText(QString::fromLatin1(typed));
            Press(d, "OKbtn");
            stayedOpen.push_back(d->isVisible());
        }
        Press(d, "cancelbtn");
    });
    Leerraum_Einfuegen_ActnExecute(nullptr);
    // Each refusal showed one message and kept the dialog, and the cancelled dialog inserted
    // nothing.
    EXPECT_EQ(stayedOpen, std::vector<bool>({ true, true }));
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Layout->Items.Count(), 3);

    OnNextDialog([](QDialog* d) {
        // 20,5 and 3 are stored in tenths as 205 and 30. RAbDieserZeile stores Permanent 1, and
        // the indent lands at index 1, in front of the current item.
        Child<QLineEdit>(d, "Elinks")->setText(QStringLiteral("20,5"));
        Child<QLineEdit>(d, "Erechts")->setText(QStringLiteral("3"));
        Child<QRadioButton>(d, "RAbDieserZeile")->setChecked(true);
        Press(d, "OKbtn");
    });
    Layoutzeile_Einruecken_ActnExecute(nullptr);
    ASSERT_EQ(Layout->Items.Count(), 4);
    const TIndentItem* indent = Layout->Items[1]->As<TIndentItem>();
    ASSERT_NE(indent, nullptr);
    EXPECT_EQ(indent->Left, 205);
    EXPECT_EQ(indent->Right, 30);
    EXPECT_EQ(indent->Permanent, 1);
}

TEST_F(PageItemDialogsTest, InsertingPictures)
{
    // A real JPEG and a text file with the .jpg ending, so a file is judged by its content, not by
    // its name.
    const std::string jpeg = WriteFile("bild.jpg", JpegBytes());
    const std::string text = WriteFile("text.jpg", { 'k', 'e', 'i', 'n', ' ', 'B', 'i', 'l', 'd' });
    struct Case {
        std::string file;
        const char* button;
        const char* message; // nullptr: inserted
    };
    // The cases are a missing file, a file that is no picture, and a good JPEG inserted after the
    // last item with NachzeileBtn.
    const Case cases[] = {
        { (folder / "fehlt.jpg").string(), "Vorzeilebtn", "Angegebene Datei konnte nicht geladen werden!" },
        { text, "Vorzeilebtn", "Bilddatei kann nicht eingelesen werden!" },
        { jpeg, "NachzeileBtn", nullptr },
    };
    for (const Case& c : cases) {
        ClearLayoutItems(&Layout->Items);
        ThreeItems();
        Cursor.aktzeile = 2; // the last item
        Messages.clear();
        // A refused picture must leave the undo list as long as it was.
        const int undoBefore = UndoList().Count();
        OnNextDialog([&c](QDialog* d) {
            Child<QLineEdit>(d, "Afilename")->setText(QString::fromStdString(c.file));
            // 5 mm above the picture is 5 / 25.4 × 72 ≈ 14.17 pt, stored as 14.
            Child<QLineEdit>(d, "Eplatzoben")->setText(QStringLiteral("5"));
            Child<QComboBox>(d, "Eplatzoben_einheit")->setCurrentIndex(2); // mm
            Press(d, c.button);
        });
        Bild_Einfuegen_ActnExecute(nullptr);
        if (c.message) {
            EXPECT_EQ(Layout->Items.Count(), 3) << c.file;
            EXPECT_EQ(UndoList().Count(), undoBefore) << c.file;
            ASSERT_FALSE(Messages.empty()) << c.file;
            EXPECT_EQ(Messages.back(), c.message);
            continue;
        }
        ASSERT_EQ(Layout->Items.Count(), 4);
        // After the last item, index 2, the picture becomes the fourth item, index 3.
        const TPictureItem* picture = Layout->Items[3]->As<TPictureItem>();
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->SpaceBefore, 14);
        EXPECT_EQ(picture->Height, 100);
        // Value holds the mm index 2 chosen for the space above; the parameter test below shows
        // the height unit kept from bit 2 upward.
        EXPECT_EQ(picture->Value, 2);
        // The stored picture is the file's JPEG bytes as read, compared with a fresh encoding.
        EXPECT_EQ(picture->Jpeg, JpegBytes());
        EXPECT_EQ(UndoList()[UndoList().Count() - 1]->Caption, "Bild einf\xFCgen");
    }

    // Shown again in change mode: 14 pt in mm is 5 again.
    TBildForm form;
    // Mode 1 reopens the inserted picture for a change: the insert buttons are hidden and OK shows
    // in their place.
    form.Mode = 1;
    form.Picture = *Layout->Items[3]->As<TPictureItem>();
    form.FormShow();
    // 14 pt back in mm is 14 / 72 × 25.4 ≈ 4.94, shown as 5.
    EXPECT_EQ(form.Eplatzoben->text(), QStringLiteral("5"));
    EXPECT_FALSE(form.Vorzeilebtn->isVisibleTo(&form));
    EXPECT_TRUE(form.OKbtn->isVisibleTo(&form));
    form.Eplatzhoehe_einheit->setCurrentIndex(1); // cm
    // 40000 cm lies far beyond the height field, so OK is refused and the form stays open.
    form.Eplatzhoehe->setText(QStringLiteral("40000"));
    EXPECT_FALSE(PressAndClose(form, form.OKbtn));
    // The limit is named in the unit shown beside the field.
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back(), "Bitte eine L\xE4nge von h\xF6" "chstens 1155,90 cm eingeben!");
}

TEST_F(PageItemDialogsTest, PageSettingsForm)
{
    TSeiteneinstellungenForm form;
    // Index 4 is a fixed format, so the size fields show its 595 by 841 pt and are disabled.
    form.Page.FormatIndex = 4; // A4 quer
    form.Page.MarginUnit = 0;
    form.Page.TopMargin = form.Page.BottomMargin = form.Page.LeftMargin = form.Page.RightMargin = 57;
    form.Page.Bytes22 = { 1, 2, 3, 4, 5 };
    form.FormShow();
    EXPECT_EQ(form.Panel->ELaenge->text(), QStringLiteral("595"));
    EXPECT_EQ(form.Panel->EBreite->text(), QStringLiteral("841"));
    EXPECT_FALSE(form.Panel->ELaenge->isEnabled());
    // A change of the size unit converts the shown values: 595 pt ≈ 210 mm and 841 pt ≈ 297 mm.
    form.Panel->einheit_formatbox->setCurrentIndex(1); // mm
    EXPECT_EQ(form.Panel->ELaenge->text(), QStringLiteral("210"));
    EXPECT_EQ(form.Panel->EBreite->text(), QStringLiteral("297"));
    // 57 pt is 57 / 72 × 2.54 ≈ 2.01 cm. The check swaps the decimal comma for a point, so either
    // mark passes.
    form.Panel->seitenraenderbox->setCurrentIndex(2); // cm
    EXPECT_EQ(form.Panel->ESeitenrOb->text().replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("2.01"));
    form.Panel->seitenraenderbox->setCurrentIndex(0);
    EXPECT_EQ(form.Panel->ESeitenrOb->text(), QStringLiteral("57"));

    form.Panel->CSeitenformat->setCurrentIndex(0); // frei
    // Index 0, the free format, enables the size fields for typing.
    EXPECT_TRUE(form.Panel->ELaenge->isEnabled());
    form.Panel->einheit_formatbox->setCurrentIndex(0);
    form.Panel->ELaenge->setText(QStringLiteral("600"));
    form.Panel->EBreite->setText(QStringLiteral("210,0"));
    // With the free format, a unit change keeps the typed numbers and reads them in the new unit.
    // On OK, 600 mm gives 600 / 25.4 × 72 ≈ 1701 pt and 210,0 mm gives ≈ 595 pt.
    form.Panel->einheit_formatbox->setCurrentIndex(1); // mm: the typed numbers stay
    EXPECT_EQ(form.Panel->ELaenge->text(), QStringLiteral("600"));
    form.Panel->ESeitenrLi->setText(QStringLiteral("1.5"));
    form.Panel->EZaehlgBeginnBeiSeit->setText(QStringLiteral("0"));
    form.Panel->XDoppelsLayout->setChecked(true);
    // Refused: no number, a negative one and one the field cannot hold.
    for (const char* typed : { "breit", "-2", "30000" }) {
        form.Panel->ELaenge->setText(QString::fromLatin1(typed));
        // Each refused value keeps the form open.
        EXPECT_FALSE(PressAndClose(form, form.OKbtn)) << typed;
    }
    form.Panel->ELaenge->setText(QStringLiteral("600"));
    EXPECT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.Page.PageHeight, 1701);
    EXPECT_EQ(form.Page.PageWidth, 595);
    EXPECT_EQ(form.Page.FormatIndex, 0);
    // SizeUnit keeps index 1, the mm chosen for the size fields.
    EXPECT_EQ(form.Page.SizeUnit, 1);
    EXPECT_EQ(form.Page.LeftMargin, 2); // 1.5 pt, half to even
    EXPECT_EQ(form.Page.FirstPage, 0);
    EXPECT_EQ(form.Page.DoubleSided, 1);
    // Bytes22 is not on the form and passes through OK unchanged.
    EXPECT_EQ(form.Page.Bytes22, (std::array<uint8_t, 5> { 1, 2, 3, 4, 5 }));
}

// An emptied margin is refused with the range in the unit shown beside it,
// and the largest number named there is taken.
TEST_F(PageItemDialogsTest, RefusedMarginNamesTheUnitShown)
{
    // 65535 pt is the largest margin. The other rows name the same limit in mm, cm and in (65535 /
    // 72 ≈ 910,21 in), with a decimal comma.
    const struct {
        int Unit;
        const char* Message;
        const char* Largest;
    } cases[] = {
        { 0, "Bitte eine Zahl von 0 bis 65535 pt eingeben!", "65535" },
        { 1, "Bitte eine Zahl von 0 bis 23119 mm eingeben!", "23119" },
        { 2, "Bitte eine Zahl von 0 bis 2311,90 cm eingeben!", "2311,90" },
        { 3, "Bitte eine Zahl von 0 bis 910,21 in eingeben!", "910,21" },
    };
    for (const auto& c : cases) {
        TSeiteneinstellungenForm form;
        form.FormShow();
        form.Panel->seitenraenderbox->setCurrentIndex(c.Unit);
        // An emptied field counts as no number and is refused with the range message.
        form.Panel->ESeitenrUnt->setText(QString());
        Messages.clear();
        EXPECT_FALSE(PressAndClose(form, form.OKbtn)) << c.Unit;
        ASSERT_EQ(Messages.size(), 1u) << c.Unit;
        EXPECT_EQ(Messages[0], c.Message);
        // Typing the largest number named in the message is taken, so the named limit stays within
        // range when read back.
        form.Panel->ESeitenrUnt->setText(QString::fromLatin1(c.Largest));
        EXPECT_TRUE(PressAndClose(form, form.OKbtn)) << c.Unit;
    }
}


// The set-up a command edits governs the current item; a list without one
// gets one at its start.
TEST_F(PageItemDialogsTest, GoverningPageSetup)
{
    // Each case gives the item kinds and the current index. It then gives the index of the
    // governing set-up, the current index afterwards (it moves when a set-up is put in front of
    // it) and the item count afterwards.
    struct Case {
        std::vector<int> kinds; // 0 page set-up, 9 break
        int current;
        int expected;
        int currentAfter;
        int count;
    };
    // In {9,0,9,0,9}, current 4 is governed by the set-up at 3, and current 3 by itself. For {9,9}
    // at 1, a new set-up goes in at 0, so the current item moves to 2 and the list holds 3 items.
    // An empty list gets one and current moves to 1.
    const Case cases[] = {
        { { 9, 0, 9, 0, 9 }, 4, 3, 4, 5 },
        { { 9, 0, 9, 0, 9 }, 3, 3, 3, 5 },
        { { 9, 9, 0, 9 }, 0, 2, 0, 4 }, // none before: the first after
        { { 9, 9 }, 1, 0, 2, 3 },       // none: a new one at the start
        { {}, 0, 0, 1, 1 },
    };
    for (const Case& c : cases) {
        TLayoutItemList items;
        for (int kind : c.kinds)
            items.Add(kind == 0 ? MakeItem(ItemPageSetup, TPageSetup {}) : MakeItem(ItemPageBreak, TPageBreakItem {}));
        int32_t current = c.current;
        EXPECT_EQ(GoverningPageSetup(items, current), c.expected) << c.current;
        EXPECT_EQ(current, c.currentAfter) << c.current;
        EXPECT_EQ(items.Count(), c.count) << c.current;
        ClearLayoutItems(&items);
    }
}

TEST_F(PageItemDialogsTest, PageSettingsCommand)
{
    // None of the three breaks is a set-up, so the command has to make one for its dialog.
    ThreeItems();
    // Cancelled: the set-up made for the dialog and the undo step go again.
    OnNextDialog([](QDialog* d) { Press(d, "cancelbtn"); });
    Seiteneinstellungen_ActnExecute(nullptr);
    // After Cancel, the list, the current item and the undo list are as they were before the
    // command.
    EXPECT_EQ(Kinds(), (std::vector<int> { ItemPageBreak, ItemPageBreak, ItemPageBreak }));
    EXPECT_EQ(Cursor.aktzeile, 1);
    EXPECT_EQ(UndoList().Count(), 0);

    // Confirmed: a new set-up at the start, one undo step.
    OnNextDialog([](QDialog* d) {
        // Index 3 is A4 portrait, 595 pt wide and 841 pt high; the count start is typed as 0.
        Child<QComboBox>(d, "CSeitenformat")->setCurrentIndex(3); // A4 hoch
        Child<QLineEdit>(d, "EZaehlgBeginnBeiSeit")->setText(QStringLiteral("0"));
        Press(d, "OKbtn");
    });
    Seiteneinstellungen_ActnExecute(nullptr);
    ASSERT_EQ(Layout->Items.Count(), 4);
    ASSERT_NE(Layout->Items[0]->As<TPageSetup>(), nullptr);
    // The set-up inserted at 0 moves the current item from 1 to 2.
    EXPECT_EQ(Cursor.aktzeile, 2);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Seiteneinstellungen bearbeiten");
    const TPageSetup& page = *Layout->Items[0]->As<TPageSetup>();
    EXPECT_EQ(page.PageWidth, 595);
    EXPECT_EQ(page.PageHeight, 841);
    EXPECT_EQ(page.FirstPage, 0);

    // "als Standard" and "Standard" go through the parameter set.
    TSeiteneinstellungenForm form;
    form.Page = page;
    form.FormShow();
    // A5 landscape, 595 by 420 pt, is stored as the default by AlsStandardBtnClick.
    // StandardBtnClick loads the default back, so the format changed to index 1 returns to 6.
    form.Panel->CSeitenformat->setCurrentIndex(6); // A5 quer
    ASSERT_TRUE(form.AlsStandardBtnClick());
    EXPECT_EQ(DefaultPageSetup().PageWidth, 595);
    EXPECT_EQ(DefaultPageSetup().PageHeight, 420);
    form.Panel->CSeitenformat->setCurrentIndex(1);
    form.StandardBtnClick();
    EXPECT_EQ(form.Panel->CSeitenformat->currentIndex(), 6);
}

TEST_F(PageItemDialogsTest, ParameterCommandOnItems)
{
    ThreeItems();
    // The picture is at index 3 and a space of 125 tenths follows it.
    Layout->Items.Add(MakeItem(ItemPicture, TPictureItem { 0, 0, 100, 0, JpegBytes(), 0 }));
    Layout->Items.Add(MakeItem(ItemVerticalSpace, TVerticalSpace { 125, 0, {} }));
    // A page break has no parameter dialog: one message, and nothing opens.
    EditLayoutItemParameters(nullptr, *Layout->Items[0]);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Typ hier (noch) nicht zugeordnet");

    // A cancelled parameter dialog adds no undo step.
    OnNextDialog([](QDialog* d) { Press(d, "cancelbtn"); });
    EditLayoutItemParameters(nullptr, *Layout->Items[3]);
    EXPECT_EQ(UndoList().Count(), 0);
    OnNextDialog([](QDialog* d) {
        // 3 cm is 3 / 2.54 × 72 ≈ 85.04 pt, stored as 85. Value 1 << 2 holds the cm index 1 in the
        // height unit's bits and 0 for the space above, as the item was built with 0.
        Child<QLineEdit>(d, "Eplatzhoehe")->setText(QStringLiteral("3"));
        Child<QComboBox>(d, "Eplatzhoehe_einheit")->setCurrentIndex(1); // cm
        Press(d, "OKbtn");
    });
    EditLayoutItemParameters(nullptr, *Layout->Items[3]);
    EXPECT_EQ(Layout->Items[3]->As<TPictureItem>()->Height, 85);
    EXPECT_EQ(Layout->Items[3]->As<TPictureItem>()->Value, 1 << 2);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Bilddaten \xE4ndern");

    // The overview's link edits the item of the list it shows.
    InstallPageItemDialogs();
    QString shown;
    OnNextDialog([&shown](QDialog* d) {
        shown = Child<QLineEdit>(d, "EVertAbst")->text();
        EXPECT_FALSE(Child<QRadioButton>(d, "RVorAktZeile")->isVisibleTo(d));
        Child<QLineEdit>(d, "EVertAbst")->setText(QStringLiteral("7,5"));
        Press(d, "OKbtn");
    });
    // Page breaking may have put breaks in front of it.
    int space = 0;
    while (space < Layout->Items.Count() && !Layout->Items[space]->As<TVerticalSpace>())
        ++space;
    // The dialog showed 125 tenths as 12,5, and the typed 7,5 is stored as 75.
    ASSERT_TRUE(PageItemDialogs().EditSpace(nullptr, Layout->Items, space));
    EXPECT_EQ(shown.replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("12.5"));
    EXPECT_EQ(Layout->Items[space]->As<TVerticalSpace>()->Space, 75);
    // Item 0 is no space, so EditSpace returns false.
    EXPECT_FALSE(PageItemDialogs().EditSpace(nullptr, Layout->Items, 0)); // no space
}

TEST_F(PageItemDialogsTest, TemplateManagement)
{
    ThreeItems();
    OnNextDialog([](QDialog* d) {
        Child<QLineEdit>(d, "EName")->setText(QStringLiteral("Chor"));
        Child<QLineEdit>(d, "Ekommentar")->setText(QStringLiteral("vierstimmig"));
        Press(d, "OKbtn");
    });
    Layout_Als_Schablone_Speichern_ActnExecute(nullptr);
    // The saved template is written into the template folder as schablone000.ovl.
    const std::string path = (folder / "schablone000.ovl").string();
    ASSERT_TRUE(fs::exists(path));
    // An .ovl file whose content is no template, to be listed beside the real one.
    WriteFile("fremd.ovl", { 'P', 'K', 3, 4 });

    TLOBschablonenverwaltungsform form(folder.string());
    QTreeWidget* list = form.vorlagelistview;
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("????"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("Schablonendatei besitzt falsche Syntax!"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Chor"));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("schablone000.ovl"));

    // A foreign file is not opened.
    int opened = 0;
    // ShowTemplate is the hook that shows a template's items. This one counts its calls and
    // returns false, which means nothing changed.
    PageItemDialogs().ShowTemplate = [&opened](QWidget*, TLayoutItemList&) { return ++opened, false; };
    list->setCurrentItem(list->topLevelItem(0));
    form.BLayoutbogenAnzClick();
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(Messages.back(), "Schablonendatei hat falsche Syntax!");

    // No overview: nothing shown, the file unchanged; a cancelled one too.
    std::vector<uint8_t> before;
    {
        TMemoryStream s;
        ASSERT_TRUE(LoadFileToStream(path, s));
        before = s.Data;
    }
    const auto fileBytes = [&path] {
        TMemoryStream s;
        LoadFileToStream(path, s);
        return s.Data;
    };
    list->setCurrentItem(list->topLevelItem(1));
    form.BLayoutbogenAnzClick();
    EXPECT_EQ(opened, 1);
    // With no hook set, showing opens nothing and the file keeps its bytes.
    PageItemDialogs().ShowTemplate = nullptr;
    form.BLayoutbogenAnzClick();
    EXPECT_EQ(fileBytes(), before);

    // An edit that deletes a row is written with the right count.
    PageItemDialogs().ShowTemplate = [](QWidget*, TLayoutItemList& items) {
        items.Delete(items.Count() - 1);
        return true;
    };
    form.BLayoutbogenAnzClick();
    TLayoutItemList read;
    ASSERT_TRUE(LoadLayoutTemplate(path, read));
    EXPECT_EQ(read.Count(), 3);
    ClearLayoutItems(&read);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1)); // the row kept

    // Importing takes no file here; it only points the user to the save command.
    form.BitBtn4Click();
    EXPECT_EQ(Messages.back(),
        "Schablonen k\xF6nnen \xFC" "ber den Men\xFCpunkt \"als Schablone speichern\" \xFC" "bernommen werden.");
    // BitBtn2 deletes the current template after one question, answered yes by the hook. The file
    // is renamed to the .~ovl ending and its row leaves the list.
    form.BitBtn2Click();
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(folder / "schablone000.~ovl"));
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

} // namespace
} // namespace mvd::test
