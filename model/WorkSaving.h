// Moving the current work between memory and disk: saving (user saves,
// Save As and the autosave copy), opening by file kind, and the disk access
// every file of the model shares. Files are read whole into memory streams
// and written through a temporary file that replaces the target only once
// it is complete, so a failed or interrupted save never harms the previous
// file.
#pragma once

#include "ReadBackFile.h"
#include "WorkFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mvd {

class TMemoryStream;
struct TStaffEntry;
struct TWork;

enum class TSaveResult {
    Saved,
    Cancelled, // the user declined to overwrite an existing file; nothing written
    Failed,
};

inline constexpr const char* AutosaveFileName = "autosave.mvd";

// The path texts of the model are UTF-8.
std::filesystem::path FsPath(const std::string& path);

// The whole file; false when it cannot be read, is no regular file (nothing
// is read from a folder, pipe or device) or holds more than limit bytes.
bool LoadFileToStream(const std::string& path, TMemoryStream& stream, size_t limit = SIZE_MAX);
// The same for a file a user named: false with the reason that names the
// file in problem (a folder, a pipe or device, missing, unreadable, too
// large; Windows-1252). keep, given, holds the file open for reading parts
// of it back, and the stream then holds only the first bytes of a large
// file and reads on from it as it is read (TMemoryStream::ReadOnFrom).
bool LoadNamedFile(const std::string& path, TMemoryStream& stream, std::string& problem, TReadBackFile* keep = nullptr,
    size_t limit = SIZE_MAX);
// Larger than any MIDI file the program reads (the import, the MIDI data).
constexpr size_t MaxMidiFileSize = size_t(64) << 20;
// Writes the stream to a temporary file beside the target, flushes it to the
// disk and renames it over the target; false (target untouched) on failure.
bool SaveStreamToFile(const TMemoryStream& stream, const std::string& path);
// The same for size bytes at data, on a thread of its own: the caller goes
// on at once and keeps the bytes where they are, untouched, until the save
// has ended. finished runs on that thread with the result once the file
// stands or the save failed. One such save runs at a time: false, nothing
// started, while one runs. Every other save of the program and
// DeleteAutosaveFile wait for it first, so that it never overtakes them.
bool StartSaveInBackground(
    const uint8_t* data, size_t size, const std::string& path, std::function<void(bool saved)> finished);
bool SaveInBackgroundRunning();
// Returns once no save runs in the background.
void WaitForSaveInBackground();
// Why the last save or SaveStreamToFile failed, for the file the path
// names: one sentence (WriteFailureText), empty when the system gave no
// reason.
std::string LastSaveFailureText(const std::string& path);
// The same for the work written in full, handed to the file a piece at a
// time while it is written, so that it never lies in memory whole beside
// the work: the same bytes as WriteWork gives.
bool SaveWorkToFile(TWork& work, const std::string& path);

// Reserved for the program's own use: the autosave copy and the path of a
// work never saved.
bool IsReservedWorkPath(const std::string& path);
// The file has the read-only attribute (no write permission for its owner).
bool IsReadOnlyFile(const std::string& path);

// The autosave copy in the autosave folder of the program settings.
std::string AutosaveFilePath();
void DeleteAutosaveFile();
// The work's path a work file of the current format stores in its header
// (for the autosave copy: the work it was taken of); empty when the file
// cannot be read as one.
std::string StoredWorkPath(const std::string& file);
// Whether the work file holds everything the autosave copy holds: both hold
// the same work (as change detection compares a work, the cursor aside),
// or the copy's save counter lies below the file's, so the work was saved
// after the copy was written. A file's time says nothing: a copy or a sync
// tool touches it. False when either file cannot be read.
bool WorkFileHoldsAutosaveCopy(const std::string& copy, const std::string& workFile);
// Whether the work file was saved once more since the save the copy's work
// came from, as when another run saved it after a crash: their save
// counters are equal (a copy counts the save it would be), so each may hold
// changes the other lacks. False when either file cannot be read.
bool WorkFileSavedSinceAutosaveCopy(const std::string& copy, const std::string& workFile);

// Saves the current work. A user save goes to path, keeps the previous file
// as ".~mvd" when the file-backup setting is on, and afterwards counts the
// work as unchanged and takes path as the work's path. An autosave writes the
// autosave copy whatever path says and changes neither.
TSaveResult SaveWork(const std::string& path, bool overwriteWithoutAsking, bool autosave);

