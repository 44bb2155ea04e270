/*
 * Composes and draws one page of the shown layout in page view. BuildPageSystems finds the page
 * that holds the current item. It builds and stretches the bar columns of each system line on that
 * page into view.PageSystems, checks the page for overflow and sets the gap spread. DrawPage then
 * walks the same items, advancing y the same way, draws paper, texts, systems and marks, and
 * records each item's top in view.SystemTops. SelectPageItem, CurrentPageSystem and PageItemArea
 * depend on those tops and on view.PageFrame, so BuildPageSystems (run by LayoutPageView) must
 * come first. ViewState carries the stretch, margins, gap spread and overflow flag between these
 * calls.
 */
#include "PageComposition.h"

#include "BarColumns.h"
#include "DefaultParameterSet.h"
#include "Delphi.h"
#include "DrawContextGuards.h"
#include "Hooks.h"
#include "Layout.h"
#include "MemoryStream.h"
#include "PageBreaking.h"
#include "PageItems.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "ScoreDraw.h"
#include "ScoreView.h"
#include "Selection.h"
#include "SignSupport.h"
#include "StaffSigns.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "ViewState.h"
#include "Work.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace mvd {

namespace {

// Passed to BuildBarColumns as its width limit for every system line composed here.
constexpr int32_t LineWidthLimit = 30000;
// The stretch FitSystemColumns returns for a list without columns, and the value
// ViewState.SystemStretch is reset to before each system is composed.
constexpr int32_t DefaultSystemStretch = 12;
// A piece's last line less full than this at the stretch of the line
// before it is not spread to the right margin.
constexpr double ShortLastLineShare = 2.0 / 3.0;
// Glyph drawn at the line start of a system that directly follows another one, when the sheet asks
// for separators.
constexpr uint8_t SeparatorGlyph = 148;
// Depth, in model units, of the dark strips drawn right of and below the paper on screen.
constexpr int32_t ShadowDepth = 100;
// Pen width of the red frame drawn around the current flowing rich-text block.
constexpr int32_t RichTextFramePen = 20;
// Byte offset of the stored page set-up record inside a parameter set's stored bytes;
// StoredPageSetupSize bytes are read from there.
constexpr int ParameterSetPageSetupOffset = 1699;
constexpr int StoredPageSetupSize = 27;

// The layout named by Cursor.CurrentLayout, or null when that index is outside the layout list;
// every item helper below goes through it and so yields null, -1 or 0 without a layout.
TLayout* ShownLayout()
{
    const int index = Cursor.CurrentLayout;
    return index >= 0 && index < LayoutList().Count() ? LayoutList().Get(index) : nullptr;
}

// Null for an index outside the shown layout's items as well as without a layout, so callers may
// pass -1 for "none".
TLayoutItem* ItemAt(int index)
{
    TLayout* layout = ShownLayout();
    return layout && index >= 0 && index < layout->Items.Count() ? layout->Items.Get(index) : nullptr;
}

// -1 when no item stands at the index, a value that matches no item kind.
int ItemKind(int index)
{
    const TLayoutItem* item = ItemAt(index);
    return item ? item->Kind : -1;
}

// Zero without a shown layout, which makes every item loop in this file run no times.
int ItemCount()
{
    TLayout* layout = ShownLayout();
    return layout ? layout->Items.Count() : 0;
}

// Converts tenths of a point to model units at four fifths, clamped by SafeCoord: 50 tenths give
// 40 units.
int32_t Tenths(int64_t v)
{
    return SafeCoord(v * 4 / 5);
}

// The same four-fifths scale as Tenths, but kept as 64-bit and not clamped; used for indents.
int64_t IndentTenths(int64_t v)
{
    return v * 8 / 10;
}

// The page's paper and margins in model units, the margins of a
// double-sided layout swapped on odd pages.
struct TPaper {
    // All six are the set-up values times eight: a 2000-unit page width gives 16000 model units.
    int64_t Width = 0;
    int64_t Height = 0;
    int64_t Top = 0;
    int64_t Bottom = 0;
    int64_t Left = 0;
    int64_t Right = 0;
    // The set-up fields the left and right margins come from on this page.
    uint16_t* LeftField = nullptr;
    uint16_t* RightField = nullptr;
    uint16_t* TopField = nullptr;
    uint16_t* BottomField = nullptr;
};

// Only a double-sided set-up swaps, and only on odd page numbers: on page 3 the stored right
// margin becomes the left one.
bool MarginsSwapped(const TPageSetup& setup, int32_t page)
{
    return setup.DoubleSided != 0 && (page & 1) != 0;
}

// The first item of the shown layout that is a page set-up; LayoutPageSetup prefers it over the
// stored parameter set.
TPageSetup* FirstPageSetupItem()
{
    TLayout* layout = ShownLayout();
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->Items.Count(); ++i)
        if (TPageSetup* setup = layout->Items.Get(i)->As<TPageSetup>(); setup && layout->Items.Get(i)->Kind == ItemPageSetup)
            return setup;
    return nullptr;
}

// Index of the first page set-up item, or -1; DrawPageTexts passes it on as the set-up index for
// texts placed by page position.
int FirstPageSetupIndex()
{
    for (int i = 0; i < ItemCount(); ++i)
        if (ItemKind(i) == ItemPageSetup)
            return i;
    return -1;
}

// Scales the set-up to model units for the given page. When fields is given, the margin pointers
// aim at the fields the handles must edit, and these swap along with the values, so on a swapped
// page dragging the left guide edits RightMargin.
TPaper PaperOf(const TPageSetup& setup, int32_t page, TPageSetup* fields = nullptr)
{
    TPaper p;
    const bool swapped = MarginsSwapped(setup, page);
    p.Width = int64_t { setup.PageWidth } * 8;
    p.Height = int64_t { setup.PageHeight } * 8;
    p.Top = int64_t { setup.TopMargin } * 8;
    p.Bottom = int64_t { setup.BottomMargin } * 8;
    p.Left = int64_t { swapped ? setup.RightMargin : setup.LeftMargin } * 8;
    p.Right = int64_t { swapped ? setup.LeftMargin : setup.RightMargin } * 8;
    if (fields) {
        p.LeftField = swapped ? &fields->RightMargin : &fields->LeftMargin;
        p.RightField = swapped ? &fields->LeftMargin : &fields->RightMargin;
        p.TopField = &fields->TopMargin;
        p.BottomField = &fields->BottomMargin;
    }
    return p;
}

// The paper of the current page; the margin fields point into the first page set-up item, or stay
// null when the layout has none.
TPaper CurrentPaper()
{
    return PaperOf(LayoutPageSetup(), ViewState.CurrentPage, FirstPageSetupItem());
}

// The indent item at index, or null for any other kind, so an index of -1 means no indent.
const TIndentItem* IndentAt(int index)
{
    const TLayoutItem* item = ItemAt(index);
    return item && item->Kind == ItemIndent ? item->As<TIndentItem>() : nullptr;
}

// Left indent in model units; 0 without an indent item at index.
int64_t LeftIndent(int index)
{
    const TIndentItem* indent = IndentAt(index);
    return indent ? IndentTenths(indent->Left) : 0;
}

// Right indent in model units; 0 without an indent item at index.
int64_t RightIndent(int index)
{
    const TIndentItem* indent = IndentAt(index);
    return indent ? IndentTenths(indent->Right) : 0;
}

// Returns a copy. An index that is not a page set-up item (such as -1) falls back to
// LayoutPageSetup.
TPageSetup SetupAt(int index)
{
    const TLayoutItem* item = ItemAt(index);
    if (item && item->Kind == ItemPageSetup)
        if (const TPageSetup* setup = item->As<TPageSetup>())
            return *setup;
    return LayoutPageSetup();
}

// Null unless the item is a system line, so this also tests the kind.
TSystemLine* SystemLineAt(int index)
{
    TLayoutItem* item = ItemAt(index);
    return item && item->Kind == ItemSystemLine ? item->As<TSystemLine>() : nullptr;
}

// The sheet is looked up by the SheetId of the line's first bar entry; a line without bar entries
// has no sheet.
TSystemDef* SheetOfLine(const TSystemLine& line)
{
    TLayout* layout = ShownLayout();
    if (!layout || line.BarEntries.empty())
        return nullptr;
    return FindSheetInItems(layout->Items, line.BarEntries.front().SheetId);
}

// Reads the section flags of the line's first bar in the first staff's voice; any nonzero flag
// counts as the start of a movement.
bool StartsMovement(const TSystemLine& line)
{
    const TSystemDef* sheet = SheetOfLine(line);
    return sheet && !sheet->Staves.Empty()
        && GetBar(sheet->Staves[0]->Voice, line.BarEntries.front().Bar)->Header.SectionFlags != 0;
}

