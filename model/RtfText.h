// Reading the text of the RTF documents that rich-text blocks hold: a
// tokenizer that knows which characters are document text and which belong
// to control words or to destinations without visible text (font and colour
// tables, style sheet, document info, pictures, "\*" groups).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mvd {

enum class TRtfTokenKind : uint8_t { Text, ControlWord, ControlSymbol, GroupOpen, GroupClose };

struct TRtfToken {
    TRtfTokenKind Kind = TRtfTokenKind::Text;
    size_t Begin = 0; // first byte of the token in the document
    size_t End = 0; // one past its last byte, including a word's delimiting blank
    char Char = 0; // Text: the character (escapes decoded); ControlSymbol: the symbol
    std::string_view Word; // ControlWord: the letters, a view into the document
    bool HasParam = false;
    int32_t Param = 0;
    bool InDocumentText = true; // false inside destinations that show no text
};

// True when the bytes begin as an RTF document does ("{\rtf").
bool IsRtfDocument(std::string_view bytes);

// The tokens of an RTF document. Line breaks of the file itself yield no
// token (RTF ignores them); the data of "\binN" belongs to its word's token.
// Malformed input never fails: a lone backslash at the end is a control
// symbol of its own.
std::vector<TRtfToken> TokenizeRtf(std::string_view rtf);

// A stretch of document text between two tokens of another kind, with the
// bytes it occupies and the characters it stands for.
struct TRtfTextRun {
    size_t Begin = 0;
    size_t End = 0;
    std::string Text;
    // The run directly follows a control word without a delimiting blank, so
    // new text that starts with a letter or digit needs one put before it.
    bool NeedsDelimiter = false;
};

std::vector<TRtfTextRun> RtfTextRuns(std::string_view rtf);

} // namespace mvd
