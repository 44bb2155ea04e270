// Commands of the voice menu, and the parameter files of the input menu.
// What changes the work without a window lives below: the import
// (interchange/VoiceImport.h), the metre (editing/VoiceMetre.h), the
// deletion (editing/VoiceDeletion.h). Commands that take a file have a
// handler that asks for it and one that takes the path, which tools and
// tests call.
#include "MainWindow.h"

#include "Bar.h"
#include "BarSpaces.h"
#include "BufferList.h"
#include "ChangeDetection.h"
#include "Hooks.h"
#include "KeptRedoHistory.h"
#include "MessageService.h"
#include "MidiFileImportHooks.h"
#include "ParameterSet.h"
#include "PasteEngine.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Settings.h"
#include "SideFiles.h"
#include "StaffStepping.h"
#include "StimmenparamForm.h"
#include "SystemDef.h"
#include "TaktparamForm.h"
#include "TextCodec.h"
#include "Voice.h"
#include "VoiceDeletion.h"
#include "VoiceImport.h"
#include "VoiceMetre.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <optional>

namespace mvd {

namespace {

constexpr int NewVoiceImage = 108;
constexpr int DuplicateImage = 73;
constexpr int PasteAsNewVoice = 40;
constexpr char SaveFailedText[] = "Die Stimme konnte nicht gespeichert werden!";
constexpr char ParameterLoadFailedText[] = "Es konnte kein Parametersatz geladen werden!";
constexpr char ParameterLoadCaption[] = "Eingabeparameter laden";

TVoice* CursorVoice()
{
    return Cursor.Stiak >= 0 && Cursor.Stiak < VoiceList().Count() ? VoiceList()[Cursor.Stiak] : nullptr;
}

struct TClearNoUpdate {
    ~TClearNoUpdate() { Modes.NoUpdate = false; }
};

// The first bar of a new voice without a template voice: 4/4, the
// parameter set's default barline with its spaces.
void SetNewVoiceFirstBar(TBar* bar, const TVoice& voice)
{
    const TParameterSet& p = ParameterSet();
    TBarHeader& h = bar->Header;
    h.Numerator = 4;
    h.Denominator = 4;
    h.BarNumber = 1;
    h.NominalLength = static_cast<uint16_t>(4 * 128 / 4 + 1);
    h.EndBarline = p.DefaultEndBarline();
    h.EndBarlineSpacing = EndBarlineSpacing(p, h.EndBarline);
    if (voice.Header.NotationKind == 1)
        h.Clef = 12;
}

// Keeps the staves that show the new voice, or, when it follows a
// template voice, that voice and the voices following the same one.
void HideOtherConceptStaves(int voice)
{
    const int templateVoice = VoiceList()[voice]->Header.TemplateVoice;
    TSystemZeilenListe& staves = ConceptSystemDef().Staves;
    for (int s = staves.Count() - 1; s >= 0; --s) {
        const int shown = staves[s]->Voice;
        bool keep = shown == voice;
        if (!keep && templateVoice >= 0)
            keep = shown == templateVoice
                || (shown >= 0 && shown < VoiceList().Count() && VoiceList()[shown]->Header.TemplateVoice == templateVoice);
        if (!keep)
            staves.Delete(s);
    }
}

} // namespace

void Tgrundwindow::Neu2Click()
{
    TWork& work = CurrentWork();
    // A first page not confirmed leaves the window as it was: cursor, entry
    // template, undo and redo history.
    const TCursorState cursorBefore = Cursor;
    const TScoreElement templateBefore = Entry.InputTemplate;
    // The voice is added before its dialogs come up.
    TakeChangeBeforeChanging();
    TKeptRedoHistory redo;
    RecordBufferEntry("Stimme anlegen", BufferWholeWork, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, TBufferSource {},
        UndoList(), NewVoiceImage);
    TClearNoUpdate clearNoUpdate;
    const int previous = Cursor.Stiak;
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    ResetVoice(voice);
    voice->Header.PlaybackState = 0;
    voice->Header.Composer = work.Header.Composer.substr(0, 25);
    voice->Header.Setter = work.Header.Setter.substr(0, 20);
    const int v = voice->Place.Index;
    voice->Header.OwnIndex = static_cast<uint16_t>(v);
    EditingHooks().ResetInputTemplate();
    Cursor.Stiak = v;
    Modes.NoUpdate = true;

    bool hideOthers = false;
    {
        TVoiceHeader header = voice->Header;
        std::vector<std::string> verses;
        Tstimmenparamform form(header, verses, work, v, CategoryList, this);
        form.LoadDefaultColours = true;
        form.WizardStep = 2;
        form.HideShownVoices = work.Header.ReservedByte == 1;
        form.FormShow();
        if (form.exec() != mrOk) {
            // Only the empty voice was added: taking it away gives the work
            // back byte for byte, which reading the recorded work back would
            // not for a score imported and never saved.
            DestroyVoice(voice);
            work.VoiceList.Delete(v);
            Modes.NoUpdate = false;
            redo.DropNewestAndPutBack();
            Cursor = cursorBefore;
            Entry.InputTemplate = templateBefore;
            screen_invalidate();
            return;
        }
        voice->Header = header;
        voice->Verses = verses;
        hideOthers = form.Crestausblenden->isChecked();
        work.Header.ReservedByte = hideOthers ? 1 : 0;
    }
    Cursor.Stiak = previous;
    Modes.NoUpdate = false;

    TBar* bar = voice->Bars.Add(CreateBar());
    ClearBar(bar);
    const int templateVoice = voice->Header.TemplateVoice;
    const bool followsTemplate = templateVoice >= 0 && templateVoice < VoiceList().Count() && templateVoice != v;
    if (followsTemplate) {
        CopyBarAttributes(bar, templateVoice, 0);
    } else {
        SetNewVoiceFirstBar(bar, *voice);
        Cursor.Elak = -1;
    }
    Cursor.Taak = 0;
    if (Cursor.CurrentLayout >= 0)
        SwitchScoreView(-1);
    Cursor.CurrentLayout = -1;
    TSystemZeilenListe& staves = ConceptSystemDef().Staves;
    auto staff = staves.Empty() ? CreateNewVoiceStaff(v) : std::make_unique<TStaffEntry>(*staves[staves.Count() - 1]);
    staff->Voice = v;
    staves.Add(std::move(staff));
    Cursor.Stiak = v;
    if (hideOthers)
        HideOtherConceptStaves(v);
    Cursor.Syzeizeiger = staves.Count() - 1;
    FreeListWithItems(&ActiveBuffer());
    invalid_noten(0);

    Modes.NoUpdate = true;
    {
        Ttaktparamform form(work.Header, work.ParameterSet, this);
        form.BarCopy = bar->Header;
        form.BarTexts = bar->TextLines;
        form.BarIndex = 0;
        if (followsTemplate) {
            form.HasTemplate = true;
            form.TemplateName = GetVoiceDisplayName(VoiceList()[templateVoice]);
        }
        form.WizardStep = 2;
        form.FormShow();
        if (form.exec() == mrOk) {
            bar->Header = form.BarCopy;
            bar->TextLines = form.BarTexts;
            if (!followsTemplate && bar->Header.Denominator > 0)
                bar->Header.NominalLength = static_cast<uint16_t>(
                    std::min(0xFFFF, bar->Header.Numerator * 128 / bar->Header.Denominator + 1));
        }
    }
    Modes.NoUpdate = false;

    const int layout = KeyLayoutForCursorBar();
    SetInputMode(1, 2, InputOctave, layout);
    if (layout == DefaultKeyLayout())
        NoteKeyLayout = static_cast<uint8_t>(layout);
    ResetInputCursorState();
    invalid_noten(0);
    screen_invalidate();
    FillLayoutTabSet(std::clamp<int>(work.Header.SettingsValue1, 0, 15));
    UpdateActionStates();
    anzeige_aktualisieren();
}

void Tgrundwindow::StimmeDupActnExecute()
{
    TVoice* voice = CursorVoice();
    if (!CursorBarOrSay() || !voice)
        return;
    // The copy is in the work before the dialog of its voice parameters
    // comes up, the command not yet done.
    TakeChangeBeforeChanging();
    RecordBufferEntry("Stimme duplizieren", BufferWholeWork, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak,
        TBufferSource {}, UndoList(), DuplicateImage);
    {
        TBufferList copy;
        TBufferSource source;
        source.Voice = voice;
        RecordBufferEntry("Stimme duplizieren", BufferVoice, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, source, copy, 0);
        // The entry above is the one step of the command.
        mvd::PasteBuffer(copy, PasteAsNewVoice, false);
        ClearBufferList(copy, true);
    }
    UpdateUndoRedoActions();
    screen_refresh_infobleibt();
    Stimme_Gehe_zu_ActnExecute();
}

void Tgrundwindow::Stimme_Entfernen_ActnExecute()
{
    Modes.NoUpdate = true;
    TClearNoUpdate clearNoUpdate;
    const uint64_t edits = UndoableEditCount();
    const int staff = DeleteVoice();
    // Declined or refused, nothing was deleted: the cursor, the selection
    // and the keys stay as they were.
    if (UndoableEditCount() == edits)
        return;
    // The computed view may still hold the bars of the deleted voice; it is
    // dropped before the cursor step scrolls and selects in it.
    invalid_noten(0);
    StepCursorToStaff(staff, true);
    invalid_noten(0);
    ResetInputCursorState();
    screen_invalidate();
}

void Tgrundwindow::Stimme_exportieren_ActnExecute()
{
    TFileChoice choice;
    choice.Mode = TFileChoice::SaveFile;
    choice.Title = "Speichern unter";
    choice.Filter = "MELVARD-Stimmendatei (*.mvs);;Alle Dateien (*)";
    choice.Folder = StartFolder(m_voiceFolderUsed);
    choice.DefaultSuffix = "mvs";
    const std::string path = AskForFile(choice);
    if (path.empty())
        return;
    NoteVoiceFolder(path);
    Stimme_exportieren_ActnAccept(path);
}

bool Tgrundwindow::Stimme_exportieren_ActnAccept(const std::string& path)
{
    if (!CursorVoice())
        return false;
    std::string problem;
    if (ExportVoice(path, CurrentWork(), Cursor.Stiak, &problem))
        return true;
    // The footer names the reason where there is one (it names the file or
    // folder itself), else the file.
    const QString footer = problem.empty() ? QString::fromStdString(path) : ToQString(problem);
    ShowTaskDialog(ToQString(SaveFailedText), 1, footer, 0);
    return false;
}

void Tgrundwindow::StmImportOpenExecute()
{
    TFileChoice choice;
    choice.Title = "Stimme importieren";
    choice.Filter = VoiceImportFilter();
    choice.Folder = StartFolder(m_voiceFolderUsed);
    choice.DefaultSuffix = "mvs";
    const std::string path = AskForFile(choice);
    if (path.empty())
        return;
    NoteVoiceFolder(path);
    StmImportOpenAccept(path);
}

void Tgrundwindow::NoteVoiceFolder(const std::string& path)
{
    m_voiceFolderUsed = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString() + "/";
}

void Tgrundwindow::StmImportOpenAccept(const std::string& path)
{
    TClearNoUpdate clearNoUpdate;
    // Made at the import's first report, once the parts are chosen: a
    // progress window counts its half second from when it is made, and one
    // made earlier would come up over the track choice and hide it. Shown
    // only when reading in takes longer than half a second; while it is
    // shown, it alone takes input.
    std::optional<QProgressDialog> progress;
    int shown = -1;
    const TVoiceImportResult result = ImportVoiceFile(
        path,
        [this](const std::string& text, int icon, const std::string& footer) {
            ShowTaskDialog(ToQString(text), icon, ToQString(footer), 0);
        },
        [this, &progress, &shown](int done, int total) {
            if (!progress) {
                progress.emplace(QStringLiteral("Stimmen werden importiert..."), QStringLiteral("Abbrechen"), 0, 1, this);
                progress->setObjectName(QStringLiteral("ImportProgress"));
                progress->setWindowTitle(QStringLiteral("Stimme importieren"));
                progress->setWindowModality(Qt::WindowModal);
                progress->setMinimumDuration(500);
            }
            if (progress->wasCanceled())
                return false;
            // Only a new step is passed on: each one lets the window's events in.
            if (done != shown) {
                shown = done;
                progress->setMaximum(total);
                progress->setValue(done);
            }
            return !progress->wasCanceled();
        });
    if (progress)
        progress->reset();
    Modes.NoUpdate = false;
    // The cursor goes to the staff the import left current: the last
    // adopted one, or the one that took the removed voice's place.
    if (result == TVoiceImportResult::Imported) {
        invalid_noten(0);
        StepCursorToStaff(Cursor.Syzeizeiger, true);
    }
    UpdateUndoRedoActions();
    invalid_noten(0);
    screen_invalidate();
    FillLayoutTabSet(std::clamp<int>(CurrentWork().Header.SettingsValue1, 0, 15));
    UpdateActionStates();
}

void Tgrundwindow::ChangeVoiceMetreCommand(bool doubling)
{
    const QString question = doubling
        ? QStringLiteral("Metrum und Notenwerte der aktuellen Stimme verdoppeln (Takteinteilung bleibt bewahrt)?")
        : QStringLiteral("Metrum und Notenwerte der aktuellen Stimme halbieren (Takteinteilung bleibt bewahrt)?");
    if (TMessageService::Instance().Ask(question, TMessageKind::Confirmation, ButtonYes | ButtonNo | ButtonCancel)
        != TAnswer::Yes)
        return;
    {
        TNoUpdateScope quiet;
        if (!ChangeVoiceMetre(Cursor.Stiak, doubling))
            TMessageService::Instance().Show(ToQString(MetreRefusalText), TMessageKind::Warning);
    }
    UpdateUndoRedoActions();
    invalid_noten(0);
    screen_invalidate();
}

void Tgrundwindow::EingabeparamLadenActnExecute()
{
    TFileChoice choice;
    choice.Title = "Laden";
    choice.Filter = "Eingabeparameter (*.ovp)";
    choice.Folder = Settings.Folders[1];
    choice.DefaultSuffix = "ovp";
    const std::string path = AskForFile(choice);
    if (!path.empty())
        EingabeparamLadenActnAccept(path);
}

bool Tgrundwindow::EingabeparamLadenActnAccept(const std::string& path)
{
    // Tried on a copy first: a file that is refused records no step.
    TParameterSet probe = ParameterSet();
    if (!ReadParameterFile(path, probe)) {
        ShowTaskDialog(ToQString(ParameterLoadFailedText), 1, ToQString(ParameterFileRefusalText(path)), 0);
        return false;
    }
    RecordBufferEntry(ParameterLoadCaption, BufferWholeWork, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak,
        TBufferSource {}, UndoList(), 0);
    LoadParameterFile(path);
    UpdateUndoRedoActions();
    UpdateActionStates();
    return true;
}

void Tgrundwindow::EingabeparamSpeicherAlsActnExecute()
{
    TFileChoice choice;
    choice.Mode = TFileChoice::SaveFile;
    choice.Title = "Speichern unter";
    choice.Filter = "Eingabeparameter (*.ovp)";
    choice.Folder = Settings.Folders[1];
    choice.DefaultSuffix = "ovp";
    const std::string path = AskForFile(choice);
    if (!path.empty())
        EingabeparamSpeicherAlsActnAccept(path);
}

bool Tgrundwindow::EingabeparamSpeicherAlsActnAccept(const std::string& path)
{
    if (SaveParameterFile(path))
        return true;
    const std::string problem = LastSaveFailureText(path);
    ShowTaskDialog(
        ToQString(SaveFailedText), 1, problem.empty() ? QString::fromStdString(path) : ToQString(problem), 0);
    return false;
}

void Tgrundwindow::MIDIanalyseitemClick()
{
    if (MidiFileImportHooks().ShowAnalysis)
        MidiFileImportHooks().ShowAnalysis();
}

} // namespace mvd
