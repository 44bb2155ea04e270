#include "WorkSaving.h"

#include "Bar.h"
#include "BufferList.h"
#include "ChangeDetection.h"
#include "Cp1252.h"
#include "Delphi.h"
#include "Hooks.h"
#include "MemoryStream.h"
#include "StreamRelay.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "ScoreElement.h"
#include "SideFiles.h"
#include "SlotPool.h"
#include "StoredBarLimit.h"
#include "TemporaryFileName.h"
#include "Voice.h"
#include "VerseRoom.h"
#include "Work.h"
#include "WorkFile.h"
#include "WriteFailure.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mvd {

namespace {

constexpr size_t MaxWorkPathLength = 250;
constexpr int DefaultKeyLayoutOffset = 2021;
constexpr int TablatureKeyLayoutOffset = 2024;
constexpr const char* ProgramTitle = "MELVARD 2.00 - Build 198";

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string PathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(FsPath(path), ec);
}

// The extension without its dot, upper case.
std::string ExtensionKey(const std::string& path)
{
    std::string ext = PathText(FsPath(path).extension());
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    return UpperAscii(ext);
}

// Why the last write of a save failed (errno), 0 while none has; the
// pieces of a work are written on a thread of their own.
std::atomic<int> LastWriteError { 0 };

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            LastWriteError = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Asks the disk to start writing bytes just written, without waiting: the
// flush at the end of a save then finds most of a large work written while
// the rest of it was still being made. Only a hint; the flush decides.
void StartWriteBack(int fd, off_t offset, size_t size)
{
    ::sync_file_range(fd, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

// A fresh file beside the target; its name is unused until the rename.
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryPathBeside(
            target, "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp");
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void SyncFolder(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file a save replaces: the one a symbolic link names, through every
// link on the way, so that the link stays a link and the file gets the new
// bytes (renamed over the link, the new file would take its place and the
// named file keep the old bytes). A link that leads nowhere names the file
// the save creates. Empty for a loop of links: no file is named.
std::filesystem::path FileNamedBy(const std::filesystem::path& path)
{
    // As many links as the system follows in one path.
    constexpr int MostLinks = 40;
    std::filesystem::path file = path;
    for (int link = 0; link <= MostLinks; ++link) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec)))
            return file;
        const std::filesystem::path to = std::filesystem::read_symlink(file, ec);
        if (ec)
            return file;
        file = to.is_absolute() ? to : file.parent_path() / to;
    }
    return {};
}

// The safe save: the bytes go to a temporary file beside the target, which
// is flushed and renamed over it; write puts them into the open file.
bool WriteThroughTemporary(const std::string& path, const std::function<bool(int fd)>& write)
{
    const std::filesystem::path target = FileNamedBy(FsPath(path));
    std::filesystem::path temporary;
    LastWriteError = 0;
    // Each failing step keeps the system's reason, for the message.
    const auto failed = [](int error) {
        if (LastWriteError == 0)
            LastWriteError = error;
        return false;
    };
    if (target.empty())
        return failed(ELOOP);
    // Said before anything is written: the finished file could not take
    // the name.
    if (!FolderTakesName(target))
        return failed(ENAMETOOLONG);
    const int fd = CreateTemporaryBeside(target, temporary);
    if (fd < 0)
        return failed(errno);
    struct stat old { };
    if (::stat(target.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = false;
    try {
        ok = write(fd) && (::fsync(fd) == 0 || failed(errno));
    } catch (...) {
        ok = false;
    }
    ok = (::close(fd) == 0 || failed(errno)) && ok;
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temporary, target, ec);
        ok = !ec || failed(ec.value());
    }
    if (!ok) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    SyncFolder(target);
    return true;
}

// The one save that runs on a thread of its own. Its bytes, its path and
// its thread are the caller's thread's until the save has ended; the
// thread says so last.
class TBackgroundSave {
public:
    ~TBackgroundSave() { Wait(); }
    bool Start(const uint8_t* data, size_t size, std::string path, std::function<void(bool saved)> finished)
    {
        if (Running())
            return false;
        Wait();
        m_running.store(true);
        m_thread = std::thread([this, data, size, path = std::move(path), finished = std::move(finished)] {
            bool saved = false;
            try {
                saved = WriteThroughTemporary(path, [&](int fd) { return WriteAll(fd, data, size); });
            } catch (...) {
                saved = false;
            }
            if (finished)
                finished(saved);
            m_running.store(false, std::memory_order_release);
        });
        return true;
    }
    bool Running() const { return m_running.load(std::memory_order_acquire); }
    void Wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_running { false };
};

TBackgroundSave& BackgroundSave()
{
    static TBackgroundSave save;
    return save;
}

// Every save on the caller's thread: a save running in the background ends
// first, so that it never overtakes a later save of its file, nor mixes
// its reason for a failure into this one's.
bool SaveToFileWith(const std::string& path, const std::function<bool(int fd)>& write)
{
    BackgroundSave().Wait();
    return WriteThroughTemporary(path, write);
}

// The work written to the open file a piece at a time. written counts the
// bytes handed on, headSize those of the head; fileFailed says whether the
// file refused a piece (rather than the work failing to be written).
bool WriteWorkInPieces(TWork& work, int fd, size_t& written, size_t* headSize, bool& fileFailed)
{
    // Written to the file on a thread of its own while the next piece is
    // written from the work.
    fileFailed = false;
    bool refused = false;
    off_t at = 0;
    TStreamRelay relay([&](const uint8_t* data, size_t size) {
        refused = !WriteAll(fd, data, size);
        if (!refused) {
            StartWriteBack(fd, at, size);
            at += static_cast<off_t>(size);
        }
        return !refused;
    });
    TMemoryStream piece;
    const bool whole = WriteWork(
        work, piece, false,
        [&](TMemoryStream& bytes) {
            written += bytes.Size();
            return relay.Hand(bytes);
        },
        headSize);
    const bool handed = relay.Finish();
    fileFailed = refused;
    return whole && handed;
}

