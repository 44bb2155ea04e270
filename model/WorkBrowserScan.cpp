/*
 * Scans a folder tree for work files in small steps. Start resets all state and queues the base
 * folder. Each Step then lists one folder or reads one file, returning true until nothing is left.
 * Listing runs breadth-first by appending subfolders to m_folders, and canonical paths in m_seen
 * keep a folder reached twice, for example through a link, from being listed again. Each file is
 * loaded into a scratch work with messages silenced, and its title, voices and layouts are copied
 * into its entry. The file also holds helpers for date text and for writing a category file.
 */
#include "WorkBrowserScan.h"

#include "Cp1252.h"
#include "Hooks.h"
#include "Layout.h"
#include "MemoryStream.h"
#include "Voice.h"
#include "Work.h"
#include "WorkFile.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace mvd {

namespace {

// Reading a damaged file may report through the message hook; a scan
// shows nothing, so the hook is silenced for one read.
class TSilencedMessages {
public:
    // std::exchange puts in a no-op handler and keeps the old one. The destructor restores it even
    // when loading throws.
    TSilencedMessages()
        : m_saved(std::exchange(MainWindowHooks().ShowMessage, [](const std::string&) {}))
    {
    }
    ~TSilencedMessages() { MainWindowHooks().ShowMessage = std::move(m_saved); }
    TSilencedMessages(const TSilencedMessages&) = delete;
    TSilencedMessages& operator=(const TSilencedMessages&) = delete;

private:
    std::function<void(const std::string&)> m_saved;
};

std::string Canonical(const std::string& path)
{
    // realpath resolves links and dots. On failure the result is empty, and ListFolder then never
    // records that folder as seen.
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string result(real);
    std::free(real);
    return result;
}

// The whole file, opened without waiting (a pipe swapped in after the
// listing never blocks) and only while it is a regular file of at most
// the size limit.
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& data)
{
    // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st { };
    // Type and size are judged on the opened descriptor, not on the earlier stat, so a file
    // swapped in between is checked as it is now.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxBrowsedFileSize;
    if (ok) {
        data.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            // On an error or early end the data shrinks to the bytes read, and the result stays
            // true.
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        data.resize(done);
    }
    ::close(fd);
    return ok;
}

// Day number of 1 January of a year (0 = 30 December 1899).
int64_t DayNumberOfDate(int64_t y, int m, int d)
{
    // Years are counted from March, so January and February belong to the year before. The result
    // of the calculation is the 1970 day count, shifted by 25569. For example, 1 January 1970
    // gives 25569.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569; // days since 1970, then since 1899-12-30
}

std::string DateText(int d, int m, int64_t y)
{
    char text[32];
    // Day and month are zero-padded, so 5 March 1990 gives "05.03.1990".
    std::snprintf(text, sizeof text, "%02d.%02d.%04lld", d, m, static_cast<long long>(y));
    return text;
}

} // namespace

bool IsWorkFileName(const std::string& name)
{
    // The ending is compared without case, so "A.MVD" counts, and so does a bare ".mvd".
    if (name.size() < 4)
        return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".mvd";
}

std::string DayNumberText(int32_t day)
{
    // Days from 1 January 3000 on give empty text.
    static const int64_t limit = DayNumberOfDate(3000, 1, 1);
    if (day >= limit)
        return {};
    // This is the inverse of DayNumberOfDate. Day 25569 gives z = 719468, era 4, doy 306, mp 10,
    // and so "01.01.1970". The floor in era also handles days before 1899.
    const int64_t z = int64_t { day } - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return DateText(d, m, yoe + era * 400 + (m <= 2));
}

std::string FileDateText(std::time_t time)
{
    std::tm local { };
    // A time that localtime_r cannot convert gives empty text.
    if (!::localtime_r(&time, &local))
        return {};
    return DateText(local.tm_mday, local.tm_mon + 1, int64_t { local.tm_year } + 1900);
}

