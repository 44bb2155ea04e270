// Opening, saving, the recent files, the first work at start-up and the
// autosave.
#include "MainWindow.h"

#include "AppInfo.h"
#include "ChangeDetection.h"
#include "Cp1252.h"
#include "EmergencySave.h"
#include "Hooks.h"
#include "ImportLosses.h"
#include "MessageService.h"
#include "ProcessState.h"
#include "ScoreArea.h"
#include "Settings.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "TraceLog.h"
#include "Work.h"
#include "WorkSaving.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <filesystem>

namespace mvd {

namespace {

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(FsPath(path), ec);
}

QString FileNameOf(const std::string& path)
{
    return QString::fromStdString(path).section(QLatin1Char('/'), -1);
}

// The folder of a work file used, kept for the next chooser; the program's
// own autosave copy and a work without a file are no use of a folder.
void NoteWorkFolder(std::string& kept, const std::string& path)
{
    if (!path.empty() && !IsReservedWorkPath(path))
        kept = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString() + "/";
}

// What an imported score could not bring into the work is named once the
// work is open, counted by kind.
void ShowImportLosses(const std::string& path)
{
    if (ImportLosses().Empty())
        return;
    const std::string text = ImportLosses().Text();
    ImportLosses().Clear();
    TMessageService::Instance().ShowTaskDialog(ToQString(text), 1, QString::fromStdString(path), 0);
}

// A name whose file is gone (never there, a dangling link, a link loop) is
// said; true when it was.
bool SaidGone(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::exists(FsPath(path), ec))
        return false;
    TMessageService::Instance().Show(
        ToQString("Die Datei \x84" + Utf8ToCp1252(path) + "\x93 gibt es nicht."), TMessageKind::Information);
    return true;
}

} // namespace

void Tgrundwindow::SetCaptionFor(const std::string& path)
{
    setWindowTitle(QString::fromLatin1(ProgramTitle) + QStringLiteral(" - ") + FileNameOf(path).left(200));
}

void Tgrundwindow::OfferAutosaveCopy()
{
    // Another running instance owns the copy: it is neither offered nor
    // deleted here.
    const std::string copy = AutosaveFilePath();
    if (!m_ownsAutosave || !FileExists(copy))
        return;
    // A copy is worth offering only when it holds more than the file of the
    // work it was taken of: the same work, or a save after it, holds
    // everything it holds.
    QString question = QStringLiteral("Es existiert eine Autosave-Kopie! Diese laden?");
    const std::string work = StoredWorkPath(copy);
    if (!work.empty() && !IsReservedWorkPath(work) && FileExists(work)) {
        if (WorkFileHoldsAutosaveCopy(copy, work)) {
            DeleteAutosaveFile();
            return;
        }
        const QString file = ToQString("\x84" + Utf8ToCp1252(work) + "\x93");
        // Saved again by another run, the file is not older than the copy,
        // nor does it hold it: the copy is still offered, as the safer side.
        if (WorkFileSavedSinceAutosaveCopy(copy, work))
            question += QStringLiteral("\nDie Werkdatei ") + file
                + QStringLiteral(" wurde seit dem Stand, auf dem die Kopie beruht, noch einmal gespeichert: "
                                 "jede kann Änderungen enthalten, die der anderen fehlen.");
        else
            question += QStringLiteral("\nDie Kopie ist neuer als die Werkdatei ") + file + QLatin1Char('.');
    }
    m_autosaveOfferPending = true;
    const TAnswer answer = TMessageService::Instance().Ask(question, TMessageKind::Information, ButtonYes | ButtonNo);
    if (answer == TAnswer::Yes) {
        m_autosaveAccepted = true;
    } else if (answer == TAnswer::No) {
        DeleteAutosaveFile();
        m_autosaveOfferPending = false;
    }
    // Unanswered (the program is being ended): the copy stays.
}

void Tgrundwindow::RetireAutosaveCopy()
{
    // The saved file now holds more than the copy: a crash from here on
    // must not offer the older state.
    if (!m_ownsAutosave)
        return;
    DeleteAutosaveFile();
    m_autosaveOfferPending = false;
}

