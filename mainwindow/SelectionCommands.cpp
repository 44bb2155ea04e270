// Selection and cursor navigation: selecting a position (with the keyboard
// layout it implies and the notes it sounds), the cursor commands of the
// cursor action list with their Shift widening, references, whole bar and
// voice, and stepping between staves.
#include "MainWindow.h"

#include "ScoreArea.h"
#include "StaffStepping.h"

#include "Bar.h"
#include "ClipboardCopy.h"
#include "CursorStepping.h"
#include "EditauswahlForm.h"
#include "ElementIds.h"
#include "ElementIndex.h"
#include "Hooks.h"
#include "LineMeasureStamp.h"
#include "ParameterSet.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "Voice.h"
#include "Work.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mvd {

namespace {

constexpr int KindNumber = 81;

bool IsNoteOrRest(const TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return e != DummyElement && kind >= KindRest && kind <= 60;
}

bool IsNote(const TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return e != DummyElement && kind > KindRest && kind <= 60;
}

int ClefOf(const TBar* bar)
{
    return bar->Header.Clef & 0x3F;
}

bool SingleEmptyBar(int voice)
{
    if (voice < 0 || voice >= VoiceList().Count())
        return false;
    const TVoice* v = VoiceList()[voice];
    return v->Bars.Count() == 1 && v->Bars[0]->Elements.Count() == 0;
}

// Every note of the bar within 4 units of the position.
void SoundNotesNear(int voice, int bar, double position, const TScoreElement* except)
{
    TBar* b = GetBar(voice, bar);
    if (b == EmptyBar || ClefOf(b) >= 10)
        return;
    for (int i = 0; i < b->Elements.Count(); ++i) {
        const TScoreElement* e = b->Elements[i];
        if (e != except && IsNote(e) && std::fabs(GetElementPosition(e) - position) < 4)
            MidiHooks().PlayVoiceNote(voice, bar, i);
    }
}

} // namespace

bool Tgrundwindow::IsSymbolSelected(int voice, int bar, int element) const
{
    if (voice < 0)
        return false;
    const TScoreElement* e = GetElement(voice, bar, element);
    for (const TSelectionEntry& entry : ActiveBuffer().Entries)
        if (entry.Voice == voice && entry.Bar && entry.Bar->BarIndex == bar && entry.Element == e)
            return true;
    return false;
}

