// The name of the temporary file a save writes beside its target before it
// renames the finished file over it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace mvd {

// The longest file name, in bytes, the folder takes (the system's limit
// where the folder does not say).
size_t LongestNameIn(const std::filesystem::path& folder);

// Whether the target's folder takes its file name: a longer name could
// be written under a temporary name but never renamed.
bool FolderTakesName(const std::filesystem::path& target);

// "." + the target's file name + tail, beside the target, the file name
// cut at the start of a character so that the whole fits the folder: a
// temporary file can be made for every name the folder takes. tail stays
// whole (a pattern for mkstemp ends in its "XXXXXX").
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target, const std::string& tail);

} // namespace mvd
