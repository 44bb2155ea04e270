// The layout-sheet editor and its option dialogs over sheets built in the
// test: the tool bar's states, typed values kept to the stored fields, the
// grid's rows bound to their own staff entries, and the openers.
#include "../../kit/tests/DialogTestSupport.h"

#include "BufferList.h"
#include "EditZahl.h"
#include "LayoutSheetOpeners.h"
#include "LayoutSheetIcons.h"
#include "LayoutSheetOptionForms.h"
#include "LayoutbogenForm.h"
#include "MixedControls.h"
#include "SystemDef.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace mvd::test {
namespace {

// Runs act on the first modal widget of type T that becomes active. The call under test opens its
// dialog and only returns once it closes, so the steps must be queued beforehand. Each zero-delay
// timer round checks the active modal widget and, if it is absent, schedules another round, up to
// tries more rounds; after that act is never run.
template <typename T>
void WhenModal(std::function<void(T&)> act, int tries = 2000)
{
    // act and tries are captured by value, because WhenModal has already returned when the timer
    // fires.
    QTimer::singleShot(0, [act, tries] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()))
            act(*w);
        else if (tries > 0)
            WhenModal<T>(act, tries - 1);
    });
}

// A sheet of n staves on voices 0..n-1; staff i carries i + 1 as its cue
// size and its colour flag set for odd i, so each entry can be told apart.
void FillSheet(TSystemDef& sheet, int staves)
{
    InitSystemDefDefaults(&sheet);
    // The defaults may already hold staves, and FillSheet is also called on filled sheets (the
    // fixture's sheet, the concept sheet), so the list is emptied first to make the count exactly
    // staves.
    sheet.Staves.Clear();
    for (int i = 0; i < staves; ++i) {
        auto e = std::make_unique<TStaffEntry>();
        InitStaffEntryDefaults(*e, i);
        // Cue sizes 60, 61 and 62 for three staves are the marks the row tests use to follow an
        // entry after moves and deletions.
        e->CueSize = 60 + i;
        // Flags[4] alternates 0, 1, 0, a second mark that must travel with its entry.
        e->Flags[4] = i % 2;
        // Setting2 and Flags[5] are set on every staff, the first included, so the tests can see
        // the editor clear them on whichever row ends up first.
        e->Setting2 = 1;
        e->Flags[5] = 1;
        sheet.Staves.Add(std::move(e));
    }
}

// Each test starts with two voices in the work, a three-staff sheet and yes/no questions answered
// yes, so no prompt blocks a test.
class LayoutSheetEditorTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        AddVoice(2);
        AddVoice(2);
        FillSheet(sheet, 3);
        // Any question the editor routes through this hook, such as confirming a refill or a
        // deletion, proceeds without a window.
        MainWindowHooks().AskYesNo = [](const std::string&) { return true; };
    }

    // The editor on a copy of the sheet, rows of the copy.
    std::unique_ptr<TLayoutbogenForm> Open(int mode = 0, bool templateSheet = false)
    {
        // The copy is refreshed from sheet on every Open, so changes a test makes to sheet before
        // calling Open are seen by the editor.
        AssignSystemDef(&copy, &sheet);
        auto form = std::make_unique<TLayoutbogenForm>(CurrentWork());
        form->SheetCopy = &copy;
        // The grid edits copy.Staves in place, so a test can check copy right after an edit or
        // after FormShow, without pressing OK.
        form->StaffRows = &copy.Staves;
        form->DisplayMode = mode;
        form->TemplateSheet = templateSheet;
        // The header is given only in mode 1, the concept display.
        form->HeaderCopy = mode == 1 ? &header : nullptr;
        form->FormShow();
        return form;
    }

    TSystemDef sheet;
    TSystemDef copy;
    TWorkHeader header;
};

