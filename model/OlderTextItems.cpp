/*
 * Turns older page texts and text blocks into rich-text blocks. BuildDocument writes an RTF head
 * naming the font, its size, the alignment group and one group per style. It then appends the
 * escaped text for as long as the whole stays within MaxRichTextDocumentSize, and closes every
 * open group. RtfEscape and AppendEscaped escape characters for the body and for the font name
 * alike.
 */
#include "OlderTextItems.h"

#include "Delphi.h"
#include "LayoutItem.h"
#include "LayoutItems.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace mvd {

namespace {

constexpr std::string_view DocumentTail = "\\par} ";

void AppendEscaped(std::string& out, unsigned char c)
{
    static constexpr char Hex[] = "0123456789abcdef";
    switch (c) {
    case '\\':
        out += "\\\\";
        break;
    case '{':
        out += "\\{";
        break;
    case '}':
        out += "\\}";
        break;
    case '\r':
        out += "\\par ";
        break;
    case '\n':
        // Line feeds are dropped, so a CR LF pair yields a single paragraph end.
        break;
    default:
        if (c >= 128) {
            out += "\\'";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

std::string DocumentHead(const TFontRec& font, uint8_t alignment)
{
    // RTF sizes are in half points, so the size is doubled; abs keeps a negative stored size
    // positive.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset1 " + RtfEscape(font.Name) + ";}}\\f0\\fs"
        + std::to_string(std::abs(static_cast<int64_t>(font.Size)) * 2) + " ";
    // Alignment 3 opens a right-aligned group and 4 a centred one; any other value opens a
    // left-aligned group.
    rtf += alignment == 3 ? "{\\qr " : alignment == 4 ? "{\\qc " : "{\\ql ";
    if (font.Italic)
        rtf += "{\\i ";
    if (font.Bold)
        rtf += "{\\b ";
    if (font.Underline)
        rtf += "{\\ul ";
    return rtf;
}

// A text too long for the document size field loses its end rather than the
// whole block.
std::vector<uint8_t> BuildDocument(const TFontRec& font, uint8_t alignment, const std::string& text)
{
    std::string rtf = DocumentHead(font, alignment);
    std::string escaped;
    for (unsigned char c : text) {
        escaped.clear();
        AppendEscaped(escaped, c);
        // The 4 reserves room for the closing braces: one for the alignment group and at most
        // three for the style groups. Each character's escape is tested whole, so an escape such
        // as \'e9 is never split.
        if (rtf.size() + escaped.size() + DocumentTail.size() + 4 > MaxRichTextDocumentSize)
            break;
        rtf += escaped;
    }
    rtf += DocumentTail;
    // The document, the alignment group and each style group are closed, so
    // that what is stored is well-formed RTF.
    const int styleGroups = (font.Italic ? 1 : 0) + (font.Bold ? 1 : 0) + (font.Underline ? 1 : 0);
    rtf.append(static_cast<size_t>(1 + styleGroups), '}');
    return std::vector<uint8_t>(rtf.begin(), rtf.end());
}

} // namespace

std::string RtfEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        AppendEscaped(out, c);
    return out;
}

TTextBlockPlacement RichTextFromPageText(const TPageTextRec& text)
{
    TTextBlockPlacement block;
    // Bit 0 is always set and the low two page bits move up one place; for example, PageBits 2
    // gives Flags 5.
    block.Flags = 1 + 2 * (text.PageBits & 3);
    block.FirstPage = text.FirstPage;
    block.LastPage = text.LastPage;
    block.VerticalPosition = text.VerticalPosition;
    block.SecondPosition = text.SecondPosition;
    SetRichTextDocument(block, BuildDocument(text.Font, text.Alignment, text.Text));
    return block;
}

TTextBlockPlacement RichTextFromTextBlock(const TTextBlockItem& item)
{
    TTextBlockPlacement block;
    // The stored space is divided by ten and rounded; for example, 47 gives 5.
    block.SpaceBefore = static_cast<int32_t>(Round(item.Block.SpaceBefore / 10.0));
    block.SpaceAfter = static_cast<int32_t>(Round(item.Block.SpaceAfter / 10.0));
    SetRichTextDocument(block, BuildDocument(item.Block.Font, item.Block.Alignment, item.Text));
    return block;
}

} // namespace mvd
