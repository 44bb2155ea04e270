// Input modes and keyboard layouts: SetInputMode with its mode and layout
// tables, the mode, layout, octave, parts-per-bar and lock commands, and the
// mode and keyboard-layout buttons.
#include "MainWindow.h"

#include "ActionImages.h"
#include "Bar.h"
#include "BufferList.h"
#include "CommandPictures.h"
#include "Delphi.h"
#include "ElementIds.h"
#include "Hooks.h"
#include "KeptRedoHistory.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "TextCodec.h"
#include "TextElementUpkeep.h"
#include "ViewCommands.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace mvd {

namespace {

    // A button of the menu bar's corner that is always as wide as the
    // widest of the captions it shows, in the font and style it has now:
    // the menu bar gives its corner the font of the desktop's menus, and a
    // caption measured before would be cut.
    class TCaptionButton : public QToolButton {
    public:
        using QToolButton::QToolButton;
        QStringList Captions;
        void Reserve()
        {
            const QString shown = text();
            int widest = 0;
            for (const QString& caption : Captions) {
                setText(caption);
                widest = std::max(widest, sizeHint().width());
            }
            setText(shown);
            widest = std::max(widest, sizeHint().width());
            setMinimumWidth(widest);
        }

    protected:
        void changeEvent(QEvent* event) override
        {
            QToolButton::changeEvent(event);
            if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
                Reserve();
        }
    };

    constexpr int ParamDefaultKeyLayout = 2021;
    constexpr int ParamTablatureKeyLayout = 2024;
    constexpr int ParamInputOctave = 2022;
    constexpr int ParamPartsPerBar = 2023;
    // Work-header value whose bit 0 formats the cursor bar when note entry
    // ends.
    constexpr int FormatOptionsValue = 15;

    enum TToolbarIndex { EingabeBar = 1, GeneralbassBar = 2, AkkordBar = 3, ZiffernBar = 7 };

    struct TModeRow {
        int Mode;
        const char* Action; // caption and picture of the mode button
        const char* Caption; // nullptr: the action's caption
        bool LayoutButton;
        const char* LayoutCaption; // caption when the layout button is hidden
        int Toolbar; // shown tool bar, -1 none
    };

    constexpr TModeRow ModeRows[] = {
        { 0, "Modus_Schreiben_Actn", nullptr, true, nullptr, EingabeBar },
        { 1, "Modus_aendern_actn", "Sichten / Symboleingabe", true, nullptr, -1 },
        { 2, "Modus_akkordsymbole_actn", "Akkordsymboleingabe", false, "Akkordsymbole", AkkordBar },
        { 3, "Modus_Liedtext_actn", "Liedtexteingabe", false, nullptr, -1 },
        { 4, "modus_zahlen_actn", "Ziffern", false, nullptr, ZiffernBar },
        { 5, "modus_vorschlag_actn", "Vorschlagnoten", true, nullptr, -1 },
        { 7, "Modus_generalbass_actn", "Generalbasseingabe", false, "Generalbass", GeneralbassBar },
        { 8, "Modus_nachschlag_actn", "Nachschlagnoten", true, nullptr, -1 },
    };

    // The undo step with which a text mode begins, by mode; nullptr for the
    // other modes. Undo captions are model text: Windows-1252.
    const char* TextModeStepCaption(int mode)
    {
        switch (mode) {
        case 2: return "Akkordsymbol einf\xFC" "gen";
        case 3: return "Liedtext einf\xFC" "gen";
        case 4: return "Ziffer einf\xFC" "gen";
        case 7: return "Generalbasssymbol einf\xFC" "gen";
        default: return nullptr;
        }
    }

    bool NewestUndoBegins(int mode)
    {
        const char* caption = TextModeStepCaption(mode);
        return caption && !UndoList().Empty() && UndoList()[UndoList().Count() - 1]->Caption == caption;
    }

