// The direct editing commands of the window: they call the editing routines
// (DirectEdits.h) and refresh the view, the undo list and the command state.
#include "MainWindow.h"

#include "BufferList.h"
#include "TextCodec.h"
#include "DirectEdits.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "Work.h"

#include <QAction>

namespace mvd {

namespace {

// The view recomputed, the undo buttons and the command state brought up
// to date.
void Refresh(Tgrundwindow& w)
{
    w.screen_invalidate();
    UpdateUndoRedoActions();
    w.UpdateActionStates();
}

} // namespace

void Tgrundwindow::symbol_loeschenExecute()
{
    // Removing at the cursor is a command of note entry; in a layout whose
    // current item is no system line it removes that item.
    if (Cursor.CurrentLayout >= 0 && Cursor.aktzeile >= 0) {
        const TLayout* layout = ItemOrNull(LayoutList(), Cursor.CurrentLayout);
        const TLayoutItem* item = layout ? ItemOrNull(layout->Items, Cursor.aktzeile) : nullptr;
        if (item && item->Kind != 2) {
            Layout_zeile_loeschenactnExecute();
            return;
        }
    }
    TAction remove;
    remove.Tag = 130;
    key_Execute(remove);
}

void Tgrundwindow::EnharmonischActnExecute()
{
    if (Modes.CommandBusy)
        return;
    const int bar = RespellSelection();
    if (bar < 0)
        return;
    RelayoutBar(bar);
    invalid_noten(0);
    Refresh(*this);
}

void Tgrundwindow::eingabe_takt_abschlactnExecute()
{
    if (Modes.CommandBusy)
        return;
    const std::string text = CloseOrRefillBar();
    if (text.empty())
        return;
    warnung(ToQString(text));
    RelayoutBar(Cursor.Taak);
    Refresh(*this);
}

void Tgrundwindow::eingabe_notenwertaktuellactnExecute()
{
    if (Modes.CommandBusy || !DialogHooks().NotenwertAktuell)
        return;
    TNoteValueRequest request;
    request.Caption = Modes.InputMode == 0 ? "Notenwert f\xFCr aktuelle und n\xE4" "chste zu schreibende Note"
                                           : "Notenwert f\xFCr n\xE4" "chste zu schreibende Note";
    TScoreElement& t = Entry.InputTemplate;
    request.Value = GetNoteValue(&t);
    request.TupletNumber = GetTupletNumber(&t);
    request.TupletBase = GetTupletBase(&t);
    request.Dots = GetDots(&t);
    if (DialogHooks().NotenwertAktuell(request) != 1)
        return;
    ApplyInputNoteValue(request.Value, request.TupletNumber, request.TupletBase, request.Dots);
    Refresh(*this);
}

void Tgrundwindow::aktbreitennachtragen1Click()
{
    if (Modes.CommandBusy)
        return;
    if (!MainWindowHooks().AskYesNo("Alle Taktbreiten f\xFCr die aktuelle Stimme neu bestimmen?"))
        return;
    if (FillMissingBarLengths(Cursor.Stiak) > 0)
        Refresh(*this);
}

void Tgrundwindow::xoleactnExecute()
{
    if (Modes.CommandBusy)
        return;
    // The menu item toggled itself before it called.
    QAction* item = FindAction(QStringLiteral("xoleactn"));
    const bool on = item && item->isChecked();
    if (on)
        ApplyInputTuplet(Entry.LastTupletNumber, Entry.LastTupletBase);
    else
        ApplyInputTuplet(1, 1);
    Refresh(*this);
}

void Tgrundwindow::MemoryTaktEinfgActnExecute()
{
    if (Modes.CommandBusy || !InsertMemoryBar(FindSimilarBar))
        return;
    invalid_noten(0);
    CursorCommand("lastSymbolExecute");
    Refresh(*this);
}

void Tgrundwindow::Abbreviatur_actnExecute()
{
    if (Modes.CommandBusy || !MakeAbbreviation())
        return;
    invalid_noten(0);
    Refresh(*this);
}

void Tgrundwindow::ReAbbreviatur_ActnExecute()
{
    if (Modes.CommandBusy || WriteOutAbbreviations() == 0)
        return;
    invalid_noten(0);
    Refresh(*this);
}

void Tgrundwindow::EingabenoteNachVornActnExecute()
{
    if (Modes.CommandBusy || !MoveInputNote(-1))
        return;
    RelayoutBar(Cursor.Taak);
    Refresh(*this);
}

void Tgrundwindow::EingabenoteNachHintenActnExecute()
{
    if (Modes.CommandBusy || !MoveInputNote(1))
        return;
    RelayoutBar(Cursor.Taak);
    Refresh(*this);
}

void Tgrundwindow::SetInputShift(int step)
{
    CurrentWork().ParameterSet.SetShiftStep(static_cast<uint8_t>(step));
    UpdateActionStates();
}

void Tgrundwindow::DupLastTaktActnExecute()
{
    if (Modes.CommandBusy || !DuplicateLastBar())
        return;
    invalid_noten(0);
    CursorCommand("VeryAllLastSymbolExecute");
    Refresh(*this);
}

void Tgrundwindow::TakttrennenActnExecute()
{
    if (Modes.CommandBusy || !CursorBarOrSay())
        return;
    const TSplitBarResult result = SplitBar();
    if (result == TSplitBarResult::Refused)
        return;
    if (result == TSplitBarResult::NothingToSplit) {
        // The bar is split after the cursor element: before the first one,
        // or behind the last, there is nothing to split.
        warnung(Cursor.Elak < 0
                ? QStringLiteral("Takt trennen: bitte die Eingabemarke auf das Element setzen, nach dem getrennt wird")
                : QStringLiteral("Takt trennen: nach dem Element an der Eingabemarke steht im Takt keines mehr"));
        return;
    }
    invalid_noten(0);
    Refresh(*this);
}

void Tgrundwindow::UpdateEditingCommandStates()
{
    if (QAction* a = FindAction(QStringLiteral("eingabe_notenwertaktuellactn"))) {
        const bool formThere = static_cast<bool>(DialogHooks().NotenwertAktuell);
        a->setProperty("mvdNoForm", !formThere);
        // Enabled wherever the cursor stands, in every mode, once the form is there.
        a->setEnabled(formThere);
    }
    const int step = CurrentWork().ParameterSet.ShiftStep();
    const std::pair<const char*, int> shifts[] = {
        { "Eingabe_Halbe_Actn", 64 }, { "Eingabe_viertel_actn", 32 }, { "Eingabe_Achtel_Actn", 16 }, { "Eingabe_16_actn", 8 }
    };
    for (const auto& [name, value] : shifts)
        if (QAction* a = FindAction(QString::fromLatin1(name)))
            a->setChecked(step == value);
}

} // namespace mvd
