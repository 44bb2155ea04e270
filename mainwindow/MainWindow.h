// The main window Tgrundwindow: the program's life cycle (start-up in the
// order of its steps, closing, shut-down), the settings file, the work-file
// commands with the autosave, the new-work command and the window services.
// Construction is FormCreate, the first show FormShow, closeEvent
// FormCloseQuery and FormClose; FormDestroy runs after the event loop.
#pragma once

#include "AppPaths.h"
#include "BufferList.h"
#include "InputCommands.h"
#include "NoteValues.h"
#include "KeyAction.h"
#include "LayoutBarUpkeep.h"
#include "MessageService.h"
#include "MidiSystem.h"
#include "PlaybackBuild.h"
#include "ProcessState.h"
#include "ScoreView.h"
#include "ViewSwitching.h"
#include "ResourceFiles.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QAction;
class QComboBox;
class QDialog;
class QKeyEvent;
class QScrollBar;
class QTabBar;
class QLabel;
class QLockFile;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QPainter;
class QScrollArea;

namespace mvd {

class TSplashform;
class TKlaviatur;
class TTonlinetastform;
class TSpinEditEx;
class TLayoutTabSet;
class Tnotenscroll;
class TKeptRedoHistory;
struct TLayoutItem;
struct TBarHeader;
struct TVoiceHeader;
struct TWorkHeader;
enum class TAccordionModel;
enum class TTablatureEdit;

struct TStartOptions {
    TAppPaths Paths;
    std::vector<std::string> Arguments; // without the program name
    std::string CurrentFolder;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // Fills the table of MIDI devices; empty: the devices of this computer.
    std::function<void()> ScanMidiDevices;
};

// The menu actions of a named action list; whether a list is suspended is
// kept by the key actions (TKeyActions), which decide every key.
struct TActionList {
    QString Name;
    std::vector<QAction*> Actions;
};

enum class TPageResult { Ok, Back, Cancel };

// What a page of the new-work sequence edits: copies that the sequence takes
// back on OK.
struct TNewWorkPageData {
    bool StartUp = false;
    bool KeepFonts = false; // "Vorgabeschriften aus aktuellem Werk übernehmen"
    bool KeepSlots = false; // "Speicherplätze aus aktuellem Werk übernehmen"
    TWorkHeader* Header = nullptr;
    TVoiceHeader* VoiceHeader = nullptr;
    TBarHeader* BarHeader = nullptr;
    // The bar's text lines travel with its header: the volta text is one.
    std::vector<std::string>* BarTexts = nullptr;
};

class Tgrundwindow : public QMainWindow {
public:
    explicit Tgrundwindow(TStartOptions options);
    ~Tgrundwindow() override;

    // FormCreate ended the program (settings file missing and no copy).
    bool Halted() const { return m_halted; }
    // The window agreed to close: its windows hide without consequences.
    bool ClosingDown() const { return m_closed; }

    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void Beenden1Click();

    // Window services.
    void warnung(const QString& text);
    // Observes the texts warnung shows, for tools that report them.
    std::function<void(const QString&)> OnWarnung;
    QString StatusPanel(int panel) const;
    void ShowTaskDialog(const QString& instruction, int mainIcon, const QString& footer, int footerIcon);
    void SaveToolbarPositions();
    void RestoreToolbarPositions();
    void HelpActionExecute();
    // The help menu's windows (HelpWindows.cpp) and the bar test view.
    void AboutActionExecute();
    void WebInfoActnExecute();
    void WebActnExecute();
    void BrowserActnExecute();
    void KatActnExecute();
    void ShowTakt1Click();

    // Work-file commands.
    void WerkNeu_ActnExecute();
    // The dialogs on the work and the program that record no undo step.
    void werkparamactnExecute();
    void Schriften_ActnExecute();
    void PS_Worteliste_ActnExecute();
    void einstellungenactnExecute();
    // The dialog commands on the work, the cursor voice and bar, and the
    // parameters and insert-symbol commands (DialogCommands.cpp).
    void NachformatierenAction1Execute();
    void MIDIEinrichtenActnExecute();
    void StimmenparameterActnExecute();
    void Stimme_Gehe_zu_ActnExecute();
    // The bar dialog opened on page 1 (general), 5 (barlines) or 6 (volta).
    void EditBarParameters(int page);
    void Taktparameter_ActnExecute() { EditBarParameters(1); }
    void Taktstrich_ActnExecute() { EditBarParameters(5); }
    void Haus_ActnExecute() { EditBarParameters(6); }
    void Takt_Gehe_Zu_ActnExecute();
    void Gliederungszeichen_ActnExecute();
    void BearbeitenGliederungActnExecute();
    void Taktzahlen_ActnExecute();
    void Takt_Kopieren_ActnExecute();
    void Takt_Ausschneiden_ActnExecute();
    void Takt_Einfuegen_ActnExecute();
    void Stichnoten_Einfuegen_ActnExecute();
    void Symbol_Parameter_ActnExecute();
    void Symbol_Einfuegen_ActnExecute();
    // Greys the commands whose dialog hook is empty, and gives back their
    // state to those whose hook was filled since.
    void MarkHookedCommands();
    // The MIDI set-up when no MIDI system runs, and the byte kept beside it.
    TMidiSettings FallbackMidiSettings;
    uint8_t MidiSetupByte = 0;
    // A page of the new-work sequence as the real dialogs show it.
    TPageResult ShowNewWorkPage(int page, TNewWorkPageData& data);
    // The voice dialog on a header alone (a pasted voice); true for OK.
    bool EditVoiceHeader(TVoiceHeader& header);
    void Laden1Click();
    bool CMWerkladen(const std::string& path);
    void Speichern1Click();
    void Speichernunter1Click() { SaveWorkAs(); }
    bool SaveWorkAs();
    // The file "Speichern als..." offers: the work's own path; for a work
    // without a file the imported score's name with ".mvd" beside the
    // score, else "ANONYMUS" in the folder for works.
    std::string SaveAsProposal() const;
    std::string WorksFolder() const;
    // Where the chooser for a kind of file starts: the folder a file of
    // that kind was last opened from or saved to in this run, while it
    // exists; else the folder for works.
    std::string StartFolder(const std::string& used) const;
    // The voice import and export remember their folder for each other.
    void NoteVoiceFolder(const std::string& path);
    void OpenRecentFile(int number);
    void aktualisiere_filelist(const std::string& name);
    void Timer1Timer();
    void Autosaveauslsen1Click();
    void NewWork(bool silent);