// The old file keeps its bytes under the backup name while the target name
// stays in place until the new file replaces it. ec: why it failed.
bool KeepAsBackup(const std::string& path, const std::string& backup, std::error_code& ec)
{
    std::filesystem::create_hard_link(FsPath(path), FsPath(backup), ec);
    if (!ec)
        return true;
    return std::filesystem::copy_file(FsPath(path), FsPath(backup), ec) && !ec;
}

std::string BackupPathOf(const std::string& path)
{
    std::filesystem::path backup = FsPath(path);
    backup.replace_extension(".~mvd");
    return PathText(backup);
}

// A backup file opened and saved again is its own backup name (or, on a
// file system that ignores case, the same file under it): removing the
// old backup would remove the file being saved before its new bytes
// stand. It is saved without a backup of its own. A link under the backup
// name is no such file: it is replaced by a backup as ever.
bool IsOwnBackup(const std::string& path)
{
    const std::string backup = BackupPathOf(path);
    if (backup == path)
        return true;
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(FsPath(backup), ec)))
        return false;
    return std::filesystem::equivalent(FsPath(path), FsPath(backup), ec) && !ec;
}

// Messages show paths in the model's text encoding.
std::string MessagePath(const std::string& path)
{
    return Utf8ToCp1252(path);
}

// The path as messages name a file: in German quotation marks.
std::string Quoted(const std::string& path)
{
    return QuotedPath(path);
}

// The reason for a failed step on the file a path names (a link's target),
// after a blank; empty when the system gave none.
std::string FailureReason(int error, const std::string& path)
{
    const std::filesystem::path file = FileNamedBy(FsPath(path));
    const std::string reason = WriteFailureText(error, file.empty() ? path : PathText(file));
    return reason.empty() ? reason : " " + reason;
}

// The reason the system gave for the failed write.
std::string WriteErrorReason(const std::string& path)
{
    return FailureReason(LastWriteError.load(), path);
}

// Step 5 of saving: where the work shall reopen.
void StoreCursorInHeader(TWork& work)
{
    TWorkHeader& h = work.Header;
    if (Cursor.CurrentLayout < 0) {
        h.CursorVoice = static_cast<uint8_t>(std::max(0, Cursor.Stiak));
        h.CursorBar = static_cast<int16_t>(std::max(0, Cursor.Taak));
        h.CursorElement = static_cast<uint8_t>(std::clamp(Cursor.Elak, 0, 255));
    } else if (Cursor.CurrentLayout < work.LayoutList.Count()) {
        TLayout* layout = work.LayoutList[Cursor.CurrentLayout];
        layout->SavedStaffIndex = Cursor.Syzeizeiger;
        layout->SavedItemIndex = Cursor.aktzeile;
    }
    h.LastLayout
        = static_cast<uint8_t>(std::clamp(Cursor.LastLayout, 0, std::max(0, work.LayoutList.Count() - 1)));
    h.DateSaved = TodayDayNumber();
}

// What a save stamps into the open work, kept to be put back after an
// autosave copy has been serialised.
class TAutosaveStamps {
public:
    explicit TAutosaveStamps(const TWork& work)
        : m_header(work.Header)
    {
        for (const auto& layout : work.LayoutList)
            m_layouts.push_back({ layout->SavedStaffIndex, layout->SavedItemIndex });
    }
    void Restore(TWork& work) const
    {
        work.Header = m_header;
        for (int i = 0; i < work.LayoutList.Count() && size_t(i) < m_layouts.size(); ++i) {
            work.LayoutList[i]->SavedStaffIndex = m_layouts[size_t(i)].first;
            work.LayoutList[i]->SavedItemIndex = m_layouts[size_t(i)].second;
        }
    }

private:
    TWorkHeader m_header;
    std::vector<std::pair<decltype(TLayout::SavedStaffIndex), decltype(TLayout::SavedItemIndex)>> m_layouts;
};

