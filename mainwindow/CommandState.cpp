// The command-state refresh: UpdateActionStates (what depends on the
// cursor), anzeige_aktualisieren (what depends on the work and the view),
// dropping the computed view and the screen calls commands end with.
#include "MainWindow.h"

#include "KeyCodes.h"
#include "MainWindowState.h"
#include "TextCodec.h"
#include "ScoreArea.h"

#include "Bar.h"
#include "Hooks.h"
#include "BufferList.h"
#include "Layout.h"
#include "LayoutItem.h"
#include "ParameterSet.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "TraceLog.h"
#include "TransformPrefills.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace mvd {

namespace {

// Parameter-set index of the note-entry octave. A stored value of 10 or more makes the refresh
// take the cursor voice's own octave instead.
constexpr int ParamInputOctave = 2022;
// The memory-bar switches stand behind the scope of the similar-bar search
// and the choice between reference and copy.
constexpr int ParamMemorySearchOn = 1381;
// Both switches are read as on when the stored byte is nonzero.
constexpr int ParamMemorySignalOn = 1382;
// Read as 0 for chord entry and 1 to 4 for that many parts. It also decides which of the lock
// commands 2 to 4 are offered.
constexpr int ParamPartsPerBar = 2023;
// The overlay byte is read from one of these two indexes, depending on whether the concept or a
// layout is shown. A value of 0 hides the overlay, 1 shows it at scale 1.0 and any other value at
// 1.35.
constexpr int ParamOverlayConcept = TParameterSet::OverlayConceptByte;
constexpr int ParamOverlayLayout = TParameterSet::OverlayLayoutByte;
// Index into the work header values; its bit 2 drives the layer-colour check.
constexpr int ViewFlagsValue = 14;
constexpr int LayerColoursFlag = 2;

// Only the low six bits of the clef byte count, so the value lies in 0 to 63. The refreshes treat
// 0 to 9 as staff clefs, 10 and 11 as unplayable and 13 to 15 as accordion clefs.
int ClefOf(const TBar* bar)
{
    return bar->Header.Clef & 0x3F;
}

bool IsAccordionClef(int clef)
{
    return clef >= 13 && clef <= 15;
}

// The dummy element is rejected even when its kind falls in range. IsNoteOrRestKind differs only
// by also accepting kind 5.
bool IsNoteKind(const TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return e != DummyElement && kind >= 6 && kind <= 60;
}

bool IsNoteOrRestKind(const TScoreElement* e)
{
    const int kind = GetElementKind(e);
    return e != DummyElement && kind >= 5 && kind <= 60;
}

// Paste has something to paste: an entry with content (a voice entry read
// back from a stream keeps only its kind and caption).
bool ClipboardHasContent()
{
    // Count is tested first so that index 0 is never read from an empty list. Only the first entry
    // decides.
    return ClipboardList().Count() > 0 && EntryHasContent(*ClipboardList()[0]);
}

// Returns null in the concept view (CurrentLayout below zero) and whenever the layout or row index
// is out of range. Both bounds are checked before indexing.
const TLayoutItem* CurrentLayoutItem()
{
    if (Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= LayoutList().Count())
        return nullptr;
    const TLayout& layout = *LayoutList()[Cursor.CurrentLayout];
    if (Cursor.aktzeile < 0 || Cursor.aktzeile >= layout.Items.Count())
        return nullptr;
    return layout.Items[Cursor.aktzeile];
}

} // namespace