    // The crash protection: the rescue image between commands, and the end
    // by a termination signal or a logout that allows no questions.
    void RefreshRescueImage();
    // The same check where a work has just replaced the open one (opened,
    // made new, given back by a cancelled "Neu..." or by its undo), which
    // also writes the new work's whole image while it equals its file,
    // without offering it: the image after the first edit then writes only
    // what that edit changed, and no tick writes every voice of a large
    // work. baseline:
    // the work is as opened, and its change baseline comes from the same
    // pass (where no image can be taken now, from a pass of its own).
    void PrimeRescueImage(bool baseline = false);
    // Something may have changed the work since the last image: user input
    // and menu commands set this by themselves (the timer's next tick then
    // checks the work); other sources of change call NoteWorkChange.
    void NoteWorkActivity() { m_workActivity = true; }
    // A change that came by another road than keys and the mouse (a note
    // from the MIDI keyboard, a beat of a recording): as input does, it
    // starts the pause after which the change goes into the rescue image.
    void NoteWorkChange();
    // A command that changes the work before its first dialog comes up
    // calls this before it changes anything: a change made before the
    // command goes into the rescue image while the work is whole, and the
    // dialog finds the image taken (the image it would take holds the
    // command's change half made, a voice without bars).
    void TakeChangeBeforeChanging();
    // A menu command that ended without touching the work calls this: no
    // check of the work follows it. A command whose dialogs were all
    // declined (Cancel, close box, No) and that recorded no undo step counts
    // so by itself; a form that edits the work in place while it is open
    // is marked so (EditsWorkInPlaceProperty) and never counts as declined.
    void LeaveWorkUntouched() { m_commandLeftWorkUntouched = true; }
    // The work's checksum as the last check found it, while nothing can have
    // changed the work since; otherwise none.
    std::optional<uint32_t> KnownWorkChecksum() const;
    void TerminateBySignal();
    bool TerminatedBySignal() const { return m_terminated; }
    bool OwnsAutosaveCopy() const { return m_ownsAutosave; }

    // Command-state refresh (CommandState.cpp).
    void UpdateActionStates();
    void anzeige_aktualisieren();
    void ShowBarPanels();
    // The cursor stands on a bar of a voice (not on a page item of a layout).
    bool HasCursorBar() const;
    // True when the cursor stands on a bar of a voice; otherwise the status
    // line says why a command at the cursor does nothing (in a layout, the
    // cursor on a page item stands on no voice).
    bool CursorBarOrSay();
    // The same for a command on the system line at the cursor.
    bool CursorLineOrSay();
    // The cursor refresh without a cursor bar.
    void UpdateStatesWithoutCursorBar();
    void invalid_noten(int depth);
    // First, previous, next or last page of the layout shown (0 to 3); the
    // page button shows the page the cursor stands on.
    void LayoutPageCommand(int which);
    void SetPageButton(int page);
    void CinstrudefChange(int index);
    // Layout management and page output (LayoutCommands.cpp).
    void LayoutKonzeptWechselExecute();
    void PrintActnExecute();
    void PDFexportactnExecute();
    void PrinterSetupActnExecute();
    void WMFexportActnExecute();
    void ClipboardExportActnExecute();
    // The page number btn_Seite shows; the layout's first page when its
    // caption is no number.
    int ShownPageNumber() const;

    // Page and line commands of the layout shown (LayoutCommands.cpp).
    void Textblock_Einfuegen_ActnExecute();
    void Layout_taktschiebenActnExecute();
    void Layout_taktholenActnExecute();
    void Layout_naechste_zeile_ActnExecute();
    void Layout_vorige_zeile_ActnExecute();
    void Layout_zeile_loeschenactnExecute();
    void Systemzeileausblenden1Click();
    void layout_sonderformat_loeschenActnExecute();
    void Layout_symboleNURlayoutExecute();
    void layout_anzlinienactnExecute();

