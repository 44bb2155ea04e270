// Calls from the model into the parts of the program built above it (main
// window, editing). Each hook starts neutral: it does nothing and
// returns the neutral result. The program entry fills them; tests fill them
// with fakes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mvd {

struct TBar;
struct TBufferEntry;
struct TCopyChoice;
struct TLayout;
struct TPlaybackDirective;
struct TPasteChoice;
struct TSpeicherstruk;
struct TTransformJob;
struct TVoiceHeader;
template <typename T> class TOwnedList;
using TBufferList = TOwnedList<TBufferEntry>;
int DefaultCopySpecial(TCopyChoice& choice);
int DefaultPasteSpecial(const TBufferList& list, TPasteChoice& choice);
struct TScoreElement;
struct TWorkHeader;

// A file or folder the user is asked for. Unlike the other texts of the
// hooks these are UTF-8, as paths are.
struct TFileChoice {
    enum TMode { OpenFile, SaveFile, PickFolder };
    TMode Mode = OpenFile;
    std::string Title;
    std::string Filter; // "Melvard (*.mvd);;Alle Dateien (*)"
    std::string Folder; // where the chooser starts (AskForFile)
    std::string ProposedName; // the name a save chooser offers
    std::string DefaultSuffix; // added to a name typed without one
};

// Services of the main window. Texts are Windows-1252 bytes.
struct TMainWindowHooks {
    // Every file and folder chooser of the program: the chosen path, empty
    // when the user cancels.
    std::function<std::string(const TFileChoice&)> ChooseFile = [](const TFileChoice&) { return std::string(); };