namespace {

// The commands that act at the cursor bar or element: disabled while the
// cursor stands on no bar. Both refreshes leave them so.
const char* const CursorBarCommands[] = { "Modus_nachschlag_actn", "modus_vorschlag_actn", "Transposition_Actn",
    "Transkription_Steirische_Actn", "Transkription_Clubmodell_Actn", "Transkription_Schwyzeroergeli_Actn",
    "Trans_zaez_durck_actn", "Trans_zaez_zug_actn", "Trans_takt_druck_actn", "trans_takt_zug_actn",
    "trans_alternative_actn", "Trans_takt_neu_actn", "Trans_takt_neuFIX_actn", "Taktzahlen_Actn",
    "transdarstellungaendern_actn", "ruecktrans_actn", "xoleactn", "DupLastTaktActn",
    "eingabe_takt_abschlactn", "EingabenoteNachVornActn", "EingabenoteNachHintenActn", "MemoryTaktEinfgActn",
    "Abbreviatur_actn", "ReAbbreviatur_Actn" };

// The state setters name actions by their object name.
struct TStateSetter {
    // A setter is built per refresh and only borrows the window.
    Tgrundwindow& w;
    void Enable(const char* name, bool on) const
    {
        // A command whose form is not installed (a set-up without the
        // dialogs) stays greyed; the state the refresh wants is kept for
        // when the form comes.
        if (QAction* a = w.FindAction(QString::fromLatin1(name))) {
            // The wanted state is always recorded. The action is enabled only when that state is
            // true and the mvdNoForm property is not set.
            a->setProperty("mvdWanted", on);
            a->setEnabled(on && !a->property("mvdNoForm").toBool());
        }
    }
    void Check(const char* name, bool on) const
    {
        if (QAction* a = w.FindAction(QString::fromLatin1(name))) {
            // QAction ignores setChecked while it is not checkable, so checkability is switched on
            // first.
            a->setCheckable(true);
            a->setChecked(on);
        }
    }
    void Caption(const char* name, const char* caption) const
    {
        if (QAction* a = w.FindAction(QString::fromLatin1(name))) {
            // Keeps the key text after the tab, so a new caption keeps the old key: "Layoutelement
            // bearbeiten...\t<key>" becomes "Symbolparameter...\t<key>".
            const QString key = a->text().section(QLatin1Char('\t'), 1);
            a->setText(QString::fromUtf8(caption) + (key.isEmpty() ? QString() : QLatin1Char('\t') + key));
        }
    }
    // Primary and secondary keys of a menu command, for the dispatcher (its
    // mirror) and for the menu's display.
    void Keys(const char* name, TShortCut primary, std::vector<TShortCut> secondary = {}) const
    {
        const std::string_view wanted(name);
        // Every mirror with that name is updated, not only the first one, so the dispatcher and
        // the menu show the same keys.
        for (TAction* mirror : w.KeyActions.Lists[MenuList].Actions)
            if (mirror->Name == wanted) {
                mirror->ShortCut = primary;
                mirror->SecondaryShortCuts = secondary;
            }
        if (QAction* a = w.FindAction(QString::fromLatin1(name))) {
            const QString caption = a->text().section(QLatin1Char('\t'), 0, 0);
            // A zero primary key removes the key text and leaves the bare caption.
            a->setText(primary ? caption + QLatin1Char('\t') + QString::fromStdString(ShortCutToText(primary)) : caption);
            // Tool bars show the caption without the key.
            a->setIconText(QString(caption).remove(QLatin1Char('&')));
        }
    }
    void ShowToolbar(const char* name, bool on) const
    {
        // Null entries are skipped, and every tool bar with that object name is shown or hidden.
        for (QToolBar* bar : w.Toolbars)
            if (bar && bar->objectName() == QLatin1String(name))
                bar->setVisible(on);
    }
};

// Steps 7 to 9 of the cursor refresh: the system-line commands, the
// captions of the parameter and delete commands, and the keys and states
// that follow the view. They hold with and without a cursor voice.
void UpdateViewCommandStates(const TStateSetter& s)
{
    // 7.
    s.Enable("layout_sonderformat_loeschenActn", false);
    // Both system-line commands start disabled, so any path that finds no qualifying line leaves
    // them off.
    s.Enable("layout_systemzeile_ausblendenActn", false);
    const bool conceptView = Cursor.CurrentLayout < 0;
    const TLayoutItem* item = conceptView ? nullptr : CurrentLayoutItem();
    // Item kind 2 is treated as a system line here and in CursorLineOrSay, and kind 15 as a text
    // block at step 8.
    const TSystemLine* line = item && item->Kind == 2 ? item->As<TSystemLine>() : nullptr;
    if (line) {
        bool special = false;
        int hidden = 0;
        for (const TLineStaffEntry& staff : line->StaffEntries) {
            // A line counts as specially formatted when any staff is hidden, either way, or has a
            // distance correction. The hidden counter counts each such staff once.
            special = special || staff.HiddenByUser || staff.HiddenEmpty || staff.DistanceCorrection != 0;
            hidden += staff.HiddenByUser || staff.HiddenEmpty ? 1 : 0;
        }
        if (!line->StaffEntries.empty())
            s.Enable("layout_sonderformat_loeschenActn", special);
        // A line without bar entries has no sheet to count staves on.
        if (!line->BarEntries.empty()) {
            // Writes the clamped value back into the cursor: 7 with five bar entries becomes 4,
            // and a negative value becomes 0. The emptiness test above keeps the upper bound from
            // dropping to -1.
            Cursor.LO_taktzeiger
                = std::clamp<int32_t>(Cursor.LO_taktzeiger, 0, static_cast<int32_t>(line->BarEntries.size()) - 1);
            const TSystemDef* sheet = FindSystemDefInLayout(
                Cursor.CurrentLayout, line->BarEntries[static_cast<size_t>(Cursor.LO_taktzeiger)].SheetId);
            // Hiding is offered only while two staves would stay visible: three staves with one
            // hidden gives 2 and enables it, with two hidden it gives 1 and leaves it off.
            if (sheet && sheet->Staves.Count() - hidden >= 2)
                s.Enable("layout_systemzeile_ausblendenActn", true);
        }
    }
    // 8.
    if (conceptView || line) {
        // The concept view and system lines edit symbols, a text block edits itself and every
        // other page item counts as a layout element.
        s.Caption("parameter_Action", "Symbolparameter...");
        s.Caption("edit_deleteactn", "Symbole löschen...");
    } else if (item && item->Kind == 15) {
        s.Caption("parameter_Action", "Schriftblock bearbeiten...");
        s.Caption("edit_deleteactn", "Schriftblock löschen...");
    } else {
        s.Caption("parameter_Action", "Layoutelement bearbeiten...");
        s.Caption("edit_deleteactn", "Layoutelement löschen...");
    }
    s.Enable("Layout_element_edit_actn", !conceptView && item && !line);
    // 9.
    s.Keys("Konzeptdarstellung_Aendern_Actn", conceptView ? (VK_F1 + 8) : 0);
    s.Enable("Konzeptdarstellung_Aendern_Actn", conceptView);
    s.Keys("Layoutbogen_Aendern_Actn", conceptView ? 0 : (VK_F1 + 8));
    s.Enable("Layoutbogen_Aendern_Actn", !conceptView && line);
    s.Enable("Umbruchuebersicht_Actn", !conceptView);
    s.Enable("Layout_taktschiebenActn", !conceptView && line);
    s.Enable("Layout_taktholenActn", !conceptView && line);
    s.Keys("MemoryTaktEinfgActn", conceptView ? (VK_F1 + 7) : 0);
    s.Keys("Textblock_Einfuegen_Actn", conceptView ? 0 : (VK_F1 + 7));
}

// A null action is ignored, and the secondary keys replace the old list entirely.
void SetKeys(TAction* action, TShortCut primary, std::vector<TShortCut> secondary)
{
    if (!action)
        return;
    action->ShortCut = primary;
    action->SecondaryShortCuts = std::move(secondary);
}

} // namespace

