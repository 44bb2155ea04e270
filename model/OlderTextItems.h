// Page texts and text blocks of the older form become rich-text blocks when a
// layout is read, so that a layout in memory only holds the newer kind.
#pragma once

#include <string>

namespace mvd {

struct TPageTextRec;
struct TTextBlockItem;
struct TTextBlockPlacement;

// Text as RTF characters: backslash and braces escaped, bytes from 128 as
// \'hh, carriage returns as paragraph ends, line feeds dropped.
std::string RtfEscape(const std::string& text);

// The rich-text block of a page text: one line of its characters in its font
// and alignment, placed on its pages.
TTextBlockPlacement RichTextFromPageText(const TPageTextRec& text);
// The rich-text block of a text block: its text in its font and alignment,
// with its spaces in whole points.
TTextBlockPlacement RichTextFromTextBlock(const TTextBlockItem& block);

} // namespace mvd