    // Transposition, transcriptions and tablature edits (TransformCommands.cpp).
    void Transposition_ActnExecute();
    void Transkription_Steirische_ActnExecute();
    void Transkription_Clubmodell_ActnExecute();
    void Transkription_Schwyzeroergeli_ActnExecute();
    void ruecktrans_actnExecute();
    void transdarstellungaendern_actnExecute();
    void Trans_zaez_durck_actnExecute();
    void Trans_zaez_zug_actnExecute();
    void Trans_takt_druck_actnExecute(int tag);
    void Trans_takt_neuFIX_actnExecute();
    void trans_alternative_actnExecute();
    void RunAccordionTranscription(TAccordionModel model);
    void RunTablatureEdit(TTablatureEdit edit);
    int CurrentPage = 1;
    std::function<void(int)> OnInvalidNoten; // observes the drops, for tests
    void screen_refresh_infobleibt();
    void screen_refresh_infoweg();
    void ZoomBoxClick();
    void anzeigeboxClick() { ZoomBoxClick(); }
    // The memory tool bar's pictures and hints (MemorySlots.cpp).
    void UpdateMemorySlotButtons();
    void FillLayoutTabSet(int order);
    void RebuildPercussionActions(); // PercussionActions.cpp
    void ResetInputCursorState() { mvd::ResetInputCursorState(); }
    // The context action list and the pictures of the note keys
    // (ContextActions.cpp).
    void UpdateNoteKeyImages(int layout);
    void RebuildLocalActionList();
    // The key actions give the keyboard to a field of the window while it
    // has the focus, and take it back when it loses it.
    void Actionlisten_ausschalten();
    void Actionlisten_anschalten();
    // Fields whose focus switches the key actions off and on.
    void WatchFieldFocus(QWidget* field);
    // Off while such a field has the focus: the window's own key handlers
    // (FormKeyDown, FormKeyUp) see no keys and nothing is dragged.
    bool KeyPreview = true;
    // Selection and cursor (SelectionCommands.cpp).
    void SelectSymbol(int voice, int bar, int element, int staff, bool add);
    // The cursor position, added.
    void SelectSymbol() { SelectSymbol(Cursor.Stiak, Cursor.Taak, Cursor.Elak, Cursor.Syzeizeiger, true); }
    bool IsSymbolSelected(int voice, int bar, int element) const;
    // Takes the marks off or puts them on; the score window repaints only
    // what they cover.
    void DrawSelectionMarks(bool show);
    void DrawSelectionMarks() { DrawSelectionMarks(true); }
    void RelayoutBar(int bar);
    void CursorCommand(const std::string& handler);
    void refparentexecute();
    void refchildexecute();
    void MoveCursorToReference(int voice, int bar, int index);
    void EditauswahltaktActnExecute();
    void EditauswahlstimmeActnExecute();
    void Edit_auswahlfiltern_ActionExecute();
    void StimmePREVactnExecute();
    void StimmeNEXTactnExecute();
    // The voice menu and the parameter files (VoiceCommands.cpp). The
    // Accept handlers take the path the file chooser gave.
    void Stimme_Entfernen_ActnExecute();
    void Neu2Click();
    void StimmeDupActnExecute();
    void Stimme_exportieren_ActnExecute();
    bool Stimme_exportieren_ActnAccept(const std::string& path);
    void StmImportOpenExecute();
    void StmImportOpenAccept(const std::string& path);
    void StimmeMetrumDoppeltActnExecute() { ChangeVoiceMetreCommand(true); }
    void StimmeMetrumHalbActnExecute() { ChangeVoiceMetreCommand(false); }
    void ChangeVoiceMetreCommand(bool doubling);
    void EingabeparamLadenActnExecute();
    bool EingabeparamLadenActnAccept(const std::string& path);
    void EingabeparamSpeicherAlsActnExecute();
    bool EingabeparamSpeicherAlsActnAccept(const std::string& path);
    void MIDIanalyseitemClick();
    // The direct editing commands (EditingCommands.cpp).
    void symbol_loeschenExecute();
    void EnharmonischActnExecute();
    void eingabe_takt_abschlactnExecute();
    void eingabe_notenwertaktuellactnExecute();
    void EingabeparamActnExecute(); // InputParamCommands.cpp
    void aktbreitennachtragen1Click();
    void xoleactnExecute();
    void MemoryTaktEinfgActnExecute();
    void Abbreviatur_actnExecute();
    void ReAbbreviatur_ActnExecute();
    void EingabenoteNachVornActnExecute();
    void EingabenoteNachHintenActnExecute();
    void Eingabe_Halbe_ActnExecute() { SetInputShift(64); }
    void Eingabe_viertel_actnExecute() { SetInputShift(32); }
    void Eingabe_Achtel_ActnExecute() { SetInputShift(16); }
    void Eingabe_16_actnExecute() { SetInputShift(8); }
    void SetInputShift(int step);
    void DupLastTaktActnExecute();
    void TakttrennenActnExecute();
    // Greys the commands whose form is not there, before the refresh sets
    // the states it wants.
    void UpdateEditingCommandStates();
    // The parameter dialog of the cursor element and its like selected
    // elements (ElementParameterCommand.h); tests replace it.
    std::function<void()> parameter_Action = [] {};
    // The memory search for a bar like the cursor bar; tests replace it.
    std::function<bool(int voice, int bar, int& barFound, bool& sameCount, int& voiceFound)> FindSimilarBar
        = mvd::FindSimilarBar;

