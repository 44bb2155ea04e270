#include "ProgramSetup.h"

#include "AppInfo.h"
#include "CapImportDlg.h"
#include "DialogKit.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "LayoutOpeners.h"
#include "LayoutSheetOpeners.h"
#include "LineBreaking.h"
#include "MusicFont.h"
#include "MusicXmlImport.h"
#include "PrinterPageTarget.h"
#include "RealtimeKit.h"
#include "SingleNotes.h"
#include "Work.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QUrl>

namespace mvd {

void SetUpProgram(QApplication& app)
{
    QApplication::setApplicationName(QString::fromLatin1(ApplicationName));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Melvard"));
    QGuiApplication::setDesktopFileName(QStringLiteral("melvard"));

    // Qt's own dialogs speak German like the rest of the program.
    auto* qtTranslator = new QTranslator(&app);
    if (qtTranslator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTranslator);
    RegisterMusicFont();
    // Opening an imported work formats its bars through the editing layer.
    InstallEditingHooks();
    InstallLineBreakingHooks();
    MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
    InstallCapellaStaffDialog();
    // The dialogs' font and colour choosers are Qt's; the script driver
    // answers them in their place.
    ResetDialogKitHooks();
    // Note entry and selection sound notes through the MIDI system the
    // main window starts.
    InstallMidiHooks();
    // The player's thread asks the desktop for real time where the user's
    // limits grant none.
    InstallRealtimeKit();
    // Layout creation and the sheet-template list show a sheet in the
    // layout-sheet editor.
    LayoutSheetEditorHook() = [](QWidget* parent, TSystemDef& sheet, int mode) {
        return ShowLayoutSheetEditor(parent, CurrentWork(), sheet, mode == LayoutSheetAsTemplate);
    };
    // Print jobs go to the system's printers; a finished PDF opens in the
    // desktop's viewer (the script driver records it instead).
    InstallPrinterTarget();
    MainWindowHooks().OpenWithDesktop = [](const std::string& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
}

} // namespace mvd