// Reads a work file into the released current work; on success the work
// takes the path. False when the file is missing or its contents could not
// be taken over whole; the partial work is then left without a path.
bool LoadWorkFile(const std::string& path);

// Uncompressed MusicXML by its extension: ".xml" or ".musicxml", in any
// case. The compressed ".mxl" is not read.
bool IsMusicXmlPath(const std::string& path);

// Opens the file as the current work by its extension (".mvd", ".~mvd",
// MusicXML; any other gives the empty work); the caller has released the
// previous work. Restores the cursor stored in the work, empties the undo
// and redo lists and takes the change baseline. withMainWindow: the main
// window shows the hourglass and takes the caption.
bool OpenWork(const std::string& path, bool withMainWindow = true);
// A path that names a folder.
bool IsFolderPath(const std::string& path);
// "... ist ein Ordner, keine Datei." naming the path (Windows-1252).
std::string FolderRefusalText(const std::string& path);
// Why a path is not read as a file before anything is opened: the folder
// text, or for a pipe, socket or device "... ist keine gew\xF6hnliche
// Datei." (Windows-1252). Empty for a regular file and for a path that
// names nothing.
std::string NonFileRefusalText(const std::string& path);
// What the open command reads: work files, their backups and MusicXML.
bool IsOpenableWorkPath(const std::string& path);
// Why the open command refuses the path before reading anything: a folder,
// or a kind of file it does not read (capella and MIDI files come in
// through their import commands). Empty when the file can be tried.
std::string OpenRefusalText(const std::string& path);

// A file read whole into a work of its own, waiting to replace the open
// work.
struct TReadWork {
    TReadWork();
    ~TReadWork();
    TReadWork(const TReadWork&) = delete;
    TReadWork& operator=(const TReadWork&) = delete;
    std::unique_ptr<TWork> Work;
    std::string Path;
    bool FromWorkFile = false; // else imported from MusicXML
    // The work file, held open until the change baseline has read back
    // its bars (see TStoredBars), and where they lie in it.
    TReadBackFile File;
    TStoredBars StoredBars;
};

// Reads a work file or MusicXML file whole into read.Work, touching
// nothing of the open work (a MusicXML import fills the scratch work it is
// lent). False with one message that names the file and says why: refused
// kind or folder, missing, unreadable, empty, not a work file, a version
// this program does not read, damaged at a byte, not interpretable.
bool ReadWorkWhole(const std::string& path, TReadWork& read, bool withMainWindow = true);
// Whether opening takes the change baseline. A tool that converts or
// renders a work and never asks whether it changed takes none, sparing a
// pass over the whole work; its work then counts as changed.
enum class TChangeBaselineAtOpen { Take, None };
// Makes the read work the open work: the old one is released, undo and
// redo are emptied, the cursor is restored and the change baseline taken.
// A work without voices gets the one voice of one bar a new work has. The
// work keeps the whole path in memory.
void ReplaceOpenWork(TReadWork& read, bool withMainWindow = true,
    TChangeBaselineAtOpen baseline = TChangeBaselineAtOpen::Take);
// Both steps: on failure the open work, its path, undo and redo stay
// exactly as they were.
bool OpenWorkWhole(const std::string& path, bool withMainWindow = true,
    TChangeBaselineAtOpen baseline = TChangeBaselineAtOpen::Take);

// Sorts every bar in the order the concept view draws it. The views draw
// bars sorted; opening sorts them before the change baseline is taken, so
// that showing the work changes nothing. True when any bar was reordered.
bool SortBarsInConceptOrder(TWork& work);

// A work file written where a user named it, under the rule every save of
// the program keeps: a file without write permission for its owner is
// never replaced. False with the program's message in problem
// (Windows-1252).
bool SaveWorkStreamToFile(const TMemoryStream& stream, const std::string& path, std::string& problem);
// The same for the work, written a piece at a time (SaveWorkToFile).
bool SaveWorkToNamedFile(TWork& work, const std::string& path, std::string& problem);
// The message of a save refused for a write-protected file.
std::string WriteProtectedText(const std::string& path);

// An empty voice at the index (appended when beyond the last voice) and a
// staff showing it in the concept sheet.
void InsertNewVoice(int index);
// The concept-sheet staff a new voice gets.
std::unique_ptr<TStaffEntry> CreateNewVoiceStaff(int voice);

} // namespace mvd