    // Clipboard, undo and redo (ClipboardCommands.cpp).
    void undoActionExecute();
    void redoActionExecute();
    void EditCopy1Execute();
    void EditCopySpezialExecute();
    void EditPaste1Execute();
    void PasteBuffer(TBufferList& list, int directCode);
    // The drop-downs of the undo and redo buttons: the newest entries first,
    // at most 21; an item undoes or redoes Tag + 1 steps.
    void AdvToolBarButton8DropDown();
    void AdvToolBarButton9DropDown();
    void UndoStepsFromMenu(int tag);
    void RedoStepsFromMenu(int tag);
    QToolButton* AdvToolBarButton8 = nullptr;
    QToolButton* AdvToolBarButton9 = nullptr;
    QMenu* UndoPopup = nullptr;
    QMenu* RedoPopup = nullptr;
    // Memory slots (MemorySlots.cpp): recall by the action of slot n, the
    // commands of the drop-down on the current slot.
    void BearbeitenSpeicher1AbrufExecute(int slot);
    void BearbeitenSpeicherAbrufExecute();
    void BearbeitenSpeicherDefExecute();
    void BearbeitenSpeicherClipbrdDefExecute();
    void BearbeitenSpeicherDel_actnExecute();
    void BearbeitenSpeicherEigenschaftExecute();
    void SetSpeicherNr(int slot);
    void SpeicherPopupPopup();
    // The enabled states of the drop-down's commands, which the edit menu
    // offers too: storing needs a selection or a clipboard entry, the others
    // a filled current slot.
    void UpdateMemorySlotCommands();
    // The first slot until a slot's button or drop-down chooses another.
    int CurrentMemorySlot = 1;
    std::array<QToolButton*, 6> MemorySlotButtons {};
    // The developer menu's information windows and test entries
    // (InfoWindows.cpp). The folder of "clipboard.weg" and "egal.mvb".
    std::string InternalTempFolder() const;
    void ShowInternInfo(const QStringList& lines);
    void INFOAktuellerTakt1Click();
    void INFOLayouts1Click();
    void Action11Click();
    void INFOUNDOBuffer1Click();
    void INFOAllgVariablen1Click();
    void INFOLOB1Click();
    void INFOUmbruchAsugleich1Click();
    void About1Click();
    void INFO1Click();
    void INFOZwischenablage1Click();
    void Clipboard2stream1Click();
    void Stream2Clipboard1Click();
    void UNDOSetSymbol1Click();
    void UNDOSetTakt1Click();
    void UNDOSetStimme1Click();
    void UNDOSetWerk1Click();
    void Action12Click();
    void Ladenneu1Click();
    void ransNoteTest1Click();
    // Observes the lines an information window shows, for tests; set, it
    // takes the place of the window.
    std::function<void(const QStringList&)> OnInternInfo;

    // The on-screen piano (Piano.cpp): the box under the score with the
    // value buttons and the keys; entry of a pitch from a key or from a
    // MIDI key in step entry; the instrument chart over the score.
    void BuildKeyboardShapes();
    void ClearKeyboardShapes();
    void Shape1MouseDown(int tag);
    void Shape1MouseUp(int tag);
    // Enters the note number at the cursor; true when the engine entered it.
    // joinsChord: into the chord at the cursor (a MIDI key pressed while
    // others were held).
    bool EnterPitchAsNote(int key, bool sound, bool joinsChord = false);
    void HandleStepPitchMessage(int key, bool joinsChord = false);
    void anzeige_klaviatur_actnExecute();
    void Instrumentenbelegungzeigen1Click();
    // "first-last" of the keys shown; empty when the piano is hidden.
    QString PianoRangeText() const;
    QWidget* mainklaviaturbox = nullptr;
    QScrollArea* klaviaturbox = nullptr;
    TKlaviatur* Klaviatur = nullptr;
    std::array<QToolButton*, 6> PianoValueButtons {};
    QToolButton* klav_pause = nullptr;
    QToolButton* KlavEnharmonischBtn = nullptr;

    // The key overlay (KeyOverlay.cpp).
    void UpdateKeyboardOverlay(bool force);
    void ShowKeyboardOverlay();
    void HideKeyboardOverlay();
    TTonlinetastform* Tonlinetastform = nullptr;
    // Modifier state the overlay reads: -1 the keyboard's, else 0 none,
    // 1 Shift, 2 Ctrl, 3 both (the script driver's "hold").
    int HeldModifiers = -1;
    int OverlayModifierState() const;

