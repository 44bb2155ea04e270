// "Parameter: Akkordsymbol", the chord-diagram editor with its name dialog
// and the two display dialogs of a sheet, over chord symbols placed in code
// and diagram files in a scratch folder.
#include "../../kit/tests/DialogTestSupport.h"

#include "AkkordsymbolForm.h"
#include "ChordDiagrams.h"
#include "ChordDisplayForms.h"
#include "EditZahl.h"
#include "GitarrengriffForm.h"
#include "MixedControls.h"
#include "ObjectNames.h"
#include "ResourceFiles.h"
#include "Settings.h"
#include "SpinEditEx.h"
#include "SystemDef.h"
#include "Work.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>

namespace mvd::test {
namespace {

// Runs act once a modal dialog of the type is the active one (dialogs open
// inside each other, so the wait polls the event loop).
template <typename T>
void WhenModal(std::function<void(T&)> act, std::function<bool(T&)> ready = nullptr, int tries = 2000)
{
    // A zero-delay timer defers the check until the event loop runs, which is inside the caller's
    // modal exec. If the active modal widget is not a T, or ready rejects it, the check queues
    // itself again with one try fewer. The default allows 2001 checks, and after the last one
    // fails, act never runs and nothing reports it.
    QTimer::singleShot(0, [act, ready, tries] {
        // qobject_cast gives null for any other dialog type, so an outer dialog that is still
        // active just causes another wait.
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && (!ready || ready(*w)))
            act(*w);
        else if (tries > 0)
            WhenModal<T>(act, ready, tries - 1);
    });
}

// Each test gets its own scratch folder, and both the diagram file global and the settings entry
// point into it.
class ChordDialogsTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The global diagram list is cleared in SetUp and again in TearDown, so variants added by
        // one test never reach the next one.
        GuitarChordDiagramList.clear();
        // A fatal assertion here stops the test before any path is set, so a failed folder never
        // leaves the file global pointing elsewhere.
        ASSERT_TRUE(dir.isValid());
        // The file does not exist yet, and DiagramMadeInTheEditorIsWrittenAndChosen asserts
        // exactly that before its first write.
        GuitarChordDiagramFile = (dir.path() + QStringLiteral("/gitgriffe.dat")).toStdString();
        Settings.GitgriffDatei = GuitarChordDiagramFile;
    }
    void TearDown() override
    {
        GuitarChordDiagramList.clear();
        // The file global and the settings entry are reset so a later fixture starts with neither
        // set.
        GuitarChordDiagramFile.clear();
        Settings.GitgriffDatei.clear();
        DialogTest::TearDown();
    }
    // A chord symbol with root code, kind and interval 1 (absent when
    // number is negative).
    TScoreElement* Chord(int barIndex, int root, int kind = 0, int number = -1)
    {
        TScoreElement* e = AddSymbol(barIndex, KindChordSymbol);
        TChordSymbolFields f {};
        f[1] = static_cast<uint8_t>(root);
        f[10] = static_cast<uint8_t>(kind);
        // For example, Chord(0, 6, 5, 6) packs f[1]=6, f[10]=5, f[17]=1 and f[18]=6, while
        // Chord(1, 2, 1) leaves f[17] and f[18] at 0.
        if (number >= 0) {
            f[17] = 1;
            f[18] = static_cast<uint8_t>(number);
        }
        PackChordSymbol(e, f);
        return e;
    }
    static TChordSymbolFields Fields(const TScoreElement* e)
    {
        TChordSymbolFields f;
        UnpackChordSymbol(e, f);
        return f;
    }
    // FormShow is called directly, without showing the form. With block false, DisplayBlock and
    // DisplaySettings stay unset, and the reference test relies on this to expect the settings
    // buttons disabled.
    std::unique_ptr<TAkkordsymbolForm> Open(bool referenceOnly = false, bool block = true)
    {
        auto form = std::make_unique<TAkkordsymbolForm>();
        form->Selection = &Selection;
        form->CursorVoice = voice;
        form->EditReferenceOnly = referenceOnly;
        if (block) {
            form->DisplayBlock = &ConceptSystemDef().SheetOptions;
            form->DisplaySettings = &ConceptSystemDef().SheetSettings;
        }
        form->FormShow();
        return form;
    }
    static void Ok(TMvdDialog& form)
    {
        // The dialog is opened before the click, so OK is handled on a shown dialog and the store
        // runs at once without a nested loop.
        form.open();
        form.OKbtn->click();
    }
    QTemporaryDir dir;
};

