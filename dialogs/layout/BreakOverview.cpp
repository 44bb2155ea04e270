/*
 * Turns a layout item list into positioned rectangles, one OverviewRowHeight row per page break,
 * mark, space, flowing block, picture or system line, and runs the form's commands on that list.
 * TBuilder walks the items once: a row cursor moves down, buttons sit at fixed x positions, and
 * bar cells and marks run left to right from TextLeft. TBreakOverview keeps the list and the
 * elements built from it. Each command changes the list, usually recomputes page breaks through
 * Recompute, then calls Rebuild, which carries the selected bar across by bar index and voice.
 * TransferBreaks matches a target list's line lengths to a source list and copies its text blocks.
 */
#include "BreakOverview.h"

#include "Bar.h"
#include "LayoutItems.h"
#include "LineBreaking.h"
#include "PageBreaking.h"
#include "Placeholders.h"
#include "SystemDef.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mvd {

namespace {

// Buttons take the fixed slots 1, 21, …, 161, each 20 wide, so the last one ends at 180, left of
// the text column that starts here.
constexpr int TextLeft = 190;
constexpr int RowTextWidth = 360;
constexpr int MarkWidth = 12;
constexpr int ButtonWidth = 20;
constexpr int PlainCellWidth = 30;
// A bar cell is 30 wide, or 40 when it covers rests, and grows to the entry's NaturalWidth if that
// is larger.
constexpr int RestCellWidth = 40;

using TSheets = std::array<const TSystemDef*, 256>;

// Indexes sheets by their Id in a 256-slot table, so each Id must be below 256; the first item
// naming an Id wins, and Ids no item uses stay null.
TSheets MapSheets(const TLayoutItemList& items)
{
    TSheets sheets {};
    for (const auto& item : items)
        if (const TSystemDef* sheet = item->Sheet(); sheet && !sheets[sheet->Id])
            sheets[sheet->Id] = sheet;
    return sheets;
}

// -1 stands for "no voice" for a null or staffless sheet; SelectOverviewBar ignores a negative
// voice.
int FirstVoiceOf(const TSystemDef* sheet)
{
    if (!sheet || sheet->Staves.Empty())
        return -1;
    return sheet->Staves[0]->Voice;
}

// A text block with bit 1 of Flags clear flows with the lines; HasBlockWithText treats a set bit
// as a margin block.
bool IsFlowingBlock(const TLayoutItem& item)
{
    const auto* block = item.As<TTextBlockPlacement>();
    return block && (block->Flags & 1) == 0;
}

// Only Manual == 1 counts as fixed; every other value is shown and handled as automatic.
bool IsManualBreak(const TLayoutItem& item)
{
    const auto* pageBreak = item.As<TPageBreakItem>();
    return pageBreak && pageBreak->Manual == 1;
}

// Halves go to the even neighbour: 12.5 pt shows as 12 pt.
long RoundEven(double value)
{
    return std::lrint(value);
}

// Truncates by bytes to OverviewTextLength (25), since std::string::resize counts chars.
std::string Cut(std::string text)
{
    if (text.size() > OverviewTextLength)
        text.resize(OverviewTextLength);
    return text;
}

// A one-shot builder. m_y is the top of the current row, m_page is the running page number, and
// m_afterFixedEnd carries from one system line to the next.
class TBuilder {
public:
    TBuilder(const TLayoutItemList& items, const TOverviewOptions& options, int mode)
        : m_items(items)
        , m_options(options)
        , m_mode(mode)
        , m_sheets(MapSheets(items))
    {
    }

    // The paint box is the largest inclusive Right and Bottom over all elements; with no elements
    // it stays 0 by 0.
    TOverviewResult Build()
    {
        for (int i = 0; i < m_items.Count(); ++i)
            AddItem(i, *m_items[i]);
        for (const TOverviewItem& e : m_result.Elements) {
            m_result.Width = std::max(m_result.Width, e.Right);
            m_result.Height = std::max(m_result.Height, e.Bottom);
        }
        return std::move(m_result);
    }

private:
    // Rectangles include both ends: width 20 at left 21 gives Right 40, and a row at m_y 40 spans
    // 40..59. The returned reference points into the vector, so callers must finish setting fields
    // before the next Add.
    TOverviewItem& Add(int kind, int left, int width, int index, int item)
    {
        TOverviewItem e;
        e.Kind = kind;
        e.Left = left;
        e.Right = left + width - 1;
        e.Top = m_y;
        e.Bottom = m_y + OverviewRowHeight - 1;
        e.VoiceOrIndex = index;
        e.ItemIndex = item;
        m_result.Elements.push_back(std::move(e));
        return m_result.Elements.back();
    }