// Anything but a folder under the name, a link too, which is not followed:
// a link that leads nowhere is a name taken as much as a file.
bool NameTaken(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(FsPath(path), ec);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Why no file can be written under the name, said before anything is
// asked or written: a loop of links names no file, and a folder (or a
// link to one) cannot be replaced by a file. Empty when it can be tried.
std::string SaveTargetRefusal(const std::string& path)
{
    if (path.empty())
        return {};
    const std::filesystem::path named = FsPath(path);
    const std::filesystem::path file = FileNamedBy(named);
    if (file.empty())
        return Quoted(path) + " ist eine Verkn\xFCpfung, die im Kreis f\xFChrt und auf keine Datei zeigt.";
    std::error_code ec;
    if (!std::filesystem::is_directory(file, ec))
        return {};
    if (file != named)
        return Quoted(path) + " ist eine Verkn\xFCpfung auf einen Ordner, keine Datei.";
    return FolderRefusalText(path);
}

// The work's voices fit the stored bar count; otherwise the message that
// refuses the save, naming the first voice that does not.
std::string OverlongVoiceText(const TWork& work)
{
    const int v = FirstOverlongVoice(work);
    if (v < 0)
        return {};
    return "Speicherung abgebrochen! " + VoiceBarsClause(work, v) + "; eine Werkdatei h\xE4lt h\xF6"
        "chstens " + std::to_string(MaxStoredBars)
        + " Takte je Stimme. Bitte Takte l\xF6schen oder die Stimme teilen.";
}

// backupRefused: the backup could not be kept, which the message said.
TSaveResult WriteUserSave(
    const std::string& named, const std::function<bool(int fd)>& write, bool& backupRefused)
{
    backupRefused = false;
    // The backup goes beside the file a link names, where the save goes.
    const std::string path = PathText(FileNamedBy(FsPath(named)));
    const std::string backup = BackupPathOf(path);
    // The backup's name is a byte longer than the work's: beside a name of
    // the longest length the folder takes it cannot stand, and the work is
    // saved without it rather than not at all.
    const bool backupFits = FolderTakesName(FsPath(backup));
    if (!backupFits && ProgramSettings.FileBackup && FileExists(path))
        MainWindowHooks().warnung("Ohne Sicherungskopie gespeichert: der Name " + MessagePath(backup)
            + " w\xE4re zu lang.");
    if (ProgramSettings.FileBackup && backupFits && !path.empty() && !IsOwnBackup(path)) {
        std::error_code ec;
        if (NameTaken(backup) && !std::filesystem::remove(FsPath(backup), ec)) {
            MainWindowHooks().ShowConfirmationNotice("L\xF6schen der Sicherungskopie " + MessagePath(backup)
                + " nicht m\xF6glich! Speicherung abgebrochen!" + FailureReason(ec.value(), backup));
            backupRefused = true;
            return TSaveResult::Failed;
        }
        if (FileExists(path) && !KeepAsBackup(path, backup, ec)) {
            MainWindowHooks().ShowConfirmationNotice("Umbenennen in Sicherungskopie " + MessagePath(backup)
                + " nicht m\xF6glich! Speicherung abgebrochen!" + FailureReason(ec.value(), backup));
            backupRefused = true;
            return TSaveResult::Failed;
        }
    }
    return SaveToFileWith(named, write) ? TSaveResult::Saved : TSaveResult::Failed;
}

// The work as it will stand in the file, under the path it is saved to,
// handed to the file a piece at a time as it is written. bodySize: how
// many bytes followed the head, which the reduced form takes alike;
// backupRefused: a user save stopped at its backup, with its own message.
TSaveResult WriteWorkForSave(TWork& work, const std::string& storedPath, const std::string& target, bool autosave,
    size_t& bodySize, bool& preparationFailed, bool& backupRefused)
{
    TWorkHeader& h = work.Header;
    const std::string previousPath = h.FilePath;
    h.FilePath = storedPath;
    size_t headSize = 0;
    size_t written = 0;
    // A failure of the work's own writing (not of the file) is told apart,
    // for its own message.
    preparationFailed = false;
    const auto write = [&](int fd) {
        bool fileFailed = false;
        bool ok = false;
        try {
            ok = WriteWorkInPieces(work, fd, written, &headSize, fileFailed);
        } catch (...) {
            ok = false;
        }
        preparationFailed = !ok && !fileFailed;
        return ok;
    };
    TSaveResult result = TSaveResult::Failed;
    try {
        result = autosave ? (SaveToFileWith(target, write) ? TSaveResult::Saved : TSaveResult::Failed)
                          : WriteUserSave(target, write, backupRefused);
    } catch (...) {
        result = TSaveResult::Failed;
    }
    h.FilePath = previousPath;
    bodySize = written - std::min(written, headSize);
    return result;
}

// Step 2 of opening a work file: the cursor the work was saved with. The
// stored voice and last layout are zero-based.
void RestoreCursorFromHeader(TWork& work)
{
    const TWorkHeader& h = work.Header;
    const int voices = work.VoiceList.Count();
    TSystemZeilenListe& staves = work.ConceptSystemDef.Staves;
    Cursor.Stiak = h.CursorVoice;
    if (Cursor.Stiak > voices - 1) {
        Cursor.Stiak = voices - 1;
        if (!staves.Empty())
            staves[0]->Voice = Cursor.Stiak;
    }
    Cursor.Stiak = std::min(std::max(Cursor.Stiak, 0), voices - 1);
    const int bars = Cursor.Stiak >= 0 ? work.VoiceList[Cursor.Stiak]->Bars.Count() : 0;
    Cursor.Taak = std::max(0, std::min<int>(h.CursorBar, bars - 1));
    Cursor.LastLayout = std::max(0, std::min<int>(h.LastLayout, work.LayoutList.Count() - 1));
    Cursor.Elak = h.CursorElement;
    for (int i = staves.Count() - 1; i >= 0; --i)
        if (staves[i]->Voice >= voices)
            staves.Delete(i);
    Cursor.Syzeizeiger = 0;
    for (int i = 0; i < staves.Count(); ++i)
        if (staves[i]->Voice == Cursor.Stiak) {
            Cursor.Syzeizeiger = i;
            break;
        }
    if (Cursor.Stiak < 0) {
        Cursor.Syzeizeiger = 0;
        Cursor.Stiak = staves.Empty() ? -1 : staves[0]->Voice;
    }
    ProgramSettings.RememberDialogPages = h.RememberDialogPages;
}

bool OpenWorkFile(TWork& work, const std::string& path, bool backup)
{
    if (backup)
        MainWindowHooks().ShowMessage("Info: Die geladene Datei ist eine Backup-Datei!");
    Cursor.Taak = 0;
    if (!LoadWorkFile(path)) {
        MainWindowHooks().ShowMessage("Unbekanntes Dateiformat oder Schreibschutz");
        return false;
    }
    RestoreCursorFromHeader(work);
    return true;
}

void FormatImportedWork(TWork& work);

// What binds a header to its file and its elements does not pass to an
// imported work: it is anonymous, counts its own ids and starts at its top.
void ResetHeaderForImport(TWorkHeader& h)
{
    h.FilePath = AnonymousWorkPath;
    h.NextElementId = 0;
    h.CursorVoice = 0;
    h.CursorBar = 0;
    h.CursorElement = 0;
    h.LastLayout = 0;
}

bool OpenMusicXml(TWork& work, const std::string& path)
{
    Cursor.Taak = 0;
    if (!MainWindowHooks().ImportMusicXml(path)) {
        MainWindowHooks().ShowMessage("Interpretation von Dateiformat gescheitert!");
        return false;
    }
    FormatImportedWork(work);
    return true;
}

// Formats every imported bar and puts the cursor on the first staff.
void FormatImportedWork(TWork& work)
{
    // Set 2 is "Eingabe", the set of note entry.
    const uint8_t* formatSet = work.ParameterSet.FormatSetBytes(2);
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars)
            EditingHooks().FormatBar(bar.get(), formatSet);
    // With stems and beams set, the verses find their line clear of them
    // and the staves below make room for them.
    for (const auto& voice : work.VoiceList)
        KeepVersesClearOfNotes(*voice);
    MakeRoomForVerses(work.ConceptSystemDef);
    TSystemZeilenListe& staves = work.ConceptSystemDef.Staves;
    Cursor.Stiak = staves.Empty() ? 0 : staves[0]->Voice;
    Cursor.Syzeizeiger = 0;
    Cursor.Taak = work.Header.CursorBar;
    Cursor.Elak = 0;
    if (Cursor.Stiak > work.VoiceList.Count() - 1) {
        Cursor.Stiak = work.VoiceList.Count() - 1;
        if (!staves.Empty())
            staves[0]->Voice = Cursor.Stiak;
        Cursor.Syzeizeiger = 0;
        MainWindowHooks().ShowMessage("Eingetragene Stimme im Layoutbogen nicht verf\xFCgbar!");
    }
}

