// The parameters command on symbols in the running window: the dialog by
// kind, the follow-ups into other bars, and one undo step "Symbol" that
// restores the whole change.
#include "MainWindowTestSupport.h"

#include "../../testsupport/ViewWorks.h"

#include "ElementParameterCommand.h"
#include "NotenparamForm.h"
#include "PausenparamForm.h"
#include "SymbolForm.h"
#include "TupletChooser.h"

#include "EditZahl.h"
#include "Hooks.h"
#include "Selection.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace mvd {
namespace {

class ElementParameterCommandTest : public test::MainWindowTest {
protected:
    // One voice of four 4/4 bars, two quarter notes a bar, settled as an
    // opened work is.
    TVoice* BuildWork()
    {
        TWork& work = CurrentWork();
        FreeAllVoices(work);
        TVoice* voice = test::AddViewVoice(work, "Sopran");
        for (int b = 0; b < 4; ++b) {
            TBar* bar = test::AddViewBar(voice);
            bar->BarIndex = b;
            test::AddViewNote(bar, 1, 4, 20);
            test::AddViewNote(bar, 33, 4, 22);
        }
        return voice;
    }
    void Settle()
    {
        RecordBufferEntry("", BufferWholeWork, 1, 0, 0, 0, {}, UndoList(), 0);
        Undo();
        UndoList().Clear();
        RedoList().Clear();
    }
    // Puts the cursor and the selection on element index of the bar.
    void SelectElement(int bar, int index)
    {
        Cursor.Stiak = 0;
        Cursor.Syzeizeiger = 0;
        Cursor.Taak = bar;
        Cursor.Elak = index;
        FreeListWithItems(&ActiveBuffer());
        ActiveBuffer().Entries.push_back({ GetBar(0, bar), 0, GetElement(0, bar, index), 0 });
    }
    // Runs the command; act sets the dialog that opens and presses a
    // button. False when no symbol dialog opened.
    bool Run(Tgrundwindow& w, const std::function<void(TSymbolForm&)>& act) { return RunForm<TSymbolForm>(w, act); }
    template <typename Form> bool RunForm(Tgrundwindow& w, const std::function<void(Form&)>& act)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
            if (!form)
                return;
            opened = true;
            act(*form);
        });
        EditElementParameters(w);
        QCoreApplication::processEvents();
        return opened;
    }
    static void Type(TEditZahl* edit, const QString& text)
    {
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
};