void Tgrundwindow::SelectSymbol(int voice, int bar, int element, int staff, bool add)
{
    // 1.
    if (element < 0 || voice < 0 || Cursor.Stiak < 0 || Cursor.Stiak >= VoiceList().Count()
        || bar > VoiceList()[Cursor.Stiak]->Bars.Count() - 1)
        return;
    // 2.
    const int layoutBefore = Modes.KeyLayout;
    TActiveBuffer& selection = ActiveBuffer();
    const bool otherVoice = std::any_of(selection.Entries.begin(), selection.Entries.end(),
        [voice](const TSelectionEntry& entry) { return entry.Voice != voice; });
    // 3.
    const bool extend = Modes.ExtendSelection != 0;
    if (add && (otherVoice || !extend)) {
        FreeListWithItems(&selection);
        AddToSelection(&selection, voice, bar, staff, element);
    } else if (!add && extend) {
        const TBar* b = GetBar(voice, bar);
        const TScoreElement* e = GetElement(voice, bar, element);
        auto& entries = selection.Entries;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                          [&](const TSelectionEntry& entry) {
                              return entry.Bar == b && entry.Element == e && entry.Line == staff;
                          }),
            entries.end());
    } else if (add && !IsSymbolSelected(voice, bar, element)) {
        AddToSelection(&selection, voice, bar, staff, element);
    }
    // 4.
    TBar* b = GetBar(voice, bar);
    const TScoreElement* e = GetElement(voice, bar, element);
    if (add && (Modes.InputMode == 0 || Modes.InputMode == 1)) {
        switch (GetElementKind(e)) {
        case KindChordSymbol:
            Modes.KeyLayout = 5;
            break;
        case KindNumber:
            Modes.KeyLayout = 8;
            break;
        case KindWord:
            Modes.KeyLayout = 7;
            break;
        case KindFiguredBass:
            Modes.KeyLayout = 6;
            break;
        default:
            KeyActions.Lists[Modes.KeyLayout == 10 ? TabulaturList : NotenList].Suspended = false;
            if (Modes.KeyLayout >= 5 && Modes.KeyLayout <= 8)
                Modes.KeyLayout = static_cast<uint8_t>(DefaultKeyLayout());
            break;
        }
    }
    // 5.
    if (!PlaybackActive && e != DummyElement) {
        const uint8_t listening = CurrentWork().ParameterSet.ListeningSwitches();
        const bool conceptView = Cursor.CurrentLayout < 0;
        const bool wanted = (conceptView && Modes.InputMode == 0 && (listening & 1))
            || (conceptView && Modes.InputMode == 1 && (listening & 2)) || (!conceptView && (listening & 4));
        if (add && element < b->Elements.Count() && IsNoteOrRest(e) && ClefOf(b) < 10 && wanted)
            MidiHooks().PlayVoiceNote(voice, bar, element);
        if (conceptView && Modes.InputMode == 0) {
            const double position = GetElementPosition(e);
            if (listening & 16)
                SoundNotesNear(voice, bar, position, e);
            const int templateVoice = Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count()
                ? VoiceList()[Cursor.Stiak]->Header.TemplateVoice
                : -1;
            if ((listening & 32) && templateVoice >= 0 && templateVoice < VoiceList().Count())
                SoundNotesNear(templateVoice, bar, position, nullptr);
            if (listening & 64) {
                const TSystemDef& sheet = ConceptSystemDef();
                for (int i = 0; i < sheet.Staves.Count(); ++i) {
                    const int other = sheet.Staves[i]->Voice;
                    if (other != Cursor.Stiak && other >= 0 && other < VoiceList().Count())
                        SoundNotesNear(other, bar, position, nullptr);
                }
            }
        }
    }
    // 6.
    if (Modes.KeyLayout != layoutBefore) {
        UpdateKeyboardOverlay(true);
        SetInputMode(Modes.InputMode, Entry.EntryVariant, InputOctave, Modes.KeyLayout);
        UpdateInputModeButton();
    }
    // 7.
    if (otherVoice)
        UpdateActionStates();
}

void Tgrundwindow::DrawSelectionMarks(bool show)
{
    // The marks are drawn by the paint: taking them off and putting them on
    // again collapse into one repaint from the unmarked picture.
    if (show)
        RepaintMarks();
}

void Tgrundwindow::RepaintMarks()
{
    if (!notenscroll)
        return;
    // A paint of where the marks were and where they go puts the picture
    // back there and draws the marks anew; marks that can lie anywhere
    // repaint the viewport. One command refreshes several times, so where
    // the marks go is measured once, when the window is about to paint
    // (PlaceMovedMarks); a paint that places them elsewhere after all asks
    // for their place itself.
    QWidget& viewport = *notenscroll->viewport();
    const std::optional<QRect> before = ScoreView ? ScoreView->MarkArea : std::nullopt;
    const std::optional<uint64_t> marks = MarksKey();
    // The window shows these marks already (a key's release sets the input
    // mode again and with it asks for the marks).
    if (marks && !m_contentDirty && !m_pictureMoved && !m_marksMoved && before && !ScoreView->Bitmap.isNull()
        && m_marksAsked == marks && m_marksPainted == marks)
        return;
    m_marksAsked = marks;
    if (!before || ScoreView->Bitmap.isNull()) {
        viewport.update();
        return;
    }
    const QRegion old = QRegion(*before).translated(-notenscroll->ScrollOffset()) & viewport.rect();
    m_marksMoved = true;
    if (old.isEmpty())
        PlaceMovedMarks(); // nothing else may ask for a paint
    else
        viewport.update(old);
}