// Order matters here: tool-bar positions are saved at step 1 and restored on both exits, around
// every ShowToolbar call between them. Steps 7 to 9 are shared with the refresh that runs without
// a cursor bar.
void Tgrundwindow::UpdateActionStates()
{
    MarkHookedCommands();
    const TStateSetter s { *this };
    UpdateEditingCommandStates();
    // 1.
    SaveToolbarPositions();
    // 2.
    s.Enable("EditPaste1", ClipboardHasContent());
    s.Enable("undoAction", UndoList().Count() > 0);
    s.Enable("redoAction", RedoList().Count() > 0);
    RefreshMenuKeys();
    // 3. Without a cursor bar (a layout shown with the cursor on a page
    // item) the commands at the cursor wait for one, while the page items,
    // the layout's commands and the captions follow the view.
    if (!HasCursorBar()) {
        UpdateStatesWithoutCursorBar();
        RestoreToolbarPositions();
        return;
    }
    // HasCursorBar guarantees Stiak is in range, but Taak may still be -1 here, until step 5.
    TVoice* voice = VoiceList()[Cursor.Stiak];
    // 4.
    const bool conceptView = Cursor.CurrentLayout < 0;
    TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    TScoreElement* element = GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak);
    const int clef = ClefOf(bar);
    const bool staffClef = clef <= 9;
    const bool accordion = IsAccordionClef(clef);
    // The template index must name an existing voice. A negative index or one past the list counts
    // as no template.
    const bool followsTemplate = voice->Header.TemplateVoice >= 0 && voice->Header.TemplateVoice < VoiceList().Count();
    // Grace entry is offered only in the concept view with the cursor on a note element.
    const bool graceModes = conceptView && Cursor.Elak >= 0 && Cursor.Taak >= 0 && IsNoteKind(element);
    s.Enable("Modus_nachschlag_actn", graceModes);
    s.Enable("modus_vorschlag_actn", graceModes);
    const bool playable = clef != 10 && clef != 11;
    s.ShowToolbar("AdvBarMidi", playable);
    s.Enable("Wiedergabe_Actn", playable);
    // Without MIDI out nothing plays; while the player runs, the play
    // command waits for its end.
    if (MidiDisabled || (Midi && Midi->MidiPlayer1.StateValue() != PlayerStopped))
        if (QAction* play = FindAction(QStringLiteral("Wiedergabe_Actn")))
            play->setEnabled(false);
    s.Enable("Rec_Aendern_Actn", true);
    s.Enable("Stimme_Echtzeit_Actn", !MidiInputDisabled);
    // Tested before step 5, so a cursor at bar -1 gets no transposition.
    s.Enable("Transposition_Actn", Cursor.Taak >= 0 && staffClef);
    for (const char* name :
        { "Transkription_Steirische_Actn", "Transkription_Clubmodell_Actn", "Transkription_Schwyzeroergeli_Actn" })
        s.Enable(name, staffClef);
    // The accordion transcription steps need both an accordion clef and a voice that follows a
    // template.
    for (const char* name : { "Trans_zaez_durck_actn", "Trans_zaez_zug_actn", "Trans_takt_druck_actn",
             "trans_takt_zug_actn", "trans_alternative_actn", "Trans_takt_neu_actn", "Trans_takt_neuFIX_actn" })
        s.Enable(name, accordion && followsTemplate);
    s.Enable("Taktzahlen_Actn", !followsTemplate);
    s.Enable("transdarstellungaendern_actn", accordion);
    s.Enable("ruecktrans_actn", accordion);
    // 5.
    if (Cursor.Taak < 0)
        Cursor.Taak = 0;
    // 6.
    const bool noteOrRest = IsNoteOrRestKind(element);
    const bool noteEntry = Modes.InputMode == 0;
    s.Enable("xoleactn", noteOrRest && noteEntry);
    // The tuplet check is set only while the command is enabled; otherwise it keeps its last
    // state.
    if (noteOrRest && noteEntry)
        s.Check("xoleactn", GetTupletNumber(element) >= 2);
    // "Notenwert aktuell" sets the note that entry writes next, in every
    // mode and wherever the cursor stands: the work refresh keeps it enabled.
    s.Enable("DupLastTaktActn", noteEntry && bar->Elements.Count() > 0);
    s.ShowToolbar("AdvTranskriptionsbar", accordion);
    if (Cinstrudef) {
        // The instruments as the lists hold them now, edits included.
        const QSignalBlocker quiet(Cinstrudef);
        Cinstrudef->clear();
        const int model = TablatureModelOfClef(clef);
        if (accordion && model >= 0) {
            for (const TAccordionInstrument& instrument : InstrumentList(static_cast<TAccordionModel>(model)))
                Cinstrudef->addItem(ToQString(instrument.Name()));
            // An instrument index past the rebuilt list selects nothing (-1). The list stays empty
            // for non-accordion clefs and clefs without a tablature model.
            Cinstrudef->setCurrentIndex(voice->Header.InstrumentIndex < Cinstrudef->count() ? voice->Header.InstrumentIndex : -1);
        }
    }
    if (TAction* grace = KeyActions.GraceNoteAction) {
        const int value = IsNoteKind(element) ? GetNoteValue(element) : 0;
        // The grace-note key works only on a cue-size note whose note value lies between 5 and 9.
        grace->Enabled = GetCueSize(element) && IsNoteKind(element) && value >= 5 && value <= 9;
    }
    s.Enable("eingabe_takt_abschlactn", noteEntry);
    // 7. to 9.
    UpdateViewCommandStates(s);
    // 10.
    if (Modes.InputMode == 3 || Modes.KeyLayout == 7) {
        for (const char* name : { "Modus_akkordsymbole_actn", "modus_zahlen_actn", "Modus_generalbass_actn" })
            s.Keys(name, 0);
        SetKeys(KeyActions.ExtendSelectionAction, 0, {});
        s.Keys("edit_deleteactn", VK_DELETE);
        if (Modes.InputMode == 3) {
            SetKeys(KeyActions.NextPositionAction, VK_SPACE, { VK_TAB });
            // The blank command keeps its primary key; only its secondary keys change. SetKeys
            // also skips a null action.
            SetKeys(KeyActions.BlankAction, KeyActions.BlankAction ? KeyActions.BlankAction->ShortCut : 0, {});
        } else {
            SetKeys(KeyActions.NextPositionAction, 0, {});
            SetKeys(KeyActions.BlankAction, KeyActions.BlankAction ? KeyActions.BlankAction->ShortCut : 0,
                { VK_SPACE });
        }
    } else if (Modes.InputMode == 2 || Modes.InputMode == 7) {
        // Modes 2 and 7 free the Delete key and keep the other keys as they were.
        s.Keys("edit_deleteactn", 0);
    } else {
        s.Keys("Modus_akkordsymbole_actn", scShift | 'K');
        s.Keys("modus_zahlen_actn", scShift | 'I');
        s.Keys("Modus_generalbass_actn", scShift | 222);
        SetKeys(KeyActions.ExtendSelectionAction, VK_SPACE, {});
        s.Keys("edit_deleteactn", VK_DELETE, { VK_BACK });
    }
    // 11.
    if (noteEntry) {
        const int step = CurrentWork().ParameterSet.ShiftStep();
        const double position = GetElementPosition(element);
        // The nominal bar length counts 128 units per whole note, plus one, and a zero denominator
        // counts as 1. For 3/4 it is 3 × 128 / 4 + 1 = 97: with step 8, position 90 cannot move
        // back because 90 + 8 + 1 = 99 is not below 97.
        const double nominal = bar->Header.Numerator * 128.0 / std::max<int>(1, bar->Header.Denominator) + 1;
        s.Enable("EingabenoteNachVornActn", Cursor.Elak >= 0 && noteOrRest && position > step);
        s.Enable("EingabenoteNachHintenActn", Cursor.Elak >= 0 && noteOrRest && position + step + 1 < nominal);
    }
    // 12.
    s.ShowToolbar("AdvSpeicherToolBar", true);
    UpdateMemorySlotCommands();
    // 13. The memory search answers through FindSimilarBar; the signal
    // sounds at every refresh while it finds a bar.
    // The switches follow the search's scope byte in the parameter set.
    const TParameterSet& parameters = CurrentWork().ParameterSet;
    const bool memorySearchOn = parameters.Stored[ParamMemorySearchOn] != 0;
    const bool memorySignalOn = parameters.Stored[ParamMemorySignalOn] != 0;
    bool memoryBar = false;
    // The similar-bar search runs only in note entry, on an element whose kind is not 5, and only
    // while its switch is on. Otherwise the command stays disabled.
    if (noteEntry && Cursor.Elak >= 0 && Cursor.Taak >= 0 && GetElementKind(element) != 5
        && memorySearchOn) {
        int barFound = 0;
        int voiceFound = 0;
        bool sameCount = false;
        // The found bar, voice and same-count outputs are not used here; only the boolean result
        // matters.
        memoryBar = FindSimilarBar(Cursor.Stiak, Cursor.Taak, barFound, sameCount, voiceFound);
        if (memoryBar && memorySignalOn)
            MidiHooks().PlayMemorySignal();
    }
    s.Enable("MemoryTaktEinfgActn", memoryBar);
    // 14.
    s.Enable("Abbreviatur_actn", Modes.InputMode == 1 && CanMakeAbbreviation(&ActiveBuffer()));
    // The query packs the value above the all-equal flag: the selection
    // shares one abbreviation and that is set.
    const uint16_t abbreviation = GetSelectionCommonAbbreviation(&ActiveBuffer());
    // The low byte holds the abbreviation and the high byte the all-equal flag: 0x0103 enables the
    // command, while 0x0003 and 0x0100 do not.
    s.Enable(
        "ReAbbreviatur_Actn", Modes.InputMode == 1 && (abbreviation & 0xFF) != 0 && (abbreviation >> 8) != 0);
    // 15.
    if (!RecordingPanelsHeld()) {
        m_panels[0]->setText(ToQString(WorkHeader().Title));
        m_panels[1]->setText(ToQString(GetVoiceDisplayName(voice))
            + (IsVoiceReferencedByOthers(voice) ? QStringLiteral(" (Vorlage)") : QString()));
        ShowBarPanels();
    }
    // 16.
    const uint8_t previousOctave = InputOctave;
    const uint8_t setting = CurrentWork().ParameterSet.Stored[ParamInputOctave];
    // A stored setting of 10 or more defers to the voice: with setting 12 the voice header's
    // octave is used, and with setting 1 every voice uses the high octave.
    InputOctave = setting >= 10 ? voice->Header.InputOctave : setting;
    // Octave 0 is checked as normal, 1 as high and 2 as low.
    s.Check("TastaturNormalActn", InputOctave == 0);
    s.Check("TastaturHochActn", InputOctave == 1);
    s.Check("TastaturTiefActn", InputOctave == 2);
    // The note-key pictures are redrawn only when the octave changed; the overlay is refreshed
    // either way, and the flag tells whether to redraw it fully.
    if (InputOctave != previousOctave) {
        UpdateNoteKeyImages(Modes.KeyLayout);
        UpdateKeyboardOverlay(true);
    } else {
        UpdateKeyboardOverlay(false);
    }
    // 17.
    UpdateKeyboardBox();
    // 18. Qt menus redraw changed items by themselves.
    // 19.
    RestoreToolbarPositions();
}

