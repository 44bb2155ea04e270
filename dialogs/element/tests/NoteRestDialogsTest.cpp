// "Notenparameter", "Pausenparameter" and "Xole Definition" over notes and
// rests placed in code: what they show of the common values, what OK
// writes, and what the tuplet controls and locks write at once.
#include "../../kit/tests/DialogTestSupport.h"

#include "ClefCode.h"
#include "ElementIds.h"
#include "NotenparamForm.h"
#include "ObjectNames.h"
#include "PausenparamForm.h"
#include "PitchArithmetic.h"
#include "SpinEditEx.h"
#include "TupletChooser.h"
#include "XoleForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace mvd::test {
namespace {

class NoteRestDialogsTest : public DialogTest {
protected:
    // Only the bar and position differ between notes; the other arguments stay fixed, so each
    // helper call adds one more element to the shared Selection.
    TScoreElement* Note(int barIndex, double position = 1) { return AddSymbol(barIndex, 30, position); }
    TScoreElement* Rest(int barIndex, double position = 1) { return AddSymbol(barIndex, KindRest, position); }
    // Selection, cursor voice and clef are set before FormShow, which reads them to fill the
    // controls. The clef argument is what letter and octave are shown through.
    std::unique_ptr<TNotenparamForm> OpenNotes(int clef = 0)
    {
        auto form = std::make_unique<TNotenparamForm>();
        form->Selection = &Selection;
        form->CursorVoice = voice;
        form->CursorClef = clef;
        form->FormShow();
        return form;
    }
    std::unique_ptr<TPausenparamForm> OpenRests()
    {
        auto form = std::make_unique<TPausenparamForm>();
        form->Selection = &Selection;
        form->CursorVoice = voice;
        form->FormShow();
        return form;
    }
    // open() shows the dialog without blocking, so the following OK click runs the same path as a
    // user pressing OK.
    static void Ok(TMvdDialog& form)
    {
        form.open();
        form.OKbtn->click();
    }
    // Runs act on the modal tuplet dialog that the click opens.
    static void WithXoleForm(QPushButton* opener, const std::function<void(TXoleForm&)>& act)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TXoleForm*>(QApplication::activeModalWidget());
            if (!form)
                return;
            seen = true;
            act(*form);
        });
        opener->click();
        EXPECT_TRUE(seen);
    }
};

TEST_F(NoteRestDialogsTest, FormsNameEveryControl)
{
    Note(0);
    // Problems are joined into one string, so a failure prints every badly named control at once
    // instead of a bare count.
    EXPECT_EQ(ObjectNameProblems(OpenNotes().get()).join(QStringLiteral("; ")).toStdString(), "");
    // The selection is emptied between forms so the rest dialog sees only the rest added next.
    FreeListWithItems(&Selection);
    Rest(1);
    EXPECT_EQ(ObjectNameProblems(OpenRests().get()).join(QStringLiteral("; ")).toStdString(), "");
    TXoleForm xole;
    EXPECT_EQ(ObjectNameProblems(&xole).join(QStringLiteral("; ")).toStdString(), "");
}

// The degree of a step depends on the clef; letter and octave show it and
// a changed letter goes back through the same clef.
TEST_F(NoteRestDialogsTest, PitchShowsThroughTheClef)
{
    for (int clef : { 0, 1, 2, 3, 0 | ClefOctaveUp, 1 | ClefOctaveDown }) {
        FreeListWithItems(&Selection);
        TScoreElement* n = Note(0);
        // RemoveClefOffset picks the stored step that reads as 32 under this clef, and the ASSERT
        // checks that round trip before the dialog is involved.
        SetPitchStep(n, RemoveClefOffset(32, clef));
        ASSERT_EQ(ApplyClefOffset(GetPitchStep(n), clef), 32) << clef;
        auto form = OpenNotes(clef);
        EXPECT_EQ(form->CHoehe2->currentText(), QStringLiteral("G")) << clef;
        EXPECT_EQ(form->COktave->currentText(), QStringLiteral("1 gestr. (c1)")) << clef;
        // The letter is chosen by its text because its index is not fixed by the test. The written
        // step is checked through the same clef, so 32 becomes 33.
        form->CHoehe2->setCurrentIndex(form->CHoehe2->findText(QStringLiteral("A")));
        Ok(*form);
        EXPECT_EQ(ApplyClefOffset(GetPitchStep(n), clef), 33) << clef;
    }
}