    void Button(int subkind, int left, int item) { Add(OverviewButton, left, ButtonWidth, subkind, item); }

    void RowText(int subkind, int left, int width, int item, std::string text)
    {
        Add(OverviewRowText, left, width, subkind, item).Text = Cut(std::move(text));
    }

    // Buttons are emitted first at fixed slots, then the row text or cells; only these kinds of
    // branches advance m_y, so items such as a page setup add no row.
    void AddItem(int i, const TLayoutItem& item)
    {
        const int kind = item.Kind;
        if (m_mode == OverviewTemplateMode
            && (kind == ItemSystemLine || kind == ItemPageBreak || kind == ItemSectionMarker || kind == ItemPicture))
            Button(BtnTextBlock, 1, i);
        // These are the items that get Up/Down buttons. Up needs an earlier row (m_y > 0); Down
        // only needs the item not to be last in the list, whatever follows it.
        const bool rowItem = kind == ItemSectionMarker || kind == ItemVerticalSpace || IsManualBreak(item)
            || IsFlowingBlock(item);
        if (rowItem || kind == ItemSystemLine || kind == ItemPicture) {
            Button(BtnPageBreak, 21, i);
            Button(BtnDelete, 41, i);
        }
        if (rowItem) {
            if (m_y > 0)
                Button(BtnUp, 61, i);
            if (i != m_items.Count() - 1)
                Button(BtnDown, 81, i);
        }
        // A page setup restarts the count without a row; the next page break shows FirstPage + 1,
        // so FirstPage 3 labels the first break page 4.
        if (const auto* setup = item.As<TPageSetup>()) {
            m_page = setup->FirstPage;
        } else if (const auto* pageBreak = item.As<TPageBreakItem>()) {
            ++m_page;
            RowText(RowPageBreak, TextLeft, 180, i,
                "Seite " + std::to_string(m_page)
                    + (pageBreak->Manual == 1 ? "     Umbruch fix" : "     Umbruch auto"));
            // Balance takes the values 0, 1 and 2, which RunRowText cycles through; any value
            // other than 1 or 2 gets the third text.
            RowText(RowBalance, 370, 180, i,
                pageBreak->Balance == 1       ? "Ausgleich \xFC" "ber Seite"
                    : pageBreak->Balance == 2 ? "ohne Seitenausgleich "
                                              : "Ausgleich Seitenvorgabe");
            m_y += OverviewRowHeight;
        } else if (const auto* mark = item.As<TSectionMarker>(); mark && kind == ItemSectionMarker) {
            RowText(RowMark, TextLeft, RowTextWidth, i,
                mark->Number == 0 ? std::string("MARKE f\xFCr alle S\xE4tze")
                                  : "MARKE f\xFCr Satz " + std::to_string(mark->Number));
            m_y += OverviewRowHeight;
        } else if (const auto* space = item.As<TVerticalSpace>()) {
            // Space is held in tenths of a point: 137 shows as 14 pt.
            RowText(RowSpace, TextLeft, RowTextWidth, i,
                "Leerraum " + std::to_string(RoundEven(space->Space / 10.0)) + " pt");
            m_y += OverviewRowHeight;
        } else if (IsFlowingBlock(item)) {
            std::string text = RichTextPlainText(item.As<TTextBlockPlacement>()->Document);
            if (text.size() > 30)
                text.resize(30);
            RowText(RowTextBlock, TextLeft, RowTextWidth, i, std::move(text));
            m_y += OverviewRowHeight;
        } else if (const auto* picture = item.As<TPictureItem>()) {
            RowText(RowPicture, TextLeft, RowTextWidth, i, "Bild: " + std::to_string(picture->Height) + " pt");
            m_y += OverviewRowHeight;
        } else if (const auto* line = item.As<TSystemLine>()) {
            AddLine(i, *line);
            m_y += OverviewRowHeight;
        }
    }

