// The direct editing commands from the window: "Notenwert aktuell" greyed
// until its form is hooked in, the form's values taken over on OK only,
// the tuplet toggle following its check mark, the shift steps.
#include "MainWindowTestSupport.h"

#include "Bar.h"
#include "BufferList.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>

#include <vector>

namespace mvd {
namespace {

class EditingCommands : public test::MainWindowTest {
protected:
    // The window on a work whose first bar holds one quarter, the cursor on
    // it, in note entry.
    Tgrundwindow& StartOnQuarter()
    {
        Tgrundwindow& w = Start();
        bar = VoiceList()[0]->Bars[0];
        TElementPtr e = NewElement();
        SetElementKind(e.get(), 20);
        SetElementPosition(e.get(), 1);
        SetNoteValue(e.get(), 4);
        bar->Elements.Add(std::move(e));
        Cursor.Stiak = 0;
        Cursor.Taak = 0;
        Cursor.Elak = 0;
        Modes.InputMode = 0;
        return w;
    }
    TBar* bar = nullptr;
};

TEST_F(EditingCommands, NoteValueFormIsReachedThroughItsHook)
{
    Tgrundwindow& w = StartOnQuarter();
    QAction* action = w.FindAction(QStringLiteral("eingabe_notenwertaktuellactn"));
    w.UpdateActionStates();
    EXPECT_FALSE(action->isEnabled()) << "no form yet";

    std::string caption;
    int answer = 2;
    DialogHooks().NotenwertAktuell = [&](TNoteValueRequest& request) {
        caption = request.Caption;
        EXPECT_EQ(request.Value, GetNoteValue(&Entry.InputTemplate));
        request.Value = 5;
        request.Dots = 1;
        return answer;
    };
    w.UpdateActionStates();
    EXPECT_TRUE(action->isEnabled());
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);
    const int entries = UndoList().Count();
    action->trigger(); // Cancel
    EXPECT_EQ(caption, "Notenwert f\xFCr aktuelle und n\xE4" "chste zu schreibende Note");
    EXPECT_NE(GetNoteValue(&Entry.InputTemplate), 5);
    EXPECT_EQ(UndoList().Count(), entries);
    answer = 1;
    action->trigger();
    EXPECT_EQ(GetNoteValue(&Entry.InputTemplate), 5);
    EXPECT_EQ(GetNoteValue(bar->Elements[0]), 5);
    EXPECT_EQ(UndoList().Count(), entries + 1);
}

TEST_F(EditingCommands, TupletToggleAndShiftSteps)
{
    Tgrundwindow& w = StartOnQuarter();
    Entry.LastTupletNumber = 3;
    Entry.LastTupletBase = 2;
    // The refresh checks the item by the cursor note, which note entry keeps
    // selected.
    AddToSelection(&ActiveBuffer(), 0, 0, 0, 0);
    w.UpdateActionStates();
    QAction* xole = w.FindAction(QStringLiteral("xoleactn"));
    ASSERT_TRUE(xole->isEnabled());
    xole->trigger();
    EXPECT_EQ(GetTupletNumber(&Entry.InputTemplate), 3);
    EXPECT_EQ(GetTupletBase(&Entry.InputTemplate), 2);
    EXPECT_EQ(GetTupletNumber(bar->Elements[0]), 3);
    xole->trigger();
    EXPECT_EQ(GetTupletNumber(&Entry.InputTemplate), 1);
    EXPECT_EQ(GetTupletNumber(bar->Elements[0]), 1);

    const std::pair<const char*, int> steps[] = {
        { "Eingabe_Halbe_Actn", 64 }, { "Eingabe_viertel_actn", 32 }, { "Eingabe_Achtel_Actn", 16 }, { "Eingabe_16_actn", 8 }
    };
    for (const auto& [name, step] : steps) {
        w.FindAction(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(CurrentWork().ParameterSet.ShiftStep(), step) << name;
        EXPECT_TRUE(w.FindAction(QString::fromLatin1(name))->isChecked()) << name;
    }
}

// "Ausschreiben..." waits for a selection that shares an abbreviation: a
// selection of plain notes, or of notes that do not agree, leaves it greyed.
TEST_F(EditingCommands, WriteOutFollowsTheSelectedAbbreviation)
{
    Tgrundwindow& w = StartOnQuarter();
    for (int position : { 33, 65 }) {
        TElementPtr e = NewElement();
        SetElementKind(e.get(), 20);
        SetElementPosition(e.get(), position);
        SetNoteValue(e.get(), 4);
        bar->Elements.Add(std::move(e));
    }
    SetAbbreviation(bar->Elements[1], true);
    SetAbbreviation(bar->Elements[2], true);
    struct TCase {
        std::vector<int> Selected;
        int Mode;
        bool Enabled;
    };
    const TCase cases[] = {
        { {}, 1, false },
        { { 0 }, 1, false },
        { { 1 }, 1, true },
        { { 1, 2 }, 1, true },
        { { 0, 1 }, 1, false },
        { { 1, 0 }, 1, false },
        { { 1 }, 0, false },
    };
    QAction* writeOut = w.FindAction(QStringLiteral("ReAbbreviatur_Actn"));
    for (const TCase& c : cases) {
        FreeListWithItems(&ActiveBuffer());
        for (int index : c.Selected)
            AddToSelection(&ActiveBuffer(), 0, 0, 0, index);
        Modes.InputMode = static_cast<uint8_t>(c.Mode);
        w.UpdateActionStates();
        EXPECT_EQ(writeOut->isEnabled(), c.Enabled) << c.Selected.size() << " selected, mode " << c.Mode;
    }
    FreeListWithItems(&ActiveBuffer());
}

} // namespace
} // namespace mvd
