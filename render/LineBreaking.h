// Line breaking of a layout: system lines filled by note density or bar
// count, balanced per section, kept up to date after edits, and new lines
// made for a range of bars with one layout sheet.
#pragma once

#include "LayoutItem.h"

#include <cstdint>
#include <vector>

namespace mvd {

struct TLayout;
struct TSystemDef;

// The working record of the balancing, one per system line of a section.
struct TSectionLine {
    int32_t ItemIndex = 0;
    int32_t CanPassOn = 0;
    int32_t Width = 0;
};

// The request of AssignLayoutSheet.
struct TSheetAssignment {
    uint8_t AllBars = 0;
    int32_t FromBar = 1; // counted from 1
    int32_t ToBar = 1;
    int32_t SheetId = 0;
    int32_t Density = 120;
    int32_t Placement = 4; // 0 before the current item, 1 after it, 2/3 before/after the line of AtBar, 4 at the end
    int32_t AtBar = 0;
};

int FillSystemLines(TLayoutItemList& items, int start, int density, int count, int mode);
void PullBarFromNextLine(TLayoutItemList& items, int line);
void PushBarToNextLine(TLayoutItemList& items, int line);
double GetLineWidthVariance(TLayoutItemList& items, int& lineCount);
// Collects the lines of ViewState.BalancingSection in ViewState.BalancingItems.
void CollectSectionLines(std::vector<TSectionLine>& section, bool sorted);
// The same for a given list and section (sections are numbered from 0 by the
// fixed line ends before them); sorted puts the widest lines first.
void CollectSectionLines(const TLayoutItemList& items, int section, std::vector<TSectionLine>& lines, bool sorted);
void OptimizeLineBreaks(TLayoutItemList& items, int lineDelta, int item);
void UpdateSystemLines(TLayout& layout);
// The same after a bar moved between the line at the item and the next line:
// only those two lines, and lines whose bar entries the update itself
// changes, are measured again (the other lines' bars are as they were).
void UpdateSystemLinesAfterMove(TLayout& layout, int item);
// The update for showing the layout: the first time a full one; after that
// only lines whose bars changed since the last time are measured, and all
// of them when anything else they are measured from changed (sheets, the
// layout's items, staves, fonts, parameters). Returns how many lines it
// measured.
int UpdateSystemLinesForShowing(TLayout& layout);
void AssignLayoutSheet(const TSheetAssignment& request, TLayoutItemList& items);
bool IsLayoutSheetUsed(int sheetId, const TLayoutItemList& items);
bool LayoutSharesVoices(int layoutIndex, const TSystemDef& sheet);
// Gives the editing layer the line updates it asks for through the
// main-window hooks; the program entry calls it once.
void InstallLineBreakingHooks();

} // namespace mvd