    // m_afterFixedEnd starts true, so the first line never gets a pull button. After a line that
    // shows a fixed-end-off button, the next line gets none either.
    void AddLine(int i, const TSystemLine& line)
    {
        if (!m_afterFixedEnd)
            Button(BtnPullBar, 101, i);
        m_afterFixedEnd = false;
        // In layout mode only, and only when some staff entry has a hide flag or a distance
        // correction, which the button clears.
        if (m_mode == OverviewLayoutMode
            && std::any_of(line.StaffEntries.begin(), line.StaffEntries.end(), [](const TLineStaffEntry& s) {
                   return s.HiddenByUser != 0 || s.HiddenEmpty != 0 || s.DistanceCorrection != 0;
               }))
            Button(BtnClearFormatting, 121, i);
        // The x cursor is threaded through AddCell, so each cell and mark starts where the
        // previous one ended.
        int x = TextLeft;
        for (int e = 0; e < static_cast<int>(line.BarEntries.size()); ++e)
            x = AddCell(i, e, line.BarEntries[static_cast<size_t>(e)], x);
        // LineEnd above 10 gets the off button right after the last cell, and below 11 gets the on
        // button. RunButton writes 13 or 10, so these cases split exactly there.
        if (m_options.FixedEnds && line.LineEnd > 10) {
            Button(BtnFixedEndOff, x, i);
            m_afterFixedEnd = true;
        }
        Button(BtnPushBar, 141, i);
        if (line.LineEnd < 11)
            Button(BtnFixedEndOn, 161, i);
    }

    // Emits, in order, an optional movement-start mark, outline digits and a start barline mark,
    // then the cell, then an end barline mark. Returns the x after them. A null sheet gives voice
    // -1, and GetBar is still asked for that voice.
    int AddCell(int i, int entryIndex, const TBarEntry& entry, int x)
    {
        const TSystemDef* sheet = m_sheets[entry.SheetId];
        const int voice = FirstVoiceOf(sheet);
        const TBar* bar = GetBar(voice, entry.Bar);
        auto mark = [&](int image) {
            Add(OverviewBarMark, x, MarkWidth, image, i);
            x += MarkWidth;
        };
        if (m_options.MovementStarts && bar->Header.SectionFlags != 0)
            mark(5);
        if (m_options.OutlineMarks && bar->Header.OutlineMark != 0) {
            const std::string digits = std::to_string(bar->Header.OutlineMark);
            // Each digit takes one MarkWidth: outline mark 12 is 24 wide.
            const int width = MarkWidth * static_cast<int>(digits.size());
            TOverviewItem& outline = Add(OverviewOutlineMark, x, width, voice, i);
            outline.Text = digits;
            outline.Sheet = sheet;
            outline.EntryIndex = entryIndex;
            outline.BarIndex = entry.Bar;
            x += width;
        }
        if (m_options.Barlines && bar->Header.StartBarline != 0)
            mark(0);
        const int width = std::max<int>(entry.BarsCovered > 0 ? RestCellWidth : PlainCellWidth, entry.NaturalWidth);
        TOverviewItem& cell = Add(OverviewBarCell, x, width, voice, i);
        cell.Sheet = sheet;
        cell.EntryIndex = entryIndex;
        cell.BarIndex = entry.Bar;
        // With RestBars a rest entry shows "3x" for three bars. Otherwise the label is a letter
        // from SheetId (64 + 1 gives 'A') plus the zero-based entry.Bar shown one-based, or the
        // bar's own number, omitted when 0.
        if (m_options.RestBars && entry.BarsCovered > 0) {
            cell.Text = std::to_string(entry.BarsCovered) + "x";
            cell.RestCount = entry.BarsCovered;
        } else if (sheet) {
            const std::string letter(1, static_cast<char>(static_cast<uint8_t>(64 + entry.SheetId)));
            if (m_options.RunningCount)
                cell.Text = letter + " " + std::to_string(entry.Bar + 1);
            else
                cell.Text = bar->Header.BarNumber > 0 ? letter + " " + std::to_string(bar->Header.BarNumber) : letter;
        }
        x += width;
        // End barline codes map to images: 2 and 5 to 1, 3 and 7 to 3, and 4 to 2; any other code
        // adds no mark.
        if (m_options.Barlines) {
            const int end = bar->Header.EndBarline;
            if (end == 2 || end == 5)
                mark(1);
            else if (end == 3 || end == 7)
                mark(3);
            else if (end == 4)
                mark(2);
        }
        return x;
    }