// The system line of the same sheet before item i whose bars run on into
// i's (no fixed line end between them, i not starting a movement), or -1.
int LineBefore(int i, const TSystemLine& line)
{
    // A line that opens a movement never continues an earlier one. Only the nearest system line
    // before i decides: the loop returns at the first one it meets, so a mismatching sheet or a
    // fixed end there gives -1, even if an earlier line would match.
    if (line.BarEntries.empty() || StartsMovement(line))
        return -1;
    for (int j = i - 1; j >= 0; --j)
        if (const TSystemLine* before = SystemLineAt(j))
            return before->LineEnd <= 12 && !before->BarEntries.empty()
                    && before->BarEntries.front().SheetId == line.BarEntries.front().SheetId
                ? j
                : -1;
    return -1;
}

// Whether the line of item i ends its piece: no system line follows it, or
// the next one starts a movement.
bool EndsPiece(int i)
{
    // Only the first following system line is examined; an empty one counts as ending the piece,
    // like a movement start or the end of the items.
    for (int j = i + 1; j < ItemCount(); ++j)
        if (const TSystemLine* next = SystemLineAt(j))
            return next->BarEntries.empty() || StartsMovement(*next);
    return true;
}

// A rich-text block takes room in the flow unless it stands at a fixed
// position (bit 0 of its flags; the parity bits alone leave it flowing).
bool IsFlowingRichText(const TLayoutItem& item)
{
    // Bit 0 set means a fixed position; such blocks are drawn by DrawPageTexts instead of in the
    // flow.
    const TTextBlockPlacement* block = item.As<TTextBlockPlacement>();
    return item.Kind == ItemRichText && block && (block->Flags & 1) == 0;
}

// In set-up units, not model units; callers multiply by eight.
int32_t FreeBalanceHeight(const TPageSetup& setup)
{
    return int32_t { setup.PageHeight } - setup.TopMargin - setup.BottomMargin;
}

// Pixels to model units at the view's zoom: at 50/250, 5 pixels give 25 units. Returns 0 while no
// zoom is set.
int32_t ToModel(const TScoreViewContext& view, int64_t pixels)
{
    return view.ZoomNum > 0 ? SafeCoord(pixels * view.ZoomDen / view.ZoomNum) : 0;
}

// The height of a flow item that is not a system line, as the drawing
// advances y over it (without the gap spread).
int64_t FlowItemHeight(const TLayoutItem& item, int setupIndex)
{
    // Text blocks and vertical spaces are held in tenths of a point, pictures in set-up units
    // times eight; whole-page pictures and fixed rich text take no height in the flow.
    switch (item.Kind) {
    case ItemRichText:
        if (IsFlowingRichText(item))
            return GetRichTextHeight(*item.As<TTextBlockPlacement>(), SetupAt(setupIndex));
        return 0;
    case ItemTextBlock:
        if (const TTextBlockItem* text = item.As<TTextBlockItem>())
            return int64_t { Tenths(text->Block.SpaceBefore) } + GetTextBlockHeight(*text)
                + Tenths(text->Block.SpaceAfter);
        return 0;
    case ItemVerticalSpace:
        if (const TVerticalSpace* space = item.As<TVerticalSpace>())
            return Tenths(space->Space);
        return 0;
    case ItemPicture:
        if (const TPictureItem* picture = item.As<TPictureItem>(); picture && !picture->WholePage)
            return (int64_t { picture->SpaceBefore } + picture->Height + picture->SpaceAfter) * 8;
        return 0;
    default:
        return 0;
    }
}

// Model coordinates are clamped by SafeCoord only at this point, so the 64-bit arithmetic of
// callers cannot wrap.
void GuideLine(TDrawContext c, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    ContextMoveTo(c, SafeCoord(x1), SafeCoord(y1));
    ContextLineTo(c, SafeCoord(x2), SafeCoord(y2));
}

// A double arrow between two points on a vertical (or horizontal) line, its
// heads head model units wide and long.
void DoubleArrow(TDrawContext c, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t head)
{
    GuideLine(c, x1, y1, x2, y2);
    // Equal x values make the arrow vertical; anything else is drawn as horizontal, using y1 for
    // both heads' base.
    if (x1 == x2) {
        const int64_t dir = y2 >= y1 ? 1 : -1;
        GuideLine(c, x1 - head, y1 + dir * head, x1, y1);
        GuideLine(c, x1, y1, x1 + head, y1 + dir * head);
        GuideLine(c, x2 - head, y2 - dir * head, x2, y2);
        GuideLine(c, x2, y2, x2 + head, y2 - dir * head);
    } else {
        const int64_t dir = x2 >= x1 ? 1 : -1;
        GuideLine(c, x1 + dir * head, y1 - head, x1, y1);
        GuideLine(c, x1, y1, x1 + dir * head, y1 + head);
        GuideLine(c, x2 - dir * head, y2 - head, x2, y2);
        GuideLine(c, x2, y2, x2 - dir * head, y2 + head);
    }
}

// The new handle is owned by view.Handles, which DrawPage frees at the start of each paint and
// then draws once the page is done. The caller finishes the setup through the returned reference.
TDragHandle& AddHandle(TScoreViewContext& view, int64_t x, int64_t y, int64_t length, bool horizontal)
{
    auto handle = std::make_unique<TDragHandle>();
    handle->X = SafeCoord(x);
    handle->Y = SafeCoord(y);
    handle->Length = SafeCoord(length);
    handle->Horizontal = horizontal ? 1 : 0;
    view.Handles.push_back(std::move(handle));
    return *view.Handles.back();
}

// The four margin guides with their handles.
void DrawMarginGuides(TScoreViewContext& view, TDrawContext c, const TPaper& paper)
{
    // Guides span the whole paper; top and left are offset by the page view margins, bottom and
    // right are measured back from the far paper edges.
    const int64_t left = ViewState.PageViewMarginX;
    const int64_t top = ViewState.PageViewMarginY;
    const int64_t right = left + paper.Width;
    const int64_t bottom = top + paper.Height;
    const TPenGuard pen(c, 1, MakeRGB(0, 0, 255), Qt::DotLine);
    GuideLine(c, left, top + paper.Top, right, top + paper.Top);
    GuideLine(c, left, bottom - paper.Bottom, right, bottom - paper.Bottom);
    GuideLine(c, left + paper.Left, top, left + paper.Left, bottom);
    GuideLine(c, right - paper.Right, top, right - paper.Right, bottom);
    // Without a page set-up item there are no fields to edit, so the guides are drawn but get no
    // handles.
    if (!paper.TopField)
        return;
    // Plain and Ctrl drags edit the same margin. The bottom and right handles take the far paper
    // edge as origin and a negative step, as their margins are measured from that edge.
    const auto set = [](TDragHandle& h, THandleField target, int32_t step, int64_t origin) {
        h.Target = target;
        h.CtrlTarget = target;
        h.Step = step;
        h.Scale = 1;
        h.Origin = SafeCoord(origin);
        h.CtrlOrigin = h.Origin;
    };
    set(AddHandle(view, left, top + paper.Top, paper.Width, true), THandleField::Margin(*paper.TopField), 8, top);
    set(AddHandle(view, left, bottom - paper.Bottom, paper.Width, true), THandleField::Margin(*paper.BottomField), -8,
        bottom);
    set(AddHandle(view, left + paper.Left, top, paper.Height, false), THandleField::Margin(*paper.LeftField), 8, left);
    set(AddHandle(view, right - paper.Right, top, paper.Height, false), THandleField::Margin(*paper.RightField), -8,
        right);
}