bool Tgrundwindow::HasCursorBar() const
{
    // Only the upper bound of Taak is tested, so -1 passes, even for a voice with no bars, where
    // the bound is also -1. CursorBarOrSay adds the test Taak >= 0.
    return Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count()
        && Cursor.Taak <= VoiceList()[Cursor.Stiak]->Bars.Count() - 1;
}

namespace {

const char* const NoCursorLineText = "Keine Systemzeile an der Eingabemarke: bitte eine Systemzeile anwählen";

} // namespace

bool Tgrundwindow::CursorBarOrSay()
{
    // Fails with the same message as CursorLineOrSay, whether the voice, the bar or the layout
    // line is missing.
    if (HasCursorBar() && Cursor.Taak >= 0)
        return true;
    warnung(QString::fromUtf8(NoCursorLineText));
    return false;
}

bool Tgrundwindow::CursorLineOrSay()
{
    const TLayoutItem* item = CurrentLayoutItem();
    if (item && item->Kind == 2)
        return true;
    warnung(QString::fromUtf8(NoCursorLineText));
    return false;
}

// The counterpart of the cursor branch: every command at the cursor is disabled, the transcription
// bar is hidden, the instrument list is emptied, the grace key is switched off and panels 1 to 3
// are cleared. The view-dependent steps still run.
void Tgrundwindow::UpdateStatesWithoutCursorBar()
{
    const TStateSetter s { *this };
    for (const char* name : CursorBarCommands)
        s.Enable(name, false);
    s.ShowToolbar("AdvTranskriptionsbar", false);
    if (Cinstrudef) {
        const QSignalBlocker quiet(Cinstrudef);
        Cinstrudef->clear();
    }
    if (TAction* grace = KeyActions.GraceNoteAction)
        grace->Enabled = false;
    UpdateViewCommandStates(s);
    UpdateMemorySlotCommands();
    if (!RecordingPanelsHeld()) {
        m_panels[0]->setText(ToQString(WorkHeader().Title));
        for (int i = 1; i <= 3; ++i)
            m_panels[i]->clear();
    }
    UpdateKeyboardBox();
}