    const TLayoutItemList& m_items;
    const TOverviewOptions& m_options;
    const int m_mode;
    const TSheets m_sheets;
    TOverviewResult m_result;
    int m_y = 0;
    int m_page = 0;
    bool m_afterFixedEnd = true;
};

// Copies only lines, page breaks, spaces and text blocks of either kind, by payload value, keeping
// Kind. Any other item yields null, which AppendCopies skips.
std::unique_ptr<TLayoutItem> CopyOf(const TLayoutItem& item)
{
    auto copy = std::make_unique<TLayoutItem>();
    copy->Kind = item.Kind;
    if (const auto* line = item.As<TSystemLine>())
        copy->Payload = *line;
    else if (const auto* pageBreak = item.As<TPageBreakItem>())
        copy->Payload = *pageBreak;
    else if (const auto* space = item.As<TVerticalSpace>())
        copy->Payload = *space;
    else if (const auto* block = item.As<TTextBlockPlacement>())
        copy->Payload = *block;
    else
        return nullptr;
    return copy;
}

// The nearest system line strictly before i; i past the end is clamped to Count. Returns -1 when
// none exists.
int PreviousLine(const TLayoutItemList& items, int i)
{
    for (int j = std::min(i, items.Count()) - 1; j >= 0; --j)
        if (items[j]->As<TSystemLine>())
            return j;
    return -1;
}

// Swap exchanges only with these kinds, so Up/Down jumps over spaces, pictures and other items to
// the nearest one of these.
bool IsMovable(const TLayoutItem& item)
{
    return item.Kind == ItemSystemLine || item.Kind == ItemPageBreak || item.Kind == ItemSectionMarker
        || item.Kind == ItemRichText;
}

} // namespace

// Pages starts at 1 in TOverviewResult, so two page breaks give 3. Lines counts every system line,
// even empty ones.
TOverviewResult BuildBreakOverview(const TLayoutItemList& items, const TOverviewOptions& options, int mode)
{
    TOverviewResult result = TBuilder(items, options, mode).Build();
    for (const auto& item : items) {
        result.Lines += item->As<TSystemLine>() ? 1 : 0;
        result.Pages += item->As<TPageBreakItem>() ? 1 : 0;
    }
    return result;
}

// A negative bar or voice leaves the current selection untouched rather than clearing it. Every
// cell with that bar and voice is selected, possibly several, and all other cells are cleared.
void SelectOverviewBar(std::vector<TOverviewItem>& elements, int bar, int voice)
{
    if (bar < 0 || voice < 0)
        return;
    for (TOverviewItem& e : elements)
        if (e.Kind == OverviewBarCell)
            e.Selected = e.BarIndex == bar && e.VoiceOrIndex == voice ? 1 : 0;
}

// When several cells are selected, the last in list order wins.
std::pair<int, int> GetSelectedOverviewBar(const std::vector<TOverviewItem>& elements)
{
    std::pair<int, int> found { -1, -1 };
    for (const TOverviewItem& e : elements)
        if (e.Kind == OverviewBarCell && e.Selected)
            found = { e.BarIndex, e.VoiceOrIndex };
    return found;
}

// Edges count as inside; overlapping elements are all returned, earliest first, and MouseDown
// relies on that order.
std::vector<int> OverviewHitsAt(const std::vector<TOverviewItem>& elements, int x, int y)
{
    std::vector<int> hits;
    for (int i = 0; i < static_cast<int>(elements.size()); ++i)
        if (elements[static_cast<size_t>(i)].Contains(x, y))
            hits.push_back(i);
    return hits;
}

// Subkinds outside 0..9 for buttons and 0..5 for row texts give an empty hint.
std::string OverviewHint(const TOverviewItem& e)
{
    static const char* const buttons[] = { "Takt in vorige Zeile schieben", "Takt in n\xE4" "chste Zeile schieben",
        "Zeile l\xF6schen", "Seitenumbruch einf\xFCgen", "Zeile nach unten schieben", "Zeile nach oben schieben",
        "Textblock einf\xFCgen", "", "Festen Zeilenumbruch l\xF6schen", "Festen Zeilenumbruch einf\xFCgen" };
    static const char* const rows[] = { "Seitenumbruch", "Seitenausgleich", "Textblock", "Marke", "Leerraum", "Bild" };
    switch (e.Kind) {
    case OverviewBarCell: {
        const TBar* bar = GetBar(e.VoiceOrIndex, e.BarIndex);
        return "Takt \xA7" + std::to_string(e.BarIndex + 1) + "/#" + std::to_string(bar->Header.BarNumber) + "\n"
            + "LOB: " + (e.Sheet ? e.Sheet->Name : std::string());
    }
    case OverviewButton:
        return e.VoiceOrIndex >= 0 && e.VoiceOrIndex < 10 ? buttons[e.VoiceOrIndex] : "";
    case OverviewRowText:
        return e.VoiceOrIndex >= 0 && e.VoiceOrIndex < 6 ? rows[e.VoiceOrIndex] : "";
    default:
        return "";
    }
}

