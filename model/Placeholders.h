// Placeholders in angle brackets ("<WERK>", "<SEITE>", "<STR2,3>" ...) in
// the rich-text documents of header, footer and title blocks: expansion with
// the values of the work, a layout and a page, the conversion of the "#"
// forms of older works, and the one-line summary of a document.
// Texts are Windows-1252 bytes; documents are RTF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

// Replaces every placeholder of the document that has a value by that value.
// An RTF document is expanded in its text only (never inside control words
// or font tables) and the values are written as RTF text, a byte 0x85 of a
// memo text as a paragraph end; any other document is expanded byte for
// byte with 0x85 written as a carriage return. Placeholders that need the
// layout stay as they are when the index names no layout of the active work.
void ExpandHeaderFooterPlaceholders(std::vector<uint8_t>& document, int layout, int page);

struct TVoice;

// The voice of the first staff of the sheet that the layout's first system
// line uses ("<STIMME>"); nullptr without such a line, staff or layout.
const TVoice* FirstLineVoiceOfLayout(int layout);

// Replaces every occurrence of placeholder in text, compared without regard
// to case, by value, each 0x85 of the value written as a carriage return.
// A placeholder longer than 99 characters is never found.
void ExpandPlaceholdersInStream(const std::string& placeholder, const std::string& value, std::string& text);

// The current form of a line that is a placeholder of an older work ("#werk"
// gives "<WERK>"); any other line unchanged.
std::string ConvertHeaderPlaceholders(const std::string& line);

// The document's text on one line, every line break written as "/". A
// paragraph end that closes the document's last paragraph adds nothing.
std::string RichTextPlainText(const std::vector<uint8_t>& document);

// Local date and time that "<DATUM>" and "<ZEIT>" show. Tests put in a
// fixed clock; nullptr restores the system clock.
struct TPlaceholderTime {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
};
void SetPlaceholderClock(TPlaceholderTime (*clock)());
// The time that clock gives now.
TPlaceholderTime PlaceholderNow();
// Days since 30 December 1899 of the time's date (0 for no valid date), and
// the date-time number the records store (days and the fraction of the day).
int32_t DayNumberOf(const TPlaceholderTime& t);
double DateTimeOf(const TPlaceholderTime& t);

} // namespace mvd
