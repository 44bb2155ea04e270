// The command-state refresh finds a bar like the cursor bar through the
// memory search of the editing layer, and sounds the memory signal.
#include "MainWindowTestSupport.h"

#include "Bar.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>

namespace mvd {
namespace {

class MemoryBarRefresh : public test::MainWindowTest {
protected:
    static void AddQuarter(TBar* bar, int kind)
    {
        TElementPtr e = NewElement();
        SetElementKind(e.get(), kind);
        SetElementPosition(e.get(), 1);
        SetNoteValue(e.get(), 4);
        bar->Elements.Add(std::move(e));
    }
};

TEST_F(MemoryBarRefresh, TheOfferFollowsTheBarsOfTheWork)
{
    Tgrundwindow& w = Start();
    TVoice* voice = VoiceList()[0];
    while (voice->Bars.Count() < 3)
        CreateBarFromPrevious(voice, voice->Bars.Count());
    AddQuarter(voice->Bars[0], 20);
    AddQuarter(voice->Bars[2], 20);
    for (int i = 0; i < 4; ++i)
        CurrentWork().ParameterSet.Stored[1375 + i] = 0;
    CurrentWork().ParameterSet.Stored[1379] = 1;
    Cursor.Stiak = 0;
    Cursor.Taak = 2;
    Cursor.Elak = 0;
    Modes.InputMode = 0;
    // the search and its signal switched on in the parameter set
    CurrentWork().ParameterSet.Stored[1381] = 1;
    CurrentWork().ParameterSet.Stored[1382] = 1;
    int sounded = 0;
    MidiHooks().PlayMemorySignal = [&] { ++sounded; };
    w.UpdateActionStates();
    EXPECT_EQ(sounded, 1);
    SetElementKind(voice->Bars[0]->Elements.begin()->get(), 21);
    w.UpdateActionStates();
    EXPECT_EQ(sounded, 1);
    SetElementKind(voice->Bars[0]->Elements.begin()->get(), 20);
    CurrentWork().ParameterSet.Stored[1382] = 0;
    w.UpdateActionStates();
    EXPECT_EQ(sounded, 1) << "found again, but the signal is off";
    EXPECT_TRUE(w.FindAction(QStringLiteral("MemoryTaktEinfgActn"))->property("mvdWanted").toBool());
}

} // namespace
} // namespace mvd