    // Short notice in panel 4 of the status bar; an empty text clears it.
    std::function<void(const std::string&)> warnung = [](const std::string&) {};
    // Information box with OK.
    std::function<void(const std::string&)> ShowMessage = [](const std::string&) {};
    // Warning box with OK.
    std::function<void(const std::string&)> ShowWarning = [](const std::string&) {};
    // String table of the program's resources.
    std::function<std::string(int)> LoadResString = [](int) { return std::string(); };
    // Path of a shell folder of the current user, without trailing separator.
    std::function<std::string(int)> SpecialFolderPath = [](int) { return std::string(); };
    // Question with Yes and No; true only for Yes.
    std::function<bool(const std::string&)> AskYesNo = [](const std::string&) { return false; };
    // Box with the confirmation icon and OK.
    std::function<void(const std::string&)> ShowConfirmationNotice = [](const std::string&) {};
    // Hourglass cursor on or back to the previous cursor.
    std::function<void(bool)> SetHourglass = [](bool) {};
    std::function<void(const std::string&)> SetCaption = [](const std::string&) {};
    // A command about to change the work before its dialog comes up: a
    // change made before the command goes into the rescue image first.
    std::function<void()> TakeChangeBeforeChanging = [] {};
    // The music font of the notation takes this face.
    std::function<void(const std::string&)> SetMusicFont = [](const std::string&) {};
    // Zoom fraction of the score view.
    std::function<void(int numerator, int denominator)> SetScoreZoom = [](int, int) {};
    // After a work was opened: layout tabs from the given first tab, command
    // state and view.
    std::function<void(int firstTab)> RefreshAfterOpen = [](int) {};
    // Reads a MusicXML file into the active work, an empty scratch work.
    std::function<bool(const std::string& path)> ImportMusicXml = [](const std::string&) { return false; };
    // Caption and enabled state of the undo and the redo action.
    std::function<void(const std::string&, bool)> SetUndoAction = [](const std::string&, bool) {};
    std::function<void(const std::string&, bool)> SetRedoAction = [](const std::string&, bool) {};
    // The score view's two scroll positions; neutral: 0 and 0.
    std::function<void(int32_t&, int32_t&)> GetViewPositions = [](int32_t& a, int32_t& b) { a = b = 0; };
    std::function<void(int32_t, int32_t)> SetViewPositions = [](int32_t, int32_t) {};
    // First tab shown in the layout tab bar.
    std::function<void(int)> SetLayoutTabStart = [](int) {};
    // A work's font table has been read (not in a quiet load): the notice of
    // fonts this computer lacks.
    std::function<void(const TWorkHeader&)> FontTableRead = [](const TWorkHeader&) {};
    // The score view: re-layout of the view, repaint later, repaint at once
    // keeping the status text.
    std::function<void()> notenscrollResize = [] {};
    std::function<void()> InvalidateScoreWindow = [] {};
    // Repaint later what lies right of left (device pixels of the paint box).
    std::function<void(int32_t left)> InvalidateScoreWindowFrom = [](int32_t) {};
    std::function<void()> screen_refresh_infobleibt = [] {};
    // The bar scroll bar, set without running its change handler.
    std::function<void(int maximum, bool visible, int position)> SetBarScrollBar = [](int, bool, int) {};
    // The score scroll box: vertical position and client height in pixels.
    std::function<void(int32_t& position, int32_t& clientHeight)> GetScoreScrollVertical
        = [](int32_t& p, int32_t& h) { p = h = 0; };
    std::function<void(int32_t position)> SetScoreScrollVertical = [](int32_t) {};
    // Selects an element of the score; add keeps the present selection.
    std::function<void(int voice, int bar, int element, int staff, bool add)> SelectSymbol
        = [](int, int, int, int, bool) {};
    // Switches the input mode with its entry variant, octave and keyboard layout.
    std::function<void(int mode, int variant, int octave, int keyLayout)> SetInputMode = [](int, int, int, int) {};
    // Refreshes the command state.
    std::function<void()> anzeige_aktualisieren = [] {};
    // Recomputes and repaints the score view.
    std::function<void()> screen_invalidate = [] {};
    // Lays out bar bar of the cursor voice again in the score view.
    std::function<void(int bar)> RelayoutBar = [](int) {};
    std::function<void()> DrawSelectionMarks = [] {};
    // Moves the bar scroll bar to the bar.
    std::function<void(int bar)> SetBarScrollPosition = [](int) {};
    // The progress window of page output: opened with a caption, shown or
    // kept hidden; its description line; the percentage (0 to 100); closed.
    std::function<void(const std::string& caption, bool visible)> ProgressBegin = [](const std::string&, bool) {};
    std::function<void(const std::string&)> SetIoStatusDescription = [](const std::string&) {};
    std::function<void(int percent)> UpdateIoStatus = [](int) {};
    std::function<void()> ProgressEnd = [] {};

    // Switching between the concept view and the layouts.
    std::function<bool(int voice, int bar, int element)> IsSymbolSelected = [](int, int, int) { return false; };
    std::function<void()> UpdateActionStates = [] {};
    // Dropping the computed view (depth 1 restarts the line at the cursor
    // bar), and the scroll that brings the cursor staff into view.
    std::function<void(int depth)> invalid_noten = [](int) {};
    std::function<void()> ScrollToCursorStaff = [] {};
    // Keep and restore the places of the dockable tool bars around a change
    // of which of them are visible.
    std::function<void()> SaveToolbarPositions = [] {};
    std::function<void()> RestoreToolbarPositions = [] {};
    std::function<void(bool visible)> ShowLayoutToolbar = [](bool) {};
    // Enables the command with this caption (the captions of the view
    // command table, render/ViewCommands.h).
    std::function<void(const std::string& caption, bool enabled)> SetCommandEnabled
        = [](const std::string&, bool) {};
    // The page button shows this page number.
    std::function<void(int page)> SetPageButton = [](int) {};
    // The tool button "Symbole nur im Layout sichtbar": whether it is down;
    // its state, picture and hint.
    std::function<bool()> OwnSymbolsButtonDown = [] { return false; };
    std::function<void(bool down, int image, const std::string& hint)> SetOwnSymbolsButton
        = [](bool, int, const std::string&) {};
    // "Linienanzeige" checked, and the score view's guide lines with it.
    std::function<void(bool on)> SetLineDisplay = [](bool) {};
    // Refills the layout tabs in the order given (the work's option).
    std::function<void(int order)> FillLayoutTabSet = [](int) {};
    // The score window's mouse handling.
    // The paint box's mouse cursor (TScoreCursorShape).
    std::function<void(int shape)> SetScoreCursor = [](int) {};
    // The main window's key preview: the view handles mouse moves only while
    // it is on. Without a main window the view handles them.
    std::function<bool()> KeyPreview = [] { return true; };
    // Line breaking of a layout (render/ fills them): the lines brought up
    // to date; the lines filled from an item on, answering the last item
    // handled.
    std::function<void(TLayout&)> UpdateSystemLines = [](TLayout&) {};
    std::function<int(TLayout&, int start, int density, int count, int mode)> FillSystemLines
        = [](TLayout&, int start, int, int, int) { return start; };
    // The key overlay takes the percussion actions again and relabels its keys.
    std::function<void()> CollectPercussionKeyActions = [] {};
    // Opens a finished file (UTF-8 path) with the desktop's viewer.
    std::function<void(const std::string& path)> OpenWithDesktop = [](const std::string&) {};
    // Opens a web address (http or https only, checked by the caller) in the
    // desktop's browser.
    std::function<void(const std::string& address)> OpenWebAddress = [](const std::string&) {};
};