// The guides of a system line: one per visible staff at its line
// correction, one at the line's extra correction after the sheet's space.
// Missing line staff entries are added zeroed, so every guide has a field.
void DrawSystemGuides(TScoreViewContext& view, TDrawContext c, TSystemLine& line, TSystemDef& sheet, int64_t y,
    const TPaper& paper)
{
    // One entry per staff plus a final one for the sheet's extra distance; the resize ensures
    // indexing up to staves is in range when the line has fewer entries.
    const int staves = sheet.Staves.Count();
    if (line.StaffEntries.size() < static_cast<size_t>(staves) + 1)
        line.StaffEntries.resize(static_cast<size_t>(staves) + 1);
    const int64_t left = ViewState.PageViewMarginX;
    const int64_t right = left + paper.Width;
    const int64_t handleX = right - paper.Right / 2;
    // Draws a guide at before plus the correction. A plain drag edits the line's correction, a
    // Ctrl drag edits the sheet's own field (staff or sheet distance), with its origin moved back
    // by the sheet's distance.
    const auto guide = [&](int64_t before, int32_t& correction, int32_t& ctrlField, bool isSigned, int64_t ctrlBase) {
        const int64_t at = before + Tenths(correction);
        GuideLine(c, left, at, right, at);
        TDragHandle& h = AddHandle(view, handleX, at, paper.Width, true);
        h.Signed = isSigned ? 1 : 0;
        h.Target = THandleField::Long(correction);
        h.CtrlTarget = THandleField::Long(ctrlField);
        h.Step = 4;
        h.Scale = 5;
        h.Origin = SafeCoord(before);
        h.CtrlOrigin = SafeCoord(at - ctrlBase);
        return at;
    };
    // Hidden staves take no room and get no guide, matching GetSystemHeight; y accumulates so each
    // guide sits below the staves above it.
    for (int i = 0; i < staves; ++i) {
        TLineStaffEntry& entry = line.StaffEntries[static_cast<size_t>(i)];
        if (entry.HiddenByUser || entry.HiddenEmpty)
            continue;
        TStaffEntry& staff = *sheet.Staves[i];
        y += Tenths(staff.Distance);
        y = guide(y, entry.DistanceCorrection, staff.Distance, true, Tenths(staff.Distance));
    }
    // The extra guide comes after all staves at the sheet's space; its handle is unsigned, while
    // staff guides are signed.
    y += Tenths(sheet.DistanceAbove);
    guide(y, line.StaffEntries[static_cast<size_t>(staves)].DistanceCorrection, sheet.DistanceAbove, false,
        Tenths(sheet.DistanceAbove));
}

// A guide at the bottom of the space and a handle on it, plus double arrows just inside both
// margins showing its height.
void DrawSpaceGuides(TScoreViewContext& view, TDrawContext c, TVerticalSpace& space, int64_t y, const TPaper& paper,
    TColour colour)
{
    const int64_t left = ViewState.PageViewMarginX;
    const int64_t bottom = y + Tenths(space.Space);
    GuideLine(c, left, bottom, left + paper.Width, bottom);
    TDragHandle& h = AddHandle(view, left + paper.Width - paper.Right / 2, bottom, paper.Width, true);
    h.Target = THandleField::Space(space.Space);
    h.CtrlTarget = h.Target;
    h.Step = 4;
    h.Scale = 5;
    h.Origin = SafeCoord(y);
    h.CtrlOrigin = h.Origin;
    const TPenGuard solid(c, 1, colour, Qt::SolidLine);
    // Inset and head sizes are fixed in pixels, so the arrows look the same at every zoom.
    const int64_t inset = ToModel(view, 5);
    const int64_t head = ToModel(view, 3);
    DoubleArrow(c, left + paper.Left + inset, y, left + paper.Left + inset, bottom, head);
    DoubleArrow(c, left + paper.Width - paper.Right - inset, y, left + paper.Width - paper.Right - inset, bottom, head);
}

// Arrows are centred on the indented line edges, 15 pixels to each side, just below y.
void DrawIndentGuides(TScoreViewContext& view, TDrawContext c, TIndentItem& indent, int64_t y, const TPaper& paper,
    TColour colour)
{
    const int64_t left = ViewState.PageViewMarginX + paper.Left;
    const int64_t right = ViewState.PageViewMarginX + paper.Width - paper.Right;
    const int64_t leftX = left + IndentTenths(indent.Left);
    const int64_t rightX = right - IndentTenths(indent.Right);
    const int64_t half = ToModel(view, 15);
    const int64_t arrowY = y + ToModel(view, 3);
    {
        const TPenGuard solid(c, 1, colour, Qt::SolidLine);
        const int64_t head = ToModel(view, 3);
        DoubleArrow(c, leftX - half, arrowY, leftX + half, arrowY, head);
        DoubleArrow(c, rightX - half, arrowY, rightX + half, arrowY, head);
    }
    // Zero-length handle at the arrow; the right one uses a negative step from the right margin,
    // so the right indent grows inwards.
    const auto point = [&](int64_t x, int32_t step, int64_t origin, int16_t& field) {
        TDragHandle& h = AddHandle(view, x, arrowY, 0, false);
        h.Signed = 1;
        h.Target = THandleField::Indent(field);
        h.CtrlTarget = h.Target;
        h.Step = step;
        h.Scale = 5;
        h.Origin = SafeCoord(origin);
        h.CtrlOrigin = h.Origin;
    };
    point(leftX, 4, left, indent.Left);
    point(rightX, -4, right, indent.Right);
}

// The screen marks of one item: guides and handles, red for the current
// item and blue for the others.
void DrawItemMarks(TScoreViewContext& view, TDrawContext c, TLayoutItem& item, int64_t y, const TPaper& paper,
    bool current)
{
    // Every mark in this item is drawn dotted in this colour; space and indent guides take it for
    // their solid arrows as well.
    const TColour colour = current ? MakeRGB(255, 0, 0) : MakeRGB(0, 0, 255);
    const TPenGuard pen(c, 1, colour, Qt::DotLine);
    switch (item.Kind) {
    case ItemSystemLine:
        if (TSystemLine* line = item.As<TSystemLine>())
            if (TSystemDef* sheet = SheetOfLine(*line))
                DrawSystemGuides(view, c, *line, *sheet, y, paper);
        break;
    case ItemRichText:
        if (IsFlowingRichText(item)) {
            // Index -1 makes FlowItemHeight use the layout's page set-up for the block's height.
            const int64_t at = y + FlowItemHeight(item, -1);
            GuideLine(c, ViewState.PageViewMarginX, at, ViewState.PageViewMarginX + paper.Width, at);
        }
        break;
    case ItemVerticalSpace:
        if (TVerticalSpace* space = item.As<TVerticalSpace>())
            DrawSpaceGuides(view, c, *space, y, paper, colour);
        break;
    case ItemIndent:
        if (TIndentItem* indent = item.As<TIndentItem>())
            DrawIndentGuides(view, c, *indent, y, paper, colour);
        break;
    default:
        break;
    }
}

// White sheet with a black outline at the page view margins; only DrawPage on screen calls it.
void DrawPaper(TScoreViewContext& view, TDrawContext c, const TPaper& paper)
{
    const int64_t left = ViewState.PageViewMarginX;
    const int64_t top = ViewState.PageViewMarginY;
    const int64_t right = left + paper.Width;
    const int64_t bottom = top + paper.Height;
    {
        const TPenGuard pen(c, 1, 0, Qt::SolidLine);
        const TBrushGuard brush(c, 0xFFFFFF, Qt::SolidPattern);
        ContextRectangle(c, SafeCoord(left), SafeCoord(top), SafeCoord(right), SafeCoord(bottom));
    }
    const TPenGuard pen(c, 1, 0, Qt::SolidLine);
    const TBrushGuard brush(c, 0, Qt::SolidPattern);
    // Two black strips, ShadowDepth deep, right of and below the paper, offset so the paper seems
    // to lie above the background.
    ContextFillRect(c, SafeCoord(right - 5), SafeCoord(top + ShadowDepth), SafeCoord(right + ShadowDepth),
        SafeCoord(bottom + ShadowDepth));
    ContextFillRect(c, SafeCoord(left + ShadowDepth), SafeCoord(bottom), SafeCoord(right + 1),
        SafeCoord(bottom + ShadowDepth));
    (void)view;
}

// Puts the paper in the middle of a paint box wider than it; the composed
// systems move along.
void CentrePaper(TScoreViewContext& view, const TPaper& paper)
{
    // Nothing is done before a paint box or zoom exists.
    if (view.PaintBoxWidth <= 0 || view.ZoomNum <= 0 || view.ZoomDen <= 0)
        return;
    // Paper width in pixels: 16000 units at 50/250 give 3200 pixels; in a 4000-pixel box the
    // margin becomes ToModel(400) = 2000 units.
    const int64_t paperPixels = int64_t { view.ZoomNum } * paper.Width / view.ZoomDen;
    if (paperPixels >= view.PaintBoxWidth)
        return;
    const int32_t margin = ToModel(view, (view.PaintBoxWidth - paperPixels) / 2);
    const int32_t delta = margin - ViewState.PageViewMarginX;
    if (delta == 0)
        return;
    ViewState.PageViewMarginX = margin;
    // Column X positions already include the old margin, so each column of every page system,
    // including a lent one, is moved by the change.
    for (size_t k = 0; k < view.PageSystems.size(); ++k) {
        TBarColumnList& columns = PageSystemColumns(view, static_cast<int>(k));
        for (auto& column : columns.Items)
            column->X = SafeCoord(int64_t { column->X } + delta);
    }
}

// QRect's right and bottom are inclusive, hence the +1 for an exclusive model bound.
TModelClip ToModelClip(const QRect& clip)
{
    return { clip.left(), clip.top(), SafeCoord(int64_t { clip.right() } + 1),
        SafeCoord(int64_t { clip.bottom() } + 1) };
}