bool Tgrundwindow::OpenWorkFile(const std::string& path)
{
    if (!OpenWorkWhole(path))
        return false;
    ClearRescueImage();
    m_recoveredWork = false;
    NoteWorkFolder(m_workFolderUsed, path);
    // An imported score has no work file yet: saving it proposes its name.
    m_importedFrom = IsMusicXmlPath(path) ? path : std::string();
    if (!m_importedFrom.empty())
        ShowImportLosses(path);
    return true;
}

std::string Tgrundwindow::WorksFolder() const
{
    // Works belong to the user: the program's own folders are never
    // offered for them.
    const std::string& folder = Settings.Folders[0];
    const TAppPaths& paths = m_options.Paths;
    if (folder.empty() || folder == paths.ProgramFolder || folder == paths.InstallFolder)
        return paths.DocumentsFolder;
    return folder;
}

std::string Tgrundwindow::StartFolder(const std::string& used) const
{
    std::error_code ec;
    return !used.empty() && std::filesystem::is_directory(FsPath(used), ec) ? used : WorksFolder();
}

std::string Tgrundwindow::SaveAsProposal() const
{
    const std::string& path = CurrentWork().Header.FilePath;
    if (!IsReservedWorkPath(path))
        return path;
    if (m_importedFrom.empty())
        return WithTrailingSlash(WorksFolder()) + AnonymousWorkPath;
    // The work goes beside the score it was made from.
    const QFileInfo score(QString::fromStdString(m_importedFrom));
    return (score.absolutePath() + QLatin1Char('/') + score.completeBaseName() + QStringLiteral(".mvd")).toStdString();
}

void Tgrundwindow::OpenFirstWork()
{
    TWork& work = CurrentWork();
    // "Öffnen..." starts where the last work lay, also when this start
    // opens another work or none; a work opened below names its own folder.
    NoteWorkFolder(m_workFolderUsed, Settings.Werkdatei);
    bool opened = false;
    try {
        if (m_autosaveAccepted) {
            opened = OpenWorkFile(AutosaveFilePath());
            if (opened) {
                m_recoveredWork = true;
                m_autosaveOfferPending = false;
            }
        } else if (!CommandLineWork.empty() && FileExists(CommandLineWork)) {
            // As "Öffnen..." opens it: over the empty work a start without a
            // file makes, whose fonts, view and concept sheet an imported
            // score takes on and is measured in (the containers as created
            // hold none of them, and its bars would come out squeezed). A
            // file that cannot be read leaves that empty work.
            NewWork(true);
            opened = true;
            CMWerkladen(CommandLineWork);
        } else if (!CommandLineWork.empty() && SaidGone(CommandLineWork)) {
            // Named but gone: said as "Öffnen..." says it; an empty work
            // follows.
        } else if (Settings.Option == 0) {
            const std::string path = work.Header.FilePath;
            if (FileExists(path) && !IsReservedWorkPath(path)) {
                opened = OpenWorkFile(path);
            } else {
                TMessageService::Instance().Show(QStringLiteral("Letzte Datei ")
                        + QString::fromStdString(path)
                        + QStringLiteral(" nicht mehr verfügbar! Start mit einer leeren Datei!"),
                    TMessageKind::Information);
            }
        } else if (Settings.Option == 1) {
            NewWork(false);
            opened = true;
        }
        if (opened && !IsReservedWorkPath(work.Header.FilePath))
            aktualisiere_filelist(work.Header.FilePath);
    } catch (...) {
        opened = false;
    }
    if (!opened)
        NewWork(true);
}

bool Tgrundwindow::SaveUnderCurrentPath()
{
    m_saving = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TSaveResult result = SaveWork(CurrentWork().Header.FilePath, true, false);
    QApplication::restoreOverrideCursor();
    m_saving = false;
    if (result == TSaveResult::Saved) {
        ClearRescueImage();
        RetireAutosaveCopy();
        m_recoveredWork = false;
        NoteWorkFolder(m_workFolderUsed, CurrentWork().Header.FilePath);
    }
    return result == TSaveResult::Saved;
}

bool Tgrundwindow::AskToSaveChangedWork(const QString& question)
{
    if (IsWorkUnchanged(CurrentWork()))
        return true;
    const TAnswer answer = TMessageService::Instance().Ask(
        question, TMessageKind::Confirmation, ButtonYes | ButtonNo | ButtonCancel);
    if (answer == TAnswer::Cancel)
        return false;
    if (answer == TAnswer::No)
        return true;
    const TWorkHeader& h = CurrentWork().Header;
    return IsReservedWorkPath(h.FilePath) || h.WriteProtected ? SaveWorkAs() : SaveUnderCurrentPath();
}

