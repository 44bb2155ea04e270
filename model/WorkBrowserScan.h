// The work browser's scan, without Qt: the folders below a base path are
// listed breadth-first, then each work file found is read into a scratch
// work, one step at a time, so that the window driving it stays live
// between steps and can stop it. The open work is never touched.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

namespace mvd {

struct TBrowsedVoice {
    std::string Name; // Windows-1252, as the work stores it
    std::string Instrument;
    std::array<std::string, 5> Categories;
    int32_t DateCreated = 0; // day numbers
    int32_t DateChanged = 0;
    int BarCount = 0;
};

// One file found (TMVDinfo): the path as reached from the base path, its
// folder with a trailing "/", and what reading it gave.
struct TBrowsedWork {
    std::string Path;
    std::string Folder;
    std::string FileName;
    std::time_t Modified = 0;
    bool Read = false;
    std::string Title;
    std::vector<TBrowsedVoice> Voices;
    std::vector<std::string> Layouts;
};

// Files above this size are counted and never read.
inline constexpr int64_t MaxBrowsedFileSize = int64_t { 1 } << 30;

class TWorkBrowserScan {
public:
    // Forgets the last scan and starts listing basePath (and, with
    // subfolders, every folder below it; a linked folder is followed, but
    // each real folder is listed once).
    void Start(const std::string& basePath, bool subfolders);
    // Lists one folder or reads one file. False once nothing is left.
    bool Step();
    // The scan ends before its next step.
    void Stop() { m_phase = TPhase::Done; }
    bool Running() const { return m_phase != TPhase::Done; }
    // True once every folder is listed: Files() then holds every file.
    bool Listed() const { return m_phase == TPhase::Reading || (m_phase == TPhase::Done && m_listed); }
    // Index of the next file to read; the files before it are read.
    size_t NextFile() const { return m_next; }
    const std::vector<TBrowsedWork>& Files() const { return m_files; }

private:
    enum class TPhase { Listing, Reading, Done };
    void ListFolder(const std::string& folder);
    void ReadFile(TBrowsedWork& file);

    TPhase m_phase = TPhase::Done;
    bool m_subfolders = false;
    bool m_listed = false;
    std::vector<std::string> m_folders;
    size_t m_folder = 0;
    std::set<std::string> m_seen; // canonical paths of the folders queued
    std::vector<TBrowsedWork> m_files;
    size_t m_next = 0;
};

// True for names ending in ".mvd", in any case.
bool IsWorkFileName(const std::string& name);
// "DD.MM.YYYY" of a day number (0 = 30.12.1899); empty from 1.1.3000 on.
std::string DayNumberText(int32_t day);
// The local date of a file time as "DD.MM.YYYY".
std::string FileDateText(std::time_t time);

} // namespace mvd

namespace mvd {

// Writes the category list (Windows-1252 names) as UTF-8 lines ended by LF,
// replacing the file whole or not at all. False when it cannot be written.
bool WriteCategoryFile(const std::string& path, const std::vector<std::string>& categories);

} // namespace mvd
