// Why a file could not be written, in the words a user can act on: the
// messages of failed saves and exports name their reason with these.
#pragma once

#include <string>

namespace mvd {

// The path (UTF-8) as messages name a file or folder: in German quotation
// marks, in the model's text encoding.
std::string QuotedPath(const std::string& path);

// The reason for the system's error code (errno) of a failed write of the
// file (UTF-8 path; a link resolved already): one sentence in Windows-1252.
// Missing folders, missing write permission and a read-only file system
// name the file's folder, the others the file (a folder under the file's
// name says that it is one). Empty for 0.
std::string WriteFailureText(int error, const std::string& file);

} // namespace mvd
