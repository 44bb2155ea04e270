/*
 * Builds new layouts and renders one layout page to an image without a window. AppendNewLayout
 * builds a layout from the concept's sheet, with a page set-up, a permanent indent and one sheet
 * use; LabelNewLayout then adds a title block, room for staff names and bar numbers.
 * RenderLayoutPage opens a work, makes or picks a layout, enters a page and paints it.
 * EnterLayoutPage must run before PaintLayoutPage, which reads the cursor's current layout and
 * view page, sets the zoom and view state, lays out the page's systems and draws either the window
 * view with guides or the bare page.
 */
#include "LayoutRender.h"

#include "BarColumns.h"
#include "Canvas.h"
#include "Delphi.h"
#include "DrawContext.h"
#include "FontTable.h"
#include "Hooks.h"
#include "Layout.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "SystemDef.h"
#include "ViewState.h"
#include "ViewSwitching.h"
#include "Work.h"

#include <QPainter>

#include <algorithm>

namespace mvd {

namespace {

// The id the new layout's sheet gets and the id the sheet assignment asks for; the two must match.
constexpr int NewLayoutSheetId = 1;
constexpr int NewLayoutDensity = 120;
constexpr int DefaultLayoutZoom = 100;
constexpr int32_t ScreenViewMargin = 100;

// Rounds model * ZoomNum / ZoomDen up. Example: 1001 units at 50/250 give (50050 + 249) / 250 =
// 201 pixels, where plain division gives 200.
int64_t PixelsRoundedUp(int64_t model, const TScoreViewContext& view)
{
    return (model * view.ZoomNum + view.ZoomDen - 1) / view.ZoomDen;
}

std::unique_ptr<TLayoutItem> NewItem(uint8_t kind, TLayoutItemPayload payload)
{
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = kind;
    item->Payload = std::move(payload);
    return item;
}

// Between a staff name and the staff's brace or bracket (points).
constexpr int32_t StaffNameGap = 6;

// How far the staff names, long or short, of the sheet's staves reach
// left of where they end before a bracket, in the font and size they are
// drawn in (model units): the widest, or one moved further left before a
// brace.
int32_t WidestStaffName(const TSystemDef& sheet, bool longNames)
{
    int32_t widest = 0;
    // One shift per staff of the sheet, indexed like Staves.
    const std::vector<int32_t> shifts = StaffNameShifts(sheet);
    for (int i = 0; i < sheet.Staves.Count(); ++i) {
        const TStaffEntry* staff = sheet.Staves[i];
        // A staff whose voice lies outside the voice list, or whose voice has no name of this
        // kind, adds nothing.
        if (staff->Voice < 0 || staff->Voice >= VoiceList().Count())
            continue;
        const TVoiceHeader& voice = VoiceList()[staff->Voice]->Header;
        const std::string& name = longNames ? voice.InstrumentName : voice.ShortName;
        if (name.empty())
            continue;
        // Long names use the font entry of Margin2 and short names that of Margin1, scaled to the
        // staff's size.
        const TFontRec font = ScaledTextFont(
            FindFontEntryById(WorkHeader(), longNames ? sheet.Margin2 : sheet.Margin1), 100, StaffSize(*staff), 0);
        // Each line of a name of two lines stands on its own.
        size_t from = 0;
        while (from <= name.size()) {
            // A line ends at '\r', and from jumps two characters past it. Example: "Alto\r\nSax"
            // is measured as "Alto" and "Sax". A name that ends in such a pair adds an empty last
            // line, measured at its shift alone.
            const size_t end = std::min(name.find('\r', from), name.size());
            widest = std::max(widest,
                TextWidthUnpainted(font, std::string_view(name).substr(from, end - from))
                    + shifts[static_cast<size_t>(i)]);
            from = end + 2;
        }
    }
    return widest;
}

// Room before the staves for names of the width (model units), in the
// tenths of a point of an indent.
int16_t NameIndent(int32_t width)
{
    // Example: a width of 400 gives (4000 + 7) / 8 = 500, plus 120 for the gap, 620. A width of 0
    // or less gives no room, and large widths stop at INT16_MAX.
    return width > 0 ? static_cast<int16_t>(std::min<int64_t>(INT16_MAX, (int64_t { width } * 10 + 7) / 8 + StaffNameGap * 20)) : 0;
}

std::string TitleBlockDocument(const TWorkHeader& header)
{
    // The RTF holds the tokens <WERK> and <KOMPONIST>, not the header's text: the title centred,
    // large and bold, and the composer right-aligned, each only when the header has it.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}\\f0";
    if (!header.Title.empty())
        rtf += "\\qc\\fs40\\b <WERK>\\b0\\par";
    if (!header.Composer.empty())
        rtf += "\\qr\\fs24 <KOMPONIST>\\par";
    return rtf + "}";
}

} // namespace

void LabelNewLayout(TLayoutItemList& items, TSystemDef& sheet, const TNewLayoutLabels& labels)
{
    const TWorkHeader& header = WorkHeader();
    if (labels.TitleBlock && (!header.Title.empty() || !header.Composer.empty())) {
        TTextBlockPlacement title;
        title.SpaceAfter = 12;
        const std::string document = TitleBlockDocument(header);
        // Document is filled from the RTF string one byte at a time.
        title.Document.assign(document.begin(), document.end());
        items.Add(NewItem(ItemRichText, std::move(title)));
    }
    if (labels.StaffNames) {
        sheet.InstrumentLabels = 1;
        for (auto& staff : sheet.Staves) {
            staff->Joins[0] = 1; // short names after the first system
            staff->Joins[2] = 1; // the full name on the first
        }
        // Right-aligned, a gap before the staff.
        sheet.SettingByte1 = 0x22;
        sheet.SettingLong1 = StaffNameGap;
        sheet.SettingLong2 = StaffNameGap;
        const int16_t shortRoom = NameIndent(WidestStaffName(sheet, false));
        const int16_t longRoom = NameIndent(WidestStaffName(sheet, true));
        // Only the first permanent indent takes the short names' room, and it is widened, never
        // narrowed.
        for (const auto& item : items)
            if (TIndentItem* indent = item->As<TIndentItem>(); indent && indent->Permanent) {
                indent->Left = std::max(indent->Left, shortRoom);
                break;
            }
        // When the long names need more room, a further indent with that room is appended after
        // the items already in the list.
        if (longRoom > shortRoom) {
            TIndentItem first;
            first.Left = longRoom;
            items.Add(NewItem(ItemIndent, first));
        }
    }
    if (labels.BarNumbers)
        sheet.BarNumberWhere = 1;
    // The cursor line becomes the last item in the list.
    Cursor.aktzeile = items.Count() - 1;
}

int AppendNewLayout(const TNewLayoutLabels& labels)
{
    auto layout = std::make_unique<TLayout>();
    // Numbered from the count before adding, so the first layout is "Layout 1".
    layout->LayoutName = "Layout " + std::to_string(LayoutList().Count() + 1);
    layout->ZoomPercent = DefaultLayoutZoom;
    TLayoutItemList& items = layout->Items;
    const int index = LayoutList().Count();
    LayoutList().Add(std::move(layout));
    // The new layout becomes current before anything is read through the current-layout accessors.
    Cursor.CurrentLayout = index;
    // The parameter set's page set-up, found while the list has no own one.
    TPageSetup setup = LayoutPageSetup();
    setup.FirstPage = 1;
    items.Add(NewItem(ItemPageSetup, setup));
    TIndentItem indent;
    indent.Permanent = 1;
    items.Add(NewItem(ItemIndent, indent));
    auto sheet = CreateItemSystemDef();
    AssignSystemDef(sheet.get(), &ConceptSystemDef());
    sheet->Id = NewLayoutSheetId;
    // The staves and groups are the concept's, the distances those of a new
    // layout sheet: the concept view spaces its staves for editing. Lines
    // with words get room for them of their own.
    SetNewLayoutDistances(*sheet);
    // The reference is taken before the unique_ptr moves into the item. Moving the pointer leaves
    // the sheet object in place, so shown stays valid.
    TSystemDef& shown = *sheet;
    items.Add(NewItem(ItemSheetUse, std::move(sheet)));
    LabelNewLayout(items, shown, labels);
    TSheetAssignment request;
    request.AllBars = 1;
    request.SheetId = NewLayoutSheetId;
    request.Density = NewLayoutDensity;
    request.Placement = 4;
    // Assigns the sheet with the id above to all bars, at density 120.
    AssignLayoutSheet(request, items);
    return index;
}

bool EnterLayoutPage(int index, bool pageGiven, int page, TLayoutPages& pages, std::string& problem)
{
    if (index < 0 || index >= LayoutList().Count()) {
        problem = "Layout " + std::to_string(index) + " existiert nicht (" + std::to_string(LayoutList().Count())
            + " Layouts).";
        return false;
    }
    // As choosing the layout's tab: the lines are brought up to date and the
    // layout's own cursor comes back; an empty layout leaves the concept view.
    SwitchScoreView(index);
    // The cursor's layout differing from index afterwards is the sign that the switch did not
    // enter the layout.
    if (Cursor.CurrentLayout != index) {
        problem = "Layout ist leer und kann nicht angezeigt werden!";
        return false;
    }
    const TLayout& layout = *LayoutList().Get(index);
    pages.First = LayoutPageSetup().FirstPage;
    // Example: a FirstPage of 3 and 5 pages give pages 3 to 7.
    pages.Last = pages.First + CountPages(layout.Items) - 1;
    const int target = pageGiven ? page : pages.First;
    if (target < pages.First || target > pages.Last) {
        problem = "Seite " + std::to_string(target) + " existiert nicht (Seiten " + std::to_string(pages.First) + "-"
            + std::to_string(pages.Last) + ").";
        return false;
    }
    const int start = FindPageStartItem(target);
    GoToLayoutPage(target);
    // The cursor line moves only when a start item was found.
    if (start >= 0)
        Cursor.aktzeile = start;
    return true;
}

QImage PaintLayoutPage(TScoreViewContext& view, int zoomPercent, bool guides, std::string& problem)
{
    // A current layout must exist; EnterLayoutPage ensures one before this is called.
    const TLayout* layout = LayoutList().Get(Cursor.CurrentLayout);
    // The zoom argument wins, then the layout's own zoom, then 100; the result is clamped to
    // 20..700.
    const int zoom
        = std::clamp(zoomPercent > 0 ? zoomPercent : (layout->ZoomPercent > 0 ? layout->ZoomPercent : DefaultLayoutZoom),
            20, 700);
    // Example: 100 % gives 50/250, one pixel per five model units; 700 % gives 350/250.
    view.ZoomNum = static_cast<int32_t>(Round(zoom / 2.0));
    view.ZoomDen = 250;
    SetContextZoom(view.DrawContext, view.ZoomDen, view.ZoomNum);
    view.ShowGuideLines = guides ? 1 : 0;
    ViewState.SystemStretch = 12.0;
    ViewState.PageViewMarginX = guides ? ScreenViewMargin : 0;
    ViewState.PageViewMarginY = ViewState.PageViewMarginX;
    int32_t width = 0;
    int32_t height = 0;
    ResetBarColumns(view, false);
    BuildPageSystems(view, width, height);
    const TPageSetup setup = LayoutPageSetup();
    // With guides, the image takes the measured size of the painted area; without them, the page
    // set-up's size times 8, scaled. Example: a PageWidth of 2100 at 100 % gives 2100 * 8 * 50 /
    // 250 = 3360 pixels.
    const int64_t w = guides ? PixelsRoundedUp(width, view) : int64_t { setup.PageWidth } * 8 * view.ZoomNum / view.ZoomDen;
    const int64_t h
        = guides ? PixelsRoundedUp(height, view) : int64_t { setup.PageHeight } * 8 * view.ZoomNum / view.ZoomDen;
    if (w < 1 || h < 1) {
        problem = "Die Seite hat keine Fl\xE4" "che (Papiergr\xF6\xDF" "e 0).";
        return {};
    }
    // The limits are checked in 64 bits, before the int casts below.
    if (w > MaxImageSide || h > MaxImageSide || w * h > MaxImagePixels) {
        problem = "Bild zu gro\xDF: " + std::to_string(w) + " x " + std::to_string(h)
            + " Pixel. Kleinere Vergr\xF6\xDF" "erung mit --zoom w\xE4hlen.";
        return {};
    }
    QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    TCanvas canvas(painter);
    TDrawContext target;
    InitDrawContext(target, &canvas, view.ZoomDen, view.ZoomNum);
    // With guides, the whole window view is painted. Without them, only the current page is drawn
    // in output mode, which is switched off again afterwards.
    if (guides) {
        view.PaintBoxWidth = image.width();
        PaintScoreWindow(view, target, image.rect());
    } else {
        ViewState.RenderingOutput = true;
        NotationColour = DefaultColour(3);
        BeginScoreDraw(target, view.ZoomDen, view.ZoomNum);
        int progress = 0;
        DrawPage(view, target, QRect(0, 0, width, height), ViewState.CurrentPage, progress, 1);
        EndScoreDraw(target);
        ViewState.RenderingOutput = false;
    }
    return image;
}

TConceptRenderResult RenderLayoutPage(const TLayoutRenderRequest& request, TLayoutPages& pages, std::string& problem)
{
    if (!OpenRenderWork(request.Path, problem))
        return TConceptRenderResult::CannotOpen;
    // AppendNewLayout returns the new layout's index.
    const int index = request.NewLayout ? AppendNewLayout() : request.Layout;
    if (!EnterLayoutPage(index, request.PageGiven, request.Page, pages, problem))
        return TConceptRenderResult::Usage;
    TScoreViewContext view;
    InitScoreView(view, nullptr);
    const QImage image = PaintLayoutPage(view, request.ZoomPercent, request.Guides, problem);
    // DoneScoreView runs before the result is checked, so the view is released on both paths.
    DoneScoreView(view);
    if (image.isNull())
        return TConceptRenderResult::CannotWrite;
    return SaveRenderImage(image, request.Out, problem);
}

} // namespace mvd