// A metre change carried into the following bars, undone in one step.
TEST_F(ElementParameterCommandTest, MetreChangeReachesFollowingBarsAndUndoesWhole)
{
    Tgrundwindow& w = Start();
    TVoice* voice = BuildWork();
    TScoreElement* metre = test::AddViewSymbol(voice->Bars[1], 0, KindTimeSignatureChange, 20);
    SetElementByte(metre, 6, 4);
    SetElementByte(metre, 7, 4);
    const int index = voice->Bars[1]->Elements.IndexOf(metre);
    Settle();
    voice = CurrentWork().VoiceList[0];
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    SelectElement(1, index);
    ASSERT_TRUE(Run(w, [](TSymbolForm& f) {
        Type(f.EMetrumZaehler, QStringLiteral("3"));
        f.OKbtn->click();
    }));
    metre = GetElement(0, 1, Cursor.Elak);
    EXPECT_EQ(GetElementByte(metre, 6), 3);
    voice = CurrentWork().VoiceList[0];
    EXPECT_EQ(voice->Bars[2]->Header.Numerator, 3);
    EXPECT_EQ(voice->Bars[3]->Header.Numerator, 3);
    EXPECT_EQ(voice->Bars[0]->Header.Numerator, 4);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Symbol");
    Undo();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

// A bracket start made bold makes its end in a later bar bold; undo brings
// both back.
TEST_F(ElementParameterCommandTest, BracketStyleReachesItsEnd)
{
    Tgrundwindow& w = Start();
    TVoice* voice = BuildWork();
    TScoreElement* start = test::AddViewSymbol(voice->Bars[0], 1, KindBracketStart, 30);
    TScoreElement* end = test::AddViewSymbol(voice->Bars[2], 33, KindBracketEnd, 30);
    for (TScoreElement* e : { start, end }) {
        SetElementByte(e, 8, 2 << 3);
        SetElementByte(e, 11, 0);
        SetElementByte(e, 9, 255);
    }
    const int startIndex = voice->Bars[0]->Elements.IndexOf(start);
    const int endIndex = voice->Bars[2]->Elements.IndexOf(end);
    Settle();
    start = GetElement(0, 0, startIndex);
    end = GetElement(0, 2, endIndex);
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    SelectElement(0, startIndex);
    ASSERT_TRUE(Run(w, [](TSymbolForm& f) {
        f.KlammerFett->setChecked(true);
        f.OKbtn->click();
    }));
    EXPECT_EQ(GetElementByte(start, 8) & 7, 1);
    EXPECT_EQ(GetElementByte(end, 8) & 7, 1);
    ASSERT_EQ(UndoList().Count(), 1);
    Undo();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

// A note made an eighth: the note after it moves up by the change, the
// chord's beam grouping is redone, and undo takes it all back.
TEST_F(ElementParameterCommandTest, NoteValueChangeMovesTheLaterNotes)
{
    Tgrundwindow& w = Start();
    BuildWork();
    Settle();
    const uint64_t before = ComputeWorkDigest(CurrentWork());
    SelectElement(1, 0);
    ASSERT_TRUE(RunForm<TNotenparamForm>(w, [](TNotenparamForm& f) {
        f.CNotenwert->setCurrentIndex(5 + 1);
        f.OKbtn->click();
    }));
    EXPECT_EQ(GetNoteValue(GetElement(0, 1, 0)), 5);
    EXPECT_DOUBLE_EQ(GetElementPosition(GetElement(0, 1, 1)), 17);
    ASSERT_EQ(UndoList().Count(), 1);
    EXPECT_EQ(UndoList()[0]->Caption, "Symbol");
    Undo();
    EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
}

// In note entry the tuplet chosen in the dialog becomes the next notes'
// tuplet, also when the dialog is cancelled; a rest gets its own dialog.
TEST_F(ElementParameterCommandTest, NoteDialogSetsTheEntryTupletAndRestsGetTheirs)
{
    Tgrundwindow& w = Start();
    BuildWork();
    Settle();
    Modes.InputMode = 0;
    SelectElement(0, 1);
    ASSERT_TRUE(RunForm<TNotenparamForm>(w, [](TNotenparamForm& f) {
        const int quintuplet = f.CXole->findText(QStringLiteral("Quintole (5 statt 4)"));
        f.CXole->setCurrentIndex(quintuplet);
        emit f.CXole->activated(quintuplet);
        f.reject();
    }));
    EXPECT_EQ(Entry.LastTupletNumber, 5);
    EXPECT_EQ(Entry.LastTupletBase, 4);
    EXPECT_EQ(GetTupletNumber(&Entry.InputTemplate), 5);
    TScoreElement* rest = test::AddViewNote(CurrentWork().VoiceList[0]->Bars[2], 65, 4, 0, KindRest);
    SelectElement(2, CurrentWork().VoiceList[0]->Bars[2]->Elements.IndexOf(rest));
    ASSERT_TRUE(RunForm<TPausenparamForm>(w, [](TPausenparamForm& f) {
        f.Chilfslinien->setChecked(false);
        f.OKbtn->click();
    }));
    EXPECT_EQ(GetNoteHeadType(rest), 1);
}

// Every element dialog cancelled without a change leaves no undo step, the
// redo history and the work as they were; a change made at once (the note
// dialog's tuplet) keeps its step.
TEST_F(ElementParameterCommandTest, ACancelledElementDialogLeavesNoStep)
{
    Tgrundwindow& w = Start();
    struct TCase {
        const char* Name;
        int Kind; // the kind the cursor stands on in bar 1 (6: its first note)
        bool ChooseTuplet = false;
    };
    const TCase cases[] = {
        { "note", 6 },
        { "rest", KindRest },
        { "chord symbol", KindChordSymbol },
        { "figured bass", KindFiguredBass },
        { "staccato", KindStaccato },
        { "dynamics", KindDynamics },
        { "slur", KindSlurStart },
        { "note with a tuplet chosen", 6, true },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBar* bar = BuildWork()->Bars[1];
        if (c.Kind == KindRest) {
            test::AddViewNote(bar, 65, 4, 0, KindRest);
        } else if (c.Kind != 6) {
            TScoreElement* symbol = test::AddViewSymbol(bar, 1, c.Kind, 20);
            SetElementByte(symbol, 6, 'm');
            SetElementByte(symbol, 7, 'f');
        }
        // In the order the score view keeps.
        bar->Elements.Sort([](TScoreElement* x, TScoreElement* y) { return CompareElements(x, y) < 0; });
        Settle();
        RecordBufferEntry(
            "vorher", BufferBars, 1, 0, 3, 0, TBufferSource { .Bar = GetBar(0, 3) }, UndoList(), 0);
        Undo();
        const uint64_t before = ComputeWorkDigest(CurrentWork());
        bar = GetBar(0, 1);
        int index = 0;
        while (c.Kind != 6 && index < bar->Elements.Count() && GetElementKind(bar->Elements[index]) != c.Kind)
            ++index;
        SelectElement(1, index);
        ASSERT_TRUE(RunForm<QDialog>(w, [&](QDialog& form) {
            if (auto* note = qobject_cast<TNotenparamForm*>(&form); note && c.ChooseTuplet) {
                const int quintuplet = note->CXole->findText(QStringLiteral("Quintole (5 statt 4)"));
                note->CXole->setCurrentIndex(quintuplet);
                emit note->CXole->activated(quintuplet);
            }
            form.reject();
        }));
        // A step that stands ends the redo history.
        EXPECT_EQ(RedoList().Count(), c.ChooseTuplet ? 0 : 1);
        if (c.ChooseTuplet) {
            ASSERT_EQ(UndoList().Count(), 1);
            EXPECT_EQ(UndoList()[0]->Caption, "Symbol");
            Undo();
        } else {
            EXPECT_EQ(UndoList().Count(), 0);
        }
        EXPECT_EQ(ComputeWorkDigest(CurrentWork()), before);
    }
}

} // namespace
} // namespace mvd
