#include "ProgramSetup.h"

#include "ActionImages.h"
#include "AppInfo.h"
#include "CapImportDlg.h"
#include "ClipboardForms.h"
#include "DialogKit.h"
#include "EditZahl.h"
#include "FormatierenForm.h"
#include "Hooks.h"
#include "InstallEditingHooks.h"
#include "KeyCodes.h"
#include "LayoutOpeners.h"
#include "LayoutSheetOpeners.h"
#include "LineBreaking.h"
#include "MainWindowImages.h"
#include "MIDIForm.h"
#include "MessageService.h"
#include "MidiEinrichtenForm.h"
#include "MidiImportForms.h"
#include "MusicFont.h"
#include "MusicXmlImport.h"
#include "MvdDialog.h"
#include "NavigationForms.h"
#include "NotenwertaktuellForm.h"
#include "PageItemOpeners.h"
#include "PageOutput.h"
#include "PlaybackHooks.h"
#include "PrinterPageTarget.h"
#include "ProgramRun.h"
#include "RealtimeKit.h"
#include "SingleNotes.h"
#include "SpeicherPropForm.h"
#include "SymboleinfuegenForm2.h"
#include "TextBlockEditor.h"
#include "TextCodec.h"
#include "TransformDialogHooks.h"
#include "UmbruchuebersichtForm.h"
#include "WiedergabeForm.h"
#include "WiedergabeOptForm.h"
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
    // Signals, the file-size limit and the session's end are handled alike
    // in the program and under the script driver.
    InstallProgramHandlers(app);
    QApplication::setApplicationName(QString::fromLatin1(ApplicationName));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Melvard"));
    QGuiApplication::setDesktopFileName(QStringLiteral("melvard"));

    // Qt's own dialogs speak German like the rest of the program.
    auto* qtTranslator = new QTranslator(&app);
    if (qtTranslator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTranslator);
    UseGermanNumbers();
    InstallDialogPlacement();
    RegisterMusicFont();
    // The dialogs show the main window's pictures by image index.
    MainWindowImageList() = [](int index) { return img_win().Icon(index); };
    // Opening an imported work formats its bars through the editing layer.
    InstallEditingHooks();
    InstallLineBreakingHooks();
    MainWindowHooks().ImportMusicXml = [](const std::string& path) { return ImportMusicXml(path); };
    InstallCapellaStaffDialog();
    // "Importieren..." of a MIDI file and "MIDI-File-Analyse".
    InstallMidiFileImport();
    // The dialogs' font and colour choosers are Qt's; the script driver
    // answers them in their place.
    ResetDialogKitHooks();
    // Note entry and selection sound notes through the MIDI system the
    // main window starts.
    InstallMidiHooks();
    InstallMIDIForm();
    // The player's thread asks the desktop for real time where the user's
    // limits grant none.
    InstallRealtimeKit();
    // The MIDI set-up, the playback options and the playback-option dialog
    // of the symbol, note and chord-symbol dialogs' MIDI pages.
    InstallMidiSetupDialog();
    InstallPlaybackDirectiveDialog();
    PlaybackHooks().ShowPlaybackOptions = [] { ShowPlaybackOptionsDialog(PlaybackHooks().MidiSetUp); };
    // The transposition and accordion-tablature dialogs.
    InstallTransformDialogHooks();
    // Layout creation and the sheet-template list show a sheet in the
    // layout-sheet editor.
    LayoutSheetEditorHook() = [](QWidget* parent, TSystemDef& sheet, int mode) {
        return ShowLayoutSheetEditor(parent, CurrentWork(), sheet, mode == LayoutSheetAsTemplate);
    };
    // The template management shows a template's items in the break overview.
    InstallBreakOverview();
    // "Nachformatieren..." edits a format set in the option tree.
    DialogHooks().Formatieren = [](TFormatRequest& request) {
        return ShowFormatierenForm(request, QApplication::activeWindow());
    };
    // "&Symbol einfügen..." picks a kind and a glyph variant.
    DialogHooks().Symboleinfuegen = [](TSymbolInsertChoice& choice) {
        return ShowSymboleinfuegenForm2(choice, [](uint16_t key) { return ShortCutToText(key); },
            QApplication::activeWindow());
    };
    // "&Parameter..." on a text block and the margin lines edit through the
    // text-block editor, whose three-way questions the message service asks.
    InstallTextBlockEditorHook();
    // The page-item and page-settings dialogs, for the break overview and
    // the parameter command on a layout item.
    InstallPageItemDialogs();
    AskYesNoCancelHook() = [](const std::string& text) {
        switch (TMessageService::Instance().Ask(
            ToQString(text), TMessageKind::Confirmation, ButtonYes | ButtonNo | ButtonCancel)) {
        case TAnswer::Yes:
            return static_cast<int>(mrYes);
        case TAnswer::No:
            return static_cast<int>(mrNo);
        default:
            return static_cast<int>(mrCancel);
        }
    };
    // Print jobs go to the system's printers; a finished PDF opens in the
    // desktop's viewer (the script driver records it instead).
    InstallPrinterTarget();
    PdfPrinter().OpenWhenFinished = true;
    // Going to a voice or a bar, the outline marks and bar numbers, and the
    // clipboard and memory-slot dialogs.
    InstallNavigationDialogHooks();
    InstallClipboardDialogHooks();
    InstallMemorySlotDialogHook();
    // "Notenwert aktuell" on the input template.
    InstallNoteValueDialogHook();
    MainWindowHooks().OpenWithDesktop = [](const std::string& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    MainWindowHooks().OpenWebAddress = [](const std::string& address) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
    };
}

} // namespace mvd