// A page within the range is shown by the odd flag on odd pages and by the even flag on even
// pages.
bool IsPageShown(int32_t page, int32_t first, int32_t last, bool odd, bool even)
{
    if (page < first || page > last)
        return false;
    return (page & 1) ? odd : even;
}

// Sets the canvas font colour for one item and puts it back afterwards.
class TFontColourGuard {
public:
    // Does nothing without a colour; otherwise keeps the canvas font and restores it on
    // destruction, so a highlight ends with the item.
    TFontColourGuard(TDrawContext c, std::optional<TColour> colour)
        : canvas_(colour ? c.Canvas : nullptr)
    {
        if (!canvas_)
            return;
        saved_ = canvas_->Font();
        TCanvasFont font = saved_;
        font.Colour = *colour;
        canvas_->SetFont(font);
    }
    ~TFontColourGuard()
    {
        if (canvas_)
            canvas_->SetFont(saved_);
    }
    TFontColourGuard(const TFontColourGuard&) = delete;
    TFontColourGuard& operator=(const TFontColourGuard&) = delete;

private:
    TCanvas* canvas_;
    TCanvasFont saved_;
};

// What of a composed page does not fit its paper: the bar (from 1) whose
// system reaches below the page or whose line reaches past its right
// margin; -1 for content that is no system; 0 for none.
struct TOverflow {
    // Tall stays 0 until the first system that overflows, so later ones never replace its bar.
    int Tall = 0;
    int Wide = 0;
};

// The user learns where a page cannot hold what stands on it; its drawing
// then stops at the paper's edges.
void ReportOverflow(const TOverflow& overflow)
{
    // Sets ViewState.PageOverflows, which DrawPage reads to clip the page drawing to the paper. A
    // page too tall is reported ahead of one too wide, so only one warning is given per page.
    if (!overflow.Tall && !overflow.Wide)
        return;
    ViewState.PageOverflows = true;
    const std::string page = "Seite " + std::to_string(ViewState.CurrentPage) + ": ";
    if (overflow.Tall > 0)
        MainWindowHooks().warnung(page + "Das System ab Takt " + std::to_string(overflow.Tall)
            + " passt nicht auf die Seite und wird unten abgeschnitten!");
    else if (overflow.Tall < 0)
        MainWindowHooks().warnung(page + "Der Inhalt passt nicht auf die Seite und wird unten abgeschnitten!");
    else
        MainWindowHooks().warnung(page + "Die Zeile ab Takt " + std::to_string(overflow.Wide)
            + " ist zu breit f\xFCr die Seite und wird rechts abgeschnitten!");
}

} // namespace

// A page set-up item of the shown layout wins; otherwise the record is read out of the stored
// parameter set's bytes.
TPageSetup LayoutPageSetup()
{
    if (const TPageSetup* setup = FirstPageSetupItem())
        return *setup;
    const auto read = [](const TParameterSet& parameters) {
        TPageSetup setup;
        const auto& stored = parameters.Stored;
        // Copies the stored bytes at the fixed offset into a stream for ReadPageSetup to read.
        TMemoryStream stream(std::vector<uint8_t>(stored.begin() + ParameterSetPageSetupOffset,
            stored.begin() + ParameterSetPageSetupOffset + StoredPageSetupSize));
        ReadPageSetup(stream, setup);
        // A stored first page of 0 would start the numbering at 0; 1 is used instead.
        if (setup.FirstPage == 0)
            setup.FirstPage = 1;
        return setup;
    };
    const TPageSetup setup = read(ParameterSet());
    // Sets stored without a page size would give pages without paper.
    return setup.PageWidth > 0 && setup.PageHeight > 0 ? setup : read(DefaultParameterSet());
}

// X of the last column plus its fixed and flexible widths at the given stretch. Each caller here
// passes a non-empty list.
int64_t LineRightEnd(const TBarColumnList& columns, double stretch)
{
    const TBarColumn* last = columns.At(columns.Count() - 1);
    return int64_t { last->X }
        + RoundTo32(last->Spacing.FixedSum * FixedSpaceUnit + last->Spacing.FlexibleSum * stretch);
}

// True only for an existing item of kind ItemSystemLine in the shown layout.
bool IsSystemLineItem(int index)
{
    return SystemLineAt(index) != nullptr;
}

// The lent system's columns live in view.BarColumns and are found there. Out-of-range systems get
// an empty shared list.
TBarColumnList& PageSystemColumns(TScoreViewContext& view, int system)
{
    static TBarColumnList none;
    if (system >= 0 && system == view.BorrowedSystem)
        return view.BarColumns;
    if (system >= 0 && static_cast<size_t>(system) < view.PageSystems.size())
        return view.PageSystems[static_cast<size_t>(system)]->Columns;
    // The shared list is emptied on every such call, so changes made through it never reach the
    // next caller.
    none.Items.clear();
    return none;
}

// Swaps a page system's columns into view.BarColumns so the editing code works on the current
// system. Any previous loan is swapped back first, then the view's own columns are freed before
// the new swap. -1 only returns the loan.
void LendSystemColumns(TScoreViewContext& view, int system)
{
    if (system == view.BorrowedSystem)
        return;
    // The loan is returned only if that system still exists; BuildPageSystems calls this with -1
    // before freeing the page systems.
    if (view.BorrowedSystem >= 0 && static_cast<size_t>(view.BorrowedSystem) < view.PageSystems.size())
        std::swap(view.BarColumns.Items, view.PageSystems[static_cast<size_t>(view.BorrowedSystem)]->Columns.Items);
    view.BorrowedSystem = -1;
    // ColumnCount is refreshed only when a system is lent.
    if (system >= 0 && static_cast<size_t>(system) < view.PageSystems.size()) {
        FreeBarColumns(view, view.BarColumns);
        std::swap(view.BarColumns.Items, view.PageSystems[static_cast<size_t>(system)]->Columns.Items);
        view.BorrowedSystem = system;
        view.ColumnCount = view.BarColumns.Count();
    }
}

// Tracks the last page set-up, current indent and permanent indent in the frame. Returns true only
// for a page break, so callers can count pages while walking.
bool ClassifyPageItem(int index, TPageFrame& frame)
{
    const TLayoutItem* item = ItemAt(index);
    if (!item)
        return false;
    switch (item->Kind) {
    case ItemPageSetup:
        frame.PageSetup = index;
        return false;
    case ItemIndent:
        frame.CurrentIndent = index;
        if (const TIndentItem* indent = item->As<TIndentItem>(); indent && indent->Permanent)
            frame.PermanentIndent = index;
        return false;
    case ItemPageBreak:
        frame.PageStart = index;
        return true;
    default:
        return false;
    }
}

// DistanceAbove plus the extra correction at entry staves, plus each visible staff's distance and
// correction; entries missing from a short list add nothing. A null sheet has height 0.
int32_t GetSystemHeight(const TSystemDef* sheet, const std::vector<TLineStaffEntry>* lineStaffEntries)
{
    if (!sheet)
        return 0;
    const int staves = sheet->Staves.Count();
    int64_t h = Tenths(sheet->DistanceAbove);
    if (lineStaffEntries && lineStaffEntries->size() > static_cast<size_t>(staves))
        h += Tenths((*lineStaffEntries)[static_cast<size_t>(staves)].DistanceCorrection);
    for (int i = 0; i < staves; ++i) {
        if (IsStaffHidden(lineStaffEntries, i))
            continue;
        h += Tenths(sheet->Staves[i]->Distance);
        if (lineStaffEntries && static_cast<size_t>(i) < lineStaffEntries->size())
            h += Tenths((*lineStaffEntries)[static_cast<size_t>(i)].DistanceCorrection);
    }
    return SafeCoord(h);
}