std::optional<uint64_t> Tgrundwindow::MarksKey() const
{
    // A long selection is not read at every paint: its marks repaint
    // whenever they are asked for.
    constexpr size_t ManyEntries = 4096;
    const std::vector<TSelectionEntry>& entries = ActiveBuffer().Entries;
    if (entries.size() > ManyEntries)
        return std::nullopt;
    uint64_t key = 14695981039346656037ull;
    const auto mix = [&key](uint64_t value) { key = (key ^ value) * 1099511628211ull; };
    for (const int32_t value : { Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, Cursor.CurrentLayout,
             Cursor.aktzeile, int32_t { Modes.CommandBusy }, int32_t { Modes.NoUpdate } })
        mix(static_cast<uint32_t>(value));
    if (ScoreView)
        mix((uint64_t { static_cast<uint32_t>(ScoreView->ZoomNum) } << 32) | static_cast<uint32_t>(ScoreView->ZoomDen));
    if (notenscroll) {
        const QPoint offset = notenscroll->ScrollOffset();
        mix((uint64_t { static_cast<uint32_t>(offset.x()) } << 32) | static_cast<uint32_t>(offset.y()));
    }
    mix(entries.size());
    for (const TSelectionEntry& entry : entries) {
        mix(reinterpret_cast<uintptr_t>(entry.Bar));
        mix(reinterpret_cast<uintptr_t>(entry.Element));
        mix((uint64_t { static_cast<uint32_t>(entry.Voice) } << 32) | static_cast<uint32_t>(entry.Line));
    }
    return key;
}

// Every paint of the score area draws the marks as they are then.
void Tgrundwindow::NoteScorePaint(const QObject* watched)
{
    if (notenscroll && watched == notenscroll->viewport())
        m_marksPainted = MarksKey();
}

void Tgrundwindow::PlaceMovedMarks()
{
    if (!m_marksMoved)
        return;
    m_marksMoved = false;
    if (!notenscroll || !ScoreView)
        return;
    // The line and the bar scroll bar follow the cursor now, as drawing
    // its mark would make them: marks out of sight ask for no paint, and a
    // paint made later for anything else would move the line under what
    // the window shows.
    FollowCursorInNewLine(*ScoreView);
    if (Cursor.CurrentLayout < 0 && Cursor.Elak >= 0 && Cursor.Taak >= 0)
        MainWindowHooks().SetBarScrollPosition(Cursor.Taak);
    QWidget& viewport = *notenscroll->viewport();
    const QPoint offset = notenscroll->ScrollOffset();
    if (const std::optional<QRect> after = MarkBounds(*ScoreView, viewport, offset))
        viewport.update(QRegion(*after).translated(-offset) & viewport.rect());
    else
        viewport.update();
}

bool Tgrundwindow::event(QEvent* event)
{
    // Qt is about to paint what is dirty: the marks' new place joins it.
    if (event->type() == QEvent::UpdateRequest) {
        // A paint within a command (a question it asks) shows its bars as
        // they are.
        RunHeldRelayouts();
        LayOutBeforePaint();
        PlaceMovedMarks();
    }
    return QMainWindow::event(event);
}

void Tgrundwindow::RelayoutBar(int bar)
{
    if (m_holdRelayouts) {
        if (RelayoutCanWait(bar)) {
            if (std::find(m_heldRelayouts.begin(), m_heldRelayouts.end(), bar) == m_heldRelayouts.end())
                m_heldRelayouts.push_back(bar);
            return;
        }
        RunHeldRelayouts();
    }
    // A page is composed afresh only when the bar's column cannot be laid
    // out again in place. A repaint still to come from anything else keeps
    // the re-layout from moving the picture's pixels. A re-layout of the
    // concept line asks for its own repaint (PictureBehind, which the paint
    // reads), so that the window's flag keeps saying whether anything else
    // did: a command that lays its bar out twice moves the picture twice.
    const bool elsewhere = m_contentDirty || m_pictureMoved;
    if (ScoreView && elsewhere) {
        ScoreView->PictureBehind = true;
        ScoreView->MovedBar = -1;
    }
    if (ScoreView && mvd::RelayoutBar(*ScoreView, bar))
        m_contentDirty = elsewhere || !ScoreView->PictureBehind;
    else
        invalid_noten(0);
}

// Only the cursor bar's column in the concept line waits: laying it out
// again changes that column and moves the ones behind it, nothing else,
// and the handler lays it out again when the command is done.
bool Tgrundwindow::RelayoutCanWait(int bar) const
{
    return Cursor.CurrentLayout < 0 && bar == Cursor.Taak && BarShown(bar);
}

void Tgrundwindow::RunHeldRelayouts(int coveredBar)
{
    if (m_heldRelayouts.empty())
        return;
    const std::vector<int> held = std::exchange(m_heldRelayouts, {});
    const bool holding = std::exchange(m_holdRelayouts, false);
    for (const int bar : held)
        if (bar != coveredBar)
            RelayoutBar(bar);
    m_holdRelayouts = holding;
}