enum TScoreCursorShape : int {
    ScoreCursorArrow = 0,
    ScoreCursorSplitVertical = 1, // over a guide moved up and down
    ScoreCursorSplitHorizontal = 2, // over a guide moved left and right
};

// Services of the MIDI layer.
struct TMidiHooks {
    // Sounds the rest or note at the place.
    std::function<void(int voice, int bar, int element)> PlayVoiceNote = [](int, int, int) {};
    // The gong that marks a new bar in note entry.
    std::function<void()> PlayBarGong = [] {};
    // The signal that a similar bar lies in memory.
    std::function<void()> PlayMemorySignal = [] {};
    // One note of the program (0-based) at once: key 0..127, or a negative
    // k for percussion key 34 - k; velocity velocityPlusOne - 1; length in
    // ms while nothing else plays.
    std::function<void(int program, int key, int velocityPlusOne, int length, bool stopFirst)> PlayMidiNote
        = [](int, int, int, int, bool) {};
    // Lets the player start notes again after an input-mode change, even if
    // a note was being started.
    std::function<void()> ClearNoteStartGuard = [] {};
    // Staff step (middle c 0) and accidental of a MIDI key; neutral: 0, -2.
    std::function<void(int key, int& step, int& accidental)> MidiKeyToStaffStep = [](int, int& step, int& accidental) {
        step = 0;
        accidental = -2;
    };
};

// Editing operations the model calls back into.
struct TEditingHooks {
    // A bar was inserted at index bar of the voice: the layout's system
    // lines move their bar references along.
    std::function<void(int layout, int voice, int bar)> InsertBarInLayout = [](int, int, int) {};
    // The bar at index bar of the voice is about to leave it: every layout
    // drops its entries.
    std::function<void(int voice, int bar)> RemoveBarFromLayouts = [](int, int) {};
    // Removes an element with everything that depends on it.
    std::function<void(TBar* bar, int index)> RemoveElementWithDependants = [](TBar*, int) {};
    // Clef in force at a position of a bar; neutral: the bar's own clef.
    std::function<int(TBar* bar, int position)> ClefAtPosition;
    // Formats the bar with the format set whose bytes start at formatSet.
    std::function<void(TBar* bar, const uint8_t* formatSet)> FormatBar = [](TBar*, const uint8_t*) {};
    // Puts the attributes of the next note back to their defaults.
    std::function<void()> ResetInputTemplate = [] {};
    // 0 insert, 1 write, 2 view mode.
    std::function<void(int variant)> SetEntryVariant = [](int) {};
    // Inserts or closes the symbol of the code at element p of the bar; p
    // comes back as the element the cursor goes to, q as the base element.
    // False: refused.
    std::function<bool(TBar* bar, int code, int& p, int layout, int& q)> EnterSymbol
        = [](TBar*, int, int&, int, int&) { return true; };
    // Beam states of the grace notes at the position of the layer.
    std::function<void(TBar* bar, int position, int layer)> RebeamGraceNotes = [](TBar*, int, int) {};