// Derives the stretch that fills the line from lineStartX to the right margin less the right
// indent, then sets each column's X after the first from that stretch.
double FitSystemColumns(
    TBarColumnList& columns, int32_t lineStartX, int64_t rightIndent, double shortLineStretch)
{
    double stretch = DefaultSystemStretch;
    if (TBarColumn* first = columns.First()) {
        int64_t fixed = 0;
        int64_t flexible = 0;
        for (const auto& column : columns.Items) {
            fixed += column->Spacing.FixedSum;
            flexible += column->Spacing.FlexibleSum;
        }
        const TPaper paper = CurrentPaper();
        // With a 16000 paper, 1200 right margin, 0 indent and a line start of 800: 14000. With
        // content 4000 and flexible 500 the stretch is 20.
        const int64_t lineWidth = paper.Width - paper.Right - rightIndent - lineStartX;
        const int64_t content = GetBarContentOffset(first, first->Sheet) + Round(fixed * FixedSpaceUnit);
        const int64_t available = lineWidth - content;
        // A line wider than the page keeps its fixed widths; a negative
        // stretch would fold its bars over each other.
        stretch = flexible > 0 ? std::max(0.0, static_cast<double>(available) / static_cast<double>(flexible)) : 0.0;
        // The last line of a piece that would stand less than about two
        // thirds full at the stretch of the line before keeps that stretch
        // and ends short of the margin rather than spread its few bars.
        if (shortLineStretch > 0 && shortLineStretch < stretch
            && static_cast<double>(content) + static_cast<double>(flexible) * shortLineStretch
                < ShortLastLineShare * static_cast<double>(lineWidth))
            stretch = shortLineStretch;
        // Widths are rounded per column, which lets the line end differ from the exact width by up
        // to one unit per column; the overflow test allows that much.
        for (int i = 1; i < columns.Count(); ++i) {
            const TBarColumn& before = *columns.At(i - 1);
            columns.At(i)->X = SafeCoord(int64_t { before.X }
                + RoundTo32(before.Spacing.FixedSum * FixedSpaceUnit + before.Spacing.FlexibleSum * stretch));
        }
    }
    return stretch;
}

// Stretches with the current indent, then resets it to the permanent one, so a non-permanent
// indent applies to just one system line.
double ComputeSystemStretch(
    TBarColumnList& columns, int32_t lineStartX, TPageFrame& frame, double shortLineStretch)
{
    const double stretch
        = FitSystemColumns(columns, lineStartX, RightIndent(frame.CurrentIndent), shortLineStretch);
    frame.CurrentIndent = frame.PermanentIndent;
    return stretch;
}

// The page system lent to view.BarColumns, when the current item is that very system line; null
// otherwise. n counts page items, matching the index into SystemTops.
std::optional<TCurrentPageSystem> CurrentPageSystem(TScoreViewContext& view)
{
    if (view.BorrowedSystem < 0 || static_cast<size_t>(view.BorrowedSystem) >= view.PageSystems.size())
        return std::nullopt;
    const int count = ItemCount();
    int system = -1;
    // Walks no further than the item count recorded by BuildPageSystems, so items past the page
    // stay unseen.
    for (int i = view.PageFrame.PageStart + 1, n = 0; i < count && n < view.LastSystem; ++i, ++n) {
        TLayoutItem& item = *ItemAt(i);
        if (item.Kind == ItemPageBreak)
            break;
        if (item.Kind != ItemSystemLine)
            continue;
        ++system;
        if (i != Cursor.aktzeile)
            continue;
        TSystemLine& line = *item.As<TSystemLine>();
        TSystemDef* sheet = SheetOfLine(line);
        // SystemTops must hold the tops of this item and the next, which DrawPage records.
        if (system != view.BorrowedSystem || !sheet || static_cast<size_t>(n) + 1 >= view.SystemTops.size())
            return std::nullopt;
        return TCurrentPageSystem { view.PageSystems[static_cast<size_t>(system)].get(), &line, sheet, n };
    }
    return std::nullopt;
}

// Replays the drawing's y advance to find the item's band. For a system line it is narrowed to the
// column of the given bar, from its X to the next column's X (or the line end); otherwise it spans
// the paper. Without recorded tops it returns nothing.
std::optional<QRect> PageItemArea(TScoreViewContext& view, int index, int bar)
{
    if (view.SystemTops.empty())
        return std::nullopt;
    // The page places its items only as it draws them: here y advances over
    // them as DrawPage advances it.
    const TPaper paper = CurrentPaper();
    TPageFrame frame = view.PageFrame;
    int64_t y = paper.Top + ViewState.PageViewMarginY;
    int system = -1;
    const int count = ItemCount();
    for (int i = view.PageFrame.PageStart + 1; i < count; ++i) {
        TLayoutItem& item = *ItemAt(i);
        if (item.Kind == ItemPageBreak)
            break;
        int64_t height = 0;
        int64_t gap = 0;
        if (TSystemLine* line = item.As<TSystemLine>()) {
            ++system;
            height = GetSystemHeight(SheetOfLine(*line), &line->StaffEntries);
            gap = ViewState.PageGapSpread;
        } else if (item.Kind == ItemIndent || item.Kind == ItemPageSetup) {
            ClassifyPageItem(i, frame);
        } else {
            height = FlowItemHeight(item, frame.PageSetup);
            gap = item.Kind == ItemVerticalSpace ? ViewState.PageGapSpread : 0;
        }
        if (i != index) {
            y += height + gap;
            continue;
        }
        // Without a matching bar, or for items other than system lines, the area spans the paper's
        // full width.
        int64_t left = ViewState.PageViewMarginX;
        int64_t right = left + paper.Width;
        const TBarColumnList& columns = PageSystemColumns(view, system);
        for (size_t k = 0; system >= 0 && k < columns.Items.size(); ++k) {
            if (columns.Items[k]->Bar != bar)
                continue;
            left = columns.Items[k]->X;
            right = k + 1 < columns.Items.size()
                ? columns.Items[k + 1]->X
                : LineRightEnd(columns, view.PageSystems[static_cast<size_t>(system)]->Stretch);
            break;
        }
        return QRect(QPoint(SafeCoord(left), SafeCoord(y)), QPoint(SafeCoord(right), SafeCoord(y + height)));
    }
    return std::nullopt;
}

namespace {

// The stretch the system line of item i gets on its page, composed here
// with the frame's permanent indent.
double LineStretch(TScoreViewContext& view, int i, const TPageFrame& frame)
{
    // The stretch is computed into a temporary column list that is freed afterwards, so composing
    // an earlier line does not touch the page systems.
    TSystemLine* line = SystemLineAt(i);
    TSystemDef* sheet = line ? SheetOfLine(*line) : nullptr;
    if (!sheet)
        return 0;
    const TPaper paper = CurrentPaper();
    const int64_t lineStart = LeftIndent(frame.PermanentIndent) + paper.Left;
    TBarColumnList columns;
    BuildBarColumns(view, SafeCoord(ViewState.PageViewMarginX + lineStart), 0, LineWidthLimit,
        static_cast<int32_t>(line->BarEntries.size()) - 1, &line->BarEntries, sheet, columns,
        &line->StaffEntries);
    const double stretch
        = FitSystemColumns(columns, SafeCoord(lineStart), RightIndent(frame.PermanentIndent));
    FreeBarColumns(view, columns);
    return stretch;
}

// How far the gaps before a page's last gap item may close in all, each
// by at most `closable` (and a unit that rounding tenths of a point to
// model units may cost).
int64_t ClosedUp(int gapItems, int64_t closable)
{
    // With 3 gap items each closing up to 40: 2 × 41 = 82. Fewer than two gap items close nothing.
    return gapItems >= 2 && closable > 0 ? (gapItems - 1) * (closable + 1) : 0;
}

} // namespace

