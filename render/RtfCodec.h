// Rich-text documents of layout text blocks are stored as RTF bytes and laid
// out by QTextDocument. This unit converts between the two for the subset of
// RTF that text blocks use: font and colour tables, paragraph alignment,
// indents and spacing, character fonts, sizes, styles, colours and
// backgrounds, tables, field results and the character escapes. Everything
// else is read past.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QTextDocument;

namespace mvd {

// Lengths in a document read from RTF are Qt's document pixels, which the
// layout scales by the paint device's resolution against this one.
double DocumentPixelsPerInch();

// Fills the document with what the bytes show (the document is cleared
// first). Bytes that do not begin with "{\rtf" are plain Windows-1252 text,
// a carriage return or line feed ending a paragraph. Malformed RTF never
// fails: unbalanced groups, runaway nesting and truncated escapes give the
// text read so far.
void ReadRtf(std::string_view bytes, QTextDocument& document);
std::unique_ptr<QTextDocument> RtfToDocument(std::string_view bytes);

// The document as RTF bytes that ReadRtf reads back to the same text and
// formats of the subset. Characters outside Windows-1252 are written as
// \uN with a "?" for readers that do not know them.
std::vector<uint8_t> WriteRtf(const QTextDocument& document);

} // namespace mvd
