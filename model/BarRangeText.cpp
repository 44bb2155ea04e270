/*
 * Parses and edits the bar-range shorthand text, and finds bars of a voice by section, printed bar
 * number or outline mark. The text helpers use 1-based positions. DashPosition splits the first
 * part from the last, FindRangeSeparator and RangeTextPosition find where a token ends,
 * CountDigitsAt and ParseNumberAt read the number that follows, and the RangeText* functions cut
 * and splice the text. The lookups read a voice's bar list through VoiceList and treat bit 0 of a
 * bar's SectionFlags as the start of a new section, counting sections from 1.
 */
#include "BarRangeText.h"

#include "Bar.h"
#include "Hooks.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <limits>

namespace mvd {

namespace {

// Position p reads text[p-1]. Zero, negative positions and positions past the end are not digits,
// so every digit scan stops at the text's end.
bool IsDigitAt(const std::string& text, int position)
{
    return position >= 1 && position <= static_cast<int>(text.size()) && text[position - 1] >= '0'
        && text[position - 1] <= '9';
}

// 1-based position just after needle found from the 1-based position, or 0.
int PositionAfter(const std::string& needle, const std::string& text, int from)
{
    // Worked example: needle "S" in "S2-S5" from position 3 searches from index 2 and finds index
    // 3. The result is 3 + 1 + 1 = 5, the 1-based position of the "5" after it.
    if (needle.empty() || from > static_cast<int>(text.size()))
        return 0;
    const size_t found = text.find(needle, static_cast<size_t>(from - 1));
    return found == std::string::npos ? 0 : static_cast<int>(found + needle.size()) + 1;
}

std::string AsciiUpper(std::string text)
{
    // Only a-z are raised; every other byte, including the parts of multi-byte characters, passes
    // unchanged.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

const TTakteListe* BarsOf(int voice)
{
    const TStimmenListe& voices = VoiceList();
    // An out-of-range voice gives null, which each lookup below turns into its own not-found
    // answer.
    return voice >= 0 && voice < voices.Count() ? &voices[voice]->Bars : nullptr;
}

bool StartsSection(const TBar* bar)
{
    return (bar->Header.SectionFlags & 1) != 0;
}

} // namespace

int DashPosition(const std::string& text)
{
    // The position is 1-based, so a text starting with "-" gives 1.
    const size_t dash = text.find('-');
    return dash == std::string::npos ? NoDashPosition : static_cast<int>(dash) + 1;
}

int CountDigitsAt(const std::string& text, int position)
{
    // A position below 1 starts at the first character, so 0 and 1 count the same digits.
    int p = std::max(position, 1);
    int count = 0;
    while (IsDigitAt(text, p + count))
        ++count;
    return count;
}

int ParseNumberAt(const std::string& text, int position)
{
    constexpr int Largest = std::numeric_limits<int>::max();
    int value = 0;
    for (int p = std::max(position, 1); IsDigitAt(text, p); ++p) {
        const int digit = text[p - 1] - '0';
        // Saturates instead of overflowing: once value*10+digit would pass the largest int, the
        // value stays there for all further digits. "123" from position 1 gives 1, then 12, then
        // 123.
        value = value > (Largest - digit) / 10 ? Largest : value * 10 + digit;
    }
    return value;
}

int FindRangeSeparator(const std::string& token, const std::string& text, int from)
{
    const int start = std::max(from, 1);
    const int found = PositionAfter(token, text, start);
    // The token is tried as given, then in upper case. Only the token is raised, not the text, so
    // "s" also finds "S", but "S" never finds "s".
    return found != 0 ? found : PositionAfter(AsciiUpper(token), text, start);
}

int RangeTextPosition(const std::string& token, const std::string& text, bool firstPart)
{
    const int dash = DashPosition(text);
    if (firstPart) {
        const int after = FindRangeSeparator(token, text, 1);
        // Without a dash, DashPosition's large answer lets a found token pass, so the whole text
        // counts as the first part.
        return after != 0 && after <= dash ? after : 0;
    }
    // The search for the last part starts at the dash itself, so a token right after "-" is found.
    return dash == NoDashPosition ? 0 : FindRangeSeparator(token, text, dash);
}

std::string RangeTextHead(const std::string& text, const std::string& insert, int position)
{
    // Clamped, so a negative position puts the insert in front and a position past the end appends
    // it.
    const size_t at = static_cast<size_t>(std::clamp(position, 0, static_cast<int>(text.size())));
    return text.substr(0, at) + insert + text.substr(at);
}

std::string RangeTextTail(const std::string& text, int position, int count)
{
    // An out-of-range position or a count of zero or less returns the text unchanged. A count
    // reaching past the end erases to the end, because std::string::erase clips the count.
    if (position < 1 || position > static_cast<int>(text.size()) || count <= 0)
        return text;
    std::string result = text;
    result.erase(static_cast<size_t>(position - 1), static_cast<size_t>(count));
    return result;
}

std::string RangeTextFirst(const std::string& text, const std::string& separator)
{
    // An empty separator counts as absent, so the whole text comes back rather than an empty head.
    const size_t found = separator.empty() ? std::string::npos : text.find(separator);
    return found == std::string::npos ? text : text.substr(0, found);
}

std::string RangeTextRest(const std::string& text, const std::string& separator)
{
    const size_t found = separator.empty() ? std::string::npos : text.find(separator);
    return found == std::string::npos ? text : text.substr(found + separator.size());
}

int BarSectionFlags(int voice, int bar)
{
    const TTakteListe* bars = BarsOf(voice);
    if (bars == nullptr)
        return 1;
    // Starts at bar, clipped to the last bar, and walks back to the nearest section start. The
    // whole flag byte of that bar is returned, not just bit 0. An empty voice or a negative bar
    // skips the loop and gives 1.
    for (int i = std::min(bar, bars->Count() - 1); i >= 0; --i)
        if (StartsSection((*bars)[i]))
            return (*bars)[i]->Header.SectionFlags;
    return 1;
}

int BarIndexFromSectionText(int section, int voice, int number)
{
    const TTakteListe* bars = BarsOf(voice);
    // A number below 1 can never match a bar number here.
    if (bars == nullptr || number < 1)
        return 0;
    // Worked example: bars 0..5 with section starts at bars 3 and 5 form section 1 (bars 0-2),
    // section 2 (bars 3-4) and section 3 (bar 5). Section 2 with number 4 returns whichever of
    // bars 3-4 shows bar number 4.
    int current = 1;
    for (int i = 0; i < bars->Count(); ++i) {
        const TBar* bar = (*bars)[i];
        if (i > 0 && StartsSection(bar))
            ++current;
        // No bar past the requested section can match, so the scan stops early.
        if (section > 0 && current > section)
            break;
        if ((section == 0 || current == section) && bar->Header.BarNumber == number)
            return i;
    }
    return 0;
}

int FindOutlineMark(int sectionFlags, int voice, int mark)
{
    const TTakteListe* bars = BarsOf(voice);
    const int count = bars != nullptr ? bars->Count() : 0;
    // Without section flags the search starts at bar 1, so a mark on bar 0 is not found.
    int first = 1;
    if (sectionFlags > 0) {
        // If no bar carries exactly these flags, first stays at count, the loop below does not run
        // and the user gets the plain not-found message.
        first = count;
        // Bar 0 opens the first section even without the flag; its "flags"
        // are then the 1 that BarSectionFlags reports for it.
        for (int i = 0; i < count; ++i)
            if ((*bars)[i]->Header.SectionFlags == sectionFlags
                || (i == 0 && sectionFlags == 1 && (*bars)[0]->Header.SectionFlags == 0)) {
                // Bar 0 with no flags set stands for section flags 1; this agrees with
                // BarSectionFlags.
                first = i;
                break;
            }
    }
    for (int i = first; i < count; ++i) {
        const TBarHeader& header = (*bars)[i]->Header;
        if (header.OutlineMark != 0 && header.OutlineMark == mark)
            return i;
        // With flags given, the scan stops at the first bar whose nonzero flags differ, which is
        // where another section starts. Bars with flags 0 continue the current section.
        if (sectionFlags > 0 && header.SectionFlags != 0 && header.SectionFlags != sectionFlags) {
            MainWindowHooks().ShowMessage("Gliederungszeichen in diesem Satz nicht vorhanden");
            return 0;
        }
    }
    MainWindowHooks().ShowMessage("Gliederungszeichen nicht vorhanden");
    return 0;
}

int FirstBarOfSection(int voice, int section)
{
    const TTakteListe* bars = BarsOf(voice);
    if (bars == nullptr || bars->Empty() || section < 1)
        return -1;
    // Counted as in BarIndexFromSectionText. With section starts at bars 3 and 7, section 3 gives
    // 7 and section 4 gives -1.
    int current = 1;
    for (int i = 0; i < bars->Count(); ++i) {
        if (i > 0 && StartsSection((*bars)[i]))
            ++current;
        if (current == section)
            return i;
    }
    return -1;
}

int FindOutlineMarkInSection(int section, int voice, int mark)
{
    const TTakteListe* bars = BarsOf(voice);
    const int count = bars != nullptr ? bars->Count() : 0;
    // A section of 0 or less searches the whole voice from bar 1. A section past the last one sets
    // first to count, so the loop is skipped and the not-found message follows.
    int first = 1;
    if (section > 0) {
        first = FirstBarOfSection(voice, section);
        if (first < 0)
            first = count;
    }
    for (int i = first; i < count; ++i) {
        const TBarHeader& header = (*bars)[i]->Header;
        // The check starts after the first bar, because the opening bar carries the section bit of
        // its own section; the next bar with that bit already belongs to the following section.
        if (section > 0 && i > first && StartsSection((*bars)[i])) {
            MainWindowHooks().ShowMessage("Gliederungszeichen in diesem Satz nicht vorhanden");
            return -1;
        }
        if (header.OutlineMark != 0 && header.OutlineMark == mark)
            return i;
    }
    MainWindowHooks().ShowMessage("Gliederungszeichen nicht vorhanden");
    return -1;
}

} // namespace mvd