TEST_F(LayoutSheetEditorTest, ButtonsShowTheActionOfEachValue)
{
    TSystemDef d;
    InitSystemDefDefaults(&d);
    TSystemZeilenListe& rows = d.Staves;
    const char* modes[7] = { "TaktzahlenOhneActn", "TaktzahlenVorneActn", "TaktzahlenJederActn",
        "TaktzahlenJeder5Actn", "TaktzahlenJeder10Actn", "TaktzahlenJeder20Actn", "TaktzahlenJeder3Actn" };
    for (uint8_t m = 0; m <= 6; ++m) {
        d.BarNumberWhere = m;
        const auto s = LayoutSheetButtonState(d, rows, nullptr);
        EXPECT_EQ(s.BarNumbers, modes[m]) << int(m);
        EXPECT_EQ(s.BarNumberFrameEnabled, m != 0);
        EXPECT_EQ(s.FrameHint.empty(), m != 0);
    }
    struct Outline {
        int style;
        const char* kind;
        const char* frame;
    };
    for (const Outline o : { Outline { 0, "GliederungOhneActn", "GliederungRahmenOhneActn" },
             { 1, "GliederungAlphaActn", "GliederungRahmenOhneActn" }, { 3, "GliederungAlphaActn", "GliederungRahmenRund" },
             { 5, "GliederungNumerischActn", "GliederungsRahmenEckig" }, { 7, "GliederungRoemischActn", "GliederungRahmenOhneActn" },
             { 9, "GliederungRoemischActn", "GliederungRahmenRund" } }) {
        d.OutlineMarks = static_cast<uint8_t>(o.style);
        const auto s = LayoutSheetButtonState(d, rows, nullptr);
        EXPECT_EQ(s.Outline, o.kind) << o.style;
        EXPECT_EQ(s.OutlineFrame, o.frame) << o.style;
    }
    struct Rest {
        uint8_t options, limit;
        const char* action;
    };
    for (const Rest r : { Rest { 2, 5, "Pausen_zusammen0_actn" }, { 0, 5, "Pausen_zuasmmen5_actn" },
             { 1, 10, "Pausen_zusammen10_actn" }, { 0, 0, "Pausen_nurBalken" }, { 0, 7, "Pausen_einstellenActn" } }) {
        d.Options = r.options;
        d.MultiBarRests = r.limit;
        EXPECT_EQ(LayoutSheetButtonState(d, rows, nullptr).Rests, r.action) << r.action;
    }
    FillSheet(d, 2);
    struct Labels {
        uint8_t shown, short0, long0, short1, long1;
        const char* action;
    };
    for (const Labels l : { Labels { 0, 1, 1, 1, 1, "BeschriftungNIXactn" }, { 1, 1, 1, 1, 1, "BeschriftungLangKurzActn" },
             { 1, 0, 1, 0, 1, "BeschriftungLangActn" }, { 1, 1, 0, 1, 0, "BeschriftungKurzKurzActn" },
             { 1, 1, 1, 0, 1, "BeschriftungActn" } }) {
        d.InstrumentLabels = l.shown;
        d.Staves[0]->Joins[0] = l.short0;
        d.Staves[0]->Joins[2] = l.long0;
        d.Staves[1]->Joins[0] = l.short1;
        d.Staves[1]->Joins[2] = l.long1;
        EXPECT_EQ(LayoutSheetButtonState(d, d.Staves, nullptr).Labels, l.action) << l.action;
    }
    d.ClefAtLineStart = 2;
    d.KeyAtLineStart = 0;
    EXPECT_EQ(LayoutSheetButtonState(d, d.Staves, nullptr).ClefHint,
        "Kein Schl\xFC" "ssel + Keine Vorzeichen am Zeilenanfang");
}

TEST_F(LayoutSheetEditorTest, TypedValuesStayWithinWhatTheFilesHold)
{
    struct Case {
        const char* text;
        int32_t gap;
        int density;
    };
    // A comma or a point serves as the decimal sign. The gap is stored in tenths and kept to a
    // signed 16-bit range. The density is rounded with halves going to the even neighbour (120.5
    // gives 120, 121.5 gives 122) and is kept to 50..255. Text that does not parse, and empty
    // text, return the given fallback.
    for (const Case c : { Case { "120,5", 1205, 120 }, { "121.5", 1215, 122 }, { "4000", 32767, 255 },
             { "-4000", -32768, 50 }, { "300", 3000, 255 }, { "10", 100, 50 }, { "abc", 77, 99 }, { "", 77, 99 } }) {
        EXPECT_EQ(TypedSystemGap(c.text, 77), c.gap) << c.text;
        EXPECT_EQ(TypedDensity(c.text, 99), c.density) << c.text;
    }
}

