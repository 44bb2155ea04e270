// The break overview as a model: one 20-pixel row per system line, page
// break, mark, space, flowing text block and picture of an item list, with
// bar cells, marks and break buttons at fixed places; the selection of a
// bar, hit testing, hints, and the commands behind the buttons, row texts,
// tool bar and keys that change the list in place. No Qt: the form only
// paints the elements and asks the user.
#pragma once

#include "LayoutItem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mvd {

struct TLayout;

enum TOverviewKind : int32_t {
    OverviewBarCell = 0,
    OverviewBarMark = 1,
    OverviewButton = 2,
    OverviewRowText = 3,
    OverviewOutlineMark = 4,
};

// Buttons by subkind.
enum : int32_t {
    BtnPullBar = 0,
    BtnPushBar = 1,
    BtnDelete = 2,
    BtnPageBreak = 3,
    BtnDown = 4,
    BtnUp = 5,
    BtnTextBlock = 6,
    BtnClearFormatting = 7,
    BtnFixedEndOff = 8,
    BtnFixedEndOn = 9,
};

// Row texts by subkind.
enum : int32_t {
    RowPageBreak = 0,
    RowBalance = 1,
    RowTextBlock = 2,
    RowMark = 3,
    RowSpace = 4,
    RowPicture = 5,
};

constexpr int OverviewRowHeight = 20;
constexpr size_t OverviewTextLength = 25;

struct TOverviewItem {
    int32_t Kind = OverviewBarCell;
    uint8_t Selected = 0;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0; // both ends included
    const TSystemDef* Sheet = nullptr;                 // bar cells and outline marks; none for a missing sheet
    // Bar cells and outline marks: the voice of the sheet's first staff (-1
    // none); bar marks: the image index; buttons and row texts: the subkind.
    int32_t VoiceOrIndex = 0;
    std::string Text;
    int32_t EntryIndex = -1; // bar cells and outline marks: the entry in its line
    int32_t BarIndex = -1;   // the entry's bar index
    int32_t RestCount = 0;
    int32_t ItemIndex = 0;

    bool Contains(int x, int y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

// The six display flags. Five are the settings of section UMBRUCH; the
// outline marks are shown for the run only.
struct TOverviewOptions {
    bool MovementStarts = true; // "Satzanfänge anzeigen"
    bool Barlines = true;       // "Taktstriche anzeigen"
    bool FixedEnds = true;      // "Feste Zeilenumbrüche"
    bool RestBars = true;       // "Pausentakte hervorheben"
    bool RunningCount = true;   // § running count, else # musical count
    bool OutlineMarks = false;  // "Gliederungszeichen"
};

enum : int { OverviewLayoutMode = 0, OverviewTemplateMode = 1 };

struct TOverviewResult {
    std::vector<TOverviewItem> Elements;
    int32_t Lines = 0; // "Notenzeilen"
    int32_t Pages = 1; // "Seitenzahl"
    int32_t Width = 0; // the paint box: the largest right and bottom edges
    int32_t Height = 0;
};

// Builds the elements of the list from scratch; bars are read from the
// active work (a bar beyond its voice shows the empty bar).
TOverviewResult BuildBreakOverview(const TLayoutItemList& items, const TOverviewOptions& options, int mode);
// Marks as selected exactly the bar cells of that bar and voice (both >= 0).
void SelectOverviewBar(std::vector<TOverviewItem>& elements, int bar, int voice);
// Bar and voice of the selected cell (the last in list order), else -1/-1.
std::pair<int, int> GetSelectedOverviewBar(const std::vector<TOverviewItem>& elements);
// The elements whose rectangle holds the point, in list order.
std::vector<int> OverviewHitsAt(const std::vector<TOverviewItem>& elements, int x, int y);
// The hint over the element; empty for marks and button 7.
std::string OverviewHint(const TOverviewItem& element);
// One line per element for the script driver: kind, subkind, item index,
// rectangle, selected, rest count, text, tab-separated.
std::string OverviewElementLine(const TOverviewItem& element);

// What the commands ask of the user and of the other dialogs; each answers
// false (or nothing changes) when left empty.
struct TOverviewAsk {
    std::function<bool(const std::string& question)> YesNo;
    // The text-block editor on the block; true on OK.
    std::function<bool(TTextBlockPlacement& block)> EditTextBlock;
    // Row texts 3, 4 and 5 on the item of the shown list.
    std::function<bool(int subkind, TLayoutItemList& items, int index)> EditPageItem;
};

// The form's state without the form: the shown list, its elements, the
// clicked element and the working index, the display flags and the
// re-breaking settings.
class TBreakOverview {
public:
    TBreakOverview(TLayoutItemList& items, int mode);

    TLayoutItemList& Items;
    int Mode;
    TOverviewOptions Options;
    TOverviewResult Overview;
    int Clicked = 0; // index into the elements, -1 none
    int32_t WorkingIndex = 0;
    // Re-breaking settings, handed in and out by the opener.
    int32_t Density = 0;
    uint8_t BarsPerLine = 0;
    uint8_t Range = 0;
    uint8_t Method = 0;
    TOverviewAsk Ask;

    // Rebuilds the elements, keeping the selected cell.
    void Rebuild();
    const TOverviewItem* ClickedElement() const;
    // The item index of the selected cell, -1 none.
    int SelectedCellItem() const;
    // Selects the bar (when both are >= 0), else the first bar of the first
    // line with bars.
    void SelectStart(int bar, int voice);

    // A mouse press: marks, buttons, row texts and cells as the pointer hits
    // them; buttons and row texts run their commands. Rebuilds.
    void MouseDown(int x, int y);
    // Runs the command of a button or row text on item i.
    void RunButton(int subkind, int i);
    void RunRowText(int subkind, int i);
    // The keys: Ctrl+Enter pushes the last bar of the clicked element's line
    // on, Shift+Enter pulls the first bar of the next line up.
    void PushBarKey();
    void PullBarKey();
    // The line-count and section commands: a line more or fewer in the
    // section of the selected cell, every line of that section or of all
    // sections to similar lengths.
    void LineDelta(int delta);
    void OptimizeSection();
    void OptimizeAll();
    // Re-breaking with the form's settings; false when the movement start
    // is not found (nothing changed).
    bool Rebreak();
    // "PLUS": appends copies of lines, page breaks, spaces and rich-text
    // blocks.
    void AppendCopies();

    // ComputePageBreaks with the working index at i.
    void Recompute(int i);

private:
    bool ValidItem(int i) const { return i >= 0 && i < Items.Count(); }
    void Swap(int i, int direction);
};

// Inserts a page set-up governing aktzeile when the list has none (a copy
// of the parameter set's page defaults, first page 1, at the start of the
// list; aktzeile moves on); answers the index of the governing set-up.
int PageSetupForItem(TLayoutItemList& items, int32_t& aktzeile);

// The break transfer: the shown list's lines take the source's bar counts,
// margin lines and flowing text blocks are copied over, the page breaks
// recomputed.
struct TBreakTransfer {
    bool Lines = true;
    bool MarginLines = false;
    bool TextBlocks = false;
};
void TransferBreaks(const TLayoutItemList& source, TLayoutItemList& target, const TBreakTransfer& what);

} // namespace mvd