    // The score window's mouse drags.
    // Moves an element up or down by a key code (105, 106, 142, 143) or,
    // with code 255, by a dragged delta in staff steps.
    std::function<void(int code, TScoreElement* e, double delta)> ShiftElementByKey
        = [](int, TScoreElement*, double) {};
};

// What "Gehe zu Stimme" answers: the chosen voice (negative: none) and the
// down states of its buttons "bisherige Stimmen ausblenden" and "Stimme + Co
// hinzufügen". A bare index is a choice with both buttons up.
struct TVoiceChoice {
    int Voice = -1;
    bool Restraus = false;
    bool StimmePlusCo = false;
    TVoiceChoice() = default;
    TVoiceChoice(int voice) : Voice(voice) {}
};

// What the dialogs of the later forms are handed and give back. Each hook
// returns the modal result (1 OK); an empty hook means its form is not in
// the program yet, and the command that opens it stays greyed.
struct TFormatRequest {
    // A copy of format set "Set 1"; the dialog leaves the set to apply.
    std::array<uint8_t, 74> FormatSet {};
    int32_t SecondResult = 0;
    // "Takte" (RTakte) with the range frame's first and last bar (1-based),
    // else "markierten Bereich".
    bool RTakte = true;
    int FirstBar = 1;
    int LastBar = 1;
};
struct TMidiSetupRequest {
    int OutDevice = -1;
    int InDevice = -1;
    int EchoPort = -2;
    uint8_t Extra = 0; // the byte kept beside the port record
};
struct TBarChoice {
    int Bar = -1; // 0-based; negative: none
};
struct TBarNumberRequest {
    int FirstBar = 0; // 0-based
    int LastBar = 0;
    int Mode = 0; // 0 from the bar parameters, 1 restart, 2 continue
    std::string Etaktzahlstart;
};
struct TIndentRequest {
    bool Insert = false;
    std::string Elinks, Erechts; // points with one decimal
    bool RAbDieserZeile = false;
};
struct TSpaceRequest {
    bool Edit = true;
    std::string EVertAbst; // points with one decimal
    bool RVorAktZeile = false;
};
struct TTextBlockRequest {
    bool Insert = false;
    int32_t Flags = 0, FirstPage = 0, LastPage = 0, VerticalPosition = 0;
    int32_t SpaceBefore = 0, SpaceAfter = 0, FixedHeight = 0;
    uint8_t FixedHeightFlag = 0, UnitCodes = 0;
    std::vector<uint8_t> Document; // rich text
    int ButtonTag = 0; // -1 before, 1 after, 0 OK
};
struct TPictureRequest {
    bool Insert = false;
    int32_t SpaceBefore = 0, SpaceAfter = 0, Height = 0;
    uint16_t UnitCodes = 0;
    uint8_t Centred = 0;
    std::vector<uint8_t> Jpeg;
    std::string FileName;
    int ButtonTag = 0;
};
struct TSymbolInsertChoice {
    int Kind = -1; // negative: none
    int Variant = -1; // glyph cell row x 5 + column, -1 without a grid
};

// What the note-value form of the input note shows and hands back.
struct TNoteValueRequest {
    std::string Caption;
    int Value = 0;
    int TupletNumber = 1;
    int TupletBase = 1;
    int Dots = 0;
};

