// Number reading and formatting with either decimal mark, Roman numerals,
// outline-mark letters, bit tests and the small text helpers the dialogs,
// the drawing and the editing code share. Texts are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mvd {

struct TBar;
struct TScoreElement;

// value limited to low..high; the low bound is applied first, so with
// low > high the result is high.
int ClampInt(int value, int low, int high);

// Every "," is read as "."; the longest prefix that forms a number is taken
// (leading blanks skipped), so text that is no number reads as 0 and "12kg"
// as 12. A number beyond the range of doubles reads as 0 too, so the result
// is always finite. No error is raised.
double StrToFloatLoose(const std::string& text);
// StrToFloatLoose truncated toward zero; values beyond 32 bits saturate.
int32_t StrToIntTruncated(const std::string& text);
// The name under which older callers know the same reading: it truncates,
// it does not round.
inline int32_t StrToIntRounded(const std::string& text)
{
    return StrToIntTruncated(text);
}

// Replaces the decimal mark that is not the system's by the system's.
std::string FloatTextToLocale(const std::string& text);
// Three decimals with "." as mark, trailing zeros and then a bare "." removed.
std::string FloatToTrimmedText(double value);

// Number formats of FloatToStrF.
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

// value formatted as the system's number formatting does it, with
// FormatSettings.DecimalSeparator as mark. Decimal digits are rounded half
// away from zero. ffGeneral: shortest form with at most precision digits,
// scientific when the whole part has more than precision digits or the value
// is below 0.00001 (digits: least exponent digits). ffExponent: precision
// digits in the form d.ddE+xx (digits: least exponent digits). ffFixed:
// exactly digits decimals. ffNumber: ffFixed with thousands separators ("."
// when the decimal mark is ",", else ",").
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);

// The beat of the element in the bar's time signature, with up to three
// decimals in the system's format; "Metrum nicht gesetzt!" without a time
// signature.
std::string FormatBeatPosition(const TScoreElement* element, const TBar* bar);

// Decimal digits of value; 0 and negative values give "0".
std::string IntToNewPChar(int value);
// Upper-case Roman numeral in subtractive form, at most 50 characters;
// empty for values below 1.
std::string IntToRoman(int value);
// Bits 0..7 of a byte; other bit numbers are never set.
bool BitIsSet(int bit, uint8_t byte);
void SetBitTo(int bit, uint8_t& byte, bool on);

// "(n)" for n >= 1, else empty.
std::string NumberInBrackets(int n);
// name itself when no voice of the active work has it, else name + "(1)",
// "(2)" ..., the first that is free.
std::string UniqueVoiceName(const std::string& name);
// Shortens in the middle: head of three characters, "...", then the tail,
// losing the characters just after the ellipsis until the text fits. Texts
// too short to lose more stay as they are.
std::string ShortenTextWithEllipsis(const std::string& text, int length);

// String resource of the program, cut at a zero character.
std::string LoadResString(int id);
// Memo lines joined with byte 0x85 between them, and the reverse, which
// appends every piece (also the one after the last 0x85) as a line.
constexpr char MemoLineSeparator = '\x85';
std::string MemoToText(const std::vector<std::string>& memo);
void TextToMemo(const std::string& text, std::vector<std::string>& memo);
// Path of a shell folder of the current user, without trailing separator.
std::string SpecialFolderPath(int folderId);
// The shell folder of the user's documents.
inline constexpr int DocumentsFolderId = 5;

} // namespace mvd
