// Narrowing a selection by what it holds: rows of rests, notes, symbol
// kinds and verses (or one row per element), layers switched off and a bar
// range. The filter dialog shows the rows; building and applying them needs
// no window.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace mvd {

class TActiveBuffer;
struct TScoreElement;

constexpr int FilterLayerCount = 6;

struct TSelectionFilterRow {
    std::string Name; // at most 80 characters
    int Kind = 0;
    int Layer = 0; // 0-based
    int Verse = 0; // word rows only
    TScoreElement* Element = nullptr; // single mode
    bool Shown = true;
    bool Checked = true;
};

struct TSelectionFilterState {
    bool GroupMode = true;
    bool UseRange = false; // "Bereich §"
    int From = 1; // bar numbers counted from 1
    int To = 1;
    bool SeveralBars = false;
    std::array<bool, FilterLayerCount> LayerPresent {};
    std::array<bool, FilterLayerCount> LayerOn { true, true, true, true, true, true };
};

// The range and the layers the selection spans.
TSelectionFilterState StartSelectionFilter(const TActiveBuffer& selection);
// "5" or "5-8"; a second number below the first counts as the first. False,
// with the range unchanged, when the text holds no number.
bool ReadFilterRange(const std::string& text, int& from, int& to);
// The range as the edit shows it: "5" or "5-8".
std::string FilterRangeText(int from, int to);

// The rows, shown ones first, each group in selection order; all checked.
std::vector<TSelectionFilterRow> BuildFilterRows(const TActiveBuffer& selection, const TSelectionFilterState& state);
// Removes the entries the rows and the range exclude. With the range
// chosen, an entry outside it always leaves, in either mode.
void ApplySelectionFilter(
    TActiveBuffer& selection, const TSelectionFilterState& state, const std::vector<TSelectionFilterRow>& rows);

} // namespace mvd