// Panels 2 and 3: the cursor bar's running index and number, its movement.
void Tgrundwindow::ShowBarPanels()
{
    const TVoice* voice = Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count() ? VoiceList()[Cursor.Stiak] : nullptr;
    const TBar* bar = GetBar(Cursor.Stiak, Cursor.Taak);
    // Leaves the panels unchanged when no voice or bar is found or while recording holds them.
    if (!voice || !bar || RecordingPanelsHeld())
        return;
    // The running index is one-based and the bar number appears only when positive: Taak 4 with
    // bar number 12 shows "§5  #12".
    QString barText = QStringLiteral("§%1").arg(Cursor.Taak + 1);
    if (bar->Header.BarNumber > 0)
        barText += QStringLiteral("  #%1").arg(bar->Header.BarNumber);
    m_panels[2]->setText(barText);
    m_panels[3]->setText(QStringLiteral("%1. Satz").arg(SectionIndexOfBar(voice, Cursor.Taak)));
}

void Tgrundwindow::anzeige_aktualisieren()
{
    // While a command is busy the whole refresh is skipped.
    if (Modes.CommandBusy)
        return;
    TTraceScope trace("anzeige_aktualisieren");
    MarkHookedCommands();
    const TStateSetter s { *this };
    const bool conceptView = Cursor.CurrentLayout < 0;
    // 1.
    for (const char* name : { "werkparamactn", "WerkSpeichernAlsAction", "WerkSpeichernAction", "edit_deleteactn",
             "EditCopy1", "EditCopySpezial", "EditCut1", "Edit_auswahlfiltern_Action",
             "EditauswahltaktActn", "EditauswahlstimmeActn", "EditPLUSActn", "StimmeMetrumDoppeltActn",
             "StimmeMetrumHalbActn", "StimmenparameterActn", "StimmeDupActn", "InstrumentSteirActn",
             "InstrumentClubActn", "InstrumentSchwyzActn",
             "NachformatierenAction1", "StmImportOpen", "Stimme_Neu_Actn", "Stimme_exportieren_Actn",
             "Taktparameter_Actn", "Takt_Kopieren_Actn", "TakttrennenActn", "Takt_Ausschneiden_Actn",
             "Takt_Einfuegen_Actn", "Taktzahlen_Actn", "Takteinteilung_Actn", "parameter_Action",
             "Symbol_einfuegen_actn", "Symbol_stichnote_einfuegen_actn", "symbol_Liedtext_kopieren_actn",
             "symbol_liedtext_einfuegen_actn", "Layout_Erstellen_Actn", "eingabeSATZ1stimmigactn",
             "eingabeSATZ2stimmigactn", "eingabeSATZ3stimmigactn", "eingabeSATZ4stimmigactn",
             "eingabeSATZAKKstimmigactn", "eingabe_notenwertaktuellactn", "Sperre1Actn", "Modus_akkordsymbole_actn",
             "Modus_generalbass_actn", "Modus_Liedtext_actn", "modus_zahlen_actn", "EingabeparamActn",
             "TastaturTiefActn", "TastaturNormalActn", "TastaturHochActn", "AnzeigeNurAktStimmeAction",
             "AnzeigeEbenenFarbigAction", "Schriften_Actn", "PS_Worteliste_Actn", "BearbeitenGliederungActn",
             "onlinetastactn" })
        s.Enable(name, true);
    // The octave of note entry means nothing to the keys of percussion and
    // tablature: there the octave commands stay greyed.
    for (const char* name : { "TastaturTiefActn", "TastaturNormalActn", "TastaturHochActn" })
        s.Enable(name, m_octaveCommandsOn);
    if (tastaturlayoutbtn)
        tastaturlayoutbtn->setEnabled(true);
    // Paste waits for something to paste.
    s.Enable("EditPaste1", ClipboardHasContent());
    // 2.
    const bool hasLayout = LayoutList().Count() > 0;
    for (const char* name : { "PrintActn", "PDFexportactn", "Layout_Loeschen_Actn", "Layout_gehe_zu_Actn" })
        s.Enable(name, hasLayout);
    // These commands need both a layout and a layout view, while printing and PDF export need only
    // a layout.
    for (const char* name : { "WMFexportActn", "ClipboardExportActn", "Layoutparameter_Actn", "Layout_kopieren_actn" })
        s.Enable(name, hasLayout && !conceptView);
    // 3.
    for (const char* name : { "Layout_Als_Schablone_Speichern_Actn", "LayoutbogenUebersicht_Actn",
             "Umbruchuebersicht_Actn", "Takte_Einfuegen_Actn", "Textblock_Einfuegen_Actn", "Bild_Einfuegen_Actn",
             "Leerraum_Einfuegen_Actn", "Layoutbogen_Zeile_Wechseln_Actn", "Layoutbogen_Takt_Wechseln_Actn",
             "Layoutzeile_Einruecken_Actn", "Systemzeilenabstaende_Aendern_Actn", "Seiteneinstellungen_Actn",
             "Randzeilen_Actn", "Layout_symboleNURlayout", "Layout_zeile_loeschenactn", "Layout_naechste_zeile_Actn",
             "Layout_vorige_zeile_Actn", "layout_anzlinienactn", "LayoutErsteSeite", "LayoutVorigeSeite",
             "LayoutNaechsteSeite", "LayoutLetzteSeite" })
        s.Enable(name, !conceptView);
    // Write and insert modes exist only in the concept view.
    s.Enable("Modus_Schreiben_Actn", conceptView);
    s.Enable("Modus_Einfuegen_Actn", conceptView);
    // 4.
    s.Enable("Stimme_Entfernen_Actn", VoiceList().Count() > 0);
    s.Enable("Stimme_Echtzeit_Actn", !MidiInputDisabled);
    // The recording command stays in reach now that it records; changing a
    // take is not offered.
    if (QAction* a = FindAction(QStringLiteral("Rec_Aendern_Actn")))
        a->setVisible(false);
    s.Enable("undoAction", UndoList().Count() > 0);
    s.Enable("redoAction", RedoList().Count() > 0);
    // 5.
    const bool cursorValid = Cursor.Stiak >= 0 && Cursor.Taak >= 0;
    const int clef = ClefOf(GetBar(Cursor.Stiak, Cursor.Taak));
    s.Enable("Transposition_Actn", cursorValid && clef <= 9);
    for (const char* name :
        { "Transkription_Steirische_Actn", "Transkription_Clubmodell_Actn", "Transkription_Schwyzeroergeli_Actn" })
        s.Enable(name, cursorValid && !IsAccordionClef(clef));
    const bool onNote = cursorValid && Cursor.Elak >= 0 && IsNoteKind(GetElement(Cursor.Stiak, Cursor.Taak, Cursor.Elak));
    s.Enable("Modus_nachschlag_actn", onNote);
    s.Enable("modus_vorschlag_actn", onNote);
    // 6.
    const int parts = CurrentWork().ParameterSet.Stored[ParamPartsPerBar];
    // With 0 or 1 parts per bar, only lock 1 stays enabled.
    s.Enable("Sperre2Actn", parts >= 2);
    s.Enable("Sperre3Actn", parts >= 3);
    s.Enable("Sperre4Actn", parts >= 4);
    for (int i = 0; i < 4; ++i)
        s.Check(("Sperre" + std::to_string(i + 1) + "Actn").c_str(), Entry.LayerClosed[static_cast<size_t>(i)] != 0);
    // 7.
    const TVoice* voice = Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count() ? VoiceList()[Cursor.Stiak] : nullptr;
    // An empty voice list leaves the structure commands enabled and the template command off.
    // Otherwise the structure commands need a cursor voice that follows no template.
    if (VoiceList().Empty()) {
        s.Enable("EingabeVorlageAktivactn", false);
        for (const char* name : { "Gliederungszeichen_Actn", "Haus_Actn", "Taktstrich_Actn" })
            s.Enable(name, true);
    } else {
        const bool follows = voice && voice->Header.TemplateVoice >= 0;
        s.Enable("EingabeVorlageAktivactn", follows);
        for (const char* name : { "Gliederungszeichen_Actn", "Haus_Actn", "Taktstrich_Actn" })
            s.Enable(name, voice && !follows);
    }
    // 8. Any byte but 1 means hidden.
    s.Check("anzeige_klaviatur_actn", CurrentWork().ParameterSet.PianoShown());
    ShowPianoBox();
    // 9.
    const uint8_t overlay = CurrentWork().ParameterSet.Stored[conceptView ? ParamOverlayConcept : ParamOverlayLayout];
    if (overlay == 0) {
        s.Check("onlinetastactn", false);
        HideKeyboardOverlay();
    } else {
        // Stored value 1 gives scale 1.0 and any other nonzero value 1.35. The overlay is redrawn
        // before it is shown.
        OverlayScale = overlay == 1 ? 1.0 : 1.35;
        s.Check("onlinetastactn", true);
        UpdateKeyboardOverlay(true);
        ShowKeyboardOverlay();
    }
    // 10. The tool buttons of the step choices of the text modes.
    s.Check("eingabeSATZAKKstimmigactn", parts == 0);
    const TParameterSet& steps = CurrentWork().ParameterSet;
    // Button i is checked when the stored choice equals i. Null buttons are skipped.
    for (size_t i = 0; i < m_chordStepButtons.size(); ++i)
        if (m_chordStepButtons[i])
            m_chordStepButtons[i]->setChecked(steps.ChordStepChoice() == i);
    for (size_t i = 0; i < m_figuredBassStepButtons.size(); ++i)
        if (m_figuredBassStepButtons[i])
            m_figuredBassStepButtons[i]->setChecked(steps.FiguredBassStepChoice() == i);
    // The number buttons map to stored choices 0, 7 and 6 in that order, so button 1 is checked
    // when the choice is 7. Indexing this array needs at most three buttons.
    static constexpr std::array<uint8_t, 3> numberChoices { 0, 7, 6 };
    for (size_t i = 0; i < m_numberStepButtons.size(); ++i)
        if (m_numberStepButtons[i])
            m_numberStepButtons[i]->setChecked(steps.NumberStepChoice() == numberChoices[i]);
    for (int i = 1; i <= 4; ++i)
        s.Check(("eingabeSATZ" + std::to_string(i) + "stimmigactn").c_str(), parts == i);
    // 11.
    s.Check("AnzeigeEbenenFarbigAction", (WorkHeader().HeaderValues[ViewFlagsValue] & LayerColoursFlag) != 0);
    // Checked exactly when the concept system holds one staff.
    s.Check("AnzeigeNurAktStimmeAction", ConceptSystemDef().Staves.Count() == 1);
    s.Check("EingabeVorlageAktivactn", TemplateVoiceCopyActive);
    // 12.
    const uint8_t listening = CurrentWork().ParameterSet.ListeningSwitches();
    const char* listenItems[] = { "Mitspielen_Eingabe", "mitspielen_konzept", "mitspielen_layout",
        "mitspielen_taktgong", "mitspielen_allenotenaktuell", "mitspielen_vorlagestimme", "mitspielen_alle" };
    // Bit n of the listening byte checks item n: 0x05 checks "Mitspielen_Eingabe" and
    // "mitspielen_layout".
    for (int bit = 0; bit < 7; ++bit)
        s.Check(listenItems[bit], (listening >> bit) & 1);
    // 13. Menu items are the actions themselves.
    // 14.
    ApplyZoomText();
    // The commands at the cursor bar stay disabled without one, whichever
    // refresh runs last.
    if (!HasCursorBar())
        for (const char* name : CursorBarCommands)
            s.Enable(name, false);
}

void Tgrundwindow::invalid_noten(int depth)
{
    if (TraceOn)
        DebugLog("A invalid_noten(" + std::to_string(depth) + ")");
    // Held relayouts run before the bar columns are reset. Depth 1 passes true to the reset, and
    // every depth marks the content dirty, schedules a viewport repaint and reaches the
    // OnInvalidNoten callback.
    RunHeldRelayouts();
    if (ScoreView)
        ResetBarColumns(*ScoreView, depth == 1);
    m_contentDirty = true;
    if (notenscroll)
        notenscroll->viewport()->update();
    if (OnInvalidNoten)
        OnInvalidNoten(depth);
    if (TraceOn)
        DebugLog(" E invalid_noten");
}

void Tgrundwindow::screen_refresh_infobleibt()
{
    // Every change of the notation reaches the window through the view's
    // invalidation, so the kept picture is current and only the marks can
    // have moved.
    RepaintMarks();
}

void Tgrundwindow::screen_refresh_infoweg()
{
    // Same as screen_refresh_infobleibt, plus clearing the warning text with an empty string.
    screen_refresh_infobleibt();
    warnung(QString());
}

} // namespace mvd
