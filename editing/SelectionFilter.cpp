/*
 * Narrows a selection in three steps, each called with the same state. StartSelectionFilter finds
 * the selection's bar range and which layers occur in it. BuildFilterRows turns the entries into
 * rows: one per group of rests, notes, symbol kind or verse when GroupMode is set, or one per
 * element otherwise. The dialog then clears Checked on rows, and ApplySelectionFilter removes the
 * entries those rows or the range exclude. The rows are looked up by group key or by element
 * according to GroupMode, so rows built in one mode only match entries when applied in that same
 * mode.
 */
#include "SelectionFilter.h"

#include "Bar.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "SymbolCatalogue.h"
#include "TextRoutines.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

namespace mvd {

namespace {

constexpr size_t MaxRowName = 80;

int BarNumberOf(const TSelectionEntry& entry)
{
    // Bars are counted from 1 here; an entry without a bar counts as bar 0.
    return entry.Bar ? entry.Bar->BarIndex + 1 : 0;
}

int VerseOf(TScoreElement* e)
{
    return GetElementByte(e, 9);
}

// Rests and notes share a row per layer, symbols one per kind whatever
// their layer, words one per layer and verse.
using TGroupKey = std::tuple<int, int, int>;
// The rest check comes first, then every kind below the first symbol joins one notes row per
// layer. Symbols get layer -1, so each symbol kind has a single row across all layers.
TGroupKey GroupKeyOf(int kind, int layer, int verse)
{
    if (kind == KindRest)
        return { KindRest, layer, 0 };
    if (kind < KindFirstSymbol)
        return { KindFirstNote, layer, 0 };
    if (kind == KindWord)
        return { KindWord, layer, verse };
    return { kind, -1, 0 };
}

std::string KindName(int kind, int verse)
{
    if (kind == KindRest)
        return "Pause";
    if (kind < KindFirstSymbol)
        return "Noten";
    if (kind == KindWord)
        return verse == 0 ? "Wort" : "Strophe " + std::to_string(verse);
    const TSymbolKindInfo* info = SymbolKindInfo(kind);
    // A symbol kind missing from the catalogue still gets a row name built from its number.
    return info ? info->Name : "Symbol " + std::to_string(kind);
}

std::string Cut(std::string name)
{
    if (name.size() > MaxRowName)
        name.resize(MaxRowName);
    return name;
}

bool LayerOn(const TSelectionFilterState& state, int layer)
{
    // A layer outside 0 to 5, or one that no selected element uses, counts as switched off.
    return layer >= 0 && layer < FilterLayerCount && state.LayerPresent[static_cast<size_t>(layer)]
        && state.LayerOn[static_cast<size_t>(layer)];
}

bool OutsideRange(const TSelectionFilterState& state, const TSelectionEntry& entry)
{
    const int bar = BarNumberOf(entry);
    // Example: with From 5 and To 8, bar 9 is outside; without UseRange, no entry is ever outside.
    return state.UseRange && (bar < state.From || bar > state.To);
}

// Reads one whole number at pos, rounded; false when none starts there.
bool ReadNumber(const std::string& text, size_t& pos, int& value)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    const size_t start = pos;
    // Commas are read as dots, so "2,6" gives 2.6 and rounds to 3. A minus sign is never taken, so
    // no negative number is read, and ".5" fails because a digit must come first.
    while (pos < text.size() && (std::isdigit(static_cast<unsigned char>(text[pos])) || text[pos] == ',' || text[pos] == '.'))
        ++pos;
    if (pos == start || !std::isdigit(static_cast<unsigned char>(text[start])))
        return false;
    std::string digits = text.substr(start, pos - start);
    std::replace(digits.begin(), digits.end(), ',', '.');
    const double number = std::strtod(digits.c_str(), nullptr);
    // Values above a billion are clamped before the cast, so the int conversion cannot overflow.
    value = number > 1e9 ? 1000000000 : static_cast<int>(std::lround(number));
    return true;
}

} // namespace

TSelectionFilterState StartSelectionFilter(const TActiveBuffer& selection)
{
    TSelectionFilterState state;
    if (selection.Entries.empty())
        return state;
    const int first = BarNumberOf(selection.Entries.front());
    state.From = state.To = first;
    for (const TSelectionEntry& entry : selection.Entries) {
        const int bar = BarNumberOf(entry);
        state.From = std::min(state.From, bar);
        state.To = std::max(state.To, bar);
        // SeveralBars becomes true as soon as any entry's bar differs from the first entry's bar.
        state.SeveralBars = state.SeveralBars || bar != first;
        const int layer = entry.Element ? GetElementLayer(entry.Element) : -1;
        if (layer >= 0 && layer < FilterLayerCount)
            state.LayerPresent[static_cast<size_t>(layer)] = true;
    }
    return state;
}