bool Tgrundwindow::SaveWorkAs()
{
    std::string file
        = ChooseSaveFile(QStringLiteral("Werk speichern unter"), QStringLiteral("Melvard (*.mvd)"), SaveAsProposal());
    if (file.empty())
        return false;
    if (FsPath(file).extension().empty())
        file += ".mvd";
    m_saving = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TSaveResult result = SaveWork(file, false, false);
    QApplication::restoreOverrideCursor();
    m_saving = false;
    if (result == TSaveResult::Failed)
        ShowTaskDialog(QStringLiteral("Abspeichern des Werkes nicht gelungen!"), 1, QString(), 0);
    // A declined overwrite saved nothing: the caller must not go on as if.
    if (result != TSaveResult::Saved)
        return false;
    SetCaptionFor(file);
    aktualisiere_filelist(file);
    NoteWorkFolder(m_workFolderUsed, file);
    ClearRescueImage();
    RetireAutosaveCopy();
    m_recoveredWork = false;
    return true;
}

void Tgrundwindow::Speichern1Click()
{
    const TWorkHeader& h = CurrentWork().Header;
    if (IsReservedWorkPath(h.FilePath) || h.WriteProtected) {
        SaveWorkAs();
        return;
    }
    SaveUnderCurrentPath();
    aktualisiere_filelist(CurrentWork().Header.FilePath);
}

void Tgrundwindow::Laden1Click()
{
    const std::string file = ChooseOpenFile(QStringLiteral("Öffnen"),
        QStringLiteral("MELVARD (*.mvd);;music XML (*.xml *.musicxml);;Alle Dateien (*)"));
    if (file.empty())
        return;
    CMWerkladen(file);
    SwitchScoreView(-1);
    anzeige_aktualisieren();
}

bool Tgrundwindow::CMWerkladen(const std::string& path)
{
    TTraceScope trace("CMWerkladen " + path);
    // A file the command does not read is refused, and any other is read
    // whole, before the open work is asked about or touched: a file that
    // cannot be opened leaves the work, its path, its changes and its undo
    // list as they were.
    if (const std::string refusal = OpenRefusalText(path); !refusal.empty()) {
        TMessageService::Instance().Show(ToQString(refusal), TMessageKind::Information);
        return false;
    }
    // A name that is gone opens nothing and stays off the recent-file list.
    if (SaidGone(path))
        return false;
    TReadWork read;
    Modes.NoUpdate = true;
    if (FileExists(path) && !ReadWorkWhole(path, read)) {
        Modes.NoUpdate = false;
        return false;
    }
    if (read.Work && !AskToSaveChangedWork(QStringLiteral("Aktuelles Werk wurde geändert? Speichern?"))) {
        Modes.NoUpdate = false;
        return false;
    }
    const bool opened = read.Work != nullptr;
    if (opened) {
        SwitchScoreView(-1);
        StopPlaybackOfFormerWork();
        // The baseline is taken at the end, from the voices the rescue
        // image writes (PrimeRescueImage): the work is written once, and
        // the file's bars need not be read a second time.
        ReplaceOpenWork(read, true, TChangeBaselineAtOpen::None);
        ClearRescueImage();
        m_recoveredWork = false;
        NoteWorkFolder(m_workFolderUsed, path);
        // What the status line said belonged to the work given up ("Speichern
        // von Werk ...").
        ClearWorkStatus();
        // An imported score has no work file yet: saving it proposes its name.
        m_importedFrom = read.FromWorkFile ? std::string() : path;
        Modes.NoUpdate = false;
        RestartScoreView();
        notenscrollResize();
        anzeige_aktualisieren();
        SetInputMode(1, 2, InputOctave, KeyLayoutForCursorBar());
        NoteKeyLayout = static_cast<uint8_t>(DefaultKeyLayout());
        UpdateInputModeButton();
        ResetInputCursorState();
        LastCommandTime = Clock();
        UpdateActionStates();
        FillLayoutTabSet(std::clamp<int>(CurrentWork().Header.SettingsValue1, 0, 15));
        UpdateMemorySlotButtons();
    }
    Modes.NoUpdate = false;
    RebuildPercussionActions();
    aktualisiere_filelist(path);
    screen_invalidate();
    if (opened && !m_importedFrom.empty())
        ShowImportLosses(path);
    if (opened)
        PrimeRescueImage(true);
    return opened;
}

