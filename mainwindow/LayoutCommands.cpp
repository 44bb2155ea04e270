// The commands of the layout menu and the layout tool bar: creating,
// copying, deleting and switching layouts, their sheets and templates; the
// page and line commands of the layout shown; printing and page output.
#include "MainWindow.h"

#include "BufferList.h"
#include "DruckenDlg.h"
#include "Hooks.h"
#include "Layout.h"
#include "LayoutManagement.h"
#include "PageBreaking.h"
#include "PageOutput.h"
#include "PrinterService.h"
#include "ProcessState.h"
#include "Settings.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "Work.h"

#include <QToolButton>

#include <algorithm>

namespace mvd {

// ---------------------------------------------------------------------------
// Layout management

void Tgrundwindow::LayoutKonzeptWechselExecute()
{
    const int count = LayoutList().Count();
    // A work without layouts stays in the concept view.
    if (count == 0)
        return;
    const int target = Cursor.CurrentLayout < 0 ? std::clamp<int>(Cursor.LastLayout, 0, count - 1) : -1;
    {
        TNoUpdateScope quiet;
        if (ScoreView)
            ResetBarColumns(*ScoreView, false);
        SwitchScoreView(target);
    }
    // The refill selects the tab of the view now shown without switching
    // again, and gives a layout the tab filter leaves out a tab of its own.
    FillLayoutTabSet(std::clamp<int>(WorkHeader().SettingsValue1, 0, 15));
    m_contentDirty = true;
    notenscrollResize();
    screen_invalidate();
}

// ---------------------------------------------------------------------------
// Page output

namespace {

// The layout shown, or null in the concept view.
const TLayout* ShownLayoutRecord()
{
    return Cursor.CurrentLayout >= 0 && Cursor.CurrentLayout < LayoutList().Count()
        ? LayoutList()[Cursor.CurrentLayout]
        : nullptr;
}

} // namespace

int Tgrundwindow::ShownPageNumber() const
{
    const int page = btn_Seite ? StrToIntRounded(FromQString(btn_Seite->text())) : 0;
    // A caption that is no page number stands for the layout's first page.
    return page > 0 ? page : GetItemPageNumber(Cursor.CurrentLayout, 0);
}

void Tgrundwindow::PrintActnExecute()
{
    if (ScoreView && !LayoutList().Empty())
        ShowPrintDialogAndPrint(this, *ScoreView, PrintDialogDefaults());
}

void Tgrundwindow::PDFexportactnExecute()
{
    if (!ScoreView || LayoutList().Empty())
        return;
    TPrintRequest request = PrintDialogDefaults();
    request.AsPdf = 1;
    ShowPrintDialogAndPrint(this, *ScoreView, request);
}

void Tgrundwindow::PrinterSetupActnExecute()
{
    EditPrinterProperties(this, SelectedPrinter());
}

void Tgrundwindow::WMFexportActnExecute()
{
    const TLayout* layout = ShownLayoutRecord();
    if (!layout || !ScoreView)
        return;
    TFileChoice choice;
    choice.Mode = TFileChoice::SaveFile;
    choice.Title = "Seite als EMF speichern";
    choice.Filter = "Windows Metafile (*.emf)";
    choice.DefaultSuffix = "emf";
    choice.Folder = Settings.Folders[3];
    choice.ProposedName = ToQString(PageFileName(layout->LayoutName)).toStdString();
    const std::string path = MainWindowHooks().ChooseFile(choice);
    if (path.empty())
        return;
    ExportPageMetafile(*ScoreView, QString::fromStdString(path), false, ShownPageNumber());
}

void Tgrundwindow::ClipboardExportActnExecute()
{
    if (ShownLayoutRecord() && ScoreView)
        CopyPageToClipboard(*ScoreView);
}

} // namespace mvd
