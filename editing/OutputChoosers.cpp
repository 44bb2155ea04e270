/*
 * Proposes a starting folder and a file name for choosers of output files, from the command's
 * folder, the settings, the documents and home folders, and the work's file path or title. A title
 * becomes a name only after TitleAsFileName strips separators, control characters and blanks at
 * either end.
 */
#include "OutputChoosers.h"

#include "Cp1252.h"
#include "ProcessState.h"
#include "Settings.h"
#include "TextRoutines.h"
#include "Work.h"
#include "WorkSaving.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace mvd {

namespace {

bool IsFolder(const std::string& folder)
{
    // With an error code, a path that cannot be checked counts as no folder instead of throwing.
    std::error_code ignored;
    return !folder.empty() && std::filesystem::is_directory(FsPath(folder), ignored);
}

// A title as a file name: no folder separators or control characters, no
// blanks at either end.
std::string TitleAsFileName(const std::string& title)
{
    std::string name = title;
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // "Satz 1/2" becomes "Satz 1_2", so the name cannot reach into another folder.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            c = '_';
    }
    // A title of blanks only gives no name, and the chooser proposes none.
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    // "  Suite 1 " becomes "Suite 1".
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    // "." and ".." name folders.
    if (name.find_first_not_of('.') == std::string::npos)
        return std::string();
    // The title's bytes are taken as CP1252 and turned into UTF-8, as the file-stem branch returns
    // UTF-8 too.
    return Cp1252ToUtf8(name);
}

} // namespace

std::string OutputFolder(const std::string& ownFolder)
{
    const char* home = std::getenv("HOME");
    // Tried in this order; an unset HOME adds an empty entry, which IsFolder rejects.
    for (const std::string& folder : { ownFolder, Settings.Folders[0], SpecialFolderPath(DocumentsFolderId),
             std::string(home ? home : "") })
        if (IsFolder(folder))
            return WithTrailingSlash(folder);
    return std::string();
}

std::string OutputFileName(const std::string& extension)
{
    const TWorkHeader& header = WorkHeader();
    // A work without a path, or with a reserved one, is named after its title instead.
    if (!header.FilePath.empty() && !IsReservedWorkPath(header.FilePath)) {
        // The stem alone is kept: a work file "Messe.xyz" with ".pdf" gives "Messe.pdf".
        const std::u8string stem = FsPath(header.FilePath).stem().u8string();
        return std::string(stem.begin(), stem.end()) + extension;
    }
    const std::string title = TitleAsFileName(header.Title);
    return title.empty() ? std::string() : title + extension;
}

} // namespace mvd