// Fields are tab-separated, with the rectangle as four comma-separated numbers; Text goes last
// because it may hold anything but a tab is not excluded.
std::string OverviewElementLine(const TOverviewItem& e)
{
    return std::to_string(e.Kind) + "\t" + std::to_string(e.VoiceOrIndex) + "\t" + std::to_string(e.ItemIndex) + "\t"
        + std::to_string(e.Left) + "," + std::to_string(e.Top) + "," + std::to_string(e.Right) + ","
        + std::to_string(e.Bottom) + "\t" + std::to_string(e.Selected) + "\t" + std::to_string(e.RestCount) + "\t"
        + e.Text;
}

// The form ---------------------------------------------------------------------

TBreakOverview::TBreakOverview(TLayoutItemList& items, int mode)
    : Items(items)
    , Mode(mode)
{
}

// The selection is read before rebuilding and reapplied by bar and voice, because element indices
// change with the list. Clicked is only reset when it now lies past the end.
void TBreakOverview::Rebuild()
{
    const auto [bar, voice] = GetSelectedOverviewBar(Overview.Elements);
    Overview = BuildBreakOverview(Items, Options, Mode);
    SelectOverviewBar(Overview.Elements, bar, voice);
    if (Clicked >= static_cast<int>(Overview.Elements.size()))
        Clicked = -1;
}

// Null for -1 or for an index that no longer exists after a rebuild.
const TOverviewItem* TBreakOverview::ClickedElement() const
{
    return Clicked >= 0 && Clicked < static_cast<int>(Overview.Elements.size())
        ? &Overview.Elements[static_cast<size_t>(Clicked)]
        : nullptr;
}

// The item index of the last selected cell in list order.
int TBreakOverview::SelectedCellItem() const
{
    int item = -1;
    for (const TOverviewItem& e : Overview.Elements)
        if (e.Kind == OverviewBarCell && e.Selected)
            item = e.ItemIndex;
    return item;
}

// With a negative argument it falls back to the first line that has bars. If no line has bars, bar
// stays negative and the selection is left as it was.
void TBreakOverview::SelectStart(int bar, int voice)
{
    if (bar < 0 || voice < 0) {
        const TSheets sheets = MapSheets(Items);
        for (const auto& item : Items)
            if (const auto* line = item->As<TSystemLine>(); line && !line->BarEntries.empty()) {
                bar = line->BarEntries.front().Bar;
                voice = FirstVoiceOf(sheets[line->BarEntries.front().SheetId]);
                break;
            }
    }
    SelectOverviewBar(Overview.Elements, bar, voice);
}

// Outline marks are skipped, so a click on one reaches the element beneath it. The first button or
// row text hit runs its command and ends the scan. Clicking an unselected cell clears every
// selection and marks it alone, and Rebuild then selects all cells of the same bar and voice.
void TBreakOverview::MouseDown(int x, int y)
{
    Clicked = -1;
    for (const int hit : OverviewHitsAt(Overview.Elements, x, y)) {
        TOverviewItem& e = Overview.Elements[static_cast<size_t>(hit)];
        if (e.Kind == OverviewOutlineMark)
            continue;
        Clicked = hit;
        if (e.Kind == OverviewButton || e.Kind == OverviewRowText) {
            // The command changes the list the elements were built from:
            // the elements after it no longer describe it.
            const int kind = e.Kind;
            const int subkind = e.VoiceOrIndex;
            const int item = e.ItemIndex;
            if (kind == OverviewButton)
                RunButton(subkind, item);
            else
                RunRowText(subkind, item);
            break;
        }
        if (e.Kind == OverviewBarCell && !e.Selected) {
            for (TOverviewItem& other : Overview.Elements)
                other.Selected = 0;
            e.Selected = 1;
        }
    }
    Rebuild();
}

// Clamps i to the list, so an empty list or a negative i gives 0, then recomputes page breaks from
// there.
void TBreakOverview::Recompute(int i)
{
    WorkingIndex = std::clamp(i, 0, std::max(0, Items.Count() - 1));
    ComputePageBreaks(Items, WorkingIndex);
}

// Walks in the given direction to the nearest movable item and exchanges with it; with none,
// nothing changes.
void TBreakOverview::Swap(int i, int direction)
{
    for (int j = i + direction; j >= 0 && j < Items.Count(); j += direction)
        if (IsMovable(*Items[j])) {
            Items.Exchange(i, j);
            return;
        }
}