// Each problem list is joined into one string and compared with "", so a failure prints every
// unnamed control in a single message.
TEST_F(ChordDialogsTest, FormsNameEveryControl)
{
    Chord(0, 6);
    EXPECT_EQ(ObjectNameProblems(Open().get()).join(QStringLiteral("; ")).toStdString(), "");
    TGitarrengriffForm editor;
    EXPECT_EQ(ObjectNameProblems(&editor).join(QStringLiteral("; ")).toStdString(), "");
    Tgitarrengriffneuform name;
    EXPECT_EQ(ObjectNameProblems(&name).join(QStringLiteral("; ")).toStdString(), "");
    TAkkordsymbolDarstellungForm display;
    EXPECT_EQ(ObjectNameProblems(&display).join(QStringLiteral("; ")).toStdString(), "");
    TGitgriffDarstellungForm diagrams;
    EXPECT_EQ(ObjectNameProblems(&diagrams).join(QStringLiteral("; ")).toStdString(), "");
}

TEST_F(ChordDialogsTest, RootEntriesStoreTheirCodes)
{
    struct Case {
        QString entry;
        bool numeric;
        int code;
    };
    // Each case pairs the root entry with the code expected in f[1]. "leer" is item 10 only after
    // switching to numeric names, and is stored as code 10.
    const Case cases[] = { { QStringLiteral("A"), false, 0 }, { QStringLiteral("H"), false, 1 },
        { QStringLiteral("X"), false, 9 }, { QStringLiteral("leer"), true, 10 }, { QStringLiteral("C"), false, 2 } };
    for (const Case& c : cases) {
        // The selection is emptied so each case edits one fresh chord with root 6, which the root
        // list shows as "G".
        FreeListWithItems(&Selection);
        TScoreElement* e = Chord(0, 6);
        auto form = Open();
        EXPECT_EQ(form->CAkkordton->currentText(), QStringLiteral("G"));
        if (c.numeric) {
            // In numeric mode the test expects f[14] to become 1 after OK, and 0 in every other
            // case.
            form->XAllgemeinNumerisch->click();
            EXPECT_EQ(form->CAkkordton->itemText(10), QStringLiteral("leer"));
            EXPECT_EQ(form->CBasston->itemText(10), QStringLiteral("0"));
            EXPECT_FALSE(form->Naming[1]->isEnabled());
        }
        // findText gives -1 for an entry the list lacks, which would leave no root selected.
        form->CAkkordton->setCurrentIndex(form->CAkkordton->findText(c.entry));
        Ok(*form);
        EXPECT_EQ(Fields(e)[1], c.code) << c.entry.toStdString();
        EXPECT_EQ(Fields(e)[14], c.numeric ? 1 : 0);
    }
}

TEST_F(ChordDialogsTest, DifferingRootsHideTheGroupsAndKeepEverything)
{
    // The two chords differ in root, kind and interval, so the root list shows nothing and the
    // groups hide. An OK must then leave both packed records unchanged byte for byte.
    TScoreElement* a = Chord(0, 6, 5, 6);
    TScoreElement* b = Chord(1, 2, 1);
    const auto before = std::make_pair(a->Packed, b->Packed);
    auto form = Open();
    EXPECT_EQ(form->CAkkordton->currentIndex(), -1);
    EXPECT_TRUE(form->Intervals[0].Group->isHidden());
    EXPECT_TRUE(form->GPause->isHidden());
    EXPECT_FALSE(form->BGittarrengriffbild->isEnabled());
    Ok(*form);
    EXPECT_EQ(a->Packed, before.first);
    EXPECT_EQ(b->Packed, before.second);
}

// Interval 1 numbered differently: the field is empty and OK keeps both;
// a changed addition reaches both, their numbers stay.
TEST_F(ChordDialogsTest, DifferingIntervalKeepsItsFieldsUnlessChanged)
{
    TScoreElement* a = Chord(0, 6, 5, 6);
    // Root and kind match while the interval numbers are 6 and 8. Only the number field disagrees,
    // so the form shows it empty.
    TScoreElement* b = Chord(1, 6, 5, 8);
    {
        auto form = Open();
        EXPECT_TRUE(form->Intervals[0].Number->text().isEmpty());
        Ok(*form);
    }
    EXPECT_EQ(Fields(a)[17], 1);
    EXPECT_EQ(Fields(a)[18], 6);
    EXPECT_EQ(Fields(b)[18], 8);
    auto form = Open();
    // The addition is the only edit, so OK writes f[19]=1 to both chords while each keeps its own
    // f[18].
    form->Intervals[0].Zus->setCurrentIndex(1); // "sus"
    Ok(*form);
    EXPECT_EQ(Fields(a)[19], 1);
    EXPECT_EQ(Fields(b)[19], 1);
    EXPECT_EQ(Fields(a)[18], 6);
    EXPECT_EQ(Fields(b)[18], 8);
}