TEST_F(NoteRestDialogsTest, NotesAThirdApartShowNoPitchAndKeepIt)
{
    TScoreElement* a = Note(0);
    TScoreElement* b = Note(1);
    SetPitchStep(a, 20);
    SetPitchStep(b, 22);
    auto form = OpenNotes();
    // Steps 20 and 22 disagree, so neither letter nor octave has a common value and both combos
    // show index -1.
    EXPECT_EQ(form->CHoehe2->currentIndex(), -1);
    EXPECT_EQ(form->COktave->currentIndex(), -1);
    // An untouched OK has to leave each note's own step instead of writing an empty choice.
    Ok(*form);
    EXPECT_EQ(GetPitchStep(a), 20);
    EXPECT_EQ(GetPitchStep(b), 22);
}

TEST_F(NoteRestDialogsTest, BeamStatesShowAndStore)
{
    // Each pair is a stored beam state and the state expected after an untouched OK on a note of
    // value 7.
    const std::pair<int, int> cases[] = { { 3, 7 }, { 17, 0 }, { 9, 11 }, { 13, 15 }, { 5, 2 }, { 6, 4 }, { 19, 19 } };
    for (const auto& [state, stored] : cases) {
        FreeListWithItems(&Selection);
        TScoreElement* n = Note(0);
        SetNoteValue(n, 7);
        SetBeamState(n, state);
        auto form = OpenNotes();
        Ok(*form);
        EXPECT_EQ(GetBeamState(n), stored) << state;
    }
    FreeListWithItems(&Selection);
    TScoreElement* n = Note(0);
    SetBeamState(n, 3);
    auto form = OpenNotes();
    EXPECT_TRUE(form->BBalkenmitte->isChecked());
    EXPECT_TRUE(form->Sstruktur0->isChecked());
    EXPECT_TRUE(form->RRechts->isChecked());
    EXPECT_FALSE(form->MittePanel->isHidden());
    EXPECT_TRUE(form->EinzelPanel->isHidden());
    // A quarter has no stubs: the structure buttons wait for shorter values.
    EXPECT_FALSE(form->Sstruktur0->isEnabled());
    // The combo index runs one above the value, so index 8 selects a value shorter than the
    // quarter.
    form->CNotenwert->setCurrentIndex(7 + 1);
    EXPECT_TRUE(form->Sstruktur0->isEnabled());
    EXPECT_TRUE(form->Sstruktur2->isEnabled());
    EXPECT_TRUE(form->Sstruktur4->isEnabled());
    form->Sstruktur2->click();
    EXPECT_TRUE(form->RLinks->isChecked());
    // Choosing the second structure button forces the left direction and locks out the right one.
    EXPECT_FALSE(form->RRechts->isEnabled());
}

TEST_F(NoteRestDialogsTest, StemDotsAndSpaces)
{
    TScoreElement* n = Note(0);
    SetStemLength(n, -3.5);
    auto form = OpenNotes();
    // The stored length is negative, but the field shows its magnitude and the direction radio
    // carries the sign.
    EXPECT_EQ(form->EHalslaenge->GetValue(), 3.5L);
    EXPECT_TRUE(form->RHalsNachOben->isChecked());
    form->Dots.Count[2]->setChecked(true);
    form->Dots.Above->setChecked(true);
    // The spaces hold 0 to 63: a typed 100 is 63, not a wrapped 36.
    TypeAndLeave(form->Eplatzdanach, QStringLiteral("100"));
    // The comma is the decimal separator the field accepts. OK writes -2.25 because the up
    // direction is still checked.
    TypeAndLeave(form->EHalslaenge, QStringLiteral("2,25"));
    Ok(*form);
    EXPECT_EQ(GetDots(n), 6);
    EXPECT_EQ(GetSpaceAfter(n), 63);
    EXPECT_DOUBLE_EQ(GetStemLength(n), -2.25);
}

