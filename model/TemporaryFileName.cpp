/*
 * Builds the hidden temporary path that a save writes next to its target, keeping the name within
 * the folder's length limit. Names are measured by their UTF-8 bytes, and a target without a
 * folder part is placed in the current folder.
 */
#include "TemporaryFileName.h"

#include <climits>

#include <unistd.h>

namespace mvd {

namespace {

std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::string Bytes(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

size_t LongestNameIn(const std::filesystem::path& folder)
{
    // pathconf gives -1 on error or when the folder sets no limit; NAME_MAX is used then.
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

bool FolderTakesName(const std::filesystem::path& target)
{
    return Bytes(target.filename()).size() <= LongestNameIn(FolderOf(target));
}

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target, const std::string& tail)
{
    std::string name = Bytes(target.filename());
    const size_t longest = LongestNameIn(FolderOf(target));
    // One byte is kept for the leading dot: with a limit of 255 and a 7-byte tail, 247 bytes of
    // name remain; a tail that fills the limit by itself leaves none.
    const size_t room = longest > tail.size() + 1 ? longest - tail.size() - 1 : 0;
    if (name.size() > room) {
        size_t cut = room;
        // A byte that continues a UTF-8 character is no place to cut.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    const std::string file = "." + name + tail;
    return FolderOf(target) / std::filesystem::path(std::u8string(file.begin(), file.end()));
}

} // namespace mvd