// Ignores an invalid i. Every command that changes the list ends in Recompute(i), except the
// fixed-end toggles, which return early. Deleting a line needs YesNo to answer true, so an empty
// YesNo never deletes a line, while other items go without asking.
void TBreakOverview::RunButton(int subkind, int i)
{
    if (!ValidItem(i))
        return;
    TLayoutItem& item = *Items[i];
    auto* line = item.As<TSystemLine>();
    switch (subkind) {
    case BtnPullBar:
        // The button sits on line i but acts on the line before it, so a bar moves from line i up
        // into that line.
        if (const int before = PreviousLine(Items, i); before >= 0)
            PullBarFromNextLine(Items, before);
        break;
    case BtnPushBar:
        PushBarToNextLine(Items, i);
        break;
    case BtnDelete:
        if (line && !(Ask.YesNo && Ask.YesNo("Diese Zeile wirklich l\xF6schen?")))
            return;
        FreeLayoutItem(Items, i);
        Items.Delete(i);
        break;
    case BtnPageBreak: {
        auto pageBreak = std::make_unique<TLayoutItem>();
        pageBreak->Kind = ItemPageBreak;
        pageBreak->Payload = TPageBreakItem { 1, 0, 0 };
        Items.Insert(i, std::move(pageBreak));
        break;
    }
    case BtnDown:
    case BtnUp:
        Swap(i, subkind == BtnDown ? 1 : -1);
        break;
    // The editor works on a scratch block; only its Document is kept, and the inserted block
    // always covers pages 1 to 999 before item i.
    case BtnTextBlock: {
        TTextBlockPlacement block;
        block.FirstPage = 1;
        block.LastPage = 999;
        if (Ask.EditTextBlock && Ask.EditTextBlock(block)) {
            TTextBlockPlacement placed;
            placed.FirstPage = 1;
            placed.LastPage = 999;
            placed.Document = std::move(block.Document);
            auto inserted = std::make_unique<TLayoutItem>();
            inserted->Kind = ItemRichText;
            inserted->Payload = std::move(placed);
            Items.Insert(i, std::move(inserted));
        }
        break;
    }
    case BtnClearFormatting:
        // Clearing drops every staff entry of the line.
        if (line)
            line->StaffEntries.clear();
        break;
    case BtnFixedEndOff:
    case BtnFixedEndOn:
        if (line)
            line->LineEnd = subkind == BtnFixedEndOn ? 13 : 10;
        return;
    default:
        return;
    }
    Recompute(i);
}

// Ignores an invalid i. The page-break text toggles fixed and automatic and recomputes. Balance
// cycles 0, 1, 2, 0 without recomputing. A text block is edited on a copy, so Cancel leaves it as
// it was.
void TBreakOverview::RunRowText(int subkind, int i)
{
    if (!ValidItem(i))
        return;
    TLayoutItem& item = *Items[i];
    switch (subkind) {
    case RowPageBreak:
        if (auto* pageBreak = item.As<TPageBreakItem>())
            pageBreak->Manual = pageBreak->Manual == 1 ? 0 : 1;
        Recompute(i);
        return;
    case RowBalance:
        if (auto* pageBreak = item.As<TPageBreakItem>())
            pageBreak->Balance = static_cast<uint8_t>((pageBreak->Balance + 1) % 3);
        return;
    case RowTextBlock:
        if (auto* block = item.As<TTextBlockPlacement>(); block && Ask.EditTextBlock) {
            TTextBlockPlacement edited = *block;
            if (Ask.EditTextBlock(edited))
                *block = std::move(edited);
        }
        Recompute(i);
        return;
    case RowMark:
    case RowSpace:
    case RowPicture:
        // Marks, spaces and pictures go to the outside editor; page breaks are recomputed only
        // when it reports a change, and never for a mark.
        if (Ask.EditPageItem && Ask.EditPageItem(subkind, Items, i) && subkind != RowMark)
            Recompute(i);
        return;
    default:
        return;
    }
}

// Uses the clicked element's item index whatever the element is; with nothing clicked it only
// rebuilds.
void TBreakOverview::PushBarKey()
{
    if (const TOverviewItem* e = ClickedElement()) {
        const int i = e->ItemIndex;
        PushBarToNextLine(Items, i);
        Recompute(i);
    }
    Rebuild();
}

void TBreakOverview::PullBarKey()
{
    if (const TOverviewItem* e = ClickedElement()) {
        const int i = e->ItemIndex;
        PullBarFromNextLine(Items, i);
        Recompute(i);
    }
    Rebuild();
}

