// The parameters command on symbols in the running window: the dialog by
// kind, the follow-ups into other bars, and one undo step "Symbol" that
// restores the whole change.
#include "MainWindowTestSupport.h"

#include "../../testsupport/ViewWorks.h"

#include "ElementParameterCommand.h"
#include "SymbolForm.h"

#include "EditZahl.h"
#include "Hooks.h"
#include "Selection.h"

#include <QApplication>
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
    bool Run(Tgrundwindow& w, const std::function<void(TSymbolForm&)>& act)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TSymbolForm*>(QApplication::activeModalWidget());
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

// Notes have no dialog here yet: no dialog, no undo entry.
TEST_F(ElementParameterCommandTest, NotesOpenNothing)
{
    Tgrundwindow& w = Start();
    BuildWork();
    Settle();
    SelectElement(0, 0);
    EXPECT_FALSE(Run(w, [](TSymbolForm& f) { f.reject(); }));
    EXPECT_EQ(UndoList().Count(), 0);
}

} // namespace
} // namespace mvd