// Gives the page size plus margins on both sides in width and height. All state from the previous
// page is cleared, then the items up to the current one are walked to find its page and number.
// The page is then composed system by system.
void BuildPageSystems(TScoreViewContext& view, int32_t& width, int32_t& height)
{
    // The loan must be returned before the page systems are freed.
    LendSystemColumns(view, -1);
    FreeSystemColumns(view, view.PageSystems);
    view.SystemTops.clear();
    view.LastSystem = 0;
    view.PageFrame = TPageFrame {};
    ViewState.PageGapSpread = 0;
    ViewState.PageOverflows = false;
    const TPageSetup setup = LayoutPageSetup();
    ViewState.CurrentPage = setup.FirstPage;
    // A 2000-unit page with 100-unit view margins gives 16000 + 200 = 16200.
    width = SafeCoord(int64_t { setup.PageWidth } * 8 + 2 * int64_t { ViewState.PageViewMarginX });
    height = SafeCoord(int64_t { setup.PageHeight } * 8 + 2 * int64_t { ViewState.PageViewMarginY });
    const int count = ItemCount();
    if (count == 0)
        return;
    if (Cursor.aktzeile < 0 || Cursor.aktzeile >= count)
        Cursor.aktzeile = 0;
    // With balance 1 in the set-up, pages spread their systems over the free height by default; 0
    // means no spreading.
    const int32_t layoutFree = setup.VerticalBalance == 1 ? FreeBalanceHeight(setup) : 0;
    int32_t freeHeight = layoutFree;

    // A break as current item stands for the page it opens: its first item
    // when it has one, else the break itself (a blank page).
    if (ItemKind(Cursor.aktzeile) == ItemPageBreak && Cursor.aktzeile + 1 < count
        && ItemKind(Cursor.aktzeile + 1) != ItemPageBreak)
        ++Cursor.aktzeile;
    TPageFrame walking;
    // Each page break up to the current item starts a page: it becomes the frame, counts the page,
    // and its balance sets this page's free height (1 for the full free height, 2 for none,
    // otherwise the layout's default).
    for (int i = 0; i <= Cursor.aktzeile; ++i) {
        if (!ClassifyPageItem(i, walking))
            continue;
        view.PageFrame = walking;
        ++ViewState.CurrentPage;
        const TPageBreakItem* brk = ItemAt(i)->As<TPageBreakItem>();
        const int balance = brk ? brk->Balance : 0;
        freeHeight = balance == 1 ? FreeBalanceHeight(setup) : (balance == 2 ? 0 : layoutFree);
    }

    TPageFrame frame = view.PageFrame;
    frame.CurrentIndent = frame.PermanentIndent;
    const TPaper paper = CurrentPaper();
    int64_t content = 0;
    // What the last item of the page may leave below the paper's margin.
    int64_t lastSpaceBelow = 0;
    int gaps = 0;
    int walked = 0;
    TOverflow overflow;
    // Height between the top and bottom margins, which a page's content must keep within.
    const int64_t room = paper.Height - paper.Top - paper.Bottom;
    int previousLine = -1;
    double previousStretch = 0;
    // The reach of the system line that follows the latest one, by index.
    std::pair<int, TSystemReach> measured { -1, {} };
    int64_t lastSystemHeight = 0;
    // The gaps after the page's systems and vertical spaces, and the least
    // any of them before the latest may close (model units): a page whose
    // last system fits only with its gaps closed up draws them so, as the
    // page breaking counted it.
    int gapItems = 0;
    int64_t closable = 0;
    int64_t latestClosable = 0;
    // Keeps closable as the least of the mayClose values of all gap items but the latest. With
    // values a, b, c given in turn, it is 0, then a, then min(a, b).
    const auto gapItem = [&](int64_t mayClose) {
        closable = gapItems == 1 ? latestClosable : std::min(closable, latestClosable);
        latestClosable = mayClose;
        ++gapItems;
    };
    for (int i = view.PageFrame.PageStart + 1; i < count; ++i) {
        TLayoutItem& item = *ItemAt(i);
        if (item.Kind == ItemPageBreak)
            break;
        ++walked;
        if (item.Kind == ItemSystemLine) {
            TSystemLine& line = *item.As<TSystemLine>();
            ViewState.SystemStretch = DefaultSystemStretch;
            auto system = std::make_unique<TPageSystem>();
            // The last line of a piece is measured against the line before
            // it, on this page or the one before.
            if (EndsPiece(i))
                if (const int before = LineBefore(i, line); before >= 0)
                    system->ShortLineStretch
                        = before == previousLine ? previousStretch : LineStretch(view, before, frame);
            const int64_t lineStart = ViewState.PageViewMarginX + LeftIndent(frame.CurrentIndent) + paper.Left;
            TSystemDef* sheet = SheetOfLine(line);
            if (sheet)
                BuildBarColumns(view, SafeCoord(lineStart), 0, LineWidthLimit,
                    static_cast<int32_t>(line.BarEntries.size()) - 1, &line.BarEntries, sheet, system->Columns,
                    &line.StaffEntries);
            system->StretchLineStart = SafeCoord(lineStart - ViewState.PageViewMarginX);
            system->StretchRightIndent = RightIndent(frame.CurrentIndent);
            system->Stretch = ComputeSystemStretch(
                system->Columns, system->StretchLineStart, frame, system->ShortLineStretch);
            previousLine = i;
            previousStretch = system->Stretch;
            if (const TBarColumn* first = system->Columns.First()) {
                ViewState.CursorSystemDef = first->Sheet;
                ViewState.CursorLineStaffEntries = &line.StaffEntries;
                // The line may pass the right margin by one unit per column, which the per-column
                // rounding of FitSystemColumns can add.
                if (!overflow.Wide && LineRightEnd(system->Columns, system->Stretch) > ViewState.PageViewMarginX
                        + paper.Width - paper.Right + system->Columns.Count())
                    overflow.Wide = first->Bar + 1;
            }
            view.PageSystems.push_back(std::move(system));
            lastSystemHeight = GetSystemHeight(sheet, &line.StaffEntries);
            content += lastSystemHeight;
            // The reach of the next system line is measured now and kept, so that line reuses it
            // when its turn comes and is measured just once.
            const int nextIndex = FollowingSystemLine(ShownLayout()->Items, i);
            const TSystemLine* next = SystemLineAt(nextIndex);
            const TSystemDef* nextSheet = next ? SheetOfLine(*next) : nullptr;
            // The next system's reach serves it in turn.
            const TSystemReach reach = sheet ? (measured.first == i ? measured.second : MeasureSystemReach(line, *sheet))
                                             : TSystemReach {};
            measured = { nextIndex, nextSheet ? MeasureSystemReach(*next, *nextSheet) : TSystemReach {} };
            const TSystemSpaceBelow below = GetSystemSpaceBelow(line, sheet, reach, next, nextSheet, measured.second);
            // Space kept below the last item may pass the page's foot. The overflow test counts it
            // off and allows the gaps before it to close up, so a system fails only when even that
            // does not make it fit.
            lastSpaceBelow = Tenths(below.Spare);
            // A system's gap may close by its shrinkable space; a vertical space's gap cannot
            // close at all.
            gapItem(Tenths(below.Shrink));
            // The space a system keeps below for the next one may pass the
            // page's foot; its staves may not.
            if (!overflow.Tall && content - lastSpaceBelow - ClosedUp(gapItems, closable) > room)
                overflow.Tall = line.BarEntries.empty() ? -1 : line.BarEntries.front().Bar + 1;
            ++gaps;
        } else if (item.Kind == ItemVerticalSpace) {
            content += FlowItemHeight(item, frame.PageSetup);
            lastSpaceBelow = 0;
            gapItem(0);
            ++gaps;
        } else if (item.Kind == ItemRichText || item.Kind == ItemTextBlock || item.Kind == ItemPicture) {
            content += FlowItemHeight(item, frame.PageSetup);
            lastSpaceBelow = 0;
        } else {
            ClassifyPageItem(i, frame);
        }
    }
    // If 100 units are over with 3 gap items that may close 82 in total, the spread becomes -((100
    // + 1) / 2) = -50: each gap closes alike, rounded up.
    const int64_t over = content - lastSpaceBelow - room;
    if (!overflow.Tall && over > ClosedUp(gapItems, closable))
        overflow.Tall = -1;
    ReportOverflow(overflow);
    view.LastSystem = walked;
    // One top per walked item plus the bottom of the last one, filled in by DrawPage.
    view.SystemTops.assign(static_cast<size_t>(walked) + 1, 0);
    // Too much content would pull the systems over each other: a page that
    // does not fit stays unbalanced. A page with room for another system
    // (the last page of a piece, most often) keeps the sheet's distances
    // rather than spread its systems over the paper.
    const int64_t spare = int64_t { freeHeight } * 8 - content;
    // Spreading needs a free height, a layout and at least two gaps. With 16000 units free, 15000
    // content and 3 gaps, each gap widens by 500. A page whose spare room would take the last
    // system again is left unspread.
    if (freeHeight != 0 && Cursor.CurrentLayout >= 0 && gaps >= 2
        && spare < lastSystemHeight - lastSpaceBelow)
        ViewState.PageGapSpread = SafeCoord(std::max<int64_t>(0, spare / (gaps - 1)));
    // Systems that fit only closer together stand so, each gap closed alike.
    if (over > 0 && over <= ClosedUp(gapItems, closable))
        ViewState.PageGapSpread = SafeCoord(-((over + gapItems - 2) / (gapItems - 1)));
}

