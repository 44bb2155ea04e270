// The layout dialogs and their commands: creating a layout (checks, the
// proposed sheets, Cancel), the sheet choice of a bar entry, template
// instantiation, the sheet-template list, going to and deleting layouts,
// the parameters and the line spacing.
#include "../../kit/tests/DialogTestSupport.h"

#include "BufferList.h"
#include "DefaultParameterSet.h"
#include "EditZahl.h"
#include "EntryUndo.h"
#include "GeheZuLayoutForm.h"
#include "LOBvorlagenForm.h"
#include "Layout.h"
#include "LayoutErstellenForm.h"
#include "LayoutItems.h"
#include "LayoutOpeners.h"
#include "LayoutSheetOpeners.h"
#include "PageItemOpeners.h"
#include "LayoutbogenForm.h"
#include "LayoutparameterForm.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "Settings.h"
#include "SideFiles.h"
#include "SystemDefLookups.h"
#include "WorkSaving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace mvd::test {
namespace {

namespace fs = std::filesystem;

// Finds the push button by its object name among the dialog's children and clicks it; the name
// must belong to a QPushButton child of that dialog, because the result of findChild is used
// without a check.
void Press(QDialog* dialog, const char* button)
{
    dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// Builds a sheet definition with one staff entry per listed voice, in list order: { 0, 7 } gives
// two staves naming voices 0 and 7. The id is stored as uint8_t, so callers keep it within 0..255;
// the template cases leave it at the default 0.
std::unique_ptr<TSystemDef> Sheet(const std::string& name, std::vector<int> voices, int id = 0)
{
    auto sheet = CreateItemSystemDef();
    // Defaults are set first, so the Id and Name assigned after them are the ones that stay.
    InitSystemDefDefaults(sheet.get());
    sheet->Id = static_cast<uint8_t>(id);
    sheet->Name = name;
    for (int v : voices) {
        auto staff = std::make_unique<TStaffEntry>();
        InitStaffEntryDefaults(*staff, v);
        sheet->Staves.Add(std::move(staff));
    }
    return sheet;
}

// Wraps the sheet in an ItemSheetUse item and appends it to the layout's items; the item owns the
// sheet through its Payload.
void AddSheetItem(TLayout& layout, std::unique_ptr<TSystemDef> sheet)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemSheetUse;
    item->Payload = std::move(sheet);
    layout.Items.Add(std::move(item));
}

// Each test gets a fresh temporary folder, a template file path inside it, and a yes/no hook that
// records every question. The global settings it changes are put back in TearDown.
class LayoutDialogsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The process id in the name keeps test processes running side by side out of each other's
        // folders. remove_all first clears anything left from an earlier run under the same id.
        folder = fs::temp_directory_path() / ("mvd-layoutdialogs-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        templates = (folder / "lobvorlage.dat").string();
        // Settings is global and several tests point LobVorlage at the fixture's file, so the
        // value from before the test is kept here and restored in TearDown.
        savedTemplates = Settings.LobVorlage;
        // As a loaded work has it, so that a whole-work undo restores it
        // byte for byte.
        InitSystemDefDefaults(&ConceptSystemDef());
        // Every question is appended to Questions and answered with Answer, which is true unless a
        // test sets it to false to decline.
        MainWindowHooks().AskYesNo = [this](const std::string& text) {
            Questions.push_back(text);
            return Answer;
        };
    }
    // Teardown runs in reverse of SetUp: the folder and settings are dealt with first, and the
    // base class's TearDown runs last.
    void TearDown() override
    {
        fs::remove_all(folder);
        Settings.LobVorlage = savedTemplates;
        // Clearing the hook keeps an editor hook from reaching later tests.
        LayoutSheetEditorHook() = nullptr;
        DialogTest::TearDown();
    }
    // The layout is moved into the current work's list, and the returned reference points at the
    // copy the list owns, not at the local unique_ptr.
    TLayout& AddLayout(const std::string& name)
    {
        auto layout = std::make_unique<TLayout>();
        layout->LayoutName = name;
        return *CurrentWork().LayoutList.Add(std::move(layout));
    }
    // Appends the sheets in order to the fixture's template file. An ASSERT inside this void
    // helper returns only from the helper, so the calling test carries on after a failed append.
    void WriteTemplates(std::vector<std::unique_ptr<TSystemDef>> sheets)
    {
        for (auto& sheet : sheets)
            ASSERT_TRUE(AppendLayoutSheetTemplate(templates, *sheet));
    }
    // The work as written, without the save counter each writing raises.
    static std::vector<uint8_t> Digest()
    {
        // Each writing raises the save counter. Zeroing it first makes two digests of an unchanged
        // work compare equal, at the cost of changing the work's header.
        CurrentWork().Header.SaveCounter = 0;
        return WrittenWork(CurrentWork());
    }
    std::vector<uint8_t> FileBytes(const std::string& path)
    {
        TMemoryStream s;
        LoadFileToStream(path, s);
        return s.Data;
    }
    // Prepares a creation dialog on the given layout. The tests use mode 0 to create a layout,
    // mode 1 for the sheet list with its delete and new-sheet buttons, and mode 2 to choose a
    // bar's sheet. The fields are set before FormShow so the dialog starts from all bars at a
    // density of 120.
    std::unique_ptr<TLayoutErstellenForm> Creation(TLayout& layout, int mode)
    {
        auto form = std::make_unique<TLayoutErstellenForm>(layout, mode);
        form->SheetTemplateFile = templates;
        form->TemplateFolder = folder.string();
        form->Assignment.AllBars = 1;
        form->Assignment.Density = 120;
        form->FormShow();
        return form;
    }
    // One "Name/Origin" string per proposed entry, for example "T1/Standard", so a whole list can
    // be compared in a single assertion.
    static std::vector<std::string> EntryTexts(const TLayoutErstellenForm& form)
    {
        std::vector<std::string> out;
        for (const auto& e : form.Entries())
            out.push_back(e->Name + "/" + e->Origin);
        return out;
    }