// Needs a selected cell; its item index locates the section that gains or loses delta lines.
void TBreakOverview::LineDelta(int delta)
{
    const int item = SelectedCellItem();
    if (item < 0)
        return;
    OptimizeLineBreaks(Items, delta, item);
    Recompute(item);
    Rebuild();
}

// Unlike LineDelta, no page-break recompute follows.
void TBreakOverview::OptimizeSection()
{
    const int item = SelectedCellItem();
    if (item < 0)
        return;
    OptimizeLineBreaks(Items, 0, item);
    Rebuild();
}

// A selected cell is required but not used: -1 is passed to cover every section.
void TBreakOverview::OptimizeAll()
{
    if (SelectedCellItem() < 0)
        return;
    OptimizeLineBreaks(Items, 0, -1);
    Rebuild();
}

// Range 0 starts at the clicked item; Range 2 starts at the nearest line at or before it holding a
// bar with SectionFlags set; any other Range starts at item 0. Range 2 fills one pass. The others
// repeat until the list end is near, or until a call returns the same index as the call before.
bool TBreakOverview::Rebreak()
{
    const TOverviewItem* clicked = ClickedElement();
    if (clicked && !ValidItem(clicked->ItemIndex))
        clicked = nullptr;
    int start = 0;
    if (Range == 0) {
        if (!clicked)
            return false;
        start = clicked->ItemIndex;
    } else if (Range == 2) {
        if (!clicked)
            return false;
        const TSheets sheets = MapSheets(Items);
        int line = Items[clicked->ItemIndex]->As<TSystemLine>() ? clicked->ItemIndex
                                                                  : PreviousLine(Items, clicked->ItemIndex);
        for (; line >= 0; line = PreviousLine(Items, line)) {
            const auto& entries = Items[line]->As<TSystemLine>()->BarEntries;
            if (std::any_of(entries.begin(), entries.end(), [&](const TBarEntry& entry) {
                    return GetBar(FirstVoiceOf(sheets[entry.SheetId]), entry.Bar)->Header.SectionFlags != 0;
                }))
                break;
        }
        if (line < 0)
            return false;
        start = line;
    }
    // A BarsPerLine of 0 becomes 1.
    const int bars = std::max<int>(1, BarsPerLine);
    int i = start;
    int previous = 0;
    for (;;) {
        i = FillSystemLines(Items, i, Density, bars, Method);
        if (i >= Items.Count() - 1 || Range == 2 || i == previous)
            break;
        previous = i;
        ++i;
    }
    Recompute(start);
    Rebuild();
    return true;
}

void TBreakOverview::AppendCopies()
{
    // The count is taken before appending, so copies are not copied again; copies keep the
    // original order.
    const int last = Items.Count();
    for (int i = 0; i < last; ++i)
        if (auto copy = CopyOf(*Items[i]))
            Items.Add(std::move(copy));
    Rebuild();
}

// Prefers the last setup at or before aktzeile, else the first after it. Failing both, it inserts
// one at 0 and bumps aktzeile so it still names the same item: 5 becomes 6.
int PageSetupForItem(TLayoutItemList& items, int32_t& aktzeile)
{
    int before = -1;
    int after = -1;
    for (int i = 0; i < items.Count(); ++i)
        if (items[i]->As<TPageSetup>()) {
            if (i <= aktzeile)
                before = i;
            else if (after < 0)
                after = i;
        }
    if (before >= 0)
        return before;
    if (after >= 0)
        return after;
    TPageSetup setup = DefaultPageSetup();
    setup.FirstPage = 1;
    auto item = std::make_unique<TLayoutItem>();
    item->Kind = ItemPageSetup;
    item->Payload = setup;
    items.Insert(0, std::move(item));
    ++aktzeile;
    return 0;
}

// The transfer ---------------------------------------------------------------------