    // Leaving a text mode in which nothing was typed: the step that began it
    // is taken back, so the work is as it was before the mode (a lyric
    // syllable's text line goes with the syllable), no undo entry is left
    // and the redo history is put back. A cursor and selection the caller
    // moved elsewhere stay; on the new element they go back to where the
    // mode began.
    // Gives the bars the step changed back, to be laid out again: the
    // placeholder it set goes from them (-1 for a step of no bars).
    std::vector<int> TakeBackUntypedTextStep(TKeptRedoHistory& redo)
    {
        std::vector<int> bars;
        const TBufferEntry& step = *UndoList()[UndoList().Count() - 1];
        for (const auto& copy : step.Bars)
            bars.push_back(copy->BarIndex);
        for (const auto& snapshot : step.Snapshots)
            if (int voice = 0, bar = 0, index = 0; FindElementById(snapshot->Element.Id, voice, bar, index))
                bars.push_back(bar);
        if (step.Kind != BufferBars && step.Kind != BufferElements)
            bars.push_back(-1);
        const TScoreElement* at = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
        const int32_t cursorId = Cursor.Elak >= 0 && at != DummyElement ? at->Id : 0;
        std::vector<std::pair<int32_t, int32_t>> selected; // id, line
        for (const TSelectionEntry& s : ActiveBuffer().Entries)
            if (s.Element)
                selected.emplace_back(s.Element->Id, s.Line);
        // The step puts back the staff the mode began on; the cursor stays
        // on its element and the staff it shows it on (a staff step in the
        // mode moved it).
        const int staff = Cursor.Syzeizeiger;
        redo.RevertNewestAndPutBack();
        int voice = 0, bar = 0, index = 0;
        if (cursorId == 0 || !FindElementById(cursorId, voice, bar, index))
            return bars;
        Cursor.Stiak = voice;
        Cursor.Taak = bar;
        Cursor.Elak = index;
        Cursor.Syzeizeiger = staff;
        FreeListWithItems(&ActiveBuffer());
        for (const auto& [id, line] : selected)
            if (FindElementById(id, voice, bar, index))
                AddToSelection(&ActiveBuffer(), voice, bar, line, index);
        return bars;
    }

    const char* const ModeCommands[] = { "Modus_Schreiben_Actn", "Modus_Einfuegen_Actn", "Modus_akkordsymbole_actn",
        "Modus_Liedtext_actn", "modus_zahlen_actn", "Modus_generalbass_actn", "modus_vorschlag_actn",
        "Modus_nachschlag_actn" };

    bool IsNote(const TScoreElement* e)
    {
        const int kind = e ? GetElementKind(e) : 0;
        return kind >= KindFirstNote && kind <= KindLastNote;
    }

    // The note or rest before the cursor element in the cursor voice, in
    // bar order; nullptr when there is none. Walks the bars themselves:
    // the model's cursor stepping would also drop empty bars at the voice's
    // end, which choosing a template must not do.
    TScoreElement* PreviousNoteOrRest()
    {
        TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
        TScoreElement* from = Cursor.Elak >= 0 && Cursor.Elak < bar->Elements.Count()
            ? bar->Elements[Cursor.Elak]
            : nullptr;
        for (int b = Cursor.Taak; b >= 0; --b) {
            TBar* scan = GetBar(Cursor.Stiak, b);
            if (scan == EmptyBar)
                break;
            TScoreElement* best = nullptr;
            for (const auto& owned : scan->Elements) {
                TScoreElement* e = owned.get();
                if (!IsRestOrNoteKind(GetElementKind(e)) || e == from)
                    continue;
                if (b == Cursor.Taak && from && CompareElements(e, from) >= 0)
                    continue;
                if (!best || CompareElements(e, best) > 0)
                    best = e;
            }
            if (best)
                return best;
        }
        return nullptr;
    }

    // The template of the next note: the cursor element, or for a symbol
    // the note or rest before it; the plain quarter without either.
    void TakeInputTemplate(int firstCursorElement)
    {
        TScoreElement* e = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
        if (Cursor.Elak < firstCursorElement || e == DummyElement) {
            Entry.InputTemplate = DefaultNote;
        } else if (GetElementKind(e) > 59) {
            const TScoreElement* previous = PreviousNoteOrRest();
            Entry.InputTemplate = previous ? *previous : DefaultNote;
        } else {
            Entry.InputTemplate = *e;
        }
    }

} // namespace

void Tgrundwindow::UpdateInputModeButton()
{
    if (!tastaturlayoutbtn)
        return;
    const TKeyLayoutButton button = KeyLayoutButton(Modes.KeyLayout);
    tastaturlayoutbtn->setText(ToQString(button.Caption));
    const QAction* source = button.ImageAction ? FindAction(QString::fromLatin1(button.ImageAction)) : nullptr;
    tastaturlayoutbtn->setIcon(source ? source->icon() : QIcon());
}

