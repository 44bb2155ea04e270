// Moving the current work between memory and disk: saving (user saves,
// Save As and the autosave copy), opening by file kind, and the disk access
// every file of the model shares. Files are read whole into memory streams
// and written through a temporary file that replaces the target only once
// it is complete, so a failed or interrupted save never harms the previous
// file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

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

// The whole file; false when it cannot be read.
bool LoadFileToStream(const std::string& path, TMemoryStream& stream);
// Writes the stream to a temporary file beside the target, flushes it to the
// disk and renames it over the target; false (target untouched) on failure.
bool SaveStreamToFile(const TMemoryStream& stream, const std::string& path);

// Reserved for the program's own use: the autosave copy and the path of a
// work never saved.
bool IsReservedWorkPath(const std::string& path);
// The file has the read-only attribute (no write permission for its owner).
bool IsReadOnlyFile(const std::string& path);

// The autosave copy in the autosave folder of the program settings.
std::string AutosaveFilePath();
void DeleteAutosaveFile();

// Saves the current work. A user save goes to path, keeps the previous file
// as ".~mvd" when the file-backup setting is on, and afterwards counts the
// work as unchanged and takes path as the work's path. An autosave writes the
// autosave copy whatever path says and changes neither.
TSaveResult SaveWork(const std::string& path, bool overwriteWithoutAsking, bool autosave);

// Reads a work file into the released current work; on success the work
// takes the path. False when the file is missing or its contents could not
// be taken over whole; the partial work is then left without a path.
bool LoadWorkFile(const std::string& path);

// Opens the file as the current work by its extension (".mvd", ".~mvd",
// ".xml"; any other gives the empty work); the caller has released the
// previous work. Restores the cursor stored in the work, empties the undo
// and redo lists and takes the change baseline. withMainWindow: the main
// window shows the hourglass and takes the caption.
bool OpenWork(const std::string& path, bool withMainWindow = true);
// Opens a work file or MusicXML file as the current work only when it can be
// read whole: the file goes into a scratch work first (a MusicXML import
// fills the active work it is lent). On failure the message is shown and
// the open work, its path, undo and redo stay exactly as they were; on
// success the work keeps the whole path in memory. Other extensions open
// the empty work as OpenWork does.
bool OpenWorkWhole(const std::string& path, bool withMainWindow = true);

// Sorts every bar in the order the concept view draws it. The views draw
// bars sorted; opening sorts them before the change baseline is taken, so
// that showing the work changes nothing.
void SortBarsInConceptOrder(TWork& work);

// An empty voice at the index (appended when beyond the last voice) and a
// staff showing it in the concept sheet.
void InsertNewVoice(int index);
// The concept-sheet staff a new voice gets.
std::unique_ptr<TStaffEntry> CreateNewVoiceStaff(int voice);

} // namespace mvd