namespace {

// A line without bars counts as no line here.
const TSystemLine* LineWithBars(const TLayoutItem& item)
{
    const auto* line = item.As<TSystemLine>();
    return line && !line->BarEntries.empty() ? line : nullptr;
}

// Duplicates are judged by margin flag and plain text only, so two blocks with equal text are
// copied once.
bool HasBlockWithText(const TLayoutItemList& items, bool margin, const std::string& text)
{
    for (const auto& item : items)
        if (const auto* block = item->As<TTextBlockPlacement>();
            block && ((block->Flags & 1) != 0) == margin && RichTextPlainText(block->Document) == text)
            return true;
    return false;
}

std::unique_ptr<TLayoutItem> BlockCopy(const TTextBlockPlacement& block)
{
    auto copy = std::make_unique<TLayoutItem>();
    copy->Kind = ItemRichText;
    copy->Payload = block;
    return copy;
}

// Where a copied flowing block goes: after the last target line whose
// first bar is at or before the last bar of the source line before the
// block (behind the blocks placed there already); before the first target
// line when nothing precedes it.
int BlockPlace(const TLayoutItemList& source, int sourceIndex, const TLayoutItemList& target)
{
    // lastBar comes from the nearest source line with bars before the block; -1 when there is
    // none.
    int lastBar = -1;
    for (int j = sourceIndex - 1; j >= 0; --j)
        if (const TSystemLine* line = LineWithBars(*source[j])) {
            lastBar = line->BarEntries.back().Bar;
            break;
        }
    int after = -1;
    int firstLine = -1;
    if (lastBar >= 0)
        for (int t = 0; t < target.Count(); ++t)
            if (const TSystemLine* line = LineWithBars(*target[t])) {
                if (firstLine < 0)
                    firstLine = t;
                // With lastBar 12 and target lines starting at bars 0, 9 and 15, the line starting
                // at 9 is the last that qualifies.
                if (line->BarEntries.front().Bar <= lastBar)
                    after = t;
            }
    // With no preceding source bar, or no qualifying target line, the block goes before the first
    // target system line, or at the end when the target has none.
    if (after < 0) {
        for (int t = 0; t < target.Count() && firstLine < 0; ++t)
            if (target[t]->As<TSystemLine>())
                firstLine = t;
        return firstLine < 0 ? target.Count() : firstLine;
    }
    int place = after + 1;
    while (place < target.Count() && IsFlowingBlock(*target[place]))
        ++place;
    return place;
}

} // namespace

// For each target line with bars, a source line containing its first bar sets the wanted length:
// bars are pulled from the next line while the line is short and progress is made, and pushed on
// while it is long. Margin blocks are appended, flowing blocks inserted where BlockPlace says, and
// page breaks recomputed from item 0.
void TransferBreaks(const TLayoutItemList& source, TLayoutItemList& target, const TBreakTransfer& what)
{
    if (what.Lines)
        for (int i = 0; i < target.Count(); ++i) {
            const TSystemLine* line = LineWithBars(*target[i]);
            if (!line)
                continue;
            const int first = line->BarEntries.front().Bar;
            for (const auto& item : source) {
                const TSystemLine* from = item->As<TSystemLine>();
                if (!from)
                    continue;
                for (const TBarEntry& entry : from->BarEntries) {
                    if (entry.Bar != first)
                        continue;
                    const TSystemLine* now = LineWithBars(*target[i]);
                    const int have = now ? static_cast<int>(now->BarEntries.size()) : 0;
                    const int want = static_cast<int>(from->BarEntries.size());
                    // A line whose bars will not move (a fixed end, a manual
                    // break) would make the loops run their full count
                    // without change; they stop as soon as nothing moves.
                    for (int k = 0; k < want - have && target[i]->As<TSystemLine>(); ++k) {
                        const size_t before = target[i]->As<TSystemLine>()->BarEntries.size();
                        PullBarFromNextLine(target, i);
                        if (i >= target.Count() || !target[i]->As<TSystemLine>()
                            || target[i]->As<TSystemLine>()->BarEntries.size() == before)
                            break;
                    }
                    for (int k = 0; k < have - want && i < target.Count() && target[i]->As<TSystemLine>(); ++k)
                        PushBarToNextLine(target, i);
                    break;
                }
                // Stops scanning the source once line i has gone or lost its bars.
                if (i >= target.Count() || !LineWithBars(*target[i]))
                    break;
            }
        }
    if (what.MarginLines)
        for (const auto& item : source)
            if (const auto* block = item->As<TTextBlockPlacement>(); block && (block->Flags & 1) != 0
                && !HasBlockWithText(target, true, RichTextPlainText(block->Document)))
                target.Add(BlockCopy(*block));
    if (what.TextBlocks)
        for (int s = 0; s < source.Count(); ++s)
            if (const auto* block = source[s]->As<TTextBlockPlacement>(); block && (block->Flags & 1) == 0
                && !HasBlockWithText(target, false, RichTextPlainText(block->Document)))
                target.Insert(BlockPlace(source, s, target), BlockCopy(*block));
    int32_t working = 0;
    ComputePageBreaks(target, working);
}

} // namespace mvd