void Tgrundwindow::SetInputMode(int mode, int variant, int octave, int layout)
{
    const int oldMode = Modes.InputMode;
    Entry.SoundSuppressed = false;
    // Callers that only switch the mode (entering a layout, note values)
    // pass -1 and keep the octave.
    if (octave >= 0)
        InputOctave = static_cast<uint8_t>(octave);
    if (ScoreView) {
        ScoreView->ElementGrabbed = 0;
        ScoreView->MouseChanged = 1;
    }
    TBar* cursorBar = GetBar(Cursor.Stiak, Cursor.Taak);
    if (Cursor.Stiak >= 0 && !BarHasNotes(cursorBar)) {
        mode = 0;
        variant = 1;
    }
    Modes.InputMode = static_cast<uint8_t>(mode);
    Entry.EntryVariant = static_cast<uint8_t>(variant);
    if (layout != 0)
        Modes.KeyLayout = static_cast<uint8_t>(layout);
    const bool changed = mode != oldMode;
    if (changed) {
        // Typed in, the mode's step stands and ended the redo history.
        if (m_textModeRedo && NewestUndoBegins(oldMode))
            RelayoutBarsShown(TakeBackUntypedTextStep(*m_textModeRedo));
        m_textModeRedo.reset();
        // The cursor stays on its element, and where it stood on a
        // placeholder that goes, on the element before it: the next mode
        // enters its text there (a space in a text mode leaves the cursor on
        // the placeholder it set at the next note).
        TScoreElement* stay = nullptr;
        if (Cursor.Stiak >= 0 && cursorBar != EmptyBar)
            for (int i = std::min(Cursor.Elak, cursorBar->Elements.Count() - 1); i >= 0 && !stay; --i)
                if (!IsEmptyTextElement(cursorBar->Elements[i], cursorBar))
                    stay = cursorBar->Elements[i];
        RelayoutBarsShown(RemoveEmptyTextElements(Cursor.Stiak, -1));
        if (const int at = stay ? cursorBar->Elements.IndexOf(stay) : -1; at >= 0)
            Cursor.Elak = at;
        MidiKeysHeld = 0;
        MidiHooks().ClearNoteStartGuard();
    }
    UpdateInputModeButton();
    SaveToolbarPositions();
    if (changed) {
        const TScoreElement* cursorElement = Cursor.Elak >= 0 ? GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak)
                                                              : nullptr;
        if (cursorElement == DummyElement)
            cursorElement = nullptr;
        const bool onNote = Cursor.Stiak >= 0 && cursorBar != EmptyBar && IsNote(cursorElement);
        for (const TModeRow& row : ModeRows) {
            if (row.Mode != mode)
                continue;
            const char* actionName = mode == 0 && Entry.EntryVariant != 1 ? "Modus_Einfuegen_Actn" : row.Action;
            if (modusbtn) {
                QAction* source = FindAction(QString::fromLatin1(actionName));
                modusbtn->setText(row.Caption ? QString::fromUtf8(row.Caption) : source ? source->text() : QString());
                modusbtn->setIcon(source ? source->icon() : QIcon());
            }
            if (tastaturlayoutbtn) {
                tastaturlayoutbtn->setVisible(row.LayoutButton);
                if (row.LayoutCaption)
                    tastaturlayoutbtn->setText(QString::fromUtf8(row.LayoutCaption));
            }
            for (int bar : { EingabeBar, AkkordBar, GeneralbassBar, ZiffernBar })
                Toolbars[bar]->setVisible(bar == row.Toolbar);
        }
        auto enable = [this](const char* name, bool on) {
            if (QAction* a = FindAction(QString::fromLatin1(name)))
                a->setEnabled(on);
        };
        auto enableAll = [&](bool on) {
            for (const char* name : ModeCommands)
                enable(name, on);
        };
        // Undo captions are model text: Windows-1252.
        // A text mode begins with one undo step: the entry the engine
        // records for the new element, under the mode's caption, or an
        // entry of the cursor bar when no element is made.
        auto enterText = [&](int kind, int code) {
            m_textModeRedo = std::make_unique<TKeptRedoHistory>();
            const char* caption = TextModeStepCaption(mode);
            const TBufferEntry* before = UndoList().Empty() ? nullptr : UndoList()[UndoList().Count() - 1];
            // A selection over several bars takes a placeholder at each of
            // its notes: the other bars it changes are laid out again too.
            TRelayoutHold hold(*this);
            if (kind < 0 || !cursorElement || GetElementKind(cursorElement) != kind)
                InputEngine(code, 0, 0, SymbolLayoutIndex());
            TBufferEntry* newest = UndoList().Empty() ? nullptr : UndoList()[UndoList().Count() - 1];
            if (newest && newest != before)
                newest->Caption = caption;
            else
                RecordBufferEntry(caption, BufferBars, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak,
                    TBufferSource { .Bar = cursorBar }, UndoList(), 0);
            UpdateUndoRedoActions();
            hold.Release(Cursor.Taak);
            RelayoutBar(Cursor.Taak);
        };
        switch (mode) {
        case 0:
            enableAll(false);
            enable("modus_vorschlag_actn", onNote);
            enable("Modus_nachschlag_actn", onNote);
            Entry.CloseBarIncomplete = false;
            break;
        case 1:
            enableAll(false);
            for (const char* name : { "Modus_akkordsymbole_actn", "Modus_Liedtext_actn", "modus_zahlen_actn",
                     "Modus_generalbass_actn" })
                enable(name, true);
            enable("Modus_Schreiben_Actn", Cursor.CurrentLayout < 0);
            enable("Modus_Einfuegen_Actn", Cursor.CurrentLayout < 0);
            enable("modus_vorschlag_actn", onNote);
            enable("Modus_nachschlag_actn", onNote);
            if (oldMode == 0 && cursorBar != EmptyBar && (WorkHeader().HeaderValues[FormatOptionsValue] & 1)) {
                EditingHooks().FormatBar(cursorBar, CurrentWork().ParameterSet.FormatSetBytes(0));
                RelayoutBar(Cursor.Taak);
            }
            break;
        case 2:
            enableAll(false);
            enterText(KindChordSymbol, 262);
            break;
        case 3:
            enableAll(false);
            enterText(-1, 244);
            SelectSymbol();
            UpdateActionStates();
            break;
        case 4:
            enableAll(false);
            enterText(81, 263);
            break;
        case 5:
        case 8:
            for (const char* name : ModeCommands)
                if (std::string_view(name) != (mode == 5 ? "modus_vorschlag_actn" : "Modus_nachschlag_actn"))
                    enable(name, false);
            Entry.ChordEntry = false;
            break;
        case 7:
            enableAll(false);
            enterText(106, 265);
            break;
        default:
            break;
        }
        screen_refresh_infobleibt();
    }
    RestoreToolbarPositions();
    const int octaveCommands = KeyActions.ApplyLayout(Modes.KeyLayout);
    if (octaveCommands >= 0) {
        m_octaveCommandsOn = octaveCommands == 1;
        for (const char* name : { "TastaturNormalActn", "TastaturHochActn", "TastaturTiefActn" })
            if (QAction* a = FindAction(QString::fromLatin1(name)))
                a->setEnabled(m_octaveCommandsOn);
    }
    RefreshMenuKeys();
    UpdateKeyboardBox();
    if (Modes.InputMode != m_lastOverlayMode || Modes.KeyLayout != m_lastLayout || InputOctave != m_lastOctave) {
        if (Modes.InputMode != 2 && Modes.InputMode != 3 && Modes.InputMode != 4 && Modes.InputMode != 7) {
            const TScoreElement* e = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
            RelayoutBarsShown(
                RemoveEmptyTextElements(Cursor.Stiak, e == DummyElement ? -1 : static_cast<int32_t>(e->Id)));
        }
        UpdateNoteKeyImages(Modes.KeyLayout);
        UpdateKeyboardOverlay(true);
        m_lastOverlayMode = Modes.InputMode;
    }
    DrawSelectionMarks();
    // The commands follow the new mode at once, not at the next key.
    if (changed)
        UpdateActionStates();
    m_lastLayout = Modes.KeyLayout;
    m_lastOctave = InputOctave;
    SyncTextInput();
}