TEST_F(ChordDialogsTest, RestValueAndHeight)
{
    // Root 7 with interval number 2 makes the form show the rest group instead of the bass group,
    // with the value "Viertel". Picking "1/16" and dotted is expected to store f[18]=4 and
    // f[19]=1.
    TScoreElement* e = Chord(0, 7);
    TChordSymbolFields f = Fields(e);
    f[17] = 1;
    f[18] = 2;
    PackChordSymbol(e, f);
    auto form = Open();
    EXPECT_FALSE(form->GPause->isHidden());
    EXPECT_TRUE(form->GBasston->isHidden());
    EXPECT_EQ(form->Cpausenwert->currentText(), QStringLiteral("Viertel"));
    form->Cpausenwert->setCurrentIndex(form->Cpausenwert->findText(QStringLiteral("1/16")));
    form->Cpausepunktiert->setChecked(true);
    // Typing a height and leaving the field commits it, and height 0 reads back from the selection
    // as a vertical position of 20.
    TypeAndLeave(form->Ehoehe, QStringLiteral("0"));
    Ok(*form);
    EXPECT_EQ(Fields(e)[17], 1);
    EXPECT_EQ(Fields(e)[18], 4);
    EXPECT_EQ(Fields(e)[19], 1);
    Terg_real height;
    GetSelectionCommonSymbolVerticalPosition(&Selection, -1, height);
    EXPECT_DOUBLE_EQ(height.Value, 20);
}

TEST_F(ChordDialogsTest, ReferenceChangesOnlyPlacementAndNoBlockDisablesSettings)
{
    TScoreElement* e = Chord(0, 6, 5);
    // With referenceOnly set and no display block, the root and settings controls are disabled.
    // The root edit is therefore ignored while the colour change is still stored.
    auto form = Open(true, false);
    EXPECT_FALSE(form->CAkkordton->isEnabled());
    EXPECT_FALSE(form->BAkkorddarstellung->isEnabled());
    EXPECT_FALSE(form->Gitarrengriffdarstellungsbtn->isEnabled());
    EXPECT_FALSE(form->Naming[3]->isEnabled());
    form->CAkkordton->setCurrentIndex(0);
    form->Cfarbbox->setCurrentIndex(3);
    Ok(*form);
    EXPECT_EQ(Fields(e)[1], 6);
    EXPECT_EQ(GetColorIndex(e), 3);
}

// The editor asks for a name when the chord has no diagram; the new
// variant is written to a file that did not exist, and the chord symbol
// takes its position.
TEST_F(ChordDialogsTest, DiagramMadeInTheEditorIsWrittenAndChosen)
{
    TScoreElement* e = Chord(0, 6, 5);
    TChordSymbolFields f = Fields(e);
    // f[16]=3 is set, and after a new diagram is chosen, OK is expected to store 0 there.
    f[16] = 3;
    PackChordSymbol(e, f);
    auto form = Open();
    ASSERT_TRUE(form->BGittarrengriffbild->isEnabled());
    // Both handlers are queued before the click, because the click blocks inside nested modal
    // loops. With no variant yet, the name dialog opens first, and the editor follows it.
    WhenModal<Tgitarrengriffneuform>([](Tgitarrengriffneuform& name) {
        name.Egriffbezeichnung->setText(QStringLiteral("G7 offen"));
        name.OKbtn->click();
    });
    WhenModal<TGitarrengriffForm>([](TGitarrengriffForm& editor) {
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Gitarrengriff"));
        EXPECT_EQ(editor.CGriffvariante->currentText(), QStringLiteral("G7 offen"));
        editor.Bund[0][2]->click();
        editor.Saite[5]->click();
        editor.OKbtn->click();
    }, [](TGitarrengriffForm& editor) { return editor.CGriffvariante->count() > 0; });
    ASSERT_FALSE(std::filesystem::exists(GuitarChordDiagramFile));
    form->BGittarrengriffbild->click();
    ASSERT_EQ(GuitarChordDiagramList.size(), 1u);
    EXPECT_EQ(DiagramName(GuitarChordDiagramList[0]), "G7 offen");
    EXPECT_EQ(GuitarChordDiagramList[0][21], 5 * 8);
    EXPECT_EQ(GuitarChordDiagramList[0][26], 8);
    EXPECT_EQ(GuitarChordDiagramList[0][22], 16);
    TRecordList written;
    // Reading the file back confirms that one record reached the disk and not only the list in
    // memory.
    ASSERT_TRUE(ReadFixedRecords(GuitarChordDiagramFile, ChordDiagramRecordSize, written));
    EXPECT_EQ(written.size(), 1u);
    Ok(*form);
    EXPECT_EQ(Fields(e)[16], 0);
}

