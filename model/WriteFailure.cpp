/*
 * Turns the errno of a failed write into one Windows-1252 sentence that a user can act on. The
 * path is split into the file and its parent folder, both quoted through QuotedPath, and the error
 * code decides which of the two the sentence names. Codes about the folder name the parent; space,
 * size, name and I/O codes name the file; any other code falls back to a sentence carrying its
 * number.
 */
#include "WriteFailure.h"

#include "Cp1252.h"

#include <cerrno>
#include <filesystem>

namespace mvd {

std::string QuotedPath(const std::string& path)
{
    return "\x84" + Utf8ToCp1252(path) + "\x93";
}

std::string WriteFailureText(int error, const std::string& file)
{
    // The UTF-8 bytes go into a u8string so std::filesystem::path reads them as UTF-8 whatever the
    // locale, and u8string() turns the parent back into UTF-8 bytes for QuotedPath.
    const std::u8string named(file.begin(), file.end());
    std::filesystem::path parent = std::filesystem::path(named).parent_path();
    // A bare file name has an empty parent; "." lets the message name the current folder and gives
    // is_directory a path to test.
    if (parent.empty())
        parent = ".";
    const std::u8string parentText = parent.u8string();
    const std::string folder = QuotedPath(std::string(parentText.begin(), parentText.end()));
    // With ec, is_directory returns false on error instead of throwing, so the missing-folder
    // sentence is chosen then.
    std::error_code ec;
    switch (error) {
    case 0:
        return {};
    case ENOENT:
    // Example: for "/tmp/x/a.mvd" with /tmp/x absent the parent is no directory, so the folder is
    // reported missing; if /tmp/x exists, the file just cannot be created there.
    case ENOTDIR:
        // A folder of the system's own (/proc) says so as well.
        if (std::filesystem::is_directory(parent, ec))
            return "Im Ordner " + folder + " kann keine Datei angelegt werden.";
        return "Den Ordner " + folder + " gibt es nicht.";
    case EACCES:
    case EPERM:
        return "F\xFCr den Ordner " + folder + " fehlen die Schreibrechte.";
    case EROFS:
        return "Der Ordner " + folder + " liegt auf einem schreibgesch\xFCtzten Dateisystem.";
    case ENOSPC:
        return "Auf dem Datentr\xE4ger von " + QuotedPath(file) + " ist kein Platz mehr.";
    case EDQUOT:
        return "Der Speicherplatz, der dem Benutzer auf dem Datentr\xE4ger von " + QuotedPath(file)
            + " zusteht, ist ersch\xF6pft.";
    case EFBIG:
        return "Die Datei " + QuotedPath(file)
            + " w\xE4re gr\xF6\xDF" "er, als das System f\xFCr eine Datei erlaubt.";
    case EISDIR:
        return QuotedPath(file) + " ist ein Ordner, keine Datei.";
    case ENAMETOOLONG:
        return "Der Name " + QuotedPath(file) + " ist zu lang.";
    case EIO:
        return "Der Datentr\xE4ger von " + QuotedPath(file) + " meldet einen Schreibfehler.";
    default:
        return QuotedPath(file) + " konnte nicht geschrieben werden (Systemfehler " + std::to_string(error)
            + ").";
    }
}

} // namespace mvd
