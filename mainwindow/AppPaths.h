// Where the program's files live on Linux. The user's settings file is
// $XDG_CONFIG_HOME/melvard2/melvard.ini, the user data folder
// $XDG_DATA_HOME/melvard2/; the installation folder is
// <binary folder>/../share/melvard/ when it holds melvard.ini (the build
// tree and an installed program), else melvard/ in the XDG data folders.
// Folders end in "/"; paths are UTF-8.
#pragma once

#include <string>

namespace mvd {

struct TAppPaths {
    std::string ProgramFolder;
    std::string InstallFolder; // empty: no installation found
    std::string SettingsFilePath;
    std::string UserDataFolder;
    std::string DocumentsFolder;

    std::string InstallSettingsPath() const;
    // A relative path names a file of the installation folder; an absolute
    // or empty one stays as it is.
    std::string InInstallFolder(const std::string& path) const;
};

TAppPaths DefaultAppPaths();

} // namespace mvd