Tgrundwindow::TRelayoutHold::TRelayoutHold(Tgrundwindow& window)
    : m_window(window)
    , m_opened(!std::exchange(window.m_holdRelayouts, true))
{
    if (!m_opened)
        return;
    // Most keys act on the cursor element alone: nothing is kept.
    for (const TSelectionEntry& entry : ActiveBuffer().Entries) {
        const TBar* bar = entry.Bar;
        if (!bar || bar == EmptyBar || (bar->VoiceIndex == Cursor.Stiak && bar->BarIndex == Cursor.Taak))
            continue;
        if (std::none_of(m_selectedBars.begin(), m_selectedBars.end(),
                [bar](const TSelectedBar& s) { return s.Voice == bar->VoiceIndex && s.Bar == bar->BarIndex; }))
            m_selectedBars.push_back({ bar->VoiceIndex, bar->BarIndex, BarDigest(*bar) });
    }
}

void Tgrundwindow::TRelayoutHold::Release(int coveredBar)
{
    if (!std::exchange(m_opened, false))
        return;
    m_window.m_holdRelayouts = false;
    m_window.RunHeldRelayouts(coveredBar);
    if (coveredBar < 0)
        return;
    std::vector<int> changed;
    for (const TSelectedBar& s : m_selectedBars) {
        const TBar* bar = GetBar(s.Voice, s.Bar);
        if (s.Bar != coveredBar && bar != EmptyBar && BarDigest(*bar) != s.Digest
            && std::find(changed.begin(), changed.end(), s.Bar) == changed.end())
            changed.push_back(s.Bar);
    }
    for (const int bar : changed)
        if (m_window.BarShown(bar))
            m_window.RelayoutBar(bar);
}

// Whether the view holds the bar's column: a page holds the columns of its
// current system line only, and a bar elsewhere on it is composed afresh.
bool Tgrundwindow::BarShown(int bar) const
{
    if (!ScoreView)
        return false;
    if (Cursor.CurrentLayout >= 0)
        return true;
    const TBarColumnList& columns = ScoreView->BarColumns;
    for (int i = 0; i < columns.Count(); ++i)
        if (columns.At(i)->Bar == bar)
            return true;
    return false;
}

void Tgrundwindow::RelayoutBarsShown(const std::vector<int>& bars)
{
    for (const int bar : bars) {
        if (bar < 0) {
            invalid_noten(0);
            return;
        }
        if (BarShown(bar))
            RelayoutBar(bar);
    }
}

