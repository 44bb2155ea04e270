// Stand-ins for the page composition until it lands: the page of aktzeile
// is its paper, a staff and its number. Deleted when the real composition is
// merged.
#include "PageComposition.h"

#include "Hooks.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "StaffMarks.h"
#include "ViewState.h"
#include "Work.h"

#include <string>

namespace mvd {

namespace {

// Finds the last page set-up item at or before aktzeile, or else the first one after it. Null for
// an invalid layout index or a layout without set-up items.
const TPageSetup* StubPageSetup()
{
    if (Cursor.CurrentLayout < 0 || Cursor.CurrentLayout >= LayoutList().Count())
        return nullptr;
    const TLayoutItemList& items = LayoutList().Get(Cursor.CurrentLayout)->Items;
    const TPageSetup* found = nullptr;
    for (int i = 0; i < items.Count(); ++i) {
        const TLayoutItem* item = items.Get(i);
        if (i > Cursor.aktzeile && found)
            break;
        if (item->Kind == ItemPageSetup)
            found = item->As<TPageSetup>();
    }
    return found;
}

} // namespace

void BuildPageSystems(TScoreViewContext&, int32_t& width, int32_t& height)
{
    const TPageSetup* setup = StubPageSetup();
    // The page size × 8 plus the view margin on both sides; 0 × 0 without a set-up.
    width = setup ? setup->PageWidth * 8 + 2 * ViewState.PageViewMarginX : 0;
    height = setup ? setup->PageHeight * 8 + 2 * ViewState.PageViewMarginY : 0;
}

// Draws an outline box 400 high, a staff 800 below the top margin, a section label when the print
// request sets RunningCount, and the page caption. It returns y0 + 1200 as the bottom the content
// reached.
int32_t DrawPage(
    TScoreViewContext&, TDrawContext c, const QRect&, int pageNumber, int& progress, int progressTotal)
{
    const TPageSetup* setup = StubPageSetup();
    if (!setup)
        return 0;
    const int32_t x0 = ViewState.PageViewMarginX + setup->LeftMargin * 8;
    const int32_t y0 = ViewState.PageViewMarginY + setup->TopMargin * 8;
    const int32_t x1 = ViewState.PageViewMarginX + (setup->PageWidth - setup->RightMargin) * 8;
    // Clearing the brush draws the box as an outline only; the brush is restored right after.
    const TSavedBrush brush = SetContextBrush(c, 0, Qt::NoBrush);
    ContextRectangle(c, x0, y0, x1, y0 + 400);
    RestoreContextBrush(c, brush);
    DrawStaffLines(c, x0, y0 + 800, 0, x1);
    if (ViewState.CurrentPrintRequest && ViewState.CurrentPrintRequest->RunningCount)
        DrawSectionLabel(c, x0, y0 + 700, pageNumber);
    TFontRec saved;
    SaveFont(c, saved);
    TCanvasFont font = c.Canvas->Font();
    font.Name = QStringLiteral("Liberation Sans");
    font.Height = -120;
    c.Canvas->SetFont(font);
    DrawTextAligned(c, x0, y0 + 250, "Seite " + std::to_string(pageNumber));
    RestoreFont(c, saved);
    if (progressTotal > 0 && !ViewState.RenderingMetafile)
        MainWindowHooks().UpdateIoStatus(++progress * 100 / progressTotal);
    return y0 + 1200;
}

} // namespace mvd