// Dialogs that model and editing routines open.
struct TDialogHooks {
    // The voice chooser "Gehe zu Stimme" with the voice preselected; in
    // deletion mode it asks for the voice to delete.
    std::function<TVoiceChoice(int preselectedVoice, bool deletionMode)> GeheZuStimme
        = [](int, bool) { return TVoiceChoice(); };
    // Set at start by the dialog libraries; where empty (window tests) the command greys or opens nothing.
    std::function<int(TFormatRequest&)> Formatieren;
    std::function<int(TMidiSetupRequest&)> MidiEinrichten;
    std::function<int(TBarChoice&)> GeheZuTakt;
    // Edits the outline marks of the cursor voice's bars itself.
    std::function<int()> Gliederungszeichen;
    std::function<int(TBarNumberRequest&)> Taktzahlen;
    std::function<int(TIndentRequest&)> ZeileEinruecken;
    std::function<int(TSpaceRequest&)> Leerraum;
    std::function<int(TTextBlockRequest&)> Textblock;
    std::function<int(TPictureRequest&)> Bild;
    std::function<int(TSymbolInsertChoice&)> Symboleinfuegen;

    // The playback-option dialog on a directive: edits it in place and
    // answers true for OK. The option mask limits the directive types
    // offered.
    std::function<bool(TPlaybackDirective& directive, int optionMask)> EditPlaybackDirective
        = [](TPlaybackDirective&, int) { return false; };

    // "Notenwert aktuell": the caption and the input template's value,
    // tuplet number, tuplet base and dots go in, the edited four come back
    // on OK (1). The program installs the form (InstallNoteValueDialogHook);
    // where it is not installed (a test of the window alone) the command
    // stays greyed.
    std::function<int(TNoteValueRequest&)> NotenwertAktuell;

    // The clipboard dialogs and what a paste opens.
    // "Kopieren / Ausschneiden": 0 Abbrechen, 1 Kopieren, 2 Ausschneiden.
    std::function<int(TCopyChoice&)> CopySpecial = DefaultCopySpecial;
    // "Einfügen", shown with the choice to start from: 0 Abbrechen, 1 as a
    // copy, 2 as a reference.
    std::function<int(const TBufferList&, TPasteChoice&)> PasteSpecial = DefaultPasteSpecial;
    // "Eigenschaft Speicher" of slot 1..6; true for OK.
    std::function<bool(TSpeicherstruk&, int slot)> MemorySlotProperties = [](TSpeicherstruk&, int) { return false; };
    // The voice dialog on a voice header; true for OK.
    std::function<bool(TVoiceHeader&)> Stimmenparameter = [](TVoiceHeader&) { return false; };

    // The transformation dialogs edit the job their command prefilled and
    // answer 1 OK (carry it out), 6 "Schließen" (keep the settings only) or
    // 2 Abbrechen. The accordion model is 0 Steirische Harmonika, 1 Club
    // model, 2 Schwyzerörgeli; the back-transcription takes the clef number
    // of the cursor bar, which names the model.
    std::function<int(TTransformJob&)> Transposition = [](TTransformJob&) { return 2; };
    std::function<int(int model, TTransformJob&)> AccordionTranscription = [](int, TTransformJob&) { return 2; };
    std::function<int(TTransformJob&, int clef)> BackTranscription = [](TTransformJob&, int) { return 2; };
    std::function<int(TTransformJob&)> TranscriptionVariant = [](TTransformJob&) { return 2; };
    // Shows the messages of TranscriptionMessages() (editing/).
    std::function<void()> TranscriptionJournal = [] {};
};

TMainWindowHooks& MainWindowHooks();
TEditingHooks& EditingHooks();
TMidiHooks& MidiHooks();
TDialogHooks& DialogHooks();

// The folder a file chooser starts in, with "/": the folder named when it
// is an absolute path to a folder that exists, else the home folder. Never
// the folder the program was started from, which Qt's chooser would take
// for a missing or relative one.
std::string ChooserStartFolder(const std::string& folder);
// Every file and folder chooser of the program: MainWindowHooks().ChooseFile
// with the choice started in ChooserStartFolder of its folder.
std::string AskForFile(TFileChoice choice);

// Puts every hook back to its neutral form.
void ResetHooks();

} // namespace mvd