// Draws one item at y and advances y as PageItemArea and BuildPageSystems count it. Indent and
// page set-up items only update the frame.
void DrawPageItem(TScoreViewContext& view, TDrawContext c, TPageFrame& frame, bool afterSystem, int32_t pageNumber,
    int system, const TModelClip& clip, int32_t& previousY, int& index, int32_t& y)
{
    TLayoutItem* item = ItemAt(index);
    if (!item)
        return;
    const TPaper paper = CurrentPaper();
    switch (item->Kind) {
    case ItemSystemLine: {
        TSystemLine& line = *item->As<TSystemLine>();
        // The line starts at the current indent, which applies only to this line; the permanent
        // indent takes over afterwards.
        const int64_t lineStart = paper.Left + LeftIndent(frame.CurrentIndent) + ViewState.PageViewMarginX;
        frame.CurrentIndent = frame.PermanentIndent;
        TBarColumnList& columns = PageSystemColumns(view, system);
        const int32_t height = GetSystemHeight(SheetOfLine(line), &line.StaffEntries);
        const TBarColumn* first = columns.First();
        // A sign far above or below the staves (a low verse's syllable, a
        // tempo mark high over them) is drawn by a paint of its rows alone.
        const TModelRows rows = first ? SystemRows(columns, y, height, &line.StaffEntries) : TModelRows {};
        // The whole system is skipped when its rows lie outside the clip; y still advances.
        if (first && rows.Top <= clip.Bottom && rows.Bottom >= clip.Top) {
            // The separator is drawn only when the item before was also a system line.
            if (afterSystem && first->Sheet && first->Sheet->Separators)
                DrawGlyph(c, SafeCoord(lineStart - HeadShift), y, SeparatorGlyph);
            // The system's own stretch is set for the drawing of its columns and the previous
            // value restored afterwards.
            const double stretch = ViewState.SystemStretch;
            if (system >= 0 && static_cast<size_t>(system) < view.PageSystems.size())
                ViewState.SystemStretch = view.PageSystems[static_cast<size_t>(system)]->Stretch;
            DrawBarColumnLine(view, c, SafeCoord(lineStart), &line.StaffEntries, columns, clip, index, y);
            ViewState.SystemStretch = stretch;
        }
        previousY = y;
        // Each system, like each vertical space, adds the gap spread, which may be negative on a
        // page closed up.
        y = SafeCoord(int64_t { y } + height + ViewState.PageGapSpread);
        break;
    }
    case ItemIndent:
    case ItemPageSetup:
        ClassifyPageItem(index, frame);
        break;
    case ItemVerticalSpace:
        y = SafeCoord(int64_t { y } + FlowItemHeight(*item, frame.PageSetup) + ViewState.PageGapSpread);
        break;
    case ItemTextBlock:
        DrawPageText(c, *item->As<TTextBlockItem>(), y, pageNumber, frame.PageSetup);
        break;
    case ItemRichText:
        if (IsFlowingRichText(*item)) {
            DrawRichTextItem(c, *item->As<TTextBlockPlacement>(), y, pageNumber, frame.PageSetup);
            y = SafeCoord(int64_t { y } + FlowItemHeight(*item, frame.PageSetup));
        }
        break;
    case ItemPicture:
        DrawPictureItem(c, *item->As<TPictureItem>(), y, frame.PageSetup);
        break;
    default:
        break;
    }
}

// Draws the blocks and page texts placed by page position, on the pages and page parity they name,
// before the flow is drawn. Only rich text with bit 0 set is drawn here.
void DrawPageTexts(TDrawContext c)
{
    TLayout* layout = ShownLayout();
    if (!layout)
        return;
    const int setupIndex = FirstPageSetupIndex();
    const int32_t page = ViewState.CurrentPage;
    for (int i = 0; i < layout->Items.Count(); ++i) {
        const TLayoutItem& item = *layout->Items.Get(i);
        if (item.Kind == ItemRichText) {
            const TTextBlockPlacement* block = item.As<TTextBlockPlacement>();
            if (!block || !(block->Flags & 1)
                || !IsPageShown(page, block->FirstPage, block->LastPage, block->Flags & 2, block->Flags & 4))
                continue;
            // The stored position is in set-up units, scaled by eight and offset by the top view
            // margin.
            DrawRichTextItem(c, *block, SafeCoord(int64_t { block->VerticalPosition } * 8 + ViewState.PageViewMarginY),
                page, setupIndex);
        } else if (item.Kind == ItemPageText) {
            const TPageTextRec* text = item.As<TPageTextRec>();
            if (!text || !IsPageShown(page, text->FirstPage, text->LastPage, text->PageBits & 1, text->PageBits & 2))
                continue;
            // A page text is drawn as a text block with its font and alignment and a line spacing
            // of 100.
            TTextBlockItem block;
            block.Block.Font = text->Font;
            block.Block.Alignment = text->Alignment;
            block.Block.LineSpacing = 100;
            block.Text = text->Text;
            int32_t y = SafeCoord(int64_t { text->VerticalPosition } * 8 + ViewState.PageViewMarginY);
            DrawPageText(c, block, y, page, setupIndex);
        }
    }
}

// Draws the page composed by BuildPageSystems and returns the y reached below its content. A
// progressTotal of 0 marks a screen paint, which centres the paper and draws it with its shadow;
// otherwise each item advances progress.
int32_t DrawPage(TScoreViewContext& view, TDrawContext c, const QRect& clip, int pageNumber, int& progress,
    int progressTotal)
{
    // The handles are rebuilt with every paint, so any earlier active handle would point at a
    // freed handle.
    view.ActiveHandle = nullptr;
    FreeListItems(view.Handles);
    const int count = ItemCount();
    // Cursor.Elak is reset when the current item is not a system line.
    if (!IsSystemLineItem(Cursor.aktzeile))
        Cursor.Elak = 0;
    // Guides and highlights are also left out while ViewState.RenderingOutput is set.
    const bool screen = progressTotal == 0;
    const bool output = ViewState.RenderingOutput;
    const TPaper startPaper = CurrentPaper();
    if (screen) {
        CentrePaper(view, startPaper);
        DrawPaper(view, c, startPaper);
    }
    const TPaper paper = CurrentPaper();
    int64_t y = paper.Top + ViewState.PageViewMarginY;
    if (view.ShowGuideLines && !output)
        DrawMarginGuides(view, c, paper);
    DrawPageTexts(c);

    const TModelClip modelClip = ToModelClip(clip);
    TPageFrame frame = view.PageFrame;
    frame.CurrentIndent = frame.PermanentIndent;
    // What does not fit the page is cut at the paper's edges, never drawn
    // beyond them.
    std::optional<TClipGuard> onPaper;
    // Only a page found to overflow gets clipped, keeping its drawing within the paper.
    if (ViewState.PageOverflows)
        onPaper.emplace(c, ViewState.PageViewMarginX, ViewState.PageViewMarginY,
            SafeCoord(ViewState.PageViewMarginX + paper.Width), SafeCoord(ViewState.PageViewMarginY + paper.Height));
    int system = -1;
    int walked = 0;
    int previousKind = -1;
    int32_t previousY = SafeCoord(y);
    for (int i = view.PageFrame.PageStart + 1; i < count; ++i) {
        TLayoutItem& item = *ItemAt(i);
        if (item.Kind == ItemPageBreak)
            break;
        if (item.Kind == ItemSystemLine)
            ++system;
        // Each walked item's top is recorded before drawing, so SelectPageItem can repaint its
        // band later.
        if (static_cast<size_t>(walked) < view.SystemTops.size())
            view.SystemTops[static_cast<size_t>(walked)] = SafeCoord(y);
        ++walked;
        std::optional<TColour> highlight;
        // A current system line gets its columns lent and its stretch set. A current sheet-use or
        // page set-up item passes the cursor to the next item. Any other current item is drawn
        // highlighted, except in output.
        if (i == Cursor.aktzeile) {
            if (item.Kind == ItemSystemLine) {
                LendSystemColumns(view, system);
                if (static_cast<size_t>(system) < view.PageSystems.size())
                    ViewState.SystemStretch = view.PageSystems[static_cast<size_t>(system)]->Stretch;
            } else if (item.Kind == ItemSheetUse || item.Kind == ItemPageSetup) {
                ++Cursor.aktzeile;
            } else if (!output) {
                highlight = DefaultColour(1);
            }
            view.CursorSystemTop = SafeCoord(y);
        }
        if ((view.ShowGuideLines || i == Cursor.aktzeile) && !output)
            DrawItemMarks(view, c, item, y, paper, i == Cursor.aktzeile);
        if (i == Cursor.aktzeile && IsFlowingRichText(item) && !output) {
            const TPenGuard pen(c, RichTextFramePen, MakeRGB(255, 0, 0), Qt::SolidLine);
            const TBrushGuard brush(c, 0xFFFFFF, Qt::NoBrush);
            const int64_t left = ViewState.PageViewMarginX + paper.Left;
            ContextRectangle(c, SafeCoord(left), SafeCoord(y),
                SafeCoord(ViewState.PageViewMarginX + paper.Width - paper.Right),
                SafeCoord(y + FlowItemHeight(item, frame.PageSetup)));
        }
        {
            const TFontColourGuard colour(c, highlight);
            int index = i;
            int32_t at = SafeCoord(y);
            // Whether the previous item was a system line decides whether a separator is drawn
            // before this one.
            DrawPageItem(view, c, frame, previousKind == ItemSystemLine, pageNumber, system, modelClip, previousY,
                index, at);
            y = at;
        }
        // Progress is reported as a percentage of progressTotal, but not while rendering a
        // metafile.
        if (progressTotal > 0 && !ViewState.RenderingMetafile) {
            ++progress;
            MainWindowHooks().UpdateIoStatus(static_cast<int>(int64_t { progress } * 100 / progressTotal));
        }
        previousKind = item.Kind;
    }
    // The final top marks the bottom of the last drawn item; the index is capped at the last slot.
    if (!view.SystemTops.empty())
        view.SystemTops[std::min(view.SystemTops.size() - 1, static_cast<size_t>(walked))] = SafeCoord(y);
    for (const auto& handle : view.Handles)
        DrawDragHandle(view, c, QPoint(handle->X, handle->Y));
    ViewState.PageContentBottom = SafeCoord(y);
    return ViewState.PageContentBottom;
}