TEST_F(LayoutSheetEditorTest, RowsKeepTheirOwnEntriesThroughMovesInsertsAndRemovals)
{
    // Trace: staves start with cue sizes 60, 61, 62. Moving row 1 up gives 61, 60, 62. Inserting
    // before row 2 gives 61, 60, new, 62. Deleting row 1 leaves 61, new, 62, which is what OK
    // writes back.
    auto form = Open();
    QTableWidget* grid = form->stimmengrid;
    ASSERT_EQ(grid->rowCount(), 3);
    // The first staff draws nothing through from above, whatever it held.
    EXPECT_EQ(copy.Staves[0]->Setting2, 0);
    EXPECT_EQ(copy.Staves[0]->Flags[5], 0);
    // Column 1 is used only to pick the row that the move, insert and delete act on.
    grid->setCurrentCell(1, 1);
    form->MoveRow(-1); // staff 1 now first
    EXPECT_EQ(form->RowEntry(0)->CueSize, 61);
    EXPECT_EQ(form->RowEntry(0)->Setting2, 0);
    EXPECT_EQ(form->RowEntry(0)->Flags[5], 0);
    // Column 12 of the first row cannot turn Setting2 on, since nothing is drawn through from
    // above the first staff.
    form->stimmengridButtonClick(0, 12); // "Taktstr." of the first row stays 0
    EXPECT_EQ(form->RowEntry(0)->Setting2, 0);
    grid->setCurrentCell(2, 1);
    form->SstimmeINSClick(); // before staff 2
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(form->RowEntry(2)->Voice, 0);
    grid->setCurrentCell(1, 1);
    form->SstimmeDELClick(); // staff 0
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_TRUE(PressAndClose(*form, form->OKbtn));
    ASSERT_EQ(copy.Staves.Count(), 3);
    EXPECT_EQ(copy.Staves[0]->CueSize, 61);
    EXPECT_EQ(copy.Staves[0]->Flags[4], 1);
    EXPECT_EQ(copy.Staves[1]->Voice, 0); // the inserted one
    EXPECT_EQ(copy.Staves[2]->CueSize, 62);
    EXPECT_EQ(copy.Staves[2]->Flags[4], 0);
}

TEST_F(LayoutSheetEditorTest, OneStaffSheetKeepsItsLastRowAndHasNoRestLines)
{
    // FillSheet clears the list, so the fixture's three staves become one.
    FillSheet(sheet, 1);
    sheet.RestStaves = 3;
    auto form = Open();
    // Open drops rest lines on a one-staff sheet, and the action offering them is disabled.
    EXPECT_EQ(copy.RestStaves, 0);
    EXPECT_FALSE(form->Actions.at("PausenzeileKOactn")->isEnabled());
    form->stimmengrid->setCurrentCell(0, 1);
    // Deleting the only row is refused, so a sheet never loses its last staff.
    form->SstimmeDELClick();
    EXPECT_EQ(form->stimmengrid->rowCount(), 1);
    EXPECT_EQ(copy.Staves.Count(), 1);
}

TEST_F(LayoutSheetEditorTest, JoinButtonsSetGroupStatesAndTheDerivedInsideState)
{
    auto form = Open();
    QTableWidget* grid = form->stimmengrid;
    // Rows 0 to 2 are selected in column 0 as one group.
    grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 2, 0), true);
    form->schweifbutton->setChecked(true);
    form->schweifbuttonClick();
    // Only the ends of the group store a brace mark: 1 at the start and 2 at the end. The inside
    // row keeps 0 and is reported as 4 when the second argument of GetBraceNumberOfRow is true.
    EXPECT_EQ(copy.Staves[0]->Flags[1], 1);
    EXPECT_EQ(copy.Staves[1]->Flags[1], 0);
    EXPECT_EQ(copy.Staves[2]->Flags[1], 2);
    EXPECT_EQ(form->GetBraceNumberOfRow(1, true), 4);
    EXPECT_EQ(form->GetBraceNumberOfRow(1, false), 0);
    // A change of selection re-reads the joins of the selected rows into the two buttons.
    form->stimmengridSelectionChanged();
    EXPECT_TRUE(form->schweifbutton->isChecked());
    EXPECT_FALSE(form->Hakenbutton->isChecked());
    grid->clearSelection();
    grid->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 0), true);
    form->Hakenbutton->setChecked(true);
    form->HakenbuttonClick();
    // A bracket on a single row stores 3 in Flags[0].
    EXPECT_EQ(copy.Staves[1]->Flags[0], 3);
}