bool Tgrundwindow::UndoEndingTextMode()
{
    if (!m_textModeRedo || !NewestUndoBegins(Modes.InputMode)) {
        Undo();
        return false;
    }
    // Redone, the step would bring back an empty element without its mode:
    // it is taken back with no redo entry, and the history from before the
    // mode comes back.
    m_textModeRedo->RevertNewestAndPutBack();
    m_textModeRedo.reset();
    return true;
}

void Tgrundwindow::EndUndoneTextMode()
{
    SetInputMode(1, 2, InputOctave, NoteKeyLayout);
    UpdateUndoRedoActions();
}

void Tgrundwindow::Modus_Schreiben_ActnExecute()
{
    if (Cursor.CurrentLayout >= 0) {
        warnung(QStringLiteral("Schreiben von Noten nur im Konzeptmodus möglich!"));
        return;
    }
    SetInputMode(0, 1, InputOctave, 0);
    if (TScoreElement* e = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
        Cursor.Elak >= 0 && e != DummyElement) {
        const int kind = GetElementKind(e);
        InputPosition = kind >= KindRest && kind <= KindLastNote ? GetElementPosition(e) + GetElementDuration(e) : 0;
    }
    TakeInputTemplate(0);
    // A bar without a time signature keeps its length; its denominator
    // would divide by 0.
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    if (bar != EmptyBar && bar->Header.Numerator > 0 && bar->Header.Denominator > 0)
        bar->Header.NominalLength
            = static_cast<uint16_t>(Round(bar->Header.Numerator * 128.0 / bar->Header.Denominator) + 1);
    ResetInputCursorState();
    std::fill(std::begin(Entry.LayerClosed), std::end(Entry.LayerClosed), 0);
}