class DiagramEditorTest : public ChordDialogsTest {
protected:
    TChordSymbolFields G7() const
    {
        TChordSymbolFields f {};
        f[1] = 6;
        f[10] = 5;
        return f;
    }
    // The variants share the G7 fields, so they differ only in name and instrument.
    void AddVariant(const std::string& name, int instrument = GuitarInstrument)
    {
        GuitarChordDiagramList.push_back(NewChordDiagram(G7(), instrument, name));
    }
};

// Switching from A to B and back shows A as it was changed; a new variant
// starts as a copy of the grid on screen.
TEST_F(DiagramEditorTest, VariantsKeepTheirEditsAndANewOneCopiesTheScreen)
{
    AddVariant("A");
    AddVariant("B");
    AddVariant("U", UkuleleGCEAInstrument);
    TGitarrengriffForm editor;
    editor.Chord = G7();
    editor.FormShow();
    // Three variants exist but the editor lists two, because the ukulele variant belongs to
    // another instrument.
    ASSERT_EQ(editor.CGriffvariante->count(), 2);
    EXPECT_EQ(editor.CGriffvariante->currentIndex(), 0);
    editor.Bund[1][3]->click();
    editor.Bund[1][3]->click(); // a square
    TypeAndLeave(editor.Finger[1], QStringLiteral("3"));
    editor.CGriffvariante->setCurrentIndex(1);
    // Switching variants swaps the grid, so B shows an empty cell and A comes back with state 2
    // and finger "3".
    EXPECT_EQ(editor.Bund[1][3]->property("state").toInt(), 0);
    editor.CGriffvariante->setCurrentIndex(0);
    EXPECT_EQ(editor.Bund[1][3]->property("state").toInt(), 2);
    EXPECT_EQ(editor.Finger[1]->text(), QStringLiteral("3"));
    WhenModal<Tgitarrengriffneuform>([](Tgitarrengriffneuform& name) {
        name.Egriffbezeichnung->setText(QStringLiteral("C"));
        name.OKbtn->click();
    });
    // The new variant is appended after A, B and U, so it sits at index 3.
    editor.griff_neu_anlegen->click();
    ASSERT_EQ(GuitarChordDiagramList.size(), 4u);
    EXPECT_EQ(editor.CGriffvariante->currentText(), QStringLiteral("C"));
    editor.reject();
    editor.CGriffvarianteChange(); // stores the screen into the new variant
    EXPECT_EQ(GuitarChordDiagramList[3][28], 4);
    EXPECT_EQ(GuitarChordDiagramList[3][33], GuitarInstrument);
    // Cancelled: the file was never written.
    EXPECT_FALSE(std::filesystem::exists(GuitarChordDiagramFile));
}

TEST_F(DiagramEditorTest, UkuleleShowsFourStringsAndNoNameKeepsTheListEmpty)
{
    TGitarrengriffForm editor;
    editor.Chord = G7();
    editor.Instrument = UkuleleADFisHInstrument;
    // The handler is queued before FormShow because FormShow itself asks for a name when no
    // variant matches. Rejecting the name leaves both the list and the combo empty.
    WhenModal<Tgitarrengriffneuform>([](Tgitarrengriffneuform& name) { name.reject(); });
    editor.FormShow();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Ukulelengriff ADF#H"));
    // The ukulele has four strings, so the fifth string button is hidden.
    EXPECT_TRUE(editor.Saite[4]->isHidden());
    EXPECT_EQ(editor.CGriffvariante->count(), 0);
    EXPECT_TRUE(GuitarChordDiagramList.empty());
}

// A file that cannot be written: the message, the dialog closes, the list
// in memory keeps the edit. (The write goes through a temporary file, so a
// failure never touches an existing file.)
TEST_F(DiagramEditorTest, UnwritableFileGivesTheMessage)
{
    AddVariant("A");
    // The path lies in a folder that does not exist, so writing the file fails.
    GuitarChordDiagramFile = (dir.path() + QStringLiteral("/fehlt/gitgriffe.dat")).toStdString();
    TGitarrengriffForm editor;
    editor.Chord = G7();
    editor.FormShow();
    editor.Saite[0]->click();
    Ok(editor);
    // The dialog still ends with mrOk, and the failure shows only as the one message.
    EXPECT_EQ(editor.result(), mrOk);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Auf Instrumentendefinition \"Gitarrengriffe\" konnte nicht zugegriffen werden!");
    EXPECT_EQ(GuitarChordDiagramList[0][21], 8);
    EXPECT_FALSE(std::filesystem::exists(GuitarChordDiagramFile));
}