TEST_F(LayoutSheetEditorTest, OutlineActionsFollowTheGroupAndFrame)
{
    auto form = Open();
    // The stored value combines the kind and the frame. Choosing no kind clears it to 0, and a
    // frame chosen while there is no kind leaves it at 0.
    copy.OutlineMarks = 5; // arabic numerals, rectangular frame
    form->Actions.at("GliederungOhneActn")->trigger();
    EXPECT_EQ(copy.OutlineMarks, 0);
    form->Actions.at("GliederungRahmenRund")->trigger();
    EXPECT_EQ(copy.OutlineMarks, 0);
    form->Actions.at("GliederungRoemischActn")->trigger();
    EXPECT_EQ(copy.OutlineMarks, 7);
    form->Actions.at("GliederungRahmenRund")->trigger();
    EXPECT_EQ(copy.OutlineMarks, 9);
    // A change of kind keeps the round frame: Roman numerals with a round frame (9) become letters
    // with a round frame (3).
    form->Actions.at("GliederungAlphaActn")->trigger();
    EXPECT_EQ(copy.OutlineMarks, 3);
    EXPECT_EQ(form->Buttons.at("gliederungsbtn")->text(), QStringLiteral("Buchstaben"));
}

TEST_F(LayoutSheetEditorTest, ToolBarPicturesFollowTheChoiceOfEachGroup)
{
    auto form = Open();
    // Every choice has a picture, and the choices of one group differ in it.
    for (const auto& [name, action] : form->Actions)
        EXPECT_FALSE(action->icon().pixmap(LayoutSheetIconSize).isNull()) << name;
    // The bar-number group includes TaktzahlenFormActn besides the seven modes. Every pair is
    // compared, so no two of these eight pictures may be the same.
    const char* group[] = { "TaktzahlenOhneActn", "TaktzahlenVorneActn", "TaktzahlenJederActn", "TaktzahlenJeder3Actn",
        "TaktzahlenJeder5Actn", "TaktzahlenJeder10Actn", "TaktzahlenJeder20Actn", "TaktzahlenFormActn" };
    for (size_t i = 0; i < std::size(group); ++i)
        for (size_t j = i + 1; j < std::size(group); ++j)
            EXPECT_NE(form->Actions.at(group[i])->icon().pixmap(LayoutSheetIconSize).toImage(),
                form->Actions.at(group[j])->icon().pixmap(LayoutSheetIconSize).toImage())
                << group[i] << " " << group[j];
    // Equal cache keys mean the button shows the action's own icon, not only a picture that looks
    // the same.
    const auto sameFace = [&](const char* button, const char* action) {
        return form->Buttons.at(button)->icon().cacheKey() == form->Actions.at(action)->icon().cacheKey();
    };
    form->Actions.at("GliederungRoemischActn")->trigger();
    EXPECT_TRUE(sameFace("gliederungsbtn", "GliederungRoemischActn"));
    form->Actions.at("GliederungAlphaActn")->trigger();
    EXPECT_TRUE(sameFace("gliederungsbtn", "GliederungAlphaActn"));
    form->Actions.at("TaktstrMensuralActn")->trigger();
    EXPECT_TRUE(sameFace("Taktstrichbutton1", "TaktstrMensuralActn"));
    EXPECT_FALSE(form->Buttons.at("zeilenanfangbtn")->icon().isNull());
    for (const auto& [name, button] : form->Buttons)
        EXPECT_FALSE(button->icon().isNull()) << name;
}

TEST_F(LayoutSheetEditorTest, RefillWithConceptVoicesLeavesTheirCount)
{
    FillSheet(CurrentWork().ConceptSystemDef, 2);
    FillSheet(sheet, 3);
    auto form = Open();
    // Refilling takes its staff count from the concept sheet, but not the concept sheet's cue
    // sizes: the concept's second staff holds 61 and the refilled one 80.
    form->BitBtn3Click();
    ASSERT_EQ(copy.Staves.Count(), 2);
    EXPECT_EQ(form->stimmengrid->rowCount(), 2);
    EXPECT_EQ(copy.Staves[1]->Distance, 500);
    EXPECT_EQ(copy.Staves[1]->CueSize, 80);
}

