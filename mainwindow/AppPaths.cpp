/*
 * Works out the program's folders from the binary's location and the XDG standard locations,
 * turning each Qt path into a UTF-8 string that ends in a slash.
 */
#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace mvd {

namespace {

// An empty path stays empty rather than becoming "/", so an empty location followed by "melvard2/"
// gives a relative path.
std::string Folder(const QString& path)
{
    std::string text = path.toStdString();
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

} // namespace

std::string TAppPaths::InstallSettingsPath() const
{
    return InstallFolder.empty() ? std::string() : InstallFolder + "melvard.ini";
}

std::string TAppPaths::InInstallFolder(const std::string& path) const
{
    // "data/x.ini" becomes InstallFolder + "data/x.ini"; "/etc/x" and "" come back unchanged, as
    // does any path while no installation was found.
    if (path.empty() || path.front() == '/' || InstallFolder.empty())
        return path;
    return InstallFolder + path;
}

TAppPaths DefaultAppPaths()
{
    TAppPaths paths;
    const QString binary = QCoreApplication::applicationDirPath();
    paths.ProgramFolder = Folder(binary);
    // cleanPath folds the "..", so /usr/bin gives /usr/share/melvard.
    const QString beside = QDir::cleanPath(binary + QStringLiteral("/../share/melvard"));
    if (QFileInfo::exists(beside + QStringLiteral("/melvard.ini"))) {
        paths.InstallFolder = Folder(beside);
    } else {
        const QString found = QStandardPaths::locate(
            QStandardPaths::GenericDataLocation, QStringLiteral("melvard/melvard.ini"));
        if (!found.isEmpty())
            paths.InstallFolder = Folder(QFileInfo(found).absolutePath());
    }
    paths.SettingsFilePath = Folder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        + "melvard2/melvard.ini";
    paths.UserDataFolder
        = Folder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + "melvard2/";
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    paths.DocumentsFolder = Folder(documents);
    return paths;
}

} // namespace mvd