TEST_F(NoteRestDialogsTest, TupletPresetActsAtOnceAndXoleSelectsSpecial)
{
    TScoreElement* a = Note(0);
    TScoreElement* b = Note(1);
    {
        auto form = OpenNotes();
        EXPECT_EQ(form->CXole->currentText(), QStringLiteral("normal"));
        const int triplet = form->CXole->findText(QStringLiteral("Triole (3 statt 2)"));
        form->CXole->setCurrentIndex(triplet);
        // setCurrentIndex does not emit activated, which Qt sends only on user choice, so the test
        // emits it to reach the handler that writes the preset.
        emit form->CXole->activated(triplet);
        // The dialog is rejected, but the preset was already written to both notes when it was
        // activated.
        form->reject();
    }
    EXPECT_EQ(GetTupletNumber(a), 3);
    EXPECT_EQ(GetTupletBase(b), 2);
    auto form = OpenNotes();
    EXPECT_EQ(form->CXole->currentText(), QStringLiteral("Triole (3 statt 2)"));
    WithXoleForm(form->XOlebtn, [](TXoleForm& x) {
        EXPECT_EQ(x.Notenzahl->text(), QStringLiteral("3"));
        TypeAndLeave(x.Notenzahl, QStringLiteral("5"));
        x.Teil[3]->setChecked(true);
        x.OKbtn->click();
    });
    // Five notes over base 6 matches no preset, so the combo falls back to "spezial" and writes at
    // once.
    EXPECT_EQ(form->CXole->currentText(), QStringLiteral("spezial"));
    EXPECT_EQ(GetTupletNumber(a), 5);
    EXPECT_EQ(GetTupletBase(b), 6);
}

// With "Abbreviatur/Repetition" ticked and no execution value chosen, each
// note keeps its tuplet number.
TEST_F(NoteRestDialogsTest, AbbreviationWithoutExecutionKeepsTuplets)
{
    TScoreElement* a = Note(0);
    TScoreElement* b = Note(1);
    SetTupletNumber(a, 3);
    SetTupletNumber(b, 5);
    auto form = OpenNotes();
    EXPECT_TRUE(form->Causfuehrung_faulenzer->isHidden());
    form->CAbbreviatur->click();
    EXPECT_FALSE(form->Causfuehrung_faulenzer->isHidden());
    // While the abbreviation box is ticked, the tuplet combo is hidden and dots are disabled.
    EXPECT_TRUE(form->CXole->isHidden());
    EXPECT_FALSE(form->Dots.Count[1]->isEnabled());
    EXPECT_EQ(form->Causfuehrung_faulenzer->itemText(0), QStringLiteral("Achtel"));
    // Index -1 leaves no execution value chosen, which is the case where tuplet numbers must
    // survive.
    form->Causfuehrung_faulenzer->setCurrentIndex(-1);
    Ok(*form);
    EXPECT_TRUE(GetAbbreviation(a));
    EXPECT_EQ(GetTupletNumber(a), 3);
    EXPECT_EQ(GetTupletNumber(b), 5);
}

TEST_F(NoteRestDialogsTest, MixedLocksLockAllAtOnce)
{
    TScoreElement* a = Note(0);
    TScoreElement* b = Note(1);
    SetStemDirectionLocked(a, true);
    auto form = OpenNotes();
    // One note is locked and one is not; the mixed state shows the button with no icon.
    EXPECT_TRUE(form->SperreHalsrichtung->icon().isNull());
    // The click writes the lock to both notes at once, without OK, and then shows the icon and
    // tooltip.
    form->SperreHalsrichtung->click();
    EXPECT_TRUE(IsStemDirectionLocked(a));
    EXPECT_TRUE(IsStemDirectionLocked(b));
    EXPECT_FALSE(form->SperreHalsrichtung->icon().isNull());
    EXPECT_EQ(form->SperreHalsrichtung->toolTip(),
        QStringLiteral("Halsrichtung wird von Formatierfunktionen nicht ge\u00e4ndert!"));
    form->SperreHalsrichtung->click();
    EXPECT_FALSE(IsStemDirectionLocked(b));
}