TEST_F(LayoutSheetEditorTest, TemplateSheetOffersEveryPlaceholderVoiceAndAllLayers)
{
    // The voice number is zero-based but shown one-based, so 40 appears as "Stimme 41".
    sheet.Staves[2]->Voice = 40;
    auto form = Open(0, true);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vorlage-Layoutbogen"));
    EXPECT_EQ(form->stimmengrid->item(2, 1)->text(), QStringLiteral("Stimme 41"));
    // On a template sheet all six layers of a row count as used.
    for (int l = 0; l < 6; ++l)
        EXPECT_TRUE(form->LayerUsed(2, l));
}

TEST_F(LayoutSheetEditorTest, RowOfAMissingVoiceShowsEmptyAndKeepsItsEntry)
{
    // Voice 17 is far beyond the two voices the fixture adds; its row shows an empty voice cell,
    // yet OK writes the entry back with its voice and line height unchanged.
    sheet.Staves[1]->Voice = 17;
    sheet.Staves[1]->LineHeight = 33;
    auto form = Open();
    EXPECT_TRUE(form->stimmengrid->item(1, 1)->text().isEmpty());
    ASSERT_TRUE(PressAndClose(*form, form->OKbtn));
    EXPECT_EQ(copy.Staves[1]->Voice, 17);
    EXPECT_EQ(copy.Staves[1]->LineHeight, 33);
}