    // Key actions and their dispatch (KeyDispatch.cpp).
    void CreateKeyActions();
    // A key pressed in the window: true when an action took it.
    bool DispatchKey(TShortCut key);
    // The action a key reaches now, without the standard keys of the
    // desktop (TKeyActions::StandardCommandForKey), with the menu commands'
    // states as their menus show them.
    TAction* ActionTakingKey(TShortCut key);
    void ExecuteAction(TAction& action);
    void key_Execute(TAction& sender);
    void key_a_z_Execute(TAction& sender);
    void action_direktaufruf(int32_t code);
    void AccountEditTime();
    void FormKeyDown(TShortCut key);
    void FormKeyUp(TShortCut key);
    void CycleMultiPartInput(TAction&);
    void ToggleCurrentLevelLock(TAction&);
    // The change-symbol command, the keys of the text modes and the space
    // key (TextKeys.cpp).
    void Key_ChangeSymbol_execute(TAction& sender);
    void Akkordkey_Execute(TAction& sender);
    void Fingersatzkey_Execute(TAction& sender);
    void generalbasskey_Execute(TAction& sender);
    void Liedtextkey_Execute(TAction& sender);
    void Weiterruckkey_Execute(TAction& sender);
    void SPACE_key(TAction& sender);
    void EditPLUSActnExecute();
    // Text typed in the text modes, from a key or an input method: each
    // character as the key of a German keyboard that carries it, where that
    // key has a command of the mode (in lyrics only blank, "-" and "_");
    // else lyrics take it as text, and a character the work cannot hold or
    // the mode has no use for is refused in the status bar. False when no
    // text mode takes keys now.
    bool TypeText(const QString& text);
    // The list of the text mode that takes the keys now (AkkordList,
    // GeneralbassList, LiedtextList, FingersatzList), -1 none.
    int LiveTextList() const;
    // Tells the input method whether the score area takes text now.
    void SyncTextInput();
    // The line number of the figured-bass extension line started last.
    int32_t FiguredBassLineNumber = 0;

    // Input modes and keyboard layouts (InputModes.cpp).
    void SetInputMode(int mode, int variant, int octave, int layout);
    // Undo of the step that began the text mode in force ends the mode
    // with it: UndoEndingTextMode takes one step back and tells whether it
    // was that step, which is not offered for redo; EndUndoneTextMode then
    // brings back the mode and keyboard layout of symbol entry.
    bool UndoEndingTextMode();
    void EndUndoneTextMode();
    void UpdateInputModeButton();
    void UpdateKeyboardBox();
    void Modus_Schreiben_ActnExecute();
    void Modus_Einfuegen_ActnExecute();
    void SetOctaveCommand(int octave);
    void SetPartsPerBar(int parts);
    void SetKeyLayoutCommand(int mode, int layout, bool relayout);
    void ToggleLayerLockCommand(int layer);
    void ToggleTemplateVoiceCopy();
    void StepKeyOverlay();
    int Mode() const { return Modes.InputMode; }
    int Variant() const { return Entry.EntryVariant; }
    int DefaultKeyLayout() const;
    // The keyboard layout the cursor bar calls for: tablature in an
    // accordion bar, else the parameter set's note-entry layout.
    int KeyLayoutForCursorBar() const;
    bool TemplateVoiceCopyActive = false;
    // Command state: the piano box, the overlay scale.
    bool PlaybackActive = false; // nothing sounds on selection while playing

    // Playback (PlaybackCommands.cpp). The player reports on its own thread;
    // its reports come here as queued calls carrying the serial of the build
    // that started them, and a report of an older build is dropped.
    void BuildPlaybackControls();
    void ApplyPlaybackSettings();
    void StorePlaybackSettings();
    void ConnectPlayer();
    void Wiedergabe_ActnExecute(bool play = true);
    void Pause_ActnExecute();
    void MidiStop_ActnExecute();
    void Rec_Aendern_ActnExecute();
    // Real-time recording (RealtimeCommands.cpp).
    void Stimme_Echtzeit_ActnExecute();
    void SetUpRealtimeRecording();
    void RealtimeRecognitionStep();
    void StopRealtimeRecording();
    // Panels 0..3 show a recording's progress while it runs and after it
    // until the cursor moves.
    bool RecordingPanelsHeld() const;
    std::array<int, 3> RecordingStopCursor { -1, -1, -1 };
    // Count-time playback in variant 0 (note values kept), 1 (equal) or 2
    // (ascending chord).
    void PlayCountTime(int variant);
    void BindCountTime(int variant);
    // The start mode (0 current bar, 1 voice start, 2 movement start, 3 the
    // number in vonEdit) and the end mode likewise.
    void SetPlayFromKind(int kind);
    void SetPlayToKind(int kind);
    void ShowToolbarControl(QWidget* control, bool on);
    int ShowPlayMode(
        int kind, QWidget* field, QToolButton* button, const char* const items[4], const QString& word);
    void Mithoerenaendernclick(QAction* item);
    void AbspielreihenfolgeTakte1Click();
    void HandlePlayPositionMessage(uint64_t serial, int32_t elementId);
    void HandlePlayStartedMessage(uint64_t serial);
    void HandlePlayEndedMessage(uint64_t serial);
    void PlaybackEnded();
    void ReportNoSoundOutput();
    bool m_noSoundOutputReported = false;
    void StopPlaybackOfFormerWork();
    void StartPlaybackBuild(const TPlaybackRequest& request);
    void ScheduleBuildSlice();
    void ContinuePlaybackBuild();
    void EndIfNothingPlays(uint64_t serial);
    void CancelPlaybackBuild();
    // Gives the menu command its primary key (0: none), for the dispatcher
    // and the menus.
    void SetMenuActionKey(const char* name, TShortCut key);
    int PlayFromKind = 1;
    int PlayToKind = 1;
    int PlayCountVariant = 0;
    std::atomic<uint64_t> PlaybackSerial { 0 };
    TSpinEditEx* vonEdit = nullptr;
    TSpinEditEx* bisEdit = nullptr;
    QToolButton* wiedergabeVONtoolbtn = nullptr;
    QToolButton* wiedergabeBIStoolbtn = nullptr;
    QToolButton* ToolbarWiederagbeZaez = nullptr;
    QToolButton* BMithoeren = nullptr;
    QMenu* VonPlayMenu = nullptr;
    QMenu* BisPlayMenu = nullptr;
    QMenu* WiedergabeZaezPopupMenu = nullptr;
    QMenu* mithoerenMenu = nullptr;
    double OverlayScale = 1.0;
    // The instrument box of the transcription tool bar.
    QComboBox* Cinstrudef = nullptr;

