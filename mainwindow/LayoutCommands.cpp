// The commands of the layout menu and the layout tool bar: creating,
// copying, deleting and switching layouts, their sheets and templates; the
// page and line commands of the layout shown; printing and page output.
#include "MainWindow.h"

#include "BufferList.h"
#include "DruckenDlg.h"
#include "Hooks.h"
#include "KeptRedoHistory.h"
#include "Layout.h"
#include "LayoutItems.h"
#include "LayoutLookups.h"
#include "LayoutManagement.h"
#include "LineBreaking.h"
#include "OutputChoosers.h"
#include "PageBreaking.h"
#include "PageItemOpeners.h"
#include "PageOutput.h"
#include "PrinterService.h"
#include "ProcessState.h"
#include "Selection.h"
#include "Settings.h"
#include "SystemDefLookups.h"
#include "TextBlockEditor.h"
#include "TextCodec.h"
#include "TextRoutines.h"
#include "Voice.h"
#include "Work.h"

#include <QAction>
#include <QToolButton>

#include <algorithm>

namespace mvd {

// ---------------------------------------------------------------------------
// Layout management

void Tgrundwindow::LayoutKonzeptWechselExecute()
{
    const int count = LayoutList().Count();
    // A work without layouts stays in the concept view.
    if (count == 0) {
        warnung(QStringLiteral("Das Werk hat kein Layout: bitte zuerst ein Layout erstellen (Layout erstellen...)"));
        return;
    }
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
// Page and line commands

namespace {

    constexpr int OwnSymbolsImage = 274;
    constexpr int SharedSymbolsImage = 508;

    // The layout shown with the cursor item in its list; nullptr in the
    // concept view or on an empty list. A stored item index beyond the list
    // is brought back to its last item first.
    TLayout* LayoutAtCursorItem()
    {
        if (Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= LayoutList().Count() || Cursor.aktzeile < 0)
            return nullptr;
        TLayout* layout = LayoutList()[Cursor.CurrentLayout];
        if (layout->Items.Empty())
            return nullptr;
        Cursor.aktzeile = std::min(Cursor.aktzeile, layout->Items.Count() - 1);
        return layout;
    }

    TSystemLine* LineAtCursor(TLayout& layout) { return layout.Items[Cursor.aktzeile]->As<TSystemLine>(); }

    void RecordLineUndo(const std::string& caption, int32_t image)
    {
        RecordBufferEntry(caption, BufferLayoutItems, 1, Cursor.Stiak, Cursor.Taak, Cursor.Elak, TBufferSource(),
            UndoList(), image);
        UpdateUndoRedoActions();
    }

    // The kinds the line cursor stops at: texts, system lines, indents,
    // spaces and text blocks.
    bool IsLineStop(uint8_t kind)
    {
        return kind == ItemPlainText || kind == ItemSystemLine || kind == ItemIndent || kind == ItemVerticalSpace
            || kind == ItemTextBlock || kind == ItemRichText;
    }

    // The voice of the first staff of the line's sheet, -1 when it names no
    // voice of the work.
    int FirstStaffVoice(const TLayout& layout, int item)
    {
        const TSystemDef* sheet = FindSystemDefOfLine(layout.Items, item, 0);
        if (!sheet || sheet->Staves.Count() == 0)
            return -1;
        const int voice = sheet->Staves[0]->Voice;
        return voice >= 0 && voice < VoiceList().Count() ? voice : -1;
    }

} // namespace

void Tgrundwindow::Textblock_Einfuegen_ActnExecute()
{
    TLayout* layout = LayoutAtCursorItem();
    if (!layout)
        return;
    TTextBlockPlacement block; // spaces and height 0, no fixed height
    const std::optional<int> button = RunTextBlockEditor(this, block, TTextBlockEditorMode::Insert);
    if (button) {
        RecordLineUndo("Textblock einf\xFCgen", 37);
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemRichText;
        item->Payload = std::move(block);
        InsertPageItem(layout->Items, Cursor.aktzeile, *button > 0, std::move(item));
        ComputePageBreaks(layout->Items, Cursor.aktzeile);
    }
    screen_invalidate();
}

// Moves a bar between the cursor line and the next one. The line breaks are
// part of the work, so the move is a step of its own that Undo takes back.
static void MoveBarBetweenLines(Tgrundwindow& w, bool push, const char* caption)
{
    TLayout* layout = LayoutAtCursorItem();
    TSystemLine* line = layout ? LineAtCursor(*layout) : nullptr;
    if (!line || line->BarEntries.empty())
        return;
    TLayoutItemList& items = layout->Items;
    TKeptRedoHistory redo;
    RecordLineUndo(caption, 0);
    const size_t before = line->BarEntries.size();
    if (push)
        PushBarToNextLine(items, Cursor.aktzeile);
    else
        PullBarFromNextLine(items, Cursor.aktzeile);
    // A pull finds nothing to take at a fixed line end or on the last line:
    // the step that recorded nothing goes again.
    if (!push && line->BarEntries.size() == before) {
        redo.RevertNewestAndPutBack();
        // Going back rebuilt the item list: the view drops what it knew of
        // the old one (its lines and the cursor's sheet) before it paints.
        w.invalid_noten(1);
        w.screen_invalidate();
        return;
    }
    ComputePageBreaks(items, Cursor.aktzeile);
    UpdateSystemLinesAfterMove(*layout, Cursor.aktzeile);
    Cursor.aktzeile = std::clamp(Cursor.aktzeile, 0, std::max(0, items.Count() - 1));
    // The cursor's bar pushed into the next line takes the current item
    // along: the page marks the cursor there, and its keys step there.
    PutLineItemAtCursorBar();
    w.invalid_noten(1);
    w.screen_invalidate();
}

void Tgrundwindow::Layout_taktschiebenActnExecute() { MoveBarBetweenLines(*this, true, "Takt in n\xE4" "chste Zeile"); }

void Tgrundwindow::Layout_taktholenActnExecute() { MoveBarBetweenLines(*this, false, "Takt von n\xE4" "chster Zeile"); }

// The next (step 1) or previous (step -1) item the line cursor stops at; a
// page break ends the search.
static void MoveToLine(Tgrundwindow& w, int step)
{
    TLayout* layout = LayoutAtCursorItem();
    if (!layout)
        return;
    const TLayoutItemList& items = layout->Items;
    int found = -1;
    for (int i = Cursor.aktzeile + step; i >= 0 && i < items.Count(); i += step) {
        const uint8_t kind = items[i]->Kind;
        if (kind == ItemPageBreak)
            break;
        if (IsLineStop(kind)) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return;
    Cursor.aktzeile = found;
    const TSystemLine* line = items[found]->As<TSystemLine>();
    if (line && !line->BarEntries.empty()) {
        Cursor.Taak = line->BarEntries.front().Bar;
        // The cursor staff goes with the voice: the line's first staff.
        if (const int voice = FirstStaffVoice(*layout, found); voice >= 0) {
            Cursor.Stiak = voice;
            Cursor.Syzeizeiger = 0;
        }
        Cursor.LO_taktzeiger = 0;
        Cursor.Elak = 10;
        w.CursorCommand("FirstSymbolExecute");
    }
    w.UpdateActionStates();
    if (step > 0) {
        w.notenscrollResize();
    } else {
        // The page draws the current item's marks with the item (a text
        // block's frame, an indent's arrows, a line's guides): it is painted
        // again, not only the cursor's marks.
        MainWindowHooks().InvalidateScoreWindow();
        w.screen_refresh_infobleibt();
    }
}

void Tgrundwindow::Layout_naechste_zeile_ActnExecute() { MoveToLine(*this, 1); }

void Tgrundwindow::Layout_vorige_zeile_ActnExecute() { MoveToLine(*this, -1); }

void Tgrundwindow::Layout_zeile_loeschenactnExecute()
{
    TLayout* layout = LayoutAtCursorItem();
    if (!layout || !MainWindowHooks().AskYesNo("Diese Zeile wirklich l\xF6schen?"))
        return;
    RecordLineUndo("Umbruch", 71);
    TLayoutItemList& items = layout->Items;
    FreeLayoutItem(items, Cursor.aktzeile);
    items.Delete(Cursor.aktzeile);
    ComputePageBreaks(items, Cursor.aktzeile);
    Cursor.aktzeile = std::min(items.Count() - 1, Cursor.aktzeile);
    // The kept picture shows the item: the view is dropped, not only the
    // marks repainted.
    invalid_noten(1);
    screen_invalidate();
    screen_refresh_infoweg();
    UpdateActionStates();
}

void Tgrundwindow::Systemzeileausblenden1Click()
{
    TLayout* layout = LayoutAtCursorItem();
    TSystemLine* line = layout ? LineAtCursor(*layout) : nullptr;
    if (!line)
        return;
    RecordLineUndo("Systemzeile ausblenden", 596);
    const size_t staff = static_cast<size_t>(std::max(0, Cursor.Syzeizeiger));
    if (line->StaffEntries.size() <= staff)
        line->StaffEntries.resize(staff + 1);
    line->StaffEntries[staff].HiddenByUser = 1;
    {
        const TNoUpdateScope quiet;
        FreeListWithItems(&ActiveBuffer());
        const TSystemDef* sheet
            = line->BarEntries.empty() ? nullptr : FindSystemDefOfLine(layout->Items, Cursor.aktzeile, 0);
        for (int s = 0; sheet && s < sheet->Staves.Count(); ++s) {
            // A staff without an entry of its own is shown.
            const size_t index = static_cast<size_t>(s);
            const bool shown = index >= line->StaffEntries.size()
                || (!line->StaffEntries[index].HiddenByUser && !line->StaffEntries[index].HiddenEmpty);
            const int voice = sheet->Staves[s]->Voice;
            if (!shown || voice < 0 || voice >= VoiceList().Count())
                continue;
            // Cursor and selection agree: the first element of the line's
            // first bar on that staff.
            Cursor.Stiak = voice;
            Cursor.Taak = line->BarEntries.front().Bar;
            Cursor.Syzeizeiger = s;
            Cursor.LO_taktzeiger = 0;
            Cursor.Elak = 0;
            break;
        }
        AddToSelection(&ActiveBuffer(), Cursor.Stiak, Cursor.Taak, Cursor.Syzeizeiger, Cursor.Elak);
        // The line is lower now: the pages take it in anew.
        ComputePageBreaks(layout->Items, Cursor.aktzeile);
    }
    invalid_noten(1);
    screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::layout_sonderformat_loeschenActnExecute()
{
    TLayout* layout = LayoutAtCursorItem();
    TSystemLine* line = layout ? LineAtCursor(*layout) : nullptr;
    if (!line || line->StaffEntries.empty()
        || !MainWindowHooks().AskYesNo("Alle \xFC" "berlagerten Sondereinstellungen (Abstands\xE4nderungen, "
                                       "Ausblendungen) entfernen? (Stellt Formatierungszustand des Layoutbogens "
                                       "wieder her)"))
        return;
    RecordLineUndo("Sonderformatierung entfernen", 598);
    line->StaffEntries.clear();
    ComputePageBreaks(layout->Items, Cursor.aktzeile);
    screen_invalidate();
    UpdateActionStates();
}

void Tgrundwindow::Layout_symboleNURlayoutExecute()
{
    const QAction* action = FindAction(QStringLiteral("Layout_symboleNURlayout"));
    const bool down = action && action->isChecked();
    if (Cursor.CurrentLayout >= 0 && Cursor.CurrentLayout < LayoutList().Count())
        LayoutList()[Cursor.CurrentLayout]->OwnSymbolsOnly() = down ? 1 : 0;
    MainWindowHooks().SetOwnSymbolsButton(down, down ? OwnSymbolsImage : SharedSymbolsImage,
        down ? "Eingegebene Symbole und Verschiebungen erscheinen nur in diesem Layout"
             : "Eingegebene Symbole und Verschiebungen erscheinen in allen Layouts");
}

void Tgrundwindow::layout_anzlinienactnExecute()
{
    if (Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= LayoutList().Count()) {
        MainWindowHooks().SetLineDisplay(false);
        return;
    }
    uint8_t& display = LayoutList()[Cursor.CurrentLayout]->LineDisplay();
    display = display == 1 ? 0 : 1;
    MainWindowHooks().SetLineDisplay(display == 1);
    MainWindowHooks().InvalidateScoreWindow();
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
    choice.Folder = OutputFolder(Settings.Folders[3]);
    choice.ProposedName = ToQString(PageFileName(layout->LayoutName)).toStdString();
    const std::string path = AskForFile(choice);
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
