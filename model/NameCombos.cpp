/*
 * Fills the layout and voice choice boxes from the active work's lists and orders names for them.
 * Each item carries its list index as data, so the selection survives sorting.
 * CompareNamesCaseless compares a primary key, in which case is folded and accented Windows-1252
 * letters become their base letters. Only on a tie does it compare a secondary key, which folds
 * case alone.
 */
#include "NameCombos.h"

#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <vector>

namespace mvd {

namespace {

constexpr size_t MaxLayoutNameLength = 150;

struct TNameItem {
    std::string Name;
    int Data = 0;
};

// Windows-1252 byte to lower case.
uint8_t FoldCase(uint8_t c)
{
    // Upper-case ASCII and 0xC0..0xDE lie 0x20 below their lower-case forms; 0xD7 in that range is
    // no letter and stays as it is.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<uint8_t>(c + 0x20);
    switch (c) {
    case 0x8A:
        return 0x9A; // S caron
    case 0x8C:
        return 0x9C; // OE
    case 0x8E:
        return 0x9E; // Z caron
    case 0x9F:
        return 0xFF; // Y diaeresis
    default:
        return c;
    }
}

// Lower-case byte to the letters it sorts as; most bytes sort as themselves.
std::string BaseLetters(uint8_t c)
{
    static const std::array<const char*, 32> Latin1Lower = {
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", // E0
        "d", "n", "o", "o", "o", "o", "o", "\xF7", "o", "u", "u", "u", "u", "y", "th", "y", // F0
    };
    // Every folded Latin-1 letter lies at 0xE0 or above, so the table indexed from 0xE0 covers
    // them all.
    if (c >= 0xE0)
        return Latin1Lower[c - 0xE0];
    // Checked apart from the table because 0xDF has no upper-case partner for FoldCase to map
    // from.
    if (c == 0xDF)
        return "ss";
    switch (c) {
    case 0x9A:
        return "s";
    case 0x9C:
        return "oe";
    case 0x9E:
        return "z";
    default:
        return std::string(1, static_cast<char>(c));
    }
}

// Example: "Straße" gives "strasse", since 'S' folds to 's' and 0xDF expands to "ss".
std::string PrimaryKey(const std::string& text)
{
    std::string key;
    for (const char ch : text)
        key += BaseLetters(FoldCase(static_cast<uint8_t>(ch)));
    return key;
}

std::string SecondaryKey(const std::string& text)
{
    std::string key;
    for (const char ch : text)
        key += static_cast<char>(FoldCase(static_cast<uint8_t>(ch)));
    return key;
}

int CompareBytes(const std::string& a, const std::string& b)
{
    const int r = a.compare(b); // std::char_traits<char> compares as unsigned char
    // Reduces compare's result to -1, 0 or 1.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void FillCombo(std::vector<TNameItem> items, int selected, int sorted, TNameComboTarget& combo)
{
    // Only 1 sorts; any other value keeps list order. The sort is stable, so names that compare
    // equal keep their list order.
    if (sorted == 1)
        std::stable_sort(items.begin(), items.end(),
            [](const TNameItem& a, const TNameItem& b) { return CompareNamesCaseless(a.Name, b.Name) < 0; });
    combo.Clear();
    // Worked out after sorting, so the index refers to the shown order; with no match the first
    // item stays current.
    int current = items.empty() ? -1 : 0;
    for (size_t i = 0; i < items.size(); ++i) {
        combo.AddItem(items[i].Name, items[i].Data);
        if (items[i].Data == selected)
            current = static_cast<int>(i);
    }
    combo.SetCurrentIndex(current);
}

} // namespace

int CompareNamesCaseless(const std::string& a, const std::string& b)
{
    const int primary = CompareBytes(PrimaryKey(a), PrimaryKey(b));
    return primary != 0 ? primary : CompareBytes(SecondaryKey(a), SecondaryKey(b));
}

void FillLayoutNameCombo(int selected, int sorted, int excluded, TNameComboTarget& combo)
{
    std::vector<TNameItem> items;
    const TLayoutList& layouts = LayoutList();
    for (int i = 0; i < layouts.Count(); ++i)
        if (i != excluded)
            items.push_back({ layouts[i]->LayoutName.substr(0, MaxLayoutNameLength), i });
    FillCombo(std::move(items), selected, sorted, combo);
}

void FillVoiceNameCombo(int selectedVoice, int sorted, int excluded, TNameComboTarget& combo)
{
    std::vector<TNameItem> items;
    const TStimmenListe& voices = VoiceList();
    for (int i = 0; i < voices.Count(); ++i)
        if (i != excluded)
            items.push_back({ GetVoiceDisplayName(voices[i]), i });
    FillCombo(std::move(items), selectedVoice, sorted, combo);
}

} // namespace mvd