TEST_F(ChordDialogsTest, DisplayBlockBothWays)
{
    TSheetOptions block {};
    // The option bytes mix plain values with flag bits, and the checks below read each one back
    // through a control.
    block[0] = 1 | 128;
    block[2] = 8;
    block[3] = 2 | 128;
    block[9] = 4 | 32;
    block[12] = 0x10 | 1;
    block[14] = 2;
    TSheetSettings settings {};
    settings[3] = 9;
    TAkkordsymbolDarstellungForm form;
    form.DisplayBlock = &block;
    form.DisplaySettings = &settings;
    form.FillChordDisplayCombos();
    EXPECT_EQ(form.SuffixBoxes[1]->currentText(), QStringLiteral("m hochgest."));
    EXPECT_TRUE(form.RAkkordtonSilbe->isChecked());
    EXPECT_TRUE(form.CAkkordtonKlein->isChecked());
    EXPECT_TRUE(form.SmallBoxes[2]->isChecked());
    EXPECT_EQ(form.Cbasstonjustbox->currentIndex(), 4);
    EXPECT_TRUE(form.CgrZiffern->isChecked());
    EXPECT_FALSE(form.CAkkordsymbolDarstellen->isChecked());
    EXPECT_TRUE(form.RSchreibweise[2]->isChecked());
    const TSheetOptions before = block;
    Ok(form);
    // An untouched OK writes the block back unchanged.
    EXPECT_EQ(block, before);

    // A preset sets the controls only; OK writes them.
    form.SuffixBoxes[0]->setCurrentIndex(2);
    form.SpeedButton2->click();
    EXPECT_EQ(block, before);
    form.CAkkordsymbolDarstellen->setChecked(false);
    Ok(form);
    // After OK, byte 1 is 0, while bytes 9 and 12 keep their earlier values.
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[9], 4 | 32);
    EXPECT_EQ(block[12], 0x10 | 1);

    // "Konzepteinstellung" acts at once and stays after "Abbrechen".
    ConceptSystemDef().SheetOptions.fill(0);
    ConceptSystemDef().SheetOptions[2] = 5;
    ConceptSystemDef().SheetSettings.fill(7);
    // The concept button copies the concept options and settings into the form's block at once, so
    // the reject that follows does not undo it.
    form.Skonzept->click();
    form.reject();
    EXPECT_EQ(block, ConceptSystemDef().SheetOptions);
    EXPECT_EQ(settings, ConceptSystemDef().SheetSettings);
}

TEST_F(ChordDialogsTest, DiagramDisplayKeepsBitFourAndLimitsTheScale)
{
    TSheetOptions block {};
    // Bit 0x10 of byte 12 has no control here, and the checks after each OK show it kept.
    block[12] = 0x10 | 8 | 4 | 1;
    block[15] = 5;
    block[16] = 2;
    {
        TGitgriffDarstellungForm form;
        form.DisplayBlock = &block;
        form.FormShow();
        // A stored scale of 5 is shown as 100, and reject leaves byte 15 at 5.
        EXPECT_EQ(form.Eskalierung->text(), QStringLiteral("100"));
        EXPECT_TRUE(form.Rinstr2->isChecked());
        EXPECT_EQ(form.RadioGroup1->ItemIndex(), 1);
        EXPECT_TRUE(form.CNichtAnschlagen->isChecked());
        form.reject();
        EXPECT_EQ(block[15], 5);
    }
    TGitgriffDarstellungForm form;
    form.DisplayBlock = &block;
    form.FormShow();
    form.Rinstr1->setChecked(true);
    form.CLeersaiten->setChecked(true);
    form.RadioGroup2->SetItemIndex(1);
    Ok(form);
    EXPECT_EQ(block[12], 0x10 | 8 | 4 | 2 | 1);
    // After OK, the shown 100 is written to byte 15.
    EXPECT_EQ(block[15], 100);
    EXPECT_EQ(block[16], 1);
    EXPECT_EQ(block[13], 1);
    TGitgriffDarstellungForm again;
    again.DisplayBlock = &block;
    again.FormShow();
    again.RinstrNix->setChecked(true);
    TypeAndLeave(again.Eskalierung, QStringLiteral("300"));
    Ok(again);
    EXPECT_EQ(block[12] & 1, 0);
    EXPECT_EQ(block[12] & 0x10, 0x10);
    // A typed 300 is stored as 255.
    EXPECT_EQ(block[15], 255);
}

} // namespace
} // namespace mvd::test
