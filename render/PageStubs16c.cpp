// Stand-ins for the line breaking, page breaking and page items that the
// page composition calls, until their own units arrive; this file goes then.
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "PageItems.h"

#include "Bar.h"
#include "DrawContext.h"
#include "DrawContextGuards.h"
#include "Hooks.h"
#include "Layout.h"
#include "PageComposition.h"
#include "ProcessState.h"
#include "SignSupport.h"
#include "SystemDef.h"
#include "SystemDefLookups.h"
#include "ViewState.h"
#include "Work.h"

#include <algorithm>
#include <string>

namespace mvd {

namespace {

// Null when Cursor.CurrentLayout lies outside the layout list.
TLayout* StubLayout()
{
    const int index = Cursor.CurrentLayout;
    return index >= 0 && index < LayoutList().Count() ? LayoutList().Get(index) : nullptr;
}

// Taken from the first page set-up item and never below 1; without such an item the first page is
// 1.
int StubFirstPage(const TLayoutItemList& items)
{
    for (int i = 0; i < items.Count(); ++i)
        if (const TPageSetup* setup = items.Get(i)->As<TPageSetup>())
            return std::max<int>(1, setup->FirstPage);
    return 1;
}

// Gives each item the height that ComputePageBreaks adds up. A system line gets GetSystemHeight ×
// 5/4 (800 gives 1000), a vertical space its Space, and a picture not covering the page its spaces
// and height × 10. Everything else counts 0.
int64_t StubItemTenths(const TLayoutItem& item, const TLayoutItemList& items)
{
    // A line with no bar entries, or whose first entry names an unknown sheet, counts 0.
    if (const TSystemLine* line = item.As<TSystemLine>(); line && item.Kind == ItemSystemLine) {
        if (line->BarEntries.empty())
            return 0;
        const TSystemDef* sheet = FindSheetInItems(items, line->BarEntries.front().SheetId);
        return sheet ? int64_t { GetSystemHeight(sheet, &line->StaffEntries) } * 5 / 4 : 0;
    }
    if (const TVerticalSpace* space = item.As<TVerticalSpace>())
        return space->Space;
    if (const TPictureItem* picture = item.As<TPictureItem>(); picture && !picture->WholePage)
        return (int64_t { picture->SpaceBefore } + picture->Height + picture->SpaceAfter) * 10;
    return 0;
}

} // namespace

// One page, plus one for each page break; an empty list is still one page.
int CountPages(const TLayoutItemList& items)
{
    int pages = 1;
    for (int i = 0; i < items.Count(); ++i)
        pages += items.Get(i)->Kind == ItemPageBreak ? 1 : 0;
    return pages;
}

// Gives the index of the item a page starts at, or -1 without a layout or when the page lies
// outside first to first + pages - 1.
int FindPageStartItem(int page)
{
    TLayout* layout = StubLayout();
    if (!layout)
        return -1;
    const TLayoutItemList& items = layout->Items;
    const int first = StubFirstPage(items);
    if (page < first || page > first + CountPages(items) - 1)
        return -1;
    int count = first;
    int opening = -1;
    for (int i = 0; i < items.Count(); ++i) {
        const int kind = items.Get(i)->Kind;
        // The first page opens at the first page set-up item. Page N opens at the (N - first)-th
        // break; with first 1, page 3 matches the second break.
        if ((page == first && kind == ItemPageSetup && opening < 0) || (kind == ItemPageBreak && ++count == page)) {
            opening = i;
            break;
        }
    }
    // A first page with no page set-up item starts at item 0.
    if (opening < 0)
        return page == first ? 0 : -1;
    // Sheet-use items after the opener are skipped. If only a break or the list's end follows, the
    // opener itself is returned.
    int start = opening + 1;
    while (start < items.Count() && items.Get(start)->Kind == ItemSheetUse)
        ++start;
    if (start >= items.Count() || items.Get(start)->Kind == ItemPageBreak)
        return opening;
    return start;
}

void GoToLayoutPage(int page)
{
    TLayout* layout = StubLayout();
    const int i = FindPageStartItem(page);
    // A start index of 0 is ignored too, so such a page leaves the cursor where it is.
    if (!layout || i <= 0 || i >= layout->Items.Count())
        return;
    Cursor.aktzeile = i;
    Cursor.Syzeizeiger = 0;
    // On a system line the cursor takes the first staff's voice of the first entry's sheet, that
    // entry's bar, and element 0.
    if (const TSystemLine* line = layout->Items.Get(i)->As<TSystemLine>(); line && !line->BarEntries.empty()) {
        const TSystemDef* sheet = FindSheetInItems(layout->Items, line->BarEntries.front().SheetId);
        if (sheet && sheet->Staves.Count() > 0)
            Cursor.Stiak = sheet->Staves[0]->Voice;
        Cursor.Taak = line->BarEntries.front().Bar;
        Cursor.Elak = 0;
    }
}

// Drops every automatic break and inserts new ones where content overflows; manual breaks stay and
// reset the running total. itemIndex follows its item across deletions and insertions.
void ComputePageBreaks(TLayoutItemList& items, int32_t& itemIndex)
{
    int64_t usable = 0;
    // The last page set-up item sets the usable height. Without one it is 0, so every item with
    // height after the first starts a page.
    for (int i = 0; i < items.Count(); ++i)
        if (const TPageSetup* setup = items.Get(i)->As<TPageSetup>())
            usable = (int64_t { setup->PageHeight } - setup->BottomMargin - setup->TopMargin) * 10;
    int64_t used = 0;
    for (int i = 0; i < items.Count(); ++i) {
        TLayoutItem& item = *items.Get(i);
        if (const TPageBreakItem* brk = item.As<TPageBreakItem>()) {
            if (brk->Manual) {
                used = 0;
                continue;
            }
            // Deleting shifts later items down, so i steps back, and an itemIndex at or after the
            // deleted one moves down one.
            items.Delete(i);
            if (i <= itemIndex)
                --itemIndex;
            --i;
            continue;
        }
        const int64_t h = StubItemTenths(item, items);
        // A break goes in only when the page already holds something, so an item taller than the
        // page stands alone. With usable 1000, used 700 and h 400, a break is inserted and used
        // becomes 400.
        if (used > 0 && used + h > usable) {
            auto brk = std::make_unique<TLayoutItem>();
            brk->Kind = ItemPageBreak;
            brk->Payload = TPageBreakItem {};
            items.Insert(i, std::move(brk));
            if (itemIndex >= i)
                ++itemIndex;
            // Steps past the new break to the same item, which opens the new page.
            ++i;
            used = h;
        } else {
            used += h;
        }
    }
}

void UpdateSystemLines(TLayout&)
{
}

// Appends system lines of four bars, from bar 0 to the shortest voice among the sheet's staves.
// Then aktzeile points at the last item and page breaks are recomputed. An unknown sheet only
// shows a message.
void AssignLayoutSheet(const TSheetAssignment& request, TLayoutItemList& items)
{
    const TSystemDef* sheet = FindSheetInItems(items, request.SheetId);
    if (!sheet) {
        MainWindowHooks().ShowMessage("Zuordnung des Layoutbogens nicht erfolgreich!");
        return;
    }
    int last = 0;
    for (int s = 0; s < sheet->Staves.Count(); ++s) {
        const int voice = sheet->Staves[s]->Voice;
        // A voice number outside the voice list counts 0 bars, which makes last 0 and adds no
        // lines.
        const int bars = voice >= 0 && voice < VoiceList().Count() ? VoiceList().Get(voice)->Bars.Count() : 0;
        last = s == 0 ? bars : std::min(last, bars);
    }
    constexpr int BarsPerLine = 4;
    for (int b = 0; b < last; b += BarsPerLine) {
        auto item = std::make_unique<TLayoutItem>();
        item->Kind = ItemSystemLine;
        TSystemLine line;
        for (int k = b; k < std::min(last, b + BarsPerLine); ++k) {
            TBarEntry entry;
            entry.SheetId = static_cast<uint8_t>(request.SheetId);
            entry.Bar = static_cast<int16_t>(k);
            line.BarEntries.push_back(entry);
        }
        line.BarEntryCount = static_cast<int32_t>(line.BarEntries.size());
        // The last line gets 13 and the others 10; with last 10 the lines hold bars 0–3, 4–7 and
        // 8–9, and only 8–9 gets 13.
        line.LineEnd = b + BarsPerLine >= last ? 13 : 10;
        item->Payload = std::move(line);
        items.Add(std::move(item));
    }
    Cursor.aktzeile = items.Count() - 1;
    ComputePageBreaks(items, Cursor.aktzeile);
}

int32_t GetTextBlockHeight(const TTextBlockItem& block)
{
    const int lines = 1 + static_cast<int>(std::count(block.Text.begin(), block.Text.end(), '\r'));
    // Same measure as above, computed in 64 bits and passed through SafeCoord.
    return SafeCoord(-int64_t { lines } * RoundTo32(8.0 * block.Block.Font.Size / 100.0 * block.Block.LineSpacing));
}

// Moves y by SpaceBefore × 4/5, the negative block height and SpaceAfter × 4/5. Only the text up
// to the first carriage return is drawn, at the left margin × 8 plus PageViewMarginX.
void DrawPageText(TDrawContext c, const TTextBlockItem& block, int32_t& y, int32_t, int)
{
    y = SafeCoord(int64_t { y } + block.Block.SpaceBefore * 4 / 5);
    const int32_t top = y;
    y = SafeCoord(int64_t { y } + GetTextBlockHeight(block));
    const TPageSetup setup = LayoutPageSetup();
    DrawTextAligned(c, SafeCoord(int64_t { setup.LeftMargin } * 8 + ViewState.PageViewMarginX), y,
        block.Text.substr(0, block.Text.find('\r')));
    (void)top;
    y = SafeCoord(int64_t { y } + block.Block.SpaceAfter * 4 / 5);
}

int32_t GetRichTextHeight(const TTextBlockPlacement& block, const TPageSetup&)
{
    if (block.FixedHeightFlag)
        return SafeCoord((int64_t { block.FixedHeight } + block.SpaceBefore + block.SpaceAfter) * 8);
    // Without a fixed height, 96 is added to the spaces.
    return SafeCoord((int64_t { block.SpaceBefore } + block.SpaceAfter) * 8 + 96);
}

void DrawRichTextItem(TDrawContext c, const TTextBlockPlacement& block, int32_t y, int32_t, int)
{
    const std::string text(block.Document.begin(), block.Document.end());
    // Text starting with "{\rtf" is not drawn. Other bytes are drawn as one string in Arial,
    // SpaceBefore × 8 + 80 below y, and the guard restores the font.
    if (text.starts_with("{\\rtf"))
        return;
    const TPageSetup setup = LayoutPageSetup();
    const TFontGuard font(c);
    c.Canvas->SetFontName(QStringLiteral("Arial"));
    DrawTextAligned(c, SafeCoord(int64_t { setup.LeftMargin } * 8 + ViewState.PageViewMarginX),
        SafeCoord(int64_t { y } + int64_t { block.SpaceBefore } * 8 + 80), text);
}

void DrawPictureItem(TDrawContext, const TPictureItem& picture, int32_t& y, int)
{
    // Only moves y, and not at all for a picture that covers the whole page.
    if (!picture.WholePage)
        y = SafeCoord(int64_t { y } + (int64_t { picture.SpaceBefore } + picture.Height + picture.SpaceAfter) * 8);
}

} // namespace mvd