    TKeyActions KeyActions;
    int PcKeyboardType = 0;
    uint8_t InputOctave = 0;
    double InputPosition = 0;
    uint8_t NoteKeyLayout = 2;
    bool SymbolsOnlyInLayout = false; // "Symbole nur im Layout sichtbar"
    std::chrono::steady_clock::time_point LastCommandTime = std::chrono::steady_clock::now();
    std::function<std::chrono::steady_clock::time_point()> Clock = [] { return std::chrono::steady_clock::now(); };
    // The note-entry engine; tests put a recorder here.
    std::function<TInputCommandResult(int32_t, int32_t, int, int)> InputEngine = ApplyInputCommand;
    // The score window (ScoreWindow.cpp).
    void SwitchScoreView(int index);
    void notenscrollResize();
    void screen_invalidate();
    void ZoomBoxChange(const QString& text);
    void notenwindowMouseDown(QPoint contentPoint, Qt::KeyboardModifiers modifiers);
    void notenwindowMouseMove(QPoint contentPoint, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    void notenwindowMouseUp(QPoint contentPoint, Qt::KeyboardModifiers modifiers);
    void TaktScrollBar1Change(int position);
    // After a command took the cursor to another bar: on a page, the system
    // line showing the bar becomes the current item, its page is shown and
    // the window scrolls the bar into view.
    void ShowCursorLine();
    void btn_aktstClick();
    void btn_ebfarbenClick();
    void NeuaufbauActnExecute();
    void LOtabsetChange(int tab, bool& allow);
    // The zoom of the current view as the selector shows it.
    QString CurrentZoomText() const;
    QScrollBar* TaktScrollBar1 = nullptr;
    QComboBox* ZoomBox = nullptr;
    QToolBar* Adv_bar_win = nullptr;
    QTabBar* LOtabset = nullptr;
    std::unique_ptr<TLayoutTabSet> LayoutTabs;
    int ViewToShow = -1;
    int PaintCount = 0; // paints of the score that drew, for tools and tests
    bool FillingLayoutTabs = false;
    // The time of the last press in the score; unset before the first.
    std::optional<std::chrono::steady_clock::time_point> LastScoreMouseDown;

    // Dialog seams that tests replace: the chosen file (empty: cancelled;
    // by default through MainWindowHooks().ChooseFile), each page of the
    // new-work sequence, the opening of the manual.
    std::function<std::string(const QString& title, const QString& filter, const std::string& start)>
        ChooseSaveFile;
    std::function<std::string(const QString& title, const QString& filter)> ChooseOpenFile;
    std::function<TPageResult(int page, TNewWorkPageData& data)> RunNewWorkPage;
    std::function<bool(const QString& localFile)> OpenManual;

    // State tests and the program entry read.
    std::array<TActionList, 12> ActionLists;
    QAction* FindAction(const QString& name) const;
    QMenu* Datei1 = nullptr;
    QMenu* SUPER1 = nullptr;
    std::array<QAction*, 9> RecentFileItems {};
    std::array<QToolBar*, 8> Toolbars {};
    QToolButton* modusbtn = nullptr;
    QToolButton* tastaturlayoutbtn = nullptr;
    QToolButton* btn_Seite = nullptr;
    QMenu* menu_modi = nullptr;
    QMenu* menu_Tastatur = nullptr;
    QWidget* AdvDockPanel1 = nullptr;
    Tnotenscroll* notenscroll = nullptr;
    QTimer* Timer1 = nullptr;
    TSplashform* Splash = nullptr;
    std::string CommandLineWork;
    QDateTime LastAutosaveTime;
    TRecordList WordList;
    bool WordListChanged = false;
    std::vector<std::string> CategoryList;
    std::vector<std::string> MidiSoundNames, InstrumentNames, PercussionNames;
    // The MIDI components (data, track outputs, output port, input, player)
    // with their settings; made at start-up, stopped at close.
    std::unique_ptr<TMidiSystem> Midi;
    // The rest of a started playback's build, going on in slices between
    // the window's events (before Midi goes, it goes).
    std::unique_ptr<TPlaybackBuild> m_playbackBuild;
    // Its next slice waits for the event loop.
    bool m_buildSliceDue = false;
    bool PlaybackBuildRunning() const { return m_playbackBuild != nullptr; }
    // How long one slice of that build may hold the window: about 25 bars
    // of 200 voices.
    std::chrono::milliseconds PlaybackBuildSlice { 20 };
    // The score view object: the concept line and its painting.
    std::unique_ptr<TScoreViewContext> ScoreView;
    const TAppPaths& Paths() const { return m_options.Paths; }

    // The menus show the desktop keys (Ctrl+Y ...) only where the key
    // lists of the input mode leave them free; after every mode change and
    // command.
    void RefreshMenuKeys() { ShowMenuKeys(false); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The redo history from before the text mode in force began: the step
    // that began it is taken back when nothing was typed (by leaving the
    // mode or by undo), and then the history is put back as it was.
    std::unique_ptr<TKeptRedoHistory> m_textModeRedo;
    void EditOutlineMarks(const std::string& caption);
    void EditLayoutItem(TLayoutItem* item);
    void ShowFormWithoutCode(const char* objectName, const QString& caption);
    int SymbolLayoutIndex() const;
    void BuildModeControls();
    void BindKeyHandlers();
    // Runs a command of the selection or the text modes with the refresh
    // every key handler ends with.
    void RunKeyCommand(const std::function<TInputCommandResult()>& command);
    // While a key's command runs, the engine lays the cursor bar out after
    // each of its steps, and the key's handler once more when it is done:
    // the steps' re-layouts of the cursor bar wait for that last one, which
    // covers them. A re-layout of anything else, a drop of the computed
    // view or a paint first runs what waits, so their order stays.
    // A command on a selection over several bars changes them all: the
    // hold keeps what the selection's bars besides the cursor bar held
    // before the command, so that those it changed are laid out too.
    class TRelayoutHold {
    public:
        explicit TRelayoutHold(Tgrundwindow& window);
        ~TRelayoutHold() { Release(-1); }
        TRelayoutHold(const TRelayoutHold&) = delete;
        TRelayoutHold& operator=(const TRelayoutHold&) = delete;
        // Ends the hold (an inner one leaves it to the outer): the waiting
        // re-layouts run, but for coveredBar, which the caller lays out next
        // (-1: the caller drops the computed view), and the selection's
        // other bars that the command changed are laid out.
        void Release(int coveredBar);

    private:
        struct TSelectedBar {
            int Voice;
            int Bar;
            uint64_t Digest;
        };
        Tgrundwindow& m_window;
        bool m_opened;
        std::vector<TSelectedBar> m_selectedBars;
    };
    bool RelayoutCanWait(int bar) const;
    bool BarShown(int bar) const;
    // Lays out again the bars the view shows of those an edit outside a
    // key's own step changed (-1 among them: any bar; the view is dropped).
    void RelayoutBarsShown(const std::vector<int>& bars);
    void RunHeldRelayouts(int coveredBar = -1);
    bool m_holdRelayouts = false;
    std::vector<int> m_heldRelayouts;
    // The tool buttons that show the step choice of the text modes.
    std::array<QAction*, 7> m_chordStepButtons {};
    std::array<QAction*, 7> m_figuredBassStepButtons {};
    std::array<QAction*, 3> m_numberStepButtons {};
    std::vector<QWidget*> m_keyFields;
    // Writes every menu command's keys after its caption (all), or only
    // those of the commands with desktop keys when the keys the live lists
    // take from them changed.
    void ShowMenuKeys(bool all);
    uint32_t m_standardKeysTaken = 0;
    void BuildToolButtons();
    void BuildClipboardControls();
    void BuildMemorySlotButtons();
    bool HandleKeyEvent(QObject* watched, QEvent* event);
    // A key typing text in a text mode (with a dead key before it).
    bool TypeKeyText(const QKeyEvent& event, TShortCut key);
    int m_deadKey = 0; // the dead key waiting for its character
    bool m_altGrDown = false;
    // The key event decided last, its time and the widget that saw it
    // first: the same event passed on to that widget's parents.
    const void* m_lastKeyEvent = nullptr;
    unsigned long m_lastKeyTime = 0;
    QPointer<QWidget> m_lastKeyWidget;
    int m_lastOverlayMode = -1;
    // The keyboard layout last set takes the octave commands (note keys) or
    // has them greyed (percussion, tablature).
    bool m_octaveCommandsOn = true;
    int m_lastLayout = -1;
    int m_lastOctave = -1;

    void FormCreate();
    void BuildWindow();
    void BuildMenus();
    void FillMainWindowHooks();
    void Status(const QString& text);
    void Halt();

    // Settings file (StartupSettings.cpp).
    bool LocateSettingsFile();
    void KeepDamagedSettingsFile();
    bool CopyInstallationSettings();
    void ReadSettingsFile();
    void WriteSettingsBack();
    void EvaluateSwitches();
    void StartMidi();
    // The score view (ScoreViewHookup.cpp).
    void BuildScoreWindow(QVBoxLayout* layout);
    void BuildPianoBox(QVBoxLayout* layout);
    void BindPianoButtons();
    int PianoOctaveShift() const;
    void ShowPianoBox();
    void PaintInstrumentChart(QPainter& painter);
    bool m_showInstrumentChart = false;
    bool m_keysTracked = false;
    bool m_shiftDown = false;
    bool m_ctrlDown = false;
    void PaintScore(QPainter& painter, const QRegion& clip);
    // Whether the view holds no layout to paint (the concept line or the
    // page was dropped).
    bool ScoreLayoutDropped() const;
    // Lays the view out anew, as Qt is about to paint, where its layout was
    // dropped: no paint lays out, and what the layout reports (a system
    // that does not fit its page) is said before the paint.
    void LayOutBeforePaint();
    void ApplyZoomText();
    void StoreScrollPositions();
    void RepaintMarks();
    void PlaceMovedMarks();
    // The marks moved since the last paint: where they go is measured once,
    // as the window is about to paint.
    bool m_marksMoved = false;
    // What the marks show (cursor, selection, view), as last asked for and as
    // the score area last painted them: asked for again unchanged, with
    // nothing of the notation waiting for a paint, they repaint nothing.
    // None for a selection too long to tell apart at every paint.
    std::optional<uint64_t> MarksKey() const;
    void NoteScorePaint(const QObject* watched);
    std::optional<uint64_t> m_marksAsked;
    std::optional<uint64_t> m_marksPainted;
    bool m_relayoutRunning = false;
    bool m_ignoreBarScroll = false;
    // Something changed what the score shows (not only its marks) since the
    // last paint: the next paint draws the notation of its clip again;
    // otherwise it copies the view's unmarked picture and draws the marks.
    bool m_contentDirty = true;
    // The window scrolled since the last paint: Qt moved its pixels, and the
    // kept picture moves along before the paint draws what came into view.
    bool m_pictureMoved = false;
    void CreateScoreView();
    void RestartScoreView();
    void DestroyScoreView();
    void LoadResources();
    void WriteWordList();

    // First work and autosave copy.
    void OfferAutosaveCopy();
    // After a save of the work: its autosave copy is older and goes.
    void RetireAutosaveCopy();
    void OpenFirstWork();
    bool OpenWorkFile(const std::string& path);
    bool AskToSaveChangedWork(const QString& question);
    bool SaveUnderCurrentPath();
    bool SafeForWorkSnapshot() const;
    // The autosave while a dialog is open: the rescue image into the copy.
    void AutosaveRescueImage();
    // The autosave's time and its status text after it wrote, or failed.
    void EndAutosave(bool saved);
    void CheckWorkForRescue(bool prime, bool baseline = false);
    void TakeAutosaveLock();
    void MarkWorkRecovered();
    void SetCaptionFor(const std::string& path);
    // Empties the status line of what it said of the work given up; a
    // window without the autosave copy keeps saying so.
    void ClearWorkStatus();
    void RelabelRecentItems();
    // The undo of "Neu..." or its redo put another work in place of the
    // open one.
    void AfterWorkReplaced();
    void LoadStartParameterSet();

    mutable std::unordered_map<QString, QAction*> m_actionIndex;
    mutable size_t m_actionIndexSize = 0;
    TStartOptions m_options;
    std::array<QLabel*, 5> m_panels {};
    std::unique_ptr<QLockFile> m_autosaveLock;
    bool m_ownsAutosave = false;
    bool m_autosaveOfferPending = false; // a copy of an earlier run not yet answered
    bool m_recoveredWork = false; // the open work came from the autosave copy
    std::string m_importedFrom; // the score file an unsaved imported work came from
    // The folders a work (or score) and a voice file were last opened from
    // or saved to; empty before the first.
    std::string m_workFolderUsed;
    std::string m_voiceFolderUsed;
    bool m_autosaveAccepted = false;
    bool m_halted = false;
    bool m_shown = false;
    bool m_closed = false;
    bool m_destroyed = false;
    bool m_terminated = false;
    bool m_saving = false;
    bool m_keepCopyAtClose = false;
    bool m_workActivity = true;
    bool m_commandLeftWorkUntouched = false;
    // The dialogs a running menu command opened directly (not from another
    // dialog): how they ended, and the one open now.
    enum class TCommandDialogs { None, Declined, Confirmed };
    bool m_commandRunning = false;
    TCommandDialogs m_commandDialogs = TCommandDialogs::None;
    QPointer<QDialog> m_commandDialog;
    void WatchCommandDialog(QObject* watched);
    // Whether a change was waiting for the rescue image when the running
    // menu command began: the image then takes it before the command's
    // first dialog holds the image off.
    bool m_changeBeforeCommand = false;
    void TakeChangeBeforeDialog(QObject* watched);
    void TakeChangeBeforeCommand();
    // A change may wait for its image: input since the last check, or an
    // edit it did not see.
    bool ChangeAwaitsImage() const;
    // The undo and redo lists by their lengths and newest entries: equal
    // marks before and after a command mean that it left no step in them.
    struct THistoryMark {
        int Undo = 0;
        int Redo = 0;
        const void* NewestUndo = nullptr;
        const void* NewestRedo = nullptr;
        bool operator==(const THistoryMark&) const = default;
    };
    static THistoryMark HistoryMark();
    // Menu commands that left the work untouched, and checks of the work
    // made, so far: a key press that ran either needs no check of its own.
    uint64_t m_untouchedCommands = 0;
    uint64_t m_workChecks = 0;
    // What the last check of the work found, with the count of undoable
    // edits it saw.
    bool m_checkedSumsKnown = false;
    uint32_t m_checkedChecksum = 0;
    uint64_t m_checkedEdits = 0;
    // The settings file at start-up: unreadable (the run starts with the
    // defaults), damaged (its damage is dropped when written back), or not
    // to be written at all (nothing of it could be kept first).
    bool m_settingsFromDefaults = false;
    bool m_settingsDamaged = false;
    bool m_settingsWriteBack = true;
};

} // namespace mvd