void Tgrundwindow::CursorCommand(const std::string& handler)
{
    struct TCommand {
        const char* Handler;
        int Mode;
        int Filter;
    };
    static const TCommand commands[] = {
        { "NextNoteExecute", StepNext, StepRestsAndNotes },
        { "PrevNoteExecute", StepPrevious, StepRestsAndNotes },
        { "NextSymbolExecute", StepNext, StepAllElements },
        { "PrevsymbolExecute", StepPrevious, StepAllElements },
        { "FirstSymbolExecute", StepBarFirst, StepRestsAndNotes },
        { "lastSymbolExecute", StepBarLast, StepRestsAndNotes },
        { "VeryAllFirstSymbolExecute", StepVoiceStart, StepRestsAndNotes },
        { "VeryAllLastSymbolExecute", StepVoiceEnd, StepRestsAndNotes },
        { "VeryFirstSymbolExecute", StepSectionStart, StepRestsAndNotes },
        { "VerylastSymbolExecute", StepSectionEnd, StepRestsAndNotes },
    };
    const TCommand* command = nullptr;
    for (const TCommand& c : commands)
        if (handler == c.Handler)
            command = &c;
    if (!command || Modes.CommandBusy)
        return;
    const std::string_view name = command->Handler;
    const bool conceptView = Cursor.CurrentLayout < 0;
    // 1.
    if (!conceptView) {
        const TLayout* layout = Cursor.CurrentLayout < LayoutList().Count() ? LayoutList()[Cursor.CurrentLayout] : nullptr;
        if (!layout || Cursor.aktzeile < 0 || Cursor.aktzeile >= layout->Items.Count()
            || layout->Items[Cursor.aktzeile]->Kind != 2)
            return;
    }
    const bool voiceRange = name == "VeryAllFirstSymbolExecute" || name == "VeryAllLastSymbolExecute";
    if (name == "VeryAllFirstSymbolExecute" && Modes.InputMode == 0 && SingleEmptyBar(Cursor.Stiak))
        return;
    // 2.
    const int oldVoice = Cursor.Stiak;
    const int oldBar = Cursor.Taak;
    const int oldElement = Cursor.Elak;
    const int oldLineItem = Cursor.aktzeile;
    const TScoreElement* oldElementObject = GetElement(oldVoice, oldBar, oldElement);
    const double oldPosition = GetElementPosition(oldElementObject);
    const uint64_t barListBefore = BarListChanges;
    if (!voiceRange)
        DrawSelectionMarks(false);
    // 3.
    int lineItem = Cursor.aktzeile;
    int staffEntry = Cursor.LO_taktzeiger;
    int filter = command->Filter;
    // Note steps from a symbol pass the notes at the symbol's own time.
    const bool fromSymbol = (name == "NextNoteExecute" || name == "PrevNoteExecute") && Cursor.Elak >= 0
        && !IsNoteOrRest(oldElementObject);
    bool moved = StepElementCursor(Cursor.CurrentLayout, command->Mode, filter, 0, true, true, lineItem, staffEntry,
        Cursor.Elak, Cursor.Taak, Cursor.Stiak);
    while (moved && fromSymbol && Cursor.Taak == oldBar
        && GetElementPosition(GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak)) == oldPosition) {
        if (!StepElementCursor(Cursor.CurrentLayout, command->Mode, filter, 0, true, true, lineItem, staffEntry,
                Cursor.Elak, Cursor.Taak, Cursor.Stiak))
            break;
    }
    if (!conceptView) {
        Cursor.aktzeile = lineItem;
        Cursor.LO_taktzeiger = staffEntry;
    }
    const bool extend = Modes.ExtendSelection != 0;
    auto selectionStep = [&](int fromVoice, int fromBar, int fromElement) {
        if (!extend || IsSymbolSelected(Cursor.Stiak, Cursor.Taak, Cursor.Elak))
            SelectSymbol(fromVoice, fromBar, fromElement, Cursor.Syzeizeiger, false);
        SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
    };
    auto toViewMode = [this](int layout) {
        SetInputMode(1, 2, InputOctave, layout);
    };
    if (moved) {
        if (voiceRange) {
            if (Cursor.Taak != oldBar)
                invalid_noten(1);
            if (extend) {
                TVoice* voice = VoiceList()[Cursor.Stiak];
                const bool toStart = name == "VeryAllFirstSymbolExecute";
                const int first = toStart ? 0 : oldBar + 1;
                const int last = toStart ? oldBar - 1 : voice->Bars.Count() - 1;
                for (int b = first; b <= last; ++b)
                    for (int i = 0; i < voice->Bars[b]->Elements.Count(); ++i)
                        SelectSymbol(Cursor.Stiak, b, i, Cursor.Syzeizeiger, true);
                const int count = GetBar(Cursor.Stiak, oldBar)->Elements.Count();
                for (int i = toStart ? 0 : oldElement + 1; toStart ? i < oldElement : i < count; ++i)
                    SelectSymbol(Cursor.Stiak, oldBar, i, Cursor.Syzeizeiger, true);
                SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
            } else {
                FreeListWithItems(&ActiveBuffer());
                SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
            }
            Modes.NoUpdate = false;
            m_contentDirty = true;
            notenscroll->viewport()->update();
            if (Cursor.Taak != oldBar)
                ShowCursorLine();
            if (name == "VeryAllFirstSymbolExecute" && Modes.InputMode == 0)
                toViewMode(0);
        } else if (name == "VeryFirstSymbolExecute" || name == "VerylastSymbolExecute") {
            if (name == "VerylastSymbolExecute")
                SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true);
            if (ScoreView)
                ResetBarColumns(*ScoreView, true);
            m_contentDirty = true;
            notenscroll->viewport()->update();
            ShowCursorLine();
            if (name == "VeryFirstSymbolExecute" && Modes.InputMode == 0 && !SingleEmptyBar(Cursor.Stiak))
                toViewMode(0);
        } else {
            // 4.
            selectionStep(oldVoice, oldBar, oldElement);
            if (extend && (name == "FirstSymbolExecute" || name == "lastSymbolExecute")) {
                TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
                const double cursorPosition = GetElementPosition(GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak));
                const bool sameBar = oldBar == Cursor.Taak && oldVoice == Cursor.Stiak;
                for (int i = 0; i < bar->Elements.Count(); ++i) {
                    const double p = GetElementPosition(bar->Elements[i]);
                    const bool inside = name == "FirstSymbolExecute"
                        ? p >= cursorPosition && (!sameBar || p <= oldPosition)
                        : p <= cursorPosition && (!sameBar || p >= oldPosition);
                    if (inside && i != Cursor.Elak)
                        AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, Cursor.Syzeizeiger, i);
                }
            }
            if (Cursor.Taak != oldBar && ScoreView) {
                // The line is laid out to the visible width in model units,
                // as the re-layout took it. A line that scrolls invalidates
                // the window itself; a bar still on the line changes only
                // the marks, on a page as in the concept view. A page
                // redraws when the step leaves its current system line,
                // whose guides and columns go with the cursor.
                const bool otherLine = ScrollToCursorBar(*ScoreView, ViewState.VisibleArea.Right);
                if (Cursor.CurrentLayout >= 0 && (otherLine || Cursor.aktzeile != oldLineItem)) {
                    m_contentDirty = true;
                    notenscroll->viewport()->update();
                }
            }
        }
    }
    // Per-command follow-ups after the move.
    if (name == "PrevsymbolExecute" && Modes.InputMode == 0 && !SingleEmptyBar(Cursor.Stiak))
        toViewMode(0);
    if (name == "FirstSymbolExecute" && moved && Modes.InputMode == 0 && !SingleEmptyBar(Cursor.Stiak))
        toViewMode(0);
    if (name == "NextNoteExecute") {
        const int mode = Modes.InputMode;
        if (mode == 0 && GetElementKind(GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak)) > 60) {
            const int fromVoice = Cursor.Stiak;
            const int fromBar = Cursor.Taak;
            const int fromElement = Cursor.Elak;
            if (StepElementCursor(Cursor.CurrentLayout, StepPrevious, StepRestsAndNotes, 0, true, true, lineItem,
                    staffEntry, Cursor.Elak, Cursor.Taak, Cursor.Stiak))
                selectionStep(fromVoice, fromBar, fromElement);
        } else if (mode == 1 && !moved) {
            Modus_Schreiben_ActnExecute();
        } else if (mode == 2 || mode == 3 || mode == 4 || mode == 7) {
            toViewMode(DefaultKeyLayout());
        } else if (mode == 5 || mode == 8) {
            toViewMode(0);
        }
    }
    if (name == "PrevNoteExecute") {
        const int mode = Modes.InputMode;
        if (mode == 0 && !SingleEmptyBar(Cursor.Stiak))
            toViewMode(0);
        else if (mode == 2 || mode == 3 || mode == 4 || mode == 7)
            toViewMode(DefaultKeyLayout());
    }
    // Stepping drops the empty bars at the end of the voice, which the line
    // may still show.
    if (BarListChanges != barListBefore)
        invalid_noten(0);
    // 5. and 6.
    DrawSelectionMarks(true);
    AccountEditTime();
    UpdateActionStates();
}