// Step 4 of opening: a cursor inside the work.
void ClampCursorToWork(TWork& work)
{
    const int voices = work.VoiceList.Count();
    if (Cursor.Stiak < 0 || Cursor.Stiak > voices - 1)
        Cursor.Stiak = voices - 1;
    if (Cursor.Stiak >= 0) {
        const int lastBar = work.VoiceList[Cursor.Stiak]->Bars.Count() - 1;
        if (Cursor.Taak >= lastBar)
            Cursor.Taak = std::max(0, lastBar);
    }
}

void ChooseKeyLayout(TWork& work)
{
    const int clef = (Cursor.Stiak >= 0 ? GetBar(Cursor.Stiak, Cursor.Taak)->Header.Clef : 0) & 0x3F;
    const bool tablature = clef >= 13 && clef <= 15;
    Modes.KeyLayout = work.ParameterSet.Stored[tablature ? TablatureKeyLayoutOffset : DefaultKeyLayoutOffset];
}

void ClearUndoAndRedo()
{
    ClearBufferList(UndoList(), true);
    ClearBufferList(RedoList(), true);
}

class THourglass {
public:
    explicit THourglass(bool on)
        : m_on(on)
    {
        if (m_on)
            MainWindowHooks().SetHourglass(true);
    }
    ~THourglass()
    {
        if (m_on)
            MainWindowHooks().SetHourglass(false);
    }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    bool m_on;
};