    fs::path folder;
    std::string templates;
    std::string savedTemplates;
    // The questions asked through the hook, in the order they were asked.
    std::vector<std::string> Questions;
    bool Answer = true;
};

TEST_F(LayoutDialogsTest, CreationChecksRangeAndDensity)
{
    // Density 20 is the lowest value accepted: 19 and an empty field are refused with the same
    // hint. A range needs a first bar of at least 1, so "0-3" is refused, as are the empty range
    // and "x".
    struct Case {
        const char* range; // nullptr: all bars
        const char* density;
        bool ok;
        const char* hint;
    };
    const Case cases[] = {
        { nullptr, "20", true, "" },
        { nullptr, "19", false, "Angabe zur Notendichte nicht korrekt (muss gr\u00f6\u00dfer als 20% sein)!" },
        { nullptr, "", false, "Angabe zur Notendichte nicht korrekt (muss gr\u00f6\u00dfer als 20% sein)!" },
        { "5", "120", true, "" },
        { "2-4", "120", true, "" },
        { "0-3", "120", false, "Angabe zu Taktbereich nicht korrekt" },
        { "", "120", false, "Angabe zu Taktbereich nicht korrekt" },
        { "x", "120", false, "Angabe zu Taktbereich nicht korrekt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range ? c.range : "alle") + " / " + c.density);
        TLayout layout;
        AddSheetItem(layout, Sheet("A", { 0 }, 1));
        auto form = Creation(layout, 0);
        // Text in the range field counts only once the RVonTakt radio button is checked. A case
        // with a null range keeps the all-bars choice from Creation.
        if (c.range) {
            form->Etaktbereich->setText(QString::fromUtf8(c.range));
            form->RVonTakt->setChecked(true);
        }
        TypeAndLeave(form->ENotendichte, QString::fromLatin1(c.density));
        // The check is run explicitly after both fields are set, so the button state and hint
        // reflect the combination being tested.
        form->ValidateLayoutInput();
        EXPECT_EQ(form->OKbtn->isEnabled(), c.ok);
        EXPECT_EQ(form->Lhinweis->text(), QString::fromUtf8(c.hint));
    }
    // A valid single bar "5" is written back as FromBar = ToBar = 5 with AllBars cleared. SheetId
    // 1 comes from the layout's only sheet.
    TLayout layout;
    AddSheetItem(layout, Sheet("A", { 0 }, 1));
    auto form = Creation(layout, 0);
    form->Etaktbereich->setText(QStringLiteral("5"));
    form->RVonTakt->setChecked(true);
    ASSERT_TRUE(PressAndClose(*form, form->OKbtn));
    EXPECT_EQ(form->Assignment.FromBar, 5);
    EXPECT_EQ(form->Assignment.ToBar, 5);
    EXPECT_EQ(form->Assignment.AllBars, 0);
    EXPECT_EQ(form->Assignment.SheetId, 1);
}

TEST_F(LayoutDialogsTest, ANewLayoutIsProposedTheStandardSheet)
{
    struct Case {
        // Each case fills the template file from scratch. In the third case no sheet is flagged,
        // so T1 is still proposed but as "Standard fix". With no templates at all, the entry is
        // named "Standard" and built from the concept.
        std::vector<std::vector<int>> staves; // per template sheet; flagged: the sheet named "*"
        int standard;                         // the flagged sheet, -1 none
        bool file;
        std::string entry;
    };
    const Case cases[] = {
        { { { 0 }, { 0 } }, 1, true, "T1/Standard" },
        // The flagged sheet needs more voices than the work has.
        { { { 0 }, { 0, 0 } }, 1, true, "T1/Standard fix" },
        { { { 0 }, { 0 } }, -1, true, "T1/Standard fix" },
        // Without any template the concept's staves make the sheet.
        { {}, -1, false, "Standard/Standard fix" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Removing the file stops WriteTemplates from appending to the previous case's sheets; the
        // last case writes nothing and so leaves no file.
        fs::remove(templates);
        std::vector<std::unique_ptr<TSystemDef>> sheets;
        for (size_t i = 0; i < c.staves.size(); ++i) {
            auto sheet = Sheet("T" + std::to_string(i), c.staves[i]);
            // Only the sheet whose index equals standard is flagged; -1 flags none.
            SetStandardTemplate(*sheet, static_cast<int>(i) == c.standard);
            sheets.push_back(std::move(sheet));
        }
        WriteTemplates(std::move(sheets));
        TLayout layout;
        auto form = Creation(layout, 0);
        ASSERT_EQ(EntryTexts(*form), std::vector<std::string> { c.entry });
        EXPECT_EQ(form->Entries()[0]->Position, -1);
        EXPECT_TRUE(form->OKbtn->isEnabled());
        // In every case, OK is expected to add the proposed sheet to the layout as sheet 1, found
        // afterwards among the layout's items.
        ASSERT_TRUE(PressAndClose(*form, form->OKbtn));
        // OK made the template a sheet of the layout.
        EXPECT_EQ(form->Assignment.SheetId, 1);
        EXPECT_NE(FindSheetInItems(layout.Items, 1), nullptr);
    }
}

TEST_F(LayoutDialogsTest, ChoosingASheetForABarNeedsASelectedSheet)
{
    TLayout& layout = AddLayout("L");
    AddSheetItem(layout, Sheet("A", { 0 }, 1));
    AddSheetItem(layout, Sheet("B", { 0 }, 2));
    // In mode 2 the dialog opens with no sheet selected, so OK stays disabled and the hint asks
    // for a sheet until a list row is made current.
    auto form = Creation(layout, 2);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Layoutb\u00f6gen"));
    EXPECT_FALSE(form->OKbtn->isEnabled());
    EXPECT_EQ(form->Lhinweis->text(), QStringLiteral("Bitte Layoutbogen ausw\u00e4hlen / anlegen"));
    // The second row is sheet B (id 2), which becomes the request's SheetId on OK.
    form->layoutlistview->setCurrentItem(form->layoutlistview->topLevelItem(1));
    EXPECT_TRUE(form->OKbtn->isEnabled());
    ASSERT_TRUE(PressAndClose(*form, form->OKbtn));
    EXPECT_EQ(form->Assignment.SheetId, 2);
}

TEST_F(LayoutDialogsTest, SheetsNamingMissingVoicesAreMarkedAndSheetsInUseCannotGo)
{
    TLayout& layout = AddLayout("L");
    AddSheetItem(layout, Sheet("A", { 0 }, 1));
    // B names voice 7 besides voice 0; the test expects it to be marked differently from A.
    AddSheetItem(layout, Sheet("B", { 0, 7 }, 2));
    TSheetAssignment request;
    request.AllBars = 1;
    request.SheetId = 1;
    // The assignment runs with the cursor's line set to the last sheet item, and it puts sheet 1
    // into use over all bars.
    Cursor.aktzeile = layout.Items.Count() - 1;
    AssignLayoutSheet(request, layout.Items);
    auto form = Creation(layout, 1);
    // The entries appear in item order: A (in use, all voices present) carries Picture 2, and B
    // (voice 7 named) carries Picture 1.
    EXPECT_EQ(form->Entries()[0]->Picture, 2);
    EXPECT_EQ(form->Entries()[1]->Picture, 1);
    form->layoutlistview->setCurrentItem(form->layoutlistview->topLevelItem(0));
    // BitBtn4 deletes the selected sheet. A is refused with a message because the assignment above
    // uses it; B is unused, so its item goes and id 2 is no longer found.
    form->BitBtn4Click();
    EXPECT_EQ(Messages.back(), "Der ausgew\xE4hlte Layoutbogen wird derzeit im Layout verwendet und kann deshalb "
                               "nicht gel\xF6scht werden!");
    form->layoutlistview->setCurrentItem(form->layoutlistview->topLevelItem(1));
    const int before = layout.Items.Count();
    form->BitBtn4Click();
    EXPECT_EQ(layout.Items.Count(), before - 1);
    EXPECT_EQ(FindSheetInItems(layout.Items, 2), nullptr);
}

TEST_F(LayoutDialogsTest, AFullLayoutRefusesAnotherSheet)
{
    TLayout& layout = AddLayout("L");
    // Ids 1 through 255 fill every value a uint8_t id can take apart from 0, so the layout has no
    // id left for another sheet.
    for (int id = 1; id <= 255; ++id)
        AddSheetItem(layout, Sheet("S", { 0 }, id));
    auto form = Creation(layout, 1);
    const int before = layout.Items.Count();
    // BitBtn5 opens a chooser dialog first; this handler selects the first child of the first tree
    // row and confirms it. The test expects the item count to stay the same and a message to
    // report the limit.
    OnNextDialog([](QDialog* chooser) {
        auto* tree = chooser->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // the layout: its last sheet
        Press(chooser, "OKbtn");
    });
    form->BitBtn5Click();
    EXPECT_EQ(layout.Items.Count(), before);
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.back(), "Dieses Layout hat bereits 255 Layoutb\xF6gen; es kann kein weiterer angelegt werden.");
}

TEST_F(LayoutDialogsTest, CreatingALayoutAndCancellingIt)
{
    // The digest is taken before the command, so cancelling must leave no layout, no undo step and
    // no change anywhere in the written work.
    const std::vector<uint8_t> digest = Digest();
    OnNextDialog([](QDialog* d) { Press(d, "cancelbtn"); });
    Layout_Erstellen_ActnExecute(nullptr);
    EXPECT_EQ(CurrentWork().LayoutList.Count(), 0);
    EXPECT_EQ(UndoList().Count(), 0);
    EXPECT_EQ(FirstDifference(Digest(), digest), -1);

    AddLayout("erstes");
    AddLayout("zweites");
    // Without template sheets the concept's staff makes the proposed sheet.
    Settings.LobVorlage = templates;
    auto staff = std::make_unique<TStaffEntry>();
    InitStaffEntryDefaults(*staff, 0);
    ConceptSystemDef().Staves.Add(std::move(staff));
    OnNextDialog([](QDialog* d) { Press(d, "OKbtn"); });
    Layout_Erstellen_ActnExecute(nullptr);
    ASSERT_EQ(CurrentWork().LayoutList.Count(), 3);
    const TLayout& made = *CurrentWork().LayoutList[2];
    // With two layouts already present, the new third one is named "[LAYOUT 3]", and the cursor
    // moves to its index 2.
    EXPECT_EQ(made.LayoutName, "[LAYOUT 3]");
    EXPECT_EQ(made.NoteDensity(), 120);
    EXPECT_EQ(Cursor.CurrentLayout, 2);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Layout anlegen");
    // At least one system-line item must have been made, so the new layout has lines and not only
    // its sheet.
    int lines = 0;
    for (const auto& item : made.Items)
        lines += item->As<TSystemLine>() ? 1 : 0;
    EXPECT_GT(lines, 0);
    // The test's parameter set holds no page size: the layout gets A4
    // upright rather than a page of no size (read back from whole
    // millimetres, so within a point).
    const TPageSetup* page = nullptr;
    for (const auto& item : made.Items)
        if (item->Kind == ItemPageSetup)
            page = item->As<TPageSetup>();
    ASSERT_NE(page, nullptr);
    // A4 is 210 x 297 mm, which is 595.28 x 841.89 points. A tolerance of 1 accepts the height
    // whether it comes out as 841 or 842.
    EXPECT_NEAR(page->PageWidth, 595, 1);
    EXPECT_NEAR(page->PageHeight, 841, 1);
    EXPECT_EQ(page->FormatIndex, 3);
}

TEST_F(LayoutDialogsTest, ANewLayoutIsA4UprightAlsoFromASetThatStoredA3sIndex)
{
    Settings.LobVorlage = templates;
    auto staff = std::make_unique<TStaffEntry>();
    InitStaffEntryDefaults(*staff, 0);
    ConceptSystemDef().Staves.Add(std::move(staff));
    // The built-in parameter set is installed so that the first round reads the page size it names
    // itself.
    CurrentWork().ParameterSet = DefaultParameterSet();
    EXPECT_EQ(DefaultPageSetup().FormatIndex, 3) << "the built-in set names its own page size";
    // Parameter sets of earlier versions stored "A3 hoch" with an A4 page.
    TPageSetup older = DefaultPageSetup();
    // The older set pairs index 1 with an A4-sized page (height 842). The second round checks that
    // the dialog still shows "A4 hoch" and stores index 3 instead of taking the stored index.
    older.FormatIndex = 1;
    older.PageHeight = 842;
    // Each round adds one more layout, so the page setup is read from the last layout in the list.
    for (const bool fromOlderSet : { false, true }) {
        if (fromOlderSet)
            SetDefaultPageSetup(older);
        QString shown;
        // The handler reads the page-format combo box before pressing OK, so the check covers what
        // the user was shown as well as what was stored.
        OnNextDialog([&shown](QDialog* d) {
            shown = d->findChild<QComboBox*>(QStringLiteral("CSeitenformat"))->currentText();
            Press(d, "OKbtn");
        });
        Layout_Erstellen_ActnExecute(nullptr);
        ASSERT_GT(CurrentWork().LayoutList.Count(), 0);
        const TLayout& made = *CurrentWork().LayoutList[CurrentWork().LayoutList.Count() - 1];
        const TPageSetup* page = nullptr;
        for (const auto& item : made.Items)
            if (item->Kind == ItemPageSetup)
                page = item->As<TPageSetup>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(shown, QStringLiteral("A4 hoch")) << fromOlderSet;
        EXPECT_EQ(page->FormatIndex, 3) << fromOlderSet;
        // Read back from whole millimetres (210 x 297).
        EXPECT_EQ(page->PageWidth, 595) << fromOlderSet;
        // 297 mm is 841.89 points, stored here as 842, whereas the earlier test allowed a
        // tolerance of 1.
        EXPECT_EQ(page->PageHeight, 842) << fromOlderSet;
    }
}

TEST_F(LayoutDialogsTest, CancellingACreationKeepsTheRedoHistory)
{
    AddLayout("erstes");
    // One step taken back leaves a redo step behind.
    RecordWholeWorkUndo("Layout kopieren", 71);
    Undo();
    ASSERT_EQ(RedoList().Count(), 1);
    const std::vector<uint8_t> digest = Digest();
    OnNextDialog([](QDialog* d) { Press(d, "cancelbtn"); });
    Layout_Erstellen_ActnExecute(nullptr);
    EXPECT_EQ(FirstDifference(Digest(), digest), -1);
    EXPECT_EQ(UndoList().Count(), 0);
    ASSERT_EQ(RedoList().Count(), 1);
    EXPECT_EQ(RedoList()[0]->Caption, "Layout kopieren");
}

// One rule for the dialogs that change the current layout's items while
// they are open: cancelled, each leaves the work, the cursor's item and the
// undo and redo lists as they were, also where the page set-up had to make
// an item for its dialog (this layout has none).
TEST_F(LayoutDialogsTest, CancelledLayoutDialogsLeaveTheUndoHistoryAsItWas)
{
    TLayout& layout = AddLayout("L");
    AddSheetItem(layout, Sheet("Bogen", { 0 }, 1));
    auto line = std::make_unique<TLayoutItem>();
    line->Kind = ItemSystemLine;
    TSystemLine system;
    // The line's only bar entry names sheet 1, so each command finds a sheet for the cursor's
    // line.
    system.BarEntries.emplace_back().SheetId = 1;
    line->Payload = std::move(system);
    layout.Items.Add(std::move(line));
    Cursor.CurrentLayout = 0;
    Cursor.aktzeile = 1;
    RecordWholeWorkUndo("Layout kopieren", 71);
    Undo();
    const std::vector<uint8_t> digest = Digest();
    const struct {
        const char* Name;
        void (*Command)(QWidget*);
    } commands[] = {
        { "Takte einfügen...", Takte_Einfuegen_ActnExecute },
        { "Seiteneinstellungen...", Seiteneinstellungen_ActnExecute },
        { "Systemzeilenabstand lokal ändern...", Systemzeilenabstaende_Aendern_ActnExecute },
    };
    // The commands run one after another on the same work. Each is cancelled, so each one starts
    // from the digest taken before the loop.
    for (const auto& c : commands) {
        SCOPED_TRACE(c.Name);
        bool shown = false;
        // The flag shows the command actually reached its dialog, so a command that returned
        // before showing anything would not pass unnoticed.
        OnNextDialog([&shown](QDialog* d) {
            shown = true;
            d->reject();
        });
        c.Command(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(FirstDifference(Digest(), digest), -1);
        EXPECT_EQ(Cursor.aktzeile, 1);
        EXPECT_EQ(UndoList().Count(), 0);
        ASSERT_EQ(RedoList().Count(), 1);
        EXPECT_EQ(RedoList()[0]->Caption, "Layout kopieren");
    }
}

// Whatever the dialog's answer, the cursor ends on a staff of the view then
// shown: a voice the concept sheet does not show gives way to its first
// staff, with the line started afresh there.
TEST_F(LayoutDialogsTest, ACreationLeavesTheCursorOnAStaffOfTheViewShown)
{
    struct Case {
        const char* name;
        // Case 1 starts on voice 5, which the two-staff concept sheet does not show, so the cursor
        // goes to 0/0/0/0 and a depth-1 restart is expected. In case 2 voice 1 is shown on staff
        // 1, so only the staff changes and bar 3, element 2 are kept.
        int voice, staff, bar, element; // the cursor before
        int wantVoice, wantStaff, wantBar, wantElement;
        bool restarted;
    };
    const Case cases[] = {
        { "a voice the sheet does not show", 5, 1, 3, 2, 0, 0, 0, 0, true },
        { "a shown voice on the wrong staff", 1, 0, 3, 2, 1, 1, 3, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The concept sheet gets staves for voices 0 and 1, in that order, and is cleared at the
        // end of each case so both cases start from the same two staves.
        for (int voice : { 0, 1 }) {
            auto staff = std::make_unique<TStaffEntry>();
            InitStaffEntryDefaults(*staff, voice);
            ConceptSystemDef().Staves.Add(std::move(staff));
        }
        std::vector<int> restarts;
        // Every depth passed to invalid_noten is recorded; the check counts only depth 1.
        MainWindowHooks().invalid_noten = [&](int depth) { restarts.push_back(depth); };
        // With no layout current and the dialog cancelled, the staves checked are the concept
        // sheet's two.
        Cursor.CurrentLayout = -1;
        Cursor.Stiak = c.voice;
        Cursor.Syzeizeiger = c.staff;
        Cursor.Taak = c.bar;
        Cursor.Elak = c.element;
        OnNextDialog([](QDialog* d) { Press(d, "cancelbtn"); });
        Layout_Erstellen_ActnExecute(nullptr);
        EXPECT_EQ(Cursor.Stiak, c.wantVoice);
        EXPECT_EQ(Cursor.Syzeizeiger, c.wantStaff);
        EXPECT_EQ(Cursor.Taak, c.wantBar);
        EXPECT_EQ(Cursor.Elak, c.wantElement);
        EXPECT_EQ(std::count(restarts.begin(), restarts.end(), 1) > 0, c.restarted);
        ConceptSystemDef().Staves.Clear();
    }
}

TEST_F(LayoutDialogsTest, EditingTheSheetOfALineIsOneUndoStepOnlyWhenItChangedSomething)
{
    // touched: what the opener tells its command, which checks the work
    // only then.
    struct Case {
        const char* what;
        std::function<void(TLayoutbogenForm&)> act;
        bool recorded;
        bool touched;
    };
    const Case cases[] = {
        { "cancel", [](TLayoutbogenForm& f) { f.reject(); }, false, false },
        { "OK unchanged", [](TLayoutbogenForm& f) { f.OKbtn->click(); }, false, false },
        // A font chosen in an option dialog stays after Cancel.
        { "cancel after a font changed",
            [](TLayoutbogenForm& f) {
                TFontTableEntry font;
                font.Id = 200;
                font.Font.Name = "Neu";
                CurrentWork().Header.FontTable.push_back(font);
                f.reject();
            },
            false, true },
        { "a staff inserted",
            [](TLayoutbogenForm& f) {
                f.stimmengrid->setCurrentCell(f.stimmengrid->rowCount() - 1, 1);
                f.SstimmeINSClick();
                f.OKbtn->click();
            },
            true, true },
    };
    AddVoice(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty undo and redo lists and a single freshly built layout, so
        // the counts checked below belong to this case alone.
        ClearBufferList(UndoList(), true);
        ClearBufferList(RedoList(), true);
        CurrentWork().LayoutList.Clear();
        TLayout& layout = AddLayout("Chor");
        AddSheetItem(layout, Sheet("A", { 0, 1 }, 1));
        TSheetAssignment request;
        request.AllBars = 1;
        request.SheetId = 1;
        Cursor.aktzeile = 0;
        AssignLayoutSheet(request, layout.Items);
        Cursor.CurrentLayout = 0;
        // The downward loop keeps the smallest index of a system-line item; it stays at -1 if
        // there is none, which the ASSERT then catches.
        Cursor.aktzeile = -1;
        for (int i = layout.Items.Count() - 1; i >= 0; --i)
            if (layout.Items[i]->As<TSystemLine>())
                Cursor.aktzeile = i;
        ASSERT_GE(Cursor.aktzeile, 0);
        // The sheet as the editor stores it, so that OK alone changes nothing.
        OnNextDialog([](QDialog* d) { static_cast<TLayoutbogenForm*>(d)->OKbtn->click(); });
        EditCurrentLayoutSheet(nullptr);
        ClearBufferList(UndoList(), true);
        // As in the other tests, one recorded and undone step leaves a single redo step, which a
        // wrongly recorded undo would drop.
        RecordWholeWorkUndo("Layout kopieren", 71);
        Undo();
        const std::vector<uint8_t> digest = Digest();

        // The font case adds an entry that stays after Cancel. The table is restored before the
        // digest comparison so that only the rest of the work is checked.
        const std::vector<TFontTableEntry> fonts = CurrentWork().Header.FontTable;
        OnNextDialog([&c](QDialog* d) { c.act(*static_cast<TLayoutbogenForm*>(d)); });
        EXPECT_EQ(EditCurrentLayoutSheet(nullptr), c.touched);
        if (!c.recorded) {
            EXPECT_EQ(UndoList().Count(), 0);
            ASSERT_EQ(RedoList().Count(), 1);
            EXPECT_EQ(RedoList()[0]->Caption, "Layout kopieren");
            CurrentWork().Header.FontTable = fonts;
            EXPECT_EQ(FirstDifference(Digest(), digest), -1);
            continue;
        }
        ASSERT_EQ(UndoList().Count(), 1);
        EXPECT_EQ(UndoList()[0]->Caption, "Layoutbogen bearbeiten");
        EXPECT_NE(FirstDifference(Digest(), digest), -1);
        // Undoing the single recorded step must bring the work back to the digest byte for byte.
        Undo();
        EXPECT_EQ(FirstDifference(Digest(), digest), -1);
    }
}

TEST_F(LayoutDialogsTest, SavingATemplateTakesTheFirstFreeNumberOrSaysItCouldNot)
{
    TLayout& layout = AddLayout("Chor");
    AddSheetItem(layout, Sheet("A", { 0 }, 1));
    Cursor.CurrentLayout = 0;
    const std::string savedFolder = Settings.Folders[2];
    // Files 000 and 002 already exist, so the first free number is 001, the file read back below.
    for (const char* name : { "schablone000.ovl", "schablone002.ovl" })
        std::ofstream(folder / name) << "x";
    const std::vector<uint8_t> digest = Digest();
    const std::string missing = (folder / "fehlt").string();
    // The second round's folder does not exist. The save must fail with a message and must not
    // create the folder. In both rounds the work itself must not change.
    for (const std::string& target : { folder.string(), missing }) {
        SCOPED_TRACE(target);
        Settings.Folders[2] = target;
        Messages.clear();
        OnNextDialog([](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("EName"))->setText(QStringLiteral("Chorsatz"));
            Press(d, "OKbtn");
        });
        Layout_Als_Schablone_Speichern_ActnExecute(nullptr);
        EXPECT_EQ(FirstDifference(Digest(), digest), -1);
    }
    Settings.Folders[2] = savedFolder;
    TLayoutItemList items;
    // Only the first item of the saved template is checked: a header carrying the name typed into
    // the dialog.
    ASSERT_TRUE(LoadLayoutTemplate((folder / "schablone001.ovl").string(), items));
    ASSERT_NE(items[0]->As<TTemplateHeader>(), nullptr);
    EXPECT_EQ(items[0]->As<TTemplateHeader>()->Name, "Chorsatz");
    ClearLayoutItems(&items);
    // Messages is cleared at the start of each round, so it ends with the second round's message
    // alone.
    EXPECT_EQ(Messages, (std::vector<std::string> { "Schablone konnte nicht gespeichert werden: " + missing }));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(LayoutDialogsTest, ATemplateOfThreeMovementsBringsEachMovementOnce)
{
    for (int b : { 2, 4 })
        voice->Bars[b]->Header.SectionFlags = 1;
    TLayout& source = AddLayout("Quelle");
    AddSheetItem(source, Sheet("A", { 0 }, 1));
    TSheetAssignment request;
    request.AllBars = 1;
    request.SheetId = 1;
    Cursor.aktzeile = 0;
    AssignLayoutSheet(request, source.Items);

    TLayout copy;
    {
        // The items go through a write and a read, so the copy holds items as read back from a
        // file, not the source's own objects.
        TMemoryStream s;
        WriteLayoutItems(s, source.Items);
        s.Position = 0;
        uint16_t breaks = 0;
        ReadLayoutItems(s, source.Items.Count(), copy.Items, CurrentWorkFileVersion, breaks);
    }
    InstantiateLayoutTemplate(copy, true);
    std::vector<int> bars;
    for (const auto& item : copy.Items) {
        EXPECT_NE(item->Kind, ItemSectionMarker);
        EXPECT_NE(item->Kind, ItemTemplateHeader);
        if (const auto* line = item->As<TSystemLine>())
            for (const TBarEntry& e : line->BarEntries)
                bars.push_back(e.Bar);
    }
    // Each movement's bars appear once and in order, and the instantiated copy keeps no section
    // markers or template header.
    EXPECT_EQ(bars, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
}

TEST_F(LayoutDialogsTest, SheetTemplateListKeepsHiddenSheetsAndTheStandard)
{
    {
        // Confirming an empty list still writes the template file, with zero bytes.
        TLOBvorlagenform empty(templates, 1);
        EXPECT_EQ(empty.vorlagelistview->topLevelItemCount(), 0);
        ASSERT_TRUE(PressAndClose(empty, empty.OKbtn));
        EXPECT_TRUE(fs::exists(templates));
        EXPECT_TRUE(FileBytes(templates).empty());
    }
    std::vector<std::unique_ptr<TSystemDef>> sheets;
    sheets.push_back(Sheet("eins", { 0 }));
    // "zwei" is written but not listed, so the list shows two rows: "eins" and "drei".
    sheets.push_back(Sheet("zwei", { 0, 0 })); // hidden: the work has one voice
    sheets.push_back(Sheet("drei", { 0 }));
    SetStandardTemplate(*sheets[0], true);
    WriteTemplates(std::move(sheets));
    const std::vector<uint8_t> original = FileBytes(templates);

    TLOBvorlagenform form(templates, 1);
    ASSERT_EQ(form.vorlagelistview->topLevelItemCount(), 2);
    form.vorlagelistview->setCurrentItem(form.vorlagelistview->topLevelItem(0));
    // "eins" is the standard sheet, so deleting it is refused. Only the first 44 bytes of the
    // message are compared, up to the Latin-1 "gelöscht".
    form.BitBtn2Click();
    EXPECT_EQ(Messages.back().substr(0, 44), "Der Standard-Layoutbogen darf nicht gel\xF6scht");
    EXPECT_EQ(form.vorlagelistview->topLevelItemCount(), 2);
    form.vorlagelistview->setCurrentItem(form.vorlagelistview->topLevelItem(1));
    // BitBtn3 is used on "drei"; the file written on OK later flags "drei" as the standard. After
    // it, "eins" can be deleted, with the one question counted below.
    form.BitBtn3Click();
    form.vorlagelistview->setCurrentItem(form.vorlagelistview->topLevelItem(0));
    form.BitBtn2Click();
    EXPECT_EQ(Questions.size(), 1u);
    EXPECT_EQ(form.vorlagelistview->topLevelItemCount(), 1);

    {
        // Cancel after the same changes leaves the file alone.
        TLOBvorlagenform cancelled(templates, 1);
        cancelled.vorlagelistview->setCurrentItem(cancelled.vorlagelistview->topLevelItem(1));
        cancelled.BitBtn2Click();
        ASSERT_TRUE(PressAndClose(cancelled, cancelled.cancelbtn));
        EXPECT_EQ(FileBytes(templates), original);
    }
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    TOwnedList<TSystemDef> written;
    ASSERT_TRUE(ReadLayoutSheetTemplates(templates, written));
    // The written file keeps the hidden "zwei" with both its staves, ahead of "drei", which is now
    // the standard. "eins" is gone.
    ASSERT_EQ(written.Count(), 2);
    EXPECT_EQ(written[0]->Name, "zwei");
    EXPECT_EQ(written[0]->Staves.Count(), 2);
    EXPECT_EQ(written[1]->Name, "drei");
    EXPECT_TRUE(IsStandardTemplate(*written[1]));
}

TEST_F(LayoutDialogsTest, GoToListsLayoutsSortsByTextAndReturnsTheChoice)
{
    for (const char* name : { "9", "10", "b", "A" }) {
        TLayout& layout = AddLayout(name);
        // Each layout gets sheets of 4, 8 and 4 staves, with ids equal to those counts. The first
        // row's column 2 shows them as " 4 8 ".
        for (int staves : { 4, 8, 4 }) {
            std::vector<int> voices(static_cast<size_t>(staves), 0);
            AddSheetItem(layout, Sheet("S", voices, staves));
        }
    }
    TGeheZuLayoutForm form;
    form.Mode = 0;
    // Mode 0 gives the delete title. Preselected 2 makes the third layout added, "b", the current
    // row.
    form.Preselected = 2;
    form.FormShow();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Layout l\u00f6schen"));
    EXPECT_EQ(form.layoutliste->currentItem()->text(1), QStringLiteral("b"));
    EXPECT_EQ(form.layoutliste->topLevelItem(0)->text(2), QStringLiteral(" 4 8 "));
    EXPECT_EQ(form.layoutliste->topLevelItem(0)->text(3), QStringLiteral("1"));
    // Sorting by the name column orders the names as text, so "10" comes before "9", and digits
    // come before letters.
    form.SortByColumn(1);
    QStringList order;
    for (int i = 0; i < form.layoutliste->topLevelItemCount(); ++i)
        order << form.layoutliste->topLevelItem(i)->text(1);
    EXPECT_EQ(order, (QStringList { "10", "9", "A", "b" }));
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    // The result is 2, the layout's index, even though sorting moved its row to the end; Result
    // gives the chosen layout, not a row number.
    EXPECT_EQ(form.Result, 2);

    TGeheZuLayoutForm none;
    // With no layouts listed, OK returns -1.
    none.FormShow();
    ASSERT_TRUE(PressAndClose(none, none.OKbtn));
    EXPECT_EQ(none.Result, -1);
}

TEST_F(LayoutDialogsTest, DeletingTheOnlyLayoutAsksAndUndoBringsItBack)
{
    TLayout& layout = AddLayout("einzig");
    AddSheetItem(layout, Sheet("A", { 0 }, 1));
    const std::vector<uint8_t> digest = Digest();
    // The first call is declined and keeps the layout. Both calls ask the same question, which is
    // why two equal entries are expected.
    Answer = false;
    Layout_Loeschen_ActnExecute(nullptr);
    EXPECT_EQ(CurrentWork().LayoutList.Count(), 1);
    Answer = true;
    Layout_Loeschen_ActnExecute(nullptr);
    EXPECT_EQ(Questions, (std::vector<std::string>(2, "Einziges Layout wirklich l\xF6schen?")));
    EXPECT_EQ(CurrentWork().LayoutList.Count(), 0);
    // Deleting the last layout leaves no current layout (-1) and one undo step, and undoing it
    // restores the work byte for byte.
    EXPECT_EQ(Cursor.CurrentLayout, -1);
    ASSERT_EQ(UndoList().Count(), 1);
    Undo();
    EXPECT_EQ(FirstDifference(Digest(), digest), -1);
}

TEST_F(LayoutDialogsTest, ParametersShowTotalHoursAndWriteBack)
{
    TLayoutparameterForm form;
    form.Record.LayoutName = "alt";
    // 25 * 3600 seconds is 90000, shown as "25:00": whole hours past 24 do not wrap into days.
    form.Record.EditSeconds = 25 * 3600;
    form.Record.TabImage() = 4;
    form.FormShow();
    EXPECT_EQ(form.LZeit->text(), QStringLiteral("25:00"));
    EXPECT_EQ(form.ImagePicker1->currentText(), QStringLiteral("Partitur"));
    form.Layoutname->setText(QStringLiteral("neu"));
    form.Kommentar->setPlainText(QStringLiteral("eins\nzwei"));
    form.Cautomatisch_nachtragen->setChecked(true);
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.Record.LayoutName, "neu");
    // The newline typed in the comment is stored as byte 0x85.
    EXPECT_EQ(form.Record.LayoutComment, "eins\x85zwei");
    EXPECT_EQ(form.Record.AutoAddBars(), 1);
    EXPECT_EQ(form.Record.TabImage(), 4);
}

// The dates of a layout as its file stores them, days since 30.12.1899: one
// that no calendar reaches (a damaged file's) shows no date.
TEST_F(LayoutDialogsTest, ParametersShowTheDatesAFileCanHold)
{
    // 45000.5 shows a time of 12:00 from its half-day fraction, and 0 shows midnight. Huge values
    // of either sign, and NaN, show an empty field in both the created and changed boxes.
    const struct {
        double Stored;
        const char* Shown;
    } cases[] = {
        { 45000.5, "15.03.2023 12:00" },
        { 0, "30.12.1899 00:00" },
        { 1e300, "" },
        { -1e300, "" },
        { std::nan(""), "" },
    };
    for (const auto& c : cases) {
        TLayoutparameterForm form;
        form.Record.CreatedTime = c.Stored;
        form.Record.ChangedTime = c.Stored;
        form.FormShow();
        EXPECT_EQ(form.Erstellung->text(), QString::fromLatin1(c.Shown)) << c.Stored;
        EXPECT_EQ(form.Aenderung->text(), QString::fromLatin1(c.Shown)) << c.Stored;
    }
}

TEST_F(LayoutDialogsTest, LineSpacingStoresTenthsAndGrowsTheStaffList)
{
    TLayout& layout = AddLayout("L");
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemSystemLine;
    item->Payload = TSystemLine {};
    layout.Items.Add(std::move(item));
    // StaffIndex 2 on a line with no staff entries: FormShow is expected to grow the line's list
    // to three entries so that index 2 exists.
    TsystemzeilenabstandForm form;
    form.LayoutIndex = 0;
    form.LineItem = 0;
    form.StaffIndex = 2;
    ASSERT_TRUE(form.FormShow());
    const TSystemLine& line = *layout.Items[0]->As<TSystemLine>();
    ASSERT_EQ(line.StaffEntries.size(), 3u);
    // The value is typed in whole units and stored in tenths, so -3 becomes -30.
    TypeAndLeave(form.Eabstand, QStringLiteral("-3"));
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(line.StaffEntries[2].DistanceCorrection, -30);

    // Item 5 does not exist in this one-item layout, so FormShow returns false instead of showing
    // the dialog.
    TsystemzeilenabstandForm notALine;
    notALine.LayoutIndex = 0;
    notALine.LineItem = 5;
    EXPECT_FALSE(notALine.FormShow());
}

} // namespace
} // namespace mvd::test