void Tgrundwindow::MoveCursorToReference(int voice, int bar, int index)
{
    const int oldVoice = Cursor.Stiak;
    const int oldBar = Cursor.Taak;
    const int oldElement = Cursor.Elak;
    Cursor.Stiak = voice;
    Cursor.Taak = bar;
    Cursor.Elak = index;
    if (!Modes.ExtendSelection || IsSymbolSelected(voice, bar, index))
        SelectSymbol(oldVoice, oldBar, oldElement, Cursor.Syzeizeiger, false);
    SelectSymbol(voice, bar, index, Cursor.Syzeizeiger, true);
    invalid_noten(1);
    m_contentDirty = true;
    notenscroll->viewport()->update();
    // The source or reference may stand in another system line of a page.
    if (voice != oldVoice || bar != oldBar)
        ShowCursorLine();
    UpdateActionStates();
}

void Tgrundwindow::refparentexecute()
{
    TScoreElement* e = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
    if (e == DummyElement || !IsReference(e))
        return;
    int voice = 0;
    int bar = 0;
    int index = 0;
    if (!FindElementById(e->SourceId, voice, bar, index))
        return;
    MoveCursorToReference(voice, bar, index);
}

void Tgrundwindow::refchildexecute()
{
    TScoreElement* e = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
    if (e == DummyElement)
        return;
    const bool fromReference = IsReference(e);
    TScoreElement* source = fromReference ? e->Extras.Source() : e;
    const int32_t sourceId = fromReference ? static_cast<int32_t>(e->SourceId) : static_cast<int32_t>(e->Id);
    if (!source && !fromReference)
        return;
    std::vector<TReferenceRecord> references;
    CollectReferencedElements(sourceId, references);
    // References of the current voice qualify; they go in the order layer,
    // bar, time position, then voice and element index.
    auto key = [](const TReferenceRecord& r) {
        return std::make_tuple(GetElementLayer(r.Element), r.Bar->BarIndex, GetElementPosition(r.Element), r.Voice,
            r.Element->Place.Index);
    };
    std::stable_sort(references.begin(), references.end(),
        [&key](const TReferenceRecord& a, const TReferenceRecord& b) { return key(a) < key(b); });
    const TReferenceRecord* target = nullptr;
    if (!fromReference) {
        for (const TReferenceRecord& r : references)
            if (r.Voice == Cursor.Stiak) {
                target = &r;
                break;
            }
    } else {
        for (size_t i = 0; i + 1 < references.size(); ++i)
            if (references[i].Element == e) {
                if (references[i + 1].Voice == Cursor.Stiak)
                    target = &references[i + 1];
                break;
            }
    }
    if (!target)
        return;
    int voice = 0;
    int bar = 0;
    int index = 0;
    if (!FindElementById(target->Element->Id, voice, bar, index))
        return;
    MoveCursorToReference(voice, bar, index);
}