// At most limit bytes from the start of the file; false when it cannot be
// opened.
bool ReadFilePrefix(const std::string& path, size_t limit, TMemoryStream& head)
{
    const int fd = ::open(FsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    head.Data.resize(limit);
    size_t filled = 0;
    while (filled < head.Data.size()) {
        const ssize_t n = ::pread(fd, head.Data.data() + filled, head.Data.size() - filled, static_cast<off_t>(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
    }
    ::close(fd);
    head.Data.resize(filled);
    return true;
}

} // namespace

namespace {

// Whether no element stands before the one ahead of it in the concept
// view's order. The position decides that order wherever it differs, so
// each position is read once and the whole comparison runs only between
// elements at the same position: a pass over a large work costs a
// fraction of comparing every neighbour in full.
bool InConceptOrder(const TElementList& elements)
{
    double ahead = 0;
    for (int i = 0; i < elements.Count(); ++i) {
        const double position = GetElementPosition(elements[i]);
        if (i > 0 && (position < ahead || (position == ahead && CompareElementsInView(elements[i], elements[i - 1], -1) < 0)))
            return false;
        ahead = position;
    }
    return true;
}

} // namespace

bool SortBarsInConceptOrder(TWork& work)
{
    bool reordered = false;
    const auto before = [](TScoreElement* a, TScoreElement* b) { return CompareElementsInView(a, b, -1) < 0; };
    for (const auto& voice : work.VoiceList)
        for (const auto& bar : voice->Bars) {
            TElementList& elements = bar->Elements;
            if (!InConceptOrder(elements)) {
                elements.Sort(before);
                reordered = true;
            }
        }
    return reordered;
}

namespace {

void ReleaseReadBytes(TReadWork& read)
{
    read.File.Close();
    read.StoredBars = {};
}

// The steps every successful opening ends with; a work read from a work
// file names its file, whose bars the change baseline reads back and sums
// unless sorting the bars has moved elements away from where the file has
// them: the bars' stored lengths still spare the baseline holding the
// stream it writes whole.
void FinishOpening(TWork& work, const std::string& titlePath, bool withMainWindow, TReadWork* read = nullptr,
    TChangeBaselineAtOpen baseline = TChangeBaselineAtOpen::Take)
{
    if (SortBarsInConceptOrder(work) && read)
        read->File.Close();
    EditingHooks().ResetInputTemplate();
    ClampCursorToWork(work);
    if (withMainWindow)
        MainWindowHooks().SetCaption(
            std::string(ProgramTitle) + " - " + MessagePath(PathText(FsPath(titlePath).filename())));
    Cursor.CurrentLayout = -1;
    EditingHooks().SetEntryVariant(1);
    ChooseKeyLayout(work);
    MainWindowHooks().SetMusicFont(work.Header.MusicFont);
    Cursor.Elak = 0;
    MainWindowHooks().RefreshAfterOpen(std::clamp<int>(work.Header.SettingsValue1, 0, 255));
    MainWindowHooks().SetScoreZoom(static_cast<int>(Round(work.Header.ViewSettings.Zoom / 100.0 * 5)), 25);
    if (baseline == TChangeBaselineAtOpen::None) {
        // No baseline at all, rather than the previous work's: the work
        // counts as changed.
        work.Header.ChecksumBaseline = 0;
        work.BaselineDigest.reset();
    } else if (read)
        TakeChangeBaseline(
            work,
            [&](size_t offset, uint8_t* into, size_t size) { return read->File.ReadBack(offset, into, size); },
            read->File.Size(), read->StoredBars);
    else
        TakeChangeBaseline(work);
}

} // namespace

std::filesystem::path FsPath(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

bool LoadFileToStream(const std::string& path, TMemoryStream& stream, size_t limit)
{
    TReadBackFile file;
    return file.Read(FsPath(path), stream, false, limit);
}

namespace {

// A kept file is read this far at first; the stream reads the rest as it
// is read.
constexpr size_t FirstPieceOfKeptFile = size_t(1) << 20;

} // namespace

bool LoadNamedFile(const std::string& path, TMemoryStream& stream, std::string& problem, TReadBackFile* keep,
    size_t limit)
{
    TReadBackFile once;
    std::error_code ec;
    problem = NonFileRefusalText(path);
    if (!problem.empty())
        return false;
    if (!std::filesystem::exists(FsPath(path), ec))
        problem = "Die Datei " + Quoted(path) + " gibt es nicht.";
    else if (std::filesystem::file_size(FsPath(path), ec) > limit && !ec)
        problem = "Die Datei " + Quoted(path) + " ist zu gro\xDF, um gelesen zu werden.";
    else if (!(keep ? *keep : once)
                  .Read(FsPath(path), stream, keep != nullptr, limit, keep ? FirstPieceOfKeptFile : SIZE_MAX))
        problem = "Die Datei " + Quoted(path) + " kann nicht gelesen werden.";
    else
        return true;
    return false;
}

namespace {

// Why a work cannot be saved to a path a user named before anything is
// written; empty when it can be tried.
std::string NamedSaveRefusal(const std::string& path)
{
    if (IsReadOnlyFile(path))
        return WriteProtectedText(path);
    return SaveTargetRefusal(path);
}

std::string NamedSaveFailure(const std::string& path)
{
    return "Fehler beim Speichern aufgetreten! " + Quoted(path) + " konnte nicht geschrieben werden.";
}

} // namespace

std::string LastSaveFailureText(const std::string& path)
{
    const std::string reason = WriteErrorReason(path);
    return reason.empty() ? reason : reason.substr(1);
}

bool SaveStreamToFile(const TMemoryStream& stream, const std::string& path)
{
    return SaveToFileWith(path, [&](int fd) { return WriteAll(fd, stream.Data.data(), stream.Data.size()); });
}

bool StartSaveInBackground(
    const uint8_t* data, size_t size, const std::string& path, std::function<void(bool saved)> finished)
{
    return BackgroundSave().Start(data, size, path, std::move(finished));
}

bool SaveInBackgroundRunning()
{
    return BackgroundSave().Running();
}

void WaitForSaveInBackground()
{
    BackgroundSave().Wait();
}

bool SaveWorkToFile(TWork& work, const std::string& path)
{
    return SaveToFileWith(path, [&](int fd) {
        size_t written = 0;
        bool fileFailed = false;
        return WriteWorkInPieces(work, fd, written, nullptr, fileFailed);
    });
}

bool IsReservedWorkPath(const std::string& path)
{
    const std::string upper = UpperAscii(path);
    return upper.find("AUTOSAVE") != std::string::npos || upper.find("ANONYMUS") != std::string::npos;
}

bool IsReadOnlyFile(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(FsPath(path), ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return false;
    return (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
}

std::string AutosaveFilePath()
{
    return PathText(FsPath(ProgramSettings.AutosaveFolder) / AutosaveFileName);
}

void DeleteAutosaveFile()
{
    // A copy still being written would stand again after the deletion.
    WaitForSaveInBackground();
    std::error_code ec;
    std::filesystem::remove(FsPath(AutosaveFilePath()), ec);
}

namespace {

// The header of a work file of the current format; false when the file
// cannot be read as one.
bool ReadStoredHeader(const std::string& file, TWorkHeader& header)
{
    // The header lies well within the first bytes.
    constexpr size_t HeaderPrefix = size_t(1) << 20;
    TMemoryStream head;
    if (!FileExists(file) || !ReadFilePrefix(file, HeaderPrefix, head))
        return false;
    const int version = ProbeFileVersion(head);
    if (version < FirstCurrentWorkFileVersion || version > CurrentWorkFileVersion)
        return false;
    try {
        ReadWorkHeader(head, header);
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

// The work a file holds, read into a work of its own without a message;
// false when it cannot be read.
bool ReadWorkQuietly(const std::string& file, TWork& work)
{
    TMemoryStream stream;
    size_t damagedAt = 0;
    try {
        return LoadFileToStream(file, stream) && LoadWork(work, stream, true, &damagedAt);
    } catch (...) {
        return false;
    }
}

} // namespace

std::string StoredWorkPath(const std::string& file)
{
    TWorkHeader header;
    return ReadStoredHeader(file, header) ? header.FilePath : std::string();
}

bool WorkFileHoldsAutosaveCopy(const std::string& copy, const std::string& workFile)
{
    TWorkHeader copyHeader;
    TWorkHeader workHeader;
    if (ReadStoredHeader(copy, copyHeader) && ReadStoredHeader(workFile, workHeader)
        && copyHeader.SaveCounter < workHeader.SaveCounter)
        return true;
    TWork copied;
    TWork saved;
    if (!ReadWorkQuietly(copy, copied) || !ReadWorkQuietly(workFile, saved))
        return false;
    // Where the cursor stood is stamped by every write and is no change of
    // the work.
    copied.Header.CursorVoice = saved.Header.CursorVoice;
    copied.Header.CursorBar = saved.Header.CursorBar;
    copied.Header.CursorElement = saved.Header.CursorElement;
    copied.Header.LastLayout = saved.Header.LastLayout;
    return ComputeWorkDigest(copied) == ComputeWorkDigest(saved);
}

bool WorkFileSavedSinceAutosaveCopy(const std::string& copy, const std::string& workFile)
{
    TWorkHeader copyHeader;
    TWorkHeader workHeader;
    return ReadStoredHeader(copy, copyHeader) && ReadStoredHeader(workFile, workHeader)
        && copyHeader.SaveCounter == workHeader.SaveCounter;
}

TSaveResult SaveWork(const std::string& path, bool overwriteWithoutAsking, bool autosave)
{
    TWork& work = CurrentWork();
    TMainWindowHooks& ui = MainWindowHooks();
    const std::string target = autosave ? AutosaveFilePath() : path;
    if (IsReadOnlyFile(target)) {
        ui.ShowMessage(WriteProtectedText(target));
        return TSaveResult::Failed;
    }
    if (!autosave && IsReservedWorkPath(path)) {
        ui.ShowMessage(
            "Dateiname ist reserviert! Datei mit anderem Namen abspeichern (\"Speichern unter\")!");
        return TSaveResult::Failed;
    }
    // A voice the file cannot hold whole is refused before anything is
    // written: the file would open with the voice empty. An autosave tick
    // is refused without a message; its status line says it failed.
    if (const std::string refusal = OverlongVoiceText(work); !refusal.empty()) {
        if (!autosave)
            ui.ShowMessage(refusal);
        return TSaveResult::Failed;
    }
    if (const std::string refusal = SaveTargetRefusal(target); !refusal.empty()) {
        ui.ShowMessage("Fehler beim Speichern aufgetreten! " + refusal);
        return TSaveResult::Failed;
    }
    ui.warnung(autosave ? std::string("AUTOSAVE aktiv") : "Speichern von Werk " + MessagePath(path));

    // An autosave copy is no save of the open work: what it stamps into the
    // header (save date, cursor, save counter) goes into the copy only, so
    // change detection still sees the work as it was.
    std::optional<TAutosaveStamps> unstamped;
    if (autosave)
        unstamped.emplace(work);
    work.Header.FixedWords = { 185, 409, 55, 10, 2466, 0 };
    StoreCursorInHeader(work);
    const std::string storedPath = autosave ? work.Header.FilePath : path.substr(0, MaxWorkPathLength);
    // The save counter counts files written.
    const uint16_t saveCounter = work.Header.SaveCounter;
    if (NameTaken(target) && !overwriteWithoutAsking
        && !ui.AskYesNo("Datei existiert bereits! \xDC"
                        "berschreiben?")) {
        if (unstamped)
            unstamped->Restore(work);
        work.Header.SaveCounter = saveCounter;
        return TSaveResult::Cancelled;
    }
    // Written to the file as it is serialised: a large work never lies in
    // memory whole beside its model.
    size_t bodySize = 0;
    bool preparationFailed = false;
    bool backupRefused = false;
    const TSaveResult result
        = WriteWorkForSave(work, storedPath, target, autosave, bodySize, preparationFailed, backupRefused);
    if (unstamped)
        unstamped->Restore(work);
    if (result == TSaveResult::Failed) {
        work.Header.SaveCounter = saveCounter;
        if (preparationFailed)
            ui.ShowMessage("Aufbereitung der Daten zur Speicherung nicht erfolgreich!");
        else if (!backupRefused)
            ui.ShowMessage("Fehler beim Speichern aufgetreten!" + WriteErrorReason(target));
        return result;
    }
    if (!autosave) {
        // Only the stored field is cut; the next save must go to the same file.
        work.Header.FilePath = path;
        TakeChangeBaselineAfterSave(work, bodySize);
    }
    return result;
}

bool LoadWorkFile(const std::string& path)
{
    TWork& work = CurrentWork();
    TNoUpdateScope noUpdate;
    bool ok = false;
    if (!FileExists(path)) {
        MainWindowHooks().ShowMessage("Werkdatei nicht gefunden! \xD6"
                                      "ffnen abgebrochen!");
    } else {
        TMemoryStream stream;
        try {
            ok = LoadFileToStream(path, stream);
            // Nothing reads the bytes again once the work is built from them.
            stream.DropsReadBytes = true;
            ok = ok && LoadWork(work, stream, false, StandardParameterSet());
        } catch (...) {
            ok = false;
        }
        if (ok) {
            work.Header.FilePath = path.substr(0, MaxWorkPathLength);
        } else {
            MainWindowHooks().ShowMessage("Daten\xFC"
                                          "bernahme von Werkdatei nicht erfolgreich!");
            work.Header.FilePath = AnonymousWorkPath;
        }
    }
    return ok;
}

bool IsMusicXmlPath(const std::string& path)
{
    const std::string ext = ExtensionKey(path);
    return ext == "XML" || ext == "MUSICXML";
}

bool OpenWork(const std::string& path, bool withMainWindow)
{
    TWork& work = CurrentWork();
    THourglass hourglass(withMainWindow);
    const std::string ext = ExtensionKey(path);
    bool ok = true;
    // A file that is not read lends the empty work only its name for the
    // caption, never its path.
    bool titleFromFile = false;
    if (ext == "MVD" || ext == "~MVD")
        ok = OpenWorkFile(work, path, ext == "~MVD");
    else if (IsMusicXmlPath(path))
        ok = OpenMusicXml(work, path);
    else
        titleFromFile = true;
    ClearUndoAndRedo();
    if (!ok) {
        work.Header.FilePath = AnonymousWorkPath;
        ClampCursorToWork(work);
        Cursor.CurrentLayout = -1;
        return false;
    }

    FinishOpening(work, titleFromFile ? path : work.Header.FilePath, withMainWindow);
    return true;
}

namespace {

// Why an opening failed: the lead sentence of the file kind and the reason
// that names the file.
void ReportOpenFailure(const std::string& lead, const std::string& reason)
{
    MainWindowHooks().ShowMessage(lead + " " + reason);
}

// What a work file may hold beyond its bars (head, layouts with their
// pictures, memory slots), what one bar may take at the most, and the size
// up to which a file is read whole without looking at its head first.
constexpr uint64_t WorkHeadAllowance = uint64_t(256) << 20;
constexpr uint64_t BarAllowance = uint64_t(1) << 20;
// Files of older versions were far smaller.
constexpr uint64_t OlderWorkAllowance = uint64_t(512) << 20;
// The head and the voice headers lie within this many bytes.
constexpr size_t WorkHeadPrefix = size_t(64) << 20;

// A large work file is read whole only when its head allows its size: the
// head and the voice headers are read first, and a file that is no work
// file, or far larger than the bars they declare could fill, is refused
// before the rest is read. The reason naming the file; empty to read on.
std::string WorkFileSizeRefusal(const std::string& path)
{
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(FsPath(path), ec);
    if (ec || size <= WorkHeadAllowance)
        return {};
    TMemoryStream head;
    if (!ReadFilePrefix(path, static_cast<size_t>(std::min<uint64_t>(size, WorkHeadPrefix)), head))
        return {};
    const std::string named = "Die Datei " + Quoted(path);
    const int version = ProbeFileVersion(head);
    if (version == 0)
        return named + " ist keine Melvard-Werkdatei.";
    uint64_t allowed = OlderWorkAllowance;
    if (version >= FirstCurrentWorkFileVersion && version <= CurrentWorkFileVersion) {
        uint64_t bars = 0;
        try {
            TWorkHeader header;
            ReadWorkHeader(head, header);
            for (int n = header.VoiceCount; n > 0; --n) {
                TVoice voice;
                ReadVoiceHeader(head, voice);
                bars += static_cast<uint64_t>(std::max<int32_t>(0, voice.Header.RecordedBarCount));
            }
        } catch (const EReadError&) {
            return named + " ist ab Byte " + std::to_string(head.Position) + " besch\xE4" "digt.";
        }
        allowed = WorkHeadAllowance + bars * BarAllowance;
    }
    if (size <= allowed)
        return {};
    return named + " ist mit " + std::to_string(size >> 20) + " MB weit gr\xF6\xDF" "er, als ihr Kopf angibt, und wird nicht gelesen.";
}

bool ReadWorkFileWhole(const std::string& path, TMemoryStream& stream, TWork& scratch, TStoredBars& storedBars)
{
    const std::string lead = "Daten\xFC" "bernahme von Werkdatei nicht erfolgreich!";
    const int version = ProbeFileVersion(stream);
    if (version == 0) {
        ReportOpenFailure(lead, "Die Datei " + Quoted(path) + " ist keine Melvard-Werkdatei.");
        return false;
    }
    if (version > CurrentWorkFileVersion) {
        ReportOpenFailure(lead,
            "Die Datei " + Quoted(path) + " hat die Werkdatei-Version " + std::to_string(version)
                + ", die dieses Programm nicht liest.");
        return false;
    }
    stream.Position = 0;
    // The baseline reads the bars back from the file: the bytes can go as
    // the work is built from them (a stream reading on from the file reuses
    // its memory instead).
    stream.DropsReadBytes = true;
    size_t damagedAt = 0;
    bool ok = false;
    try {
        ok = LoadWork(scratch, stream, false, StandardParameterSet(), &damagedAt, &storedBars);
    } catch (...) {
        damagedAt = stream.Offset();
        ok = false;
    }
    stream.StopReadingOn();
    if (!ok)
        ReportOpenFailure(
            lead, "Die Datei " + Quoted(path) + " ist ab Byte " + std::to_string(damagedAt) + " besch\xE4" "digt.");
    return ok;
}

bool ImportMusicXmlWhole(const std::string& path, TWork& work, TWork& scratch)
{
    // An import fills only voices, bars and the staves of the concept
    // sheet: the work's playback options, fonts and view settings and the
    // sheet's own settings (clef and key at line starts, ...) stay those
    // of the open work, as when the import ran into it directly.
    scratch.Header = work.Header;
    ResetHeaderForImport(scratch.Header);
    AssignSystemDef(&scratch.ConceptSystemDef, &work.ConceptSystemDef);
    scratch.ConceptSystemDef.Staves.Clear();
    TActiveWorkScope scope(scratch);
    bool ok = false;
    try {
        ok = MainWindowHooks().ImportMusicXml(path);
    } catch (...) {
        ok = false;
    }
    if (!ok)
        ReportOpenFailure("Interpretation von Dateiformat gescheitert!",
            "Die Datei " + Quoted(path) + " ist keine lesbare MusicXML-Datei.");
    return ok;
}

// A work needs a voice to be edited: the one voice of one empty 4/4 bar
// and its concept staff that a new work starts with.
void AddFirstVoice(TWork& work)
{
    TActiveWorkScope scope(work);
    TVoice* voice = work.VoiceList.Add(CreateVoice());
    ResetVoice(voice);
    voice->Header.OwnIndex = 0;
    TBar* bar = voice->Bars.Add(CreateBar());
    ClearBar(bar);
    bar->BarIndex = 0;
    bar->VoiceIndex = 0;
    bar->Header.SectionFlags = 7;
    bar->Header.Numerator = 4;
    bar->Header.Denominator = 4;
    bar->Header.NominalLength = static_cast<uint16_t>(NominalBarLength(4, 4));
    work.ConceptSystemDef.Staves.Clear();
    work.ConceptSystemDef.Staves.Add(CreateNewVoiceStaff(0));
}

} // namespace

bool IsFolderPath(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(FsPath(path), ec);
}

std::string FolderRefusalText(const std::string& path)
{
    return WriteFailureText(EISDIR, path);
}

std::string NonFileRefusalText(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(FsPath(path), ec);
    if (path.empty() || ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
        return {};
    if (std::filesystem::is_directory(status))
        return FolderRefusalText(path);
    return Quoted(path) + " ist keine gew\xF6hnliche Datei.";
}

bool IsOpenableWorkPath(const std::string& path)
{
    const std::string ext = ExtensionKey(path);
    return ext == "MVD" || ext == "~MVD" || IsMusicXmlPath(path);
}

std::string OpenRefusalText(const std::string& path)
{
    if (std::string refusal = NonFileRefusalText(path); !refusal.empty())
        return refusal;
    if (!IsOpenableWorkPath(path))
        return "Die Datei " + Quoted(path)
            + " ist kein Werk: \x84\xD6" "ffnen\x93 liest Melvard-Werke (*.mvd, *.~mvd) und MusicXML-Dateien "
              "(*.xml, *.musicxml). MIDI- und capella-Dateien kommen \xFC" "ber \x84Stimme/Importieren...\x93 ins Werk.";
    return {};
}

TReadWork::TReadWork() = default;
TReadWork::~TReadWork() = default;

bool ReadWorkWhole(const std::string& path, TReadWork& read, bool withMainWindow)
{
    read.Work.reset();
    read.File.Close();
    read.StoredBars = {};
    if (const std::string refusal = OpenRefusalText(path); !refusal.empty()) {
        MainWindowHooks().ShowMessage(refusal);
        return false;
    }
    const std::string ext = ExtensionKey(path);
    const bool workFile = ext == "MVD" || ext == "~MVD";
    const std::string lead = workFile ? std::string("Daten\xFC" "bernahme von Werkdatei nicht erfolgreich!")
                                      : std::string("Interpretation von Dateiformat gescheitert!");
    if (!FileExists(path)) {
        ReportOpenFailure(workFile ? std::string("Werkdatei nicht gefunden! \xD6" "ffnen abgebrochen!") : lead,
            "Die Datei " + Quoted(path) + " gibt es nicht.");
        return false;
    }
    THourglass hourglass(withMainWindow);
    if (const std::string refusal = workFile ? WorkFileSizeRefusal(path) : std::string(); !refusal.empty()) {
        ReportOpenFailure(lead, refusal);
        return false;
    }
    TMemoryStream stream;
    if (std::string problem; !LoadNamedFile(path, stream, problem, &read.File)) {
        ReportOpenFailure(lead, problem);
        return false;
    }
    if (stream.Data.empty()) {
        ReportOpenFailure(lead, "Die Datei " + Quoted(path) + " ist leer.");
        return false;
    }
    TWork& work = CurrentWork();
    auto scratch = std::make_unique<TWork>();
    // Fields of the parameter set that files never carry keep their values.
    scratch->ParameterSet = work.ParameterSet;
    const bool ok = workFile ? ReadWorkFileWhole(path, stream, *scratch, read.StoredBars)
                             : ImportMusicXmlWhole(path, work, *scratch);
    if (!ok)
        return false;
    read.Work = std::move(scratch);
    read.Path = path;
    read.FromWorkFile = workFile;
    if (read.StoredBars.Voices.empty())
        read.File.Close();
    return true;
}

void ReplaceOpenWork(TReadWork& read, bool withMainWindow, TChangeBaselineAtOpen baseline)
{
    if (!read.Work)
        return;
    RaiseWorkGeneration();
    if (read.FromWorkFile && ExtensionKey(read.Path) == "~MVD")
        MainWindowHooks().ShowMessage("Info: Die geladene Datei ist eine Backup-Datei!");
    TWork& work = CurrentWork();
    TWork& opened = *read.Work;
    THourglass hourglass(withMainWindow);
    Cursor.Taak = 0;
    FreeAllVoices(work);
    const bool slotsFromFile = read.FromWorkFile && opened.Header.WorkFileVersion >= 15;
    work.Header = std::move(opened.Header);
    work.VoiceList.TakeAll(opened.VoiceList);
    std::swap(work.LayoutList, opened.LayoutList);
    std::swap(work.ConceptSystemDef, opened.ConceptSystemDef);
    work.ParameterSet = opened.ParameterSet;
    if (slotsFromFile)
        std::swap(work.MemorySlots, opened.MemorySlots);
    read.Work.reset();
    ClearUndoAndRedo();
    if (work.VoiceList.Empty())
        AddFirstVoice(work);
    if (read.FromWorkFile) {
        work.Header.FilePath = read.Path;
        RestoreCursorFromHeader(work);
    } else {
        FormatImportedWork(work);
    }
    FinishOpening(work, read.FromWorkFile ? read.Path : work.Header.FilePath, withMainWindow, &read, baseline);
    ReleaseReadBytes(read);
}

bool OpenWorkWhole(const std::string& path, bool withMainWindow, TChangeBaselineAtOpen baseline)
{
    TReadWork read;
    if (!ReadWorkWhole(path, read, withMainWindow))
        return false;
    ReplaceOpenWork(read, withMainWindow, baseline);
    return true;
}

std::string WriteProtectedText(const std::string& path)
{
    return "Die Datei " + MessagePath(path)
        + " oder das Verzeichnis ist schreibgesch\xFCtzt! Bitte Schreibschutz entfernen oder Datei mit "
          "anderem Namen abspeichern (\"Speichern unter\")!";
}

bool SaveWorkStreamToFile(const TMemoryStream& stream, const std::string& path, std::string& problem)
{
    problem = NamedSaveRefusal(path);
    if (!problem.empty())
        return false;
    if (!SaveStreamToFile(stream, path)) {
        problem = NamedSaveFailure(path);
        return false;
    }
    return true;
}

bool SaveWorkToNamedFile(TWork& work, const std::string& path, std::string& problem)
{
    problem = OverlongVoiceText(work);
    if (problem.empty())
        problem = NamedSaveRefusal(path);
    if (!problem.empty())
        return false;
    if (!SaveWorkToFile(work, path)) {
        problem = NamedSaveFailure(path);
        return false;
    }
    return true;
}

void InsertNewVoice(int index)
{
    TWork& work = ActiveWork();
    TVoice* voice = work.VoiceList.Insert(index, CreateVoice());
    work.ConceptSystemDef.Staves.Insert(index, CreateNewVoiceStaff(work.VoiceList.IndexOf(voice)));
}

std::unique_ptr<TStaffEntry> CreateNewVoiceStaff(int voice)
{
    auto staff = std::make_unique<TStaffEntry>();
    staff->Voice = voice;
    staff->Setting2 = 1;
    staff->Distance = 700;
    staff->Byte6 = 1;
    staff->LineHeight = 20;
    std::fill(staff->Sizes.begin(), staff->Sizes.begin() + 12, uint16_t(100));
    staff->CueSize = 60;
    return staff;
}

} // namespace mvd