void TWorkBrowserScan::Start(const std::string& basePath, bool subfolders)
{
    m_subfolders = subfolders;
    m_listed = false;
    m_files.clear();
    m_next = 0;
    m_seen.clear();
    m_folders.clear();
    m_folder = 0;
    std::string base = basePath;
    // The slash lets the listing form paths as folder + name.
    if (base.empty() || base.back() != '/')
        base += '/';
    m_folders.push_back(base);
    m_seen.insert(Canonical(base));
    m_phase = TPhase::Listing;
}

bool TWorkBrowserScan::Step()
{
    if (m_phase == TPhase::Listing) {
        // Every folder is listed before any file is read; m_listed is set only once listing has
        // finished.
        if (m_folder < m_folders.size()) {
            // A copy: listing appends to the folder list.
            const std::string folder = m_folders[m_folder++];
            ListFolder(folder);
            return true;
        }
        m_phase = TPhase::Reading;
        m_listed = true;
    }
    if (m_phase == TPhase::Reading) {
        if (m_next < m_files.size()) {
            ReadFile(m_files[m_next++]);
            return true;
        }
        m_phase = TPhase::Done;
    }
    return false;
}

void TWorkBrowserScan::ListFolder(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return; // unreadable folders are passed over
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // Byte-order sorting gives a fixed order whatever order readdir returns.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + name;
        struct stat st { };
        // stat follows links, so a link to a folder is treated as a folder.
        if (::stat(path.c_str(), &st) != 0)
            continue; // dangling links and vanished entries
        if (S_ISDIR(st.st_mode)) {
            if (!m_subfolders)
                continue;
            const std::string real = Canonical(path);
            // A folder whose canonical path cannot be found, or has already been seen, is not
            // queued.
            if (!real.empty() && m_seen.insert(real).second)
                m_folders.push_back(path + '/');
        } else if (S_ISREG(st.st_mode) && IsWorkFileName(name)) {
            TBrowsedWork file;
            file.Path = path;
            file.Folder = folder;
            file.FileName = name;
            file.Modified = st.st_mtime;
            m_files.push_back(std::move(file));
        }
    }
}

void TWorkBrowserScan::ReadFile(TBrowsedWork& file)
{
    TMemoryStream stream;
    // An unreadable or non-regular file leaves its entry without Read set.
    if (!ReadRegularFile(file.Path, stream.Data))
        return;
    TSilencedMessages silenced;
    try {
        // The scratch work is local, so loading never touches the current work.
        TWork scratch;
        size_t damagedAt = 0;
        if (!LoadWork(scratch, stream, true, &damagedAt))
            return;
        file.Title = scratch.Header.Title;
        for (const auto& voice : scratch.VoiceList) {
            TBrowsedVoice v;
            v.Name = voice->Header.Name;
            v.Instrument = voice->Header.InstrumentName;
            v.Categories = voice->Header.Categories;
            v.DateCreated = voice->Header.DateCreated;
            v.DateChanged = voice->Header.DateChanged;
            v.BarCount = voice->Bars.Count();
            file.Voices.push_back(std::move(v));
        }
        for (const auto& layout : scratch.LayoutList)
            file.Layouts.push_back(layout->LayoutName);
        // Set last, so an entry counts as read only once everything was copied.
        file.Read = true;
    } catch (...) {
        // After an exception, voices and layouts copied so far are dropped and Read stays unset;
        // the title, copied earlier, stays.
        file.Voices.clear();
        file.Layouts.clear();
    }
}

} // namespace mvd

namespace mvd {

bool WriteCategoryFile(const std::string& path, const std::vector<std::string>& categories)
{
    TMemoryStream stream;
    for (const std::string& name : categories) {
        // Each category becomes one UTF-8 line ended by "\n", the last line too. The result is
        // whatever SaveStreamToFile returns.
        const std::string line = Cp1252ToUtf8(name) + '\n';
        stream.Data.insert(stream.Data.end(), line.begin(), line.end());
    }
    return SaveStreamToFile(stream, path);
}

} // namespace mvd
