// The pieces of the bar-range shorthand behind the bar frames: "§" running
// count, "#" count within the section, "S" section, "G" outline mark and "-"
// between first and last bar. Text positions count from 1; positions outside
// the text find nothing. Bar indices count from 0.
#pragma once

#include <string>

namespace mvd {

// DashPosition's answer for a text without "-".
constexpr int NoDashPosition = 99999;

// Position of the first "-".
int DashPosition(const std::string& text);
// Number of consecutive digits from the position (below 1 counts as 1).
int CountDigitsAt(const std::string& text, int position);
// The number those digits form; 0 without digits, saturated at the largest
// 32-bit value.
int ParseNumberAt(const std::string& text, int position);
// Position just after the token found from position from (1 when 0 or
// less), searched as written and then in upper case; 0 when absent.
int FindRangeSeparator(const std::string& token, const std::string& text, int from);
// For the first part: the position after the token when the token lies
// before the dash, else 0. For the last part: the position after the token
// searched from the dash on (0 without dash).
int RangeTextPosition(const std::string& token, const std::string& text, bool firstPart);
// text with insert put in after its first position characters.
std::string RangeTextHead(const std::string& text, const std::string& insert, int position);
// text without count characters from the position on.
std::string RangeTextTail(const std::string& text, int position, int count);
// The text before the first separator; the whole text without separator.
std::string RangeTextFirst(const std::string& text, const std::string& separator);
// The text after the first separator; the whole text without separator.
std::string RangeTextRest(const std::string& text, const std::string& separator);

// Section flags of the nearest bar at or before bar that starts a section;
// 1 when there is none.
int BarSectionFlags(int voice, int bar);
// Index of the bar showing the bar number, within the given section
// (counted from 1, bar 0 opening the first) or the whole voice when section
// is 0; 0 when not found.
int BarIndexFromSectionText(int section, int voice, int number);
// Index of the bar carrying the outline mark: from bar 1 on when
// sectionFlags is 0 or less, else from the first bar whose section flags
// equal sectionFlags up to a bar with other nonzero flags. Tells the user
// when the mark is missing and returns 0 then.
int FindOutlineMark(int sectionFlags, int voice, int mark);

// Movements as the bar frames and choosers count them: bar 0 opens movement
// 1 and every later bar with the section-start bit opens the next one
// (SectionIndexOfBar); a bar that opens a movement belongs to it. Both
// answer -1 for nothing found, so that bar 0 stays a valid answer.
// Index of the bar that opens the movement.
int FirstBarOfSection(int voice, int section);
// Index of the first bar carrying the outline mark: searched from the bar
// that opens the movement, or from bar 1 when section is 0 or less. Tells
// the user when the next movement starts first or no bar carries the mark.
int FindOutlineMarkInSection(int section, int voice, int mark);

} // namespace mvd