TEST_F(NoteRestDialogsTest, ReferencesFromTwoVoicesListTwoRows)
{
    TScoreElement* source = Note(0);
    SetElementId(source, 77);
    // The copies stand in bars 0 and 2 of the second voice and carry the source's id 77, so a
    // search finds two rows.
    TVoice* second = AddVoice(3);
    for (int bar : { 0, 2 }) {
        TScoreElement* copy = AddElement(second->Bars[bar], 30, 1);
        SetElementSourceId(copy, 77);
    }
    auto form = OpenNotes();
    EXPECT_FALSE(form->Reference.GReferenz->isHidden());
    // The list stands in the button face until it holds rows.
    QTreeWidget* list = form->Reference.referenzview;
    const QPalette standard = list->style()->standardPalette();
    EXPECT_EQ(list->palette().color(QPalette::Base), standard.color(QPalette::Button));
    form->Reference.referenzsuchebtn->click();
    EXPECT_EQ(list->palette().color(QPalette::Base), standard.color(QPalette::Base));
    ASSERT_EQ(form->Reference.referenzview->topLevelItemCount(), 2);
    // Rows name the bar counted from one, so bars 0 and 2 appear as §1 and §3.
    EXPECT_TRUE(form->Reference.referenzview->topLevelItem(0)->text(1).startsWith(QStringLiteral("\u00a71 (#")));
    EXPECT_TRUE(form->Reference.referenzview->topLevelItem(1)->text(1).startsWith(QStringLiteral("\u00a73 (#")));
    FreeListWithItems(&Selection);
    Note(1);
    Note(2);
    auto several = OpenNotes();
    // With two notes selected the reference group is hidden.
    EXPECT_TRUE(several->Reference.GReferenz->isHidden());
}

TEST_F(NoteRestDialogsTest, RestShowsTupletByNumberAndWritesItsFields)
{
    TScoreElement* a = Rest(0);
    TScoreElement* b = Rest(1);
    SetTupletNumber(a, 3);
    SetTupletBase(a, 4);
    SetTupletNumber(b, 3);
    SetTupletBase(b, 4);
    SetStemLength(a, 4);
    SetStemLength(b, -2);
    auto form = OpenRests();
    // The rests store base 4, but the combo still shows the triplet entry, so it is matched by
    // number alone.
    EXPECT_EQ(form->CXole->currentText(), QStringLiteral("Triole (3 statt 2)"));
    EXPECT_TRUE(form->Choehe2->text().isEmpty());
    EXPECT_TRUE(form->Chilfslinien->isChecked());
    // Unticking ledger lines writes head type 1 to both rests.
    form->Chilfslinien->setChecked(false);
    // Dot distance is written as the note dialog writes it.
    TypeAndLeave(form->EAbstandPunkt, QStringLiteral("9"));
    Ok(*form);
    EXPECT_EQ(GetNoteHeadType(a), 1);
    EXPECT_EQ(GetNoteHeadType(b), 1);
    EXPECT_EQ(GetDotDistance(a), 9);
    // Stem lengths differ in sign and size between the rests and stay as stored.
    EXPECT_DOUBLE_EQ(GetStemLength(a), 4);
    EXPECT_DOUBLE_EQ(GetStemLength(b), -2);
    EXPECT_EQ(GetTupletNumber(a), 3);
}

TEST_F(NoteRestDialogsTest, XoleOffersAndOpening)
{
    {
        TXoleForm form;
        // Number -1 and base 0 show 2 notes, offer only 3, and select the first choice.
        form.Number = -1;
        form.Base = 0;
        form.FormShow();
        EXPECT_EQ(form.Notenzahl->text(), QStringLiteral("2"));
        EXPECT_EQ(form.Offered(), (std::array<int, 4> { 3, 0, 0, 0 }));
        EXPECT_TRUE(form.Teil[0]->isChecked());
        EXPECT_EQ(form.Teil[0]->text(), QStringLiteral("3 Noten"));
    }
    TXoleForm form;
    form.Number = 5;
    form.Base = 6;
    form.FormShow();
    EXPECT_TRUE(form.Teil[3]->isChecked());
    // Typing 8 notes recomputes the offers to 6 and 12, and choosing the second writes base 12 on
    // OK.
    TypeAndLeave(form.Notenzahl, QStringLiteral("8"));
    EXPECT_EQ(form.Offered(), (std::array<int, 4> { 6, 12, 0, 0 }));
    form.Teil[1]->setChecked(true);
    Ok(form);
    EXPECT_EQ(form.Number, 8);
    EXPECT_EQ(form.Base, 12);
}

} // namespace
} // namespace mvd::test