TEST_F(LayoutSheetEditorTest, ConceptDensityAndGapAreLimitedOnOk)
{
    auto form = Open(1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Konzeptdarstellung"));
    EXPECT_FALSE(form->BAlsVorlagSpeich->isVisibleTo(form.get()));
    // Density 300 is limited to 255, and gap 4000 becomes 40000 tenths, limited to 32767, matching
    // the typed-value cases above.
    form->Enotendichte->setText(QStringLiteral("300"));
    form->Eabstandoben->setText(QStringLiteral("4000"));
    ASSERT_TRUE(PressAndClose(*form, form->OKbtn));
    EXPECT_EQ(copy.NoteDensity, 255);
    EXPECT_EQ(copy.DistanceAbove, 32767);
}

TEST_F(LayoutSheetEditorTest, OwnRowsKeepInsertionsAfterCancelButNotTheName)
{
    sheet.Name = "Alt";
    // The editor here works on sheet's own staff list. The inserted staff therefore stays after
    // Cancel, while the name, held only in the text field, is dropped.
    WhenModal<TLayoutbogenForm>([](TLayoutbogenForm& f) {
        f.Elobname->setText(QStringLiteral("Neu"));
        f.stimmengrid->setCurrentCell(0, 1);
        f.SstimmeINSClick();
        f.reject();
    });
    // Cancel makes ShowLayoutSheetEditor return false.
    EXPECT_FALSE(ShowLayoutSheetEditor(nullptr, CurrentWork(), sheet, false));
    EXPECT_EQ(sheet.Name, "Alt");
    EXPECT_EQ(sheet.Staves.Count(), 4);
}

TEST_F(LayoutSheetEditorTest, ConceptDisplayRecordsOneUndoEntryOnOkOnly)
{
    FillSheet(CurrentWork().ConceptSystemDef, 2);
    const int before = UndoList().Count();
    // Cancelling leaves the undo list as it was; only OK adds one entry.
    WhenModal<TLayoutbogenForm>([](TLayoutbogenForm& f) { f.reject(); });
    EXPECT_FALSE(EditConceptDisplay(nullptr)); // the work left untouched
    EXPECT_EQ(UndoList().Count(), before);
    WhenModal<TLayoutbogenForm>([](TLayoutbogenForm& f) {
        // Besides the density, the OK path also stores the tuplet-label choice in the work header.
        // The typed 10 is raised to the minimum of 50.
        f.Actions.at("XolenbeschriftungOKactn")->trigger();
        f.Enotendichte->setText(QStringLiteral("10"));
        f.OKbtn->click();
    });
    EXPECT_TRUE(EditConceptDisplay(nullptr));
    EXPECT_EQ(UndoList().Count(), before + 1);
    EXPECT_EQ(CurrentWork().ConceptSystemDef.NoteDensity, 50);
    EXPECT_TRUE(TupletsLabelledInConcept(CurrentWork().Header));
}

// ---- option dialogs ---------------------------------------------------------

TEST_F(LayoutSheetEditorTest, BarNumberDialogPacksIntervalAlignmentAndFlags)
{
    TLOBTaktzahlenForm form(CurrentWork());
    form.Block = { 1, 0, 0, 0, 0x08, 0x55 };
    form.FormShow();
    // Alignment index 2 is read from the initial Block.
    EXPECT_EQ(form.Rausrichtung->ItemIndex(), 2);
    form.CIntervall->setCurrentIndex(2); // "jeder 3. Takt"
    form.Rausrichtung->SetItemIndex(1);
    form.XDurchlTaktzEinbl->setChecked(true);
    form.XTaktzAmSatzanfUnterdr->setChecked(false);
    // The typed height is kept to at most 32767.
    TypeAndLeave(form.SPosUebNotZeile, QStringLiteral("99999"));
    form.StoreBarNumberOptions();
    // The third interval entry stores mode 6, the same value whose sample text is "3".
    EXPECT_EQ(form.Block.Mode, 6);
    EXPECT_EQ(form.Block.Flags, 0x0C | 1 | 2);
    // Further is passed through unchanged, while Flags is rebuilt from the alignment and the check
    // boxes.
    EXPECT_EQ(form.Block.Further, 0x55);
    EXPECT_LE(form.Block.Height, 32767);
    form.XTaktzEinbl->setChecked(false);
    // With bar numbers switched off, Mode is 0 whatever interval is chosen.
    form.StoreBarNumberOptions();
    EXPECT_EQ(form.Block.Mode, 0);
    EXPECT_STREQ(BarNumberSample(6), "3");
}

TEST_F(LayoutSheetEditorTest, OutlineStyleThreeRoundTrips)
{
    TLOBGliederungszeichenForm form;
    // Style 3 is shown as letters with a circle frame, and OK stores the same 3 again.
    form.Style = 3;
    form.FormShow();
    EXPECT_EQ(form.CArt->currentText(), QStringLiteral("Buchstaben"));
    EXPECT_EQ(form.CRahmen->currentText(), QStringLiteral("Kreis"));
    ASSERT_TRUE(PressAndClose(form, form.OKbtn));
    EXPECT_EQ(form.Style, 3);
}

TEST_F(LayoutSheetEditorTest, RestDialogRefusesRestLinesForOneStaffAndKeepsTheLimitInAByte)
{
    TLOBPausenForm form;
    form.Fill(0, 5, 1, 1);
    EXPECT_FALSE(form.RpausenzeilenKO->isEnabled());
    // The limit spin box stops at 255 so that the value fits the byte that Read returns.
    EXPECT_EQ(form.SKirchPausBisTakt->maximum(), 255);
    form.XPausenZusfass->setChecked(false);
    form.RadioGroup1->SetItemIndex(1);
    uint8_t options = 0, limit = 0, lines = 0;
    // With combining unchecked and radio index 1, options come out as 3, the limit stays 5, and
    // lines stay 0.
    form.Read(options, limit, lines);
    EXPECT_EQ(options, 3);
    EXPECT_EQ(limit, 5);
    EXPECT_EQ(lines, 0);
}

TEST_F(LayoutSheetEditorTest, LabelFlagsActOnTheSelectedRowsAtOnce)
{
    TLOBInstrBeschrForm form(CurrentWork(), sheet, sheet.Staves);
    form.FormShow();
    form.ListView1->selectAll();
    // Each click applies at once to every selected row of the sheet.
    form.XKurzbeschriftg->click();
    EXPECT_EQ(sheet.Staves[0]->Joins[0], 1);
    EXPECT_EQ(sheet.Staves[2]->Joins[0], 1);
    form.RRe->click();
    EXPECT_EQ(sheet.Staves[1]->Joins[4], 3);
    // Cancelling does not undo flags already written by the clicks.
    form.reject();
    EXPECT_EQ(sheet.Staves[1]->Joins[0], 1);
}

} // namespace
} // namespace mvd::test