void Tgrundwindow::EditauswahltaktActnExecute()
{
    if (!CursorBarOrSay())
        return;
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    for (int i = 0; i < bar->Elements.Count(); ++i)
        if (!SelectionContainsElement(&ActiveBuffer(), bar->Elements[i]))
            AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, Cursor.Syzeizeiger, i);
    DrawSelectionMarks(true);
    screen_refresh_infobleibt();
}

void Tgrundwindow::EditauswahlstimmeActnExecute()
{
    if (!CursorBarOrSay())
        return;
    TVoice* voice = VoiceList()[Cursor.Stiak];
    for (int b = 0; b < voice->Bars.Count(); ++b)
        for (int i = 0; i < voice->Bars[b]->Elements.Count(); ++i)
            if (!SelectionContainsElement(&ActiveBuffer(), voice->Bars[b]->Elements[i]))
                AddToSelection(&ActiveBuffer(), Cursor.Stiak, b, Cursor.Syzeizeiger, i);
    DrawSelectionMarks(true);
    screen_refresh_infobleibt();
}

void Tgrundwindow::Edit_auswahlfiltern_ActionExecute()
{
    DrawSelectionMarks(false);
    TeditauswahlForm form(ActiveBuffer(), this);
    form.FormShow();
    if (form.exec() == mrYes)
        CopyFilteredSelectionToClipboard();
    const std::vector<TSelectionEntry>& entries = ActiveBuffer().Entries;
    TBar* cursorBar = Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count() ? GetBar(Cursor.Stiak, Cursor.Taak) : nullptr;
    TScoreElement* cursorElement = cursorBar && Cursor.Elak >= 0 && Cursor.Elak < cursorBar->Elements.Count()
        ? cursorBar->Elements[Cursor.Elak]
        : nullptr;
    if (!entries.empty() && entries.front().Bar && entries.front().Element
        && !SelectionContainsElement(&ActiveBuffer(), cursorElement)) {
        Cursor.Stiak = entries.front().Voice;
        Cursor.Taak = entries.front().Bar->BarIndex;
        Cursor.Elak = entries.front().Element->Place.Index;
    }
    DrawSelectionMarks(true);
    screen_refresh_infobleibt();
    UpdateActionStates();
}

void Tgrundwindow::StimmePREVactnExecute()
{
    if (!CursorBarOrSay())
        return;
    StepCursorToStaff(-1, false);
    screen_refresh_infoweg();
}

void Tgrundwindow::StimmeNEXTactnExecute()
{
    if (!CursorBarOrSay())
        return;
    StepCursorToStaff(1, false);
    screen_refresh_infoweg();
}

} // namespace mvd
