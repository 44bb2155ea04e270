// The process-wide values of the score view that drawing routines read. One
// object, so that the view, printing and export set them in one place.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TSpacingResult;
struct TSystemDef;
struct TLineStaffEntry;
struct TLayoutItem;
template <typename T>
class TOwnedList;

// A print job as the print dialog fills it (fields in the dialog's order);
// it starts cleared. The drawing of a line reads RunningCount.
struct TPrintRequest {
    int32_t FromPage = 0;
    int32_t ToPage = 0;
    uint8_t EvenPages = 0;
    uint8_t OddPages = 0;
    int32_t Copies = 0;
    uint8_t Collate = 0;
    std::string WatermarkText; // Windows-1252; empty: none
    bool RunningCount = false;
    uint8_t ToFile = 0;
    uint8_t AsPdf = 0;
    int32_t Scale = 0;  // percent
    int32_t ShiftX = 0; // points
    int32_t ShiftY = 0;
    int32_t Reserved = 0;
    std::string FileName; // UTF-8 path of a print into a file
    // The layouts to put out, in order (memory only): empty the layout last
    // shown; one its pages FromPage to ToPage; several each completely.
    std::vector<int> Layouts;
};
using TPrintInfo = TPrintRequest;

// Colours as the work stores them: 0x00BBGGRR.
using TViewColour = uint32_t;

struct TVisibleArea {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

struct TViewState {
    // Set while pages are drawn for printing or export: marks meant only for
    // the screen (invisible elements, support points) are left out.
    bool RenderingOutput = false;
    bool RenderingMetafile = false;
    // Model units between the page view's window edge and the page.
    int32_t PageViewMarginX = 0;
    int32_t PageViewMarginY = 0;
    // Stretch of the flexible spacing of the line being built or drawn.
    double SystemStretch = 12.0;
    int32_t CurrentPage = 0;
    // The sheet, line staff entries and spacing of the column that holds the
    // cursor, refreshed while columns are laid out and drawn. Not owned.
    TSystemDef* CursorSystemDef = nullptr;
    const std::vector<TLineStaffEntry>* CursorLineStaffEntries = nullptr;
    const TSpacingResult* CursorSpacingTable = nullptr;
    TVisibleArea VisibleArea;
    TPrintRequest* CurrentPrintRequest = nullptr;
    // Entry n of the settings is DefaultColours[n - 1] ("colorn"): 1 the
    // cursor, 2 the selection, 3 notation, 7 to 9 invisible elements.
    std::array<TViewColour, 12> DefaultColours {};
    std::array<TViewColour, 6> LayerColours {};

    // Line balancing: the item list and the section number that
    // CollectSectionLines reads. Not owned.
    TOwnedList<TLayoutItem>* BalancingItems = nullptr;
    int32_t BalancingSection = 0;
    // Page composition.
    // Model units added after every system and vertical space of a
    // vertically balanced page; never negative.
    int32_t PageGapSpread = 0;
    // The y reached at the end of the page drawn last.
    int32_t PageContentBottom = 0;
    // The composed page reaches past its paper (a system too tall or a line
    // too wide even scaled down): its drawing is clipped to the paper.
    bool PageOverflows = false;
};

inline TViewState ViewState;

// Entry n (1..12) of DefaultColours; any other n is black.
inline TViewColour DefaultColour(int n)
{
    return n >= 1 && n <= 12 ? ViewState.DefaultColours[static_cast<size_t>(n - 1)] : 0;
}

} // namespace mvd