void Tgrundwindow::OpenRecentFile(int number)
{
    if (number < 1 || number > 9)
        return;
    const std::string path = Settings.RecentFiles[number - 1];
    if (path.empty())
        return;
    // An entry whose file is gone is said and keeps its place in the list.
    if (SaidGone(path))
        return;
    CMWerkladen(path);
    m_panels[0]->setText(FileNameOf(path));
    statusBar()->setToolTip(QString::fromStdString(path));
}

void Tgrundwindow::aktualisiere_filelist(const std::string& name)
{
    if (name.empty() || IsReservedWorkPath(name))
        return;
    std::array<std::string, 9>& list = Settings.RecentFiles;
    int n = 9;
    for (int i = 1; i <= 9; ++i)
        if (list[i - 1] == name) {
            n = i;
            break;
        }
    for (int i = n; i > 1; --i)
        list[i - 1] = list[i - 2];
    list[0] = name;
    RelabelRecentItems();
}

void Tgrundwindow::RelabelRecentItems()
{
    for (int n = 1; n <= 9; ++n) {
        const std::string& entry = Settings.RecentFiles[n - 1];
        QAction* item = RecentFileItems[n - 1];
        item->setText(
            QStringLiteral("&%1 ").arg(n) + ToQString(ShortenTextWithEllipsis(Utf8ToCp1252(entry), 30)));
        item->setStatusTip(QString::fromStdString(entry));
        // Empty entries are not shown.
        item->setVisible(!entry.empty());
    }
}

void Tgrundwindow::Timer1Timer()
{
    if (m_workActivity || UndoableEditCount() != m_checkedEdits)
        RefreshRescueImage();
    if (Settings.Autosave <= 0 || !m_ownsAutosave)
        return;
    if (LastAutosaveTime.secsTo(m_options.Now()) <= static_cast<qint64>(Settings.Autosave) * 60)
        return;
    // The copy is still being written; its end takes the time.
    if (SaveInBackgroundRunning())
        return;
    if (SafeForWorkSnapshot()) {
        Autosaveauslsen1Click();
        return;
    }
    // A dialog may stay open for long, its command half-way through or the
    // dialog changing the work as it is edited: the copy takes the image
    // taken before it came up, the work as it stood before the command, on
    // time. Without an image (the work equals its file) it waits, as does
    // a command half-way through without a dialog.
    if (QApplication::activeModalWidget() && !m_saving && !m_terminated && HasRescueImage())
        AutosaveRescueImage();
}

void Tgrundwindow::Autosaveauslsen1Click()
{
    if (!m_ownsAutosave || m_saving)
        return;
    warnung(QStringLiteral("Sicherheitsspeicheicherung läuft"));
    m_saving = true;
    const TSaveResult result = SaveWork(AutosaveFilePath(), true, true);
    m_saving = false;
    // Saving writes the header's save count and dates.
    m_checkedSumsKnown = false;
    EndAutosave(result == TSaveResult::Saved);
}

void Tgrundwindow::AutosaveRescueImage()
{
    warnung(QStringLiteral("Sicherheitsspeicheicherung läuft"));
    MainWindowHooks().warnung("AUTOSAVE aktiv");
    // Written and flushed on a thread of its own, from where the image
    // lies: the dialog's thread goes on at once, however large the work.
    const bool started = SaveRescueImageInBackground(AutosaveFilePath(), [this](bool saved) {
        QMetaObject::invokeMethod(
            this, [this, saved] { EndAutosave(saved); }, Qt::QueuedConnection);
    });
    if (!started)
        EndAutosave(false);
}

void Tgrundwindow::EndAutosave(bool saved)
{
    LastAutosaveTime = m_options.Now();
    if (saved)
        warnung(QString());
    else
        warnung(QStringLiteral("Sicherhheitsspeicherung des Werkes nicht gelungen!"));
}

void Tgrundwindow::WerkNeu_ActnExecute()
{
    if (!AskToSaveChangedWork(QStringLiteral("Aktuelles Werk wurde geändert? Speichern?")))
        return;
    NewWork(false);
}

} // namespace mvd
