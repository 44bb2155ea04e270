// The help menu's windows: about box, news, the maker's site, the work
// browser and the category editor; and the developer menu's bar test view.
#include "AboutForm.h"
#include "AppInfo.h"
#include "FormShowTakte.h"
#include "Hooks.h"
#include "MainWindow.h"
#include "MessageService.h"
#include "MvdBrowserForm.h"
#include "ProcessState.h"
#include "Settings.h"
#include "TextCodec.h"
#include "WebinfoForm.h"
#include "Work.h"
#include "WorkBrowserScan.h"

#include <QCoreApplication>

#include <algorithm>

namespace mvd {

void Tgrundwindow::AboutActionExecute()
{
    // The about box gets the version text, the program's own path, the settings file path and the
    // memory figures of ReadMemInfo.
    TAboutForm form(QString::fromLatin1(VersionText), QCoreApplication::applicationFilePath(),
        QString::fromStdString(m_options.Paths.SettingsFilePath), ReadMemInfo(), this);
    form.exec();
}

void Tgrundwindow::WebInfoActnExecute()
{
    TwebinfoForm form(QString::fromLatin1(VersionText), NewsConnectionOf(Settings),
        QString::fromStdString(Settings.Webseite), this);
    form.LoadNews();
    form.exec();
}

void Tgrundwindow::WebActnExecute()
{
    // An address that CheckedWebAddress rejects comes back empty, and then nothing is opened.
    const QString address = CheckedWebAddress(QString::fromStdString(Settings.Webseite));
    if (!address.isEmpty())
        MainWindowHooks().OpenWebAddress(address.toStdString());
}

void Tgrundwindow::ShowTakt1Click()
{
    TFormShowTakte form(this);
    form.exec();
}

void Tgrundwindow::BrowserActnExecute()
{
    // Screen updates stay off while the browser is open, and the cursor is remembered so that a
    // cancelled browser can put it back.
    Modes.NoUpdate = true;
    const TCursorState remembered = Cursor;
    TMvdBrowserForm form(this);
    form.WorkPath = CurrentWork().Header.FilePath;
    form.WorksFolder = Settings.Folders[0];
    form.Categories = CategoryList;
    form.FormShow();
    // Only mrYes opens the chosen work. The concept view is shown first; the chosen layout follows
    // only when the work opened and the index lies inside the new work's layout list. The tab set
    // gets SettingsValue1 clamped to 0..15.
    if (form.exec() == mrYes) {
        Modes.NoUpdate = false;
        Modes.CommandBusy = true;
        const bool opened = CMWerkladen(form.ResultPath);
        Modes.CommandBusy = false;
        SwitchScoreView(-1);
        anzeige_aktualisieren();
        if (opened && form.ResultLayout >= 0 && form.ResultLayout < LayoutList().Count()) {
            MainWindowHooks().invalid_noten(0);
            SwitchScoreView(form.ResultLayout);
            MainWindowHooks().FillLayoutTabSet(std::clamp<int>(WorkHeader().SettingsValue1, 0, 15));
            notenscrollResize();
        }
    } else {
        // Only these four cursor fields are put back; the rest of the cursor keeps whatever the
        // browser left.
        Cursor.Taak = remembered.Taak;
        Cursor.Elak = remembered.Elak;
        Cursor.Stiak = remembered.Stiak;
        Cursor.LastLayout = remembered.LastLayout;
    }
    // Updates come back on for both outcomes before the screen is invalidated.
    Modes.NoUpdate = false;
    MainWindowHooks().screen_invalidate();
}

void Tgrundwindow::KatActnExecute()
{
    TKatForm form(this);
    form.Categories = CategoryList;
    form.FormShow();
    if (form.exec() != mrOk)
        return;
    // The edited categories stay in memory even when the file cannot be written; the user only
    // gets an error message.
    CategoryList = form.Categories;
    if (!WriteCategoryFile(Settings.Kat, CategoryList))
        TMessageService::Instance().Show(
            QStringLiteral("Kategoriedatei konnte nicht geschrieben werden: ") + QString::fromStdString(Settings.Kat),
            TMessageKind::Error);
}

} // namespace mvd