bool ReadFilterRange(const std::string& text, int& from, int& to)
{
    size_t pos = 0;
    int a = 0;
    if (!ReadNumber(text, pos, a))
        return false;
    int b = a;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    // "5-8" gives 5 and 8, "8-5" gives 8 and 8, and "5-" gives 5 and 5. Any text after the numbers
    // is ignored.
    if (pos < text.size() && text[pos] == '-') {
        ++pos;
        if (!ReadNumber(text, pos, b) || b < a)
            b = a;
    }
    from = a;
    to = b;
    return true;
}

std::string FilterRangeText(int from, int to)
{
    return from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
}

std::vector<TSelectionFilterRow> BuildFilterRows(const TActiveBuffer& selection, const TSelectionFilterState& state)
{
    std::vector<TSelectionFilterRow> rows;
    std::map<TGroupKey, size_t> groups;
    for (const TSelectionEntry& entry : selection.Entries) {
        TScoreElement* e = entry.Element;
        if (!e || OutsideRange(state, entry))
            continue;
        const int kind = GetElementKind(e);
        const int layer = GetElementLayer(e);
        const int verse = kind == KindWord ? VerseOf(e) : 0;
        const std::string layerText = " auf Ebene " + std::to_string(layer + 1);
        // In group mode the first entry of each key makes the row and later entries are skipped. A
        // group on a switched-off layer is still listed but not shown. In single mode, elements on
        // switched-off layers get no row at all.
        if (state.GroupMode) {
            const TGroupKey key = GroupKeyOf(kind, layer, verse);
            if (groups.count(key))
                continue;
            groups.emplace(key, rows.size());
            TSelectionFilterRow row;
            row.Kind = kind;
            row.Layer = layer;
            row.Verse = verse;
            row.Shown = LayerOn(state, layer);
            row.Name = Cut(KindName(kind, verse) + layerText);
            rows.push_back(std::move(row));
        } else if (LayerOn(state, layer)) {
            TSelectionFilterRow row;
            row.Kind = kind;
            row.Layer = layer;
            row.Verse = verse;
            row.Element = e;
            std::string name = KindName(kind, verse);
            if (state.SeveralBars)
                name += " in Takt \xA7" + std::to_string(BarNumberOf(entry));
            name += " auf Z\xE4hlzeit " + FormatBeatPosition(e, entry.Bar) + layerText;
            row.Name = Cut(name);
            rows.push_back(std::move(row));
        }
    }
    // Shown rows move to the front; the stable partition keeps selection order within each part.
    std::stable_partition(rows.begin(), rows.end(), [](const TSelectionFilterRow& r) { return r.Shown; });
    return rows;
}

void ApplySelectionFilter(
    TActiveBuffer& selection, const TSelectionFilterState& state, const std::vector<TSelectionFilterRow>& rows)
{
    std::map<TGroupKey, const TSelectionFilterRow*> groups;
    std::unordered_map<const TScoreElement*, const TSelectionFilterRow*> single;
    for (const TSelectionFilterRow& row : rows) {
        if (state.GroupMode)
            groups.emplace(GroupKeyOf(row.Kind, row.Layer, row.Verse), &row);
        else if (row.Element)
            single.emplace(row.Element, &row);
    }
    // An entry without an element always stays. An entry whose element has no matching row also
    // stays. A group row that is hidden removes its entries even when it is still checked.
    const auto leaves = [&](const TSelectionEntry& entry) {
        if (!entry.Element)
            return false;
        if (OutsideRange(state, entry))
            return true;
        const TSelectionFilterRow* row = nullptr;
        if (state.GroupMode) {
            const int kind = GetElementKind(entry.Element);
            const auto it = groups.find(GroupKeyOf(
                kind, GetElementLayer(entry.Element), kind == KindWord ? VerseOf(entry.Element) : 0));
            row = it == groups.end() ? nullptr : it->second;
            return row && (!row->Shown || !row->Checked);
        }
        const auto it = single.find(entry.Element);
        row = it == single.end() ? nullptr : it->second;
        return row && !row->Checked;
    };
    auto& entries = selection.Entries;
    // Erase after remove_if keeps the remaining entries in their order.
    entries.erase(std::remove_if(entries.begin(), entries.end(), leaves), entries.end());
}

} // namespace mvd
