// The text rules of the number edit, free of Qt so that tests and the fuzz
// target drive them directly: formatting a value, reading the text back,
// the typed-character filter and the deletions. Texts are UTF-16, because
// the system's separators need not be Latin-1 (a French thousands separator
// is U+202F). Caret positions count the characters before the caret.
#pragma once

#include <cstdint>
#include <string>

namespace mvd {

enum class TNumberFormat { Standard, Thousands, Scientific, Engineering };

struct TNumberRules {
    int Decimals = -1; // -1: as many as needed, at most 14
    TNumberFormat Format = TNumberFormat::Standard;
    bool NilAllowed = false;
    char16_t DecimalSeparator = u',';
    char16_t ThousandsSeparator = u'.';
};

// The text of an edit with its selection; SelLength 0 is a plain caret.
struct TNumberEditState {
    std::u16string Text;
    int SelStart = 0;
    int SelLength = 0;
};

// The value written by the control's own rules (decimals, grouping,
// scientific forms, at most 15 significant digits without exponent).
std::u16string FormatNumber(long double value, const TNumberRules& rules);

// The text without thousands separators; empty becomes "0" unless empty is
// allowed, a lone "-" becomes "-0".
std::u16string CleanNumberText(const std::u16string& text, const TNumberRules& rules);
// Reads a cleaned text. Never fails: a missing exponent counts as 0, a text
// that is no number as 0, and a value beyond the range as the largest
// value of its sign. Reading stops at the first character that does not fit.
long double ReadNumberText(const std::u16string& cleaned, char16_t decimalSeparator);
// Truncates toward zero, saturated to the 32-bit range.
int32_t SaturateToInt32(long double value);

// Separators that were in force become the current ones, character by
// character.
std::u16string RemapNumberSeparators(const std::u16string& text, char16_t oldDecimal, char16_t oldThousands,
                                     char16_t newDecimal, char16_t newThousands);

// A typed character after the owner's and the read-only checks: the digits,
// "-", "E", "e" and the decimal separator rewrite the text; every other
// character is refused. Returns false when the character is refused with a
// beep (also a digit beyond the fixed decimals or the exponent limit).
bool TypeNumberChar(TNumberEditState& state, char16_t ch, const TNumberRules& rules);
// Backspace (forward false) or Delete on a caret without selection.
void DeleteNumberChar(TNumberEditState& state, bool forward, const TNumberRules& rules);
// Deletes the selection keeping separators and fixed decimals.
void DeleteNumberSelection(TNumberEditState& state, const TNumberRules& rules);
// The live grouping of the Thousands format after a key was released:
// rewrites the text when the grouping changed (always after Enter or Space)
// and keeps the caret at the same digit. Returns whether it rewrote.
bool RegroupThousands(TNumberEditState& state, const TNumberRules& rules, bool enterOrSpace);

// Largest magnitude of an exponent that can be typed.
constexpr int MaxExponentMagnitude = 4932;

} // namespace mvd