void Tgrundwindow::Modus_Einfuegen_ActnExecute()
{
    if (Cursor.CurrentLayout >= 0)
        return;
    SetInputMode(0, 0, InputOctave, 0);
    TakeInputTemplate(1);
    ResetInputCursorState();
    std::fill(std::begin(Entry.LayerClosed), std::end(Entry.LayerClosed), 0);
}

void Tgrundwindow::SetOctaveCommand(int octave)
{
    static const char* const names[] = { "TastaturNormalActn", "TastaturHochActn", "TastaturTiefActn" };
    for (int i = 0; i < 3; ++i)
        if (QAction* a = FindAction(QString::fromLatin1(names[i])))
            a->setChecked(i == octave);
    TParameterSet& params = CurrentWork().ParameterSet;
    if (params.Stored[ParamInputOctave] >= 10) {
        // Without a current voice (a layout item that is no system line)
        // only the octave in use changes.
        if (TVoice* voice = ItemOrNull(VoiceList(), Cursor.Stiak))
            voice->Header.InputOctave = static_cast<uint8_t>(octave);
    } else
        params.Stored[ParamInputOctave] = static_cast<uint8_t>(octave);
    SetInputMode(Modes.InputMode, Entry.EntryVariant, octave, 0);
    BuildKeyboardShapes();
}

void Tgrundwindow::SetPartsPerBar(int parts)
{
    CurrentWork().ParameterSet.Stored[ParamPartsPerBar] = static_cast<uint8_t>(parts);
    Entry.ChordEntry = parts == 0;
    Entry.ChordToggle = false;
    anzeige_aktualisieren();
}

void Tgrundwindow::CycleMultiPartInput(TAction&)
{
    uint8_t& parts = CurrentWork().ParameterSet.Stored[ParamPartsPerBar];
    parts = parts + 1 > 4 ? 0 : static_cast<uint8_t>(parts + 1);
    Entry.ChordEntry = parts == 0;
    anzeige_aktualisieren();
}

void Tgrundwindow::ToggleCurrentLevelLock(TAction&)
{
    const TScoreElement* e = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
    const int layer = e == DummyElement ? 0 : std::clamp(GetElementLayer(e), 0, 12);
    Entry.LayerClosed[layer] = Entry.LayerClosed[layer] ? 0 : 1;
    anzeige_aktualisieren();
}

