// The program entry: the application object, its names and translations,
// then the program's run.
#include "AppInfo.h"
#include "AppPaths.h"
#include "CapImportDlg.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "LineBreaking.h"
#include "MusicFont.h"
#include "MusicXmlImport.h"
#include "ProgramRun.h"
#include "SingleNotes.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    mvd::TMelvardApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(mvd::ApplicationName));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Melvard"));
    QGuiApplication::setDesktopFileName(QStringLiteral("melvard"));

    // Qt's own dialogs speak German like the rest of the program.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    mvd::RegisterMusicFont();
    // Opening an imported work formats its bars through the editing layer.
    mvd::InstallEditingHooks();
    mvd::InstallLineBreakingHooks();
    mvd::MainWindowHooks().ImportMusicXml = [](const std::string& path) { return mvd::ImportMusicXml(path); };
    mvd::InstallCapellaStaffDialog();
    // Note entry and selection sound notes through the MIDI system the
    // main window starts.
    mvd::InstallMidiHooks();

    mvd::TStartOptions options;
    options.Paths = mvd::DefaultAppPaths();
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        options.Arguments.push_back(QFile::encodeName(arguments[i]).toStdString());
    options.CurrentFolder = QFile::encodeName(QDir::currentPath()).toStdString();
    return mvd::RunProgram(app, std::move(options));
}