// Moves the current item to index, or to the next selectable one in the given direction when index
// is -1. Only the old and new items' bands are repainted, using the tops DrawPage recorded. A move
// outside the page, onto a break or past the composed items leaves the cursor unchanged.
void SelectPageItem(TScoreViewContext& view, bool forward, int index, bool markCursor)
{
    const int count = ItemCount();
    const int old = Cursor.aktzeile;
    const int pageStart = view.PageFrame.PageStart;
    int next = old;
    if (index != -1) {
        next = index;
    } else {
        const int step = forward ? 1 : -1;
        next = old + step;
        // Sheet uses, page set-ups, page texts and template headers cannot be selected by stepping
        // and are passed over.
        while (next > pageStart && next < count
            && (ItemKind(next) == ItemSheetUse || ItemKind(next) == ItemPageSetup || ItemKind(next) == ItemPageText
                || ItemKind(next) == ItemTemplateHeader))
            next += step;
    }
    // The page's own break and items before or past it are refused.
    if (next <= pageStart || next >= count || ItemKind(next) == ItemPageBreak) {
        Cursor.aktzeile = old;
        return;
    }
    // Only items of this page can be selected here: one beyond it stays put.
    if (next - pageStart > view.LastSystem) {
        Cursor.aktzeile = old;
        return;
    }
    // The cursor is set before any drawing; a std::exception thrown while repainting is caught and
    // the new cursor remains.
    try {
        Cursor.aktzeile = next;
        TDrawContext c = view.DrawContext;
        const bool canDraw = c.Canvas != nullptr;
        if (canDraw)
            SetContextZoom(c, view.ZoomDen, view.ZoomNum);
        // A selection on the old system line is cleared and Cursor.Elak reset before the new item
        // is drawn.
        if (IsSystemLineItem(old) && Cursor.Elak >= 0 && Cursor.Stiak >= 0 && Cursor.Taak >= 0) {
            if (canDraw)
                DrawSelectionMarks(view, c, false);
            FreeListWithItems(&ActiveBuffer());
            Cursor.Elak = 0;
        }
        const TPaper paper = CurrentPaper();
        const int64_t paperLeft = ViewState.PageViewMarginX;
        // A clip that takes in every row, so a repainted system is drawn whole.
        const TModelClip everything { -(1 << 28), -(1 << 28), 1 << 28, 1 << 28 };
        if (canDraw)
            BeginScoreDraw(c, view.ZoomDen, view.ZoomNum);
        TPageFrame frame = view.PageFrame;
        frame.CurrentIndent = frame.PermanentIndent;
        int system = -1;
        // Unselected items still update the frame, so the old and new items are drawn with the
        // indent and set-up in force at them.
        for (int i = pageStart + 1, n = 0; i < count && n < view.LastSystem; ++i, ++n) {
            TLayoutItem& item = *ItemAt(i);
            if (item.Kind == ItemSystemLine)
                ++system;
            const bool isOld = i == old;
            const bool isNew = i == next;
            if (!isOld && !isNew) {
                if (item.Kind == ItemSheetUse || item.Kind == ItemPageSetup || item.Kind == ItemIndent)
                    ClassifyPageItem(i, frame);
                if (item.Kind == ItemSystemLine)
                    frame.CurrentIndent = frame.PermanentIndent;
                continue;
            }
            // SystemTops holds walked + 1 entries, so n + 1 is in range for each n below
            // LastSystem.
            const int32_t top = view.SystemTops[static_cast<size_t>(n)];
            const int32_t bottom = view.SystemTops[static_cast<size_t>(n) + 1];
            if (isNew && item.Kind == ItemSystemLine) {
                TSystemLine& line = *item.As<TSystemLine>();
                LendSystemColumns(view, system);
                ViewState.SystemStretch = view.PageSystems[static_cast<size_t>(system)]->Stretch;
                const TBarColumn* first = view.BarColumns.First();
                TSystemDef* sheet = first ? first->Sheet : nullptr;
                if (first && sheet && sheet->Staves.Count() > 0) {
                    const TStaffEntry& staff = *sheet->Staves[0];
                    Cursor.Taak = first->Bar;
                    Cursor.LO_taktzeiger = 0;
                    view.CursorX = first->X;
                    view.CursorStaffSize = StaffSize(staff);
                    // The cursor stands on the first staff where the drawing
                    // puts it.
                    const int32_t correction = line.StaffEntries.empty() ? 0 : line.StaffEntries[0].DistanceCorrection;
                    // Same offset as the drawing: the first staff's distance plus its line
                    // correction below the system top.
                    view.CursorY = SafeCoord(int64_t { top } + Tenths(staff.Distance) + Tenths(correction));
                    view.CursorSystemTop = top;
                    Cursor.Syzeizeiger = 0;
                    ViewState.CursorSystemDef = sheet;
                    ViewState.CursorLineStaffEntries = &line.StaffEntries;
                    ViewState.CursorSpacingTable = &first->Spacing;
                    Cursor.Stiak = staff.Voice;
                    Cursor.Elak = std::max(0, Cursor.Elak);
                }
            }
            // The band is cleared to white and redrawn with its marks. A newly selected rich-text
            // item that was not the old one is left as is.
            if (canDraw && !(isNew && item.Kind == ItemRichText && !isOld)) {
                // The item's band of the paper is painted afresh, marks and
                // all, so an old mark never stays behind.
                const TClipGuard band(c, SafeCoord(paperLeft), top, SafeCoord(paperLeft + paper.Width), bottom + 1);
                {
                    const TBrushGuard white(c, 0xFFFFFF, Qt::SolidPattern);
                    ContextFillRect(c, SafeCoord(paperLeft + 1), top, SafeCoord(paperLeft + paper.Width), bottom + 1);
                }
                std::optional<TColour> highlight;
                if (isNew && item.Kind != ItemSystemLine && !ViewState.RenderingOutput)
                    highlight = DefaultColour(1);
                if ((view.ShowGuideLines || isNew) && !ViewState.RenderingOutput)
                    DrawItemMarks(view, c, item, top, paper, isNew);
                const TFontColourGuard colour(c, highlight);
                int itemIndex = i;
                int32_t y = top;
                int32_t previousY = top;
                DrawPageItem(view, c, frame, false, ViewState.CurrentPage, system, everything, previousY, itemIndex, y);
            } else if (item.Kind == ItemIndent || item.Kind == ItemPageSetup) {
                ClassifyPageItem(i, frame);
            } else if (item.Kind == ItemSystemLine) {
                frame.CurrentIndent = frame.PermanentIndent;
            }
        }
        if (canDraw) {
            // On a new system line the cursor element is drawn in red; without a canvas the score
            // window is invalidated instead.
            if (IsSystemLineItem(next) && markCursor)
                DrawElementColoured(view, c, view.CursorY, MakeRGB(255, 0, 0), true, Cursor.Syzeizeiger,
                    Cursor.Elak, GetBar(Cursor.Stiak, Cursor.Taak));
            EndScoreDraw(c);
        } else {
            MainWindowHooks().InvalidateScoreWindow();
        }
    } catch (const std::exception&) {
    }
}

// Sets the zoom and view margins, resets the bar columns and composes the page; run before
// DrawPage.
void LayoutPageView(TScoreViewContext& view, int32_t visibleWidth, int32_t& width, int32_t& height)
{
    TLayout* layout = ShownLayout();
    // The layout's zoom percent, or 100 when unset, kept between 20 and 700.
    const int zoom = std::clamp<int>(layout && layout->ZoomPercent > 0 ? layout->ZoomPercent : 100, 20, 700);
    // Zoom as a fraction of 250: 100 percent gives 50/250, a fifth of a pixel per model unit.
    view.ZoomNum = static_cast<int32_t>(Round(zoom / 2.0));
    view.ZoomDen = 250;
    SetContextZoom(view.DrawContext, view.ZoomDen, view.ZoomNum);
    view.PaintBoxWidth = std::max(0, visibleWidth);
    ViewState.SystemStretch = DefaultSystemStretch;
    // Both margins are reset to 100 units; CentrePaper may later widen the horizontal one.
    ViewState.PageViewMarginX = 100;
    ViewState.PageViewMarginY = 100;
    ResetBarColumns(view, false);
    BuildPageSystems(view, width, height);
}

} // namespace mvd