void Tgrundwindow::BuildModeControls()
{
    // The two buttons stay in view whichever tool bars show and wherever
    // they were placed.
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("ModeButtons"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(2, 2, 2, 2);
    auto* modes = new TCaptionButton(box);
    modusbtn = modes;
    modusbtn->setObjectName(QStringLiteral("modusbtn"));
    modusbtn->setPopupMode(QToolButton::InstantPopup);
    modusbtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menu_modi = new QMenu(modusbtn);
    menu_modi->setObjectName(QStringLiteral("menu_modi"));
    for (const char* name : { "Modus_Schreiben_Actn", "Modus_Einfuegen_Actn", "Modus_aendern_actn",
             "Modus_akkordsymbole_actn", "Modus_Liedtext_actn", "modus_zahlen_actn", "Modus_generalbass_actn",
             "modus_vorschlag_actn", "Modus_nachschlag_actn" })
        if (QAction* a = FindAction(QString::fromLatin1(name)))
            menu_modi->addAction(a);
    modusbtn->setMenu(menu_modi);
    row->addWidget(modusbtn);
    auto* layouts = new TCaptionButton(box);
    tastaturlayoutbtn = layouts;
    tastaturlayoutbtn->setObjectName(QStringLiteral("tastaturlayoutbtn"));
    tastaturlayoutbtn->setPopupMode(QToolButton::InstantPopup);
    tastaturlayoutbtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menu_Tastatur = new QMenu(tastaturlayoutbtn);
    menu_Tastatur->setObjectName(QStringLiteral("menu_Tastatur"));
    menu_Tastatur->addAction(FindAction(QStringLiteral("tast_schluesselrichtig_actn")));
    menu_Tastatur->addAction(FindAction(QStringLiteral("tast_posrichtig_actn")));
    QAction* oldMusic = menu_Tastatur->addAction(QStringLiteral("Alte Musik"));
    oldMusic->setToolTip(QStringLiteral("(Faulenzer)"));
    menu_Tastatur->addAction(FindAction(QStringLiteral("tast_schlagzeug_actn")));
    menu_Tastatur->addAction(FindAction(QStringLiteral("tast_tabulatur_actn")));
    tastaturlayoutbtn->setMenu(menu_Tastatur);
    row->addWidget(tastaturlayoutbtn);
    // The menu bar places its corner only when it is laid out: the buttons
    // take the room of their longest caption from the start, and again in
    // the menu bar's font.
    modes->setIcon(img_win().ForCommand(QStringLiteral("Modus_Schreiben_Actn")));
    modes->Captions = { QStringLiteral("Noteneingabe"), QStringLiteral("Noten einfügen") };
    for (const TModeRow& mode : ModeRows)
        if (mode.Caption)
            modes->Captions << QString::fromUtf8(mode.Caption);
    layouts->setIcon(img_win().ForCommand(QStringLiteral("tast_posrichtig_actn")));
    layouts->Captions = { QStringLiteral("Akkordsymbole"), QStringLiteral("Generalbass") };
    for (int layout : { 1, 2, 3, 4, 5, 6, 7, 8, 10, 12 })
        layouts->Captions << ToQString(KeyLayoutButton(layout).Caption);
    menuBar()->setCornerWidget(box, Qt::TopRightCorner);
    modes->Reserve();
    layouts->Reserve();
}

} // namespace mvd

namespace mvd {

int Tgrundwindow::DefaultKeyLayout() const
{
    // The note-entry layouts are 1 (clef-correct) and 2 (position-based);
    // a parameter set naming neither (a zero from an older or foreign file)
    // would leave the note keys without a layout: the built-in 2 stands in.
    const int layout = CurrentWork().ParameterSet.Stored[ParamDefaultKeyLayout];
    return layout == 1 || layout == 2 ? layout : 2;
}

int Tgrundwindow::KeyLayoutForCursorBar() const
{
    // An accordion bar is entered as tablature, any other bar with the
    // note-entry layout of the parameter set.
    const int clef = GetBar(Cursor.Stiak, Cursor.Taak)->Header.Clef & 0x3F;
    return clef >= 13 && clef <= 15 ? CurrentWork().ParameterSet.Stored[ParamTablatureKeyLayout]
                                    : DefaultKeyLayout();
}

void Tgrundwindow::SetKeyLayoutCommand(int mode, int layout, bool relayout)
{
    SetInputMode(mode, Entry.EntryVariant, InputOctave, layout);
    NoteKeyLayout = Modes.KeyLayout;
    // The note-entry layout chosen is the work's own (its parameter set's
    // default layout): it is saved with the work, and opening the work
    // again starts with it.
    if (layout == 1 || layout == 2)
        CurrentWork().ParameterSet.Stored[ParamDefaultKeyLayout] = static_cast<uint8_t>(layout);
    if (relayout)
        notenscrollResize();
}

void Tgrundwindow::ToggleLayerLockCommand(int layer)
{
    Entry.LayerClosed[layer] = Entry.LayerClosed[layer] ? 0 : 1;
    if (QAction* a = FindAction(QStringLiteral("Sperre%1Actn").arg(layer + 1)))
        a->setChecked(Entry.LayerClosed[layer] != 0);
}

void Tgrundwindow::ToggleTemplateVoiceCopy()
{
    if (QAction* a = FindAction(QStringLiteral("EingabeVorlageAktivactn")))
        TemplateVoiceCopyActive = a->isChecked();
}

void Tgrundwindow::StepKeyOverlay()
{
    // The overlay bytes of the concept view and of a layout view.
    TParameterSet& p = CurrentWork().ParameterSet;
    const bool conceptView = Cursor.CurrentLayout < 0;
    const uint8_t mode = p.KeyOverlay(conceptView);
    p.SetKeyOverlay(conceptView, mode >= 2 ? 0 : static_cast<uint8_t>(mode + 1));
    anzeige_aktualisieren();
}

} // namespace mvd
