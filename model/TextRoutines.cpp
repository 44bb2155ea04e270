/*
 * Formats and reads numbers and builds small texts. Formatting runs one way: ToDecimal turns a
 * double into rounded decimal digits plus an exponent, FormatGeneral, FormatExponent and
 * FormatFixed lay out those digits, FloatToStrF picks among them and clamps its arguments, and
 * TrimDecimals drops trailing zeros. Reading goes through ReadLooseNumber, which accepts a comma
 * as the point and keeps overflow as infinity, so StrToFloatLoose can answer 0 while
 * StrToIntTruncated saturates. The remaining helpers cover voice names, roman numerals, bits,
 * shortened text, memo lines and resource strings.
 */
#include "TextRoutines.h"

#include "Bar.h"
#include "Delphi.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Work.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace mvd {

namespace {

// A value as decimal digits: 0.d1d2d3... x 10^Exponent. Digits carries no
// trailing zeros and is empty for zero.
struct TDecimal {
    bool Negative = false;
    int Exponent = 0;
    std::string Digits;
};

// Rounds a digit string at keep digits, half away from zero; a carry out of
// the first digit raises the exponent.
void RoundDigits(TDecimal& d, long keep)
{
    // The digit after the kept ones decides: 0.006 kept at 0 digits has '6' next, so every digit
    // goes and the carry leaves Digits "1" with the exponent raised from -2 to -1, which is 0.01.
    const bool up = keep < static_cast<long>(d.Digits.size()) && d.Digits[static_cast<size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9')
            d.Digits[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.Digits[static_cast<size_t>(i)];
        } else {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    // If no digit remains the value is zero, and the sign is dropped with it.
    if (d.Digits.empty())
        d = TDecimal();
}

// value with at most precision significant digits and at most decimals
// digits after the mark. The value is taken to 18 significant digits first
// and these are rounded half up, which is how the system's formatting
// arrives at its digits.
TDecimal ToDecimal(double value, int precision, int decimals)
{
    TDecimal d;
    if (value == 0.0)
        return d;
    d.Negative = value < 0.0;
    char buf[64];
    const auto res
        = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    const std::string_view s(buf, static_cast<size_t>(res.ptr - buf)); // d.ddddde+xx
    const size_t e = s.find('e');
    d.Digits.assign(1, s[0]);
    d.Digits.append(s.substr(2, e - 2));
    int exp10 = 0;
    const char* expBegin = s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0);
    std::from_chars(expBegin, s.data() + s.size(), exp10);
    // d.ddd x 10^x equals 0.dddd x 10^(x+1), hence the +1.
    d.Exponent = exp10 + 1;
    // Digits are kept up to the decimals-th place after the mark: 2.5 with no decimals keeps one
    // digit, '2' followed by '5', and rounds to 3. With 2 decimals, 0.0004 (exponent -3) gives
    // keep -1 and becomes zero.
    const long keep = std::min<long>(precision, static_cast<long>(d.Exponent) + decimals);
    if (keep < 0)
        return TDecimal();
    RoundDigits(d, keep);
    return d;
}

char DigitAt(const TDecimal& d, long index)
{
    // Places outside Digits read as '0', which supplies both the leading zeros (negative index)
    // and the trailing zeros.
    return index >= 0 && index < static_cast<long>(d.Digits.size()) ? d.Digits[static_cast<size_t>(index)]
                                                                    : '0';
}

std::string WholePart(const TDecimal& d, char thousands)
{
    if (d.Exponent <= 0)
        return "0";
    std::string whole;
    for (long i = 0; i < d.Exponent; ++i) {
        // A separator goes before each digit that has a multiple of three digits after it:
        // exponent 7 with 1234567 gives 1,234,567.
        if (thousands != 0 && i > 0 && (d.Exponent - i) % 3 == 0)
            whole += thousands;
        whole += DigitAt(d, i);
    }
    return whole;
}

std::string ExponentText(int exponent, int minDigits, bool plusSign)
{
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < minDigits)
        digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    const char* sign = exponent < 0 ? "-" : (plusSign ? "+" : "");
    return "E" + std::string(sign) + digits;
}

std::string FormatGeneral(double value, int precision, int digits, char mark)
{
    const TDecimal d = ToDecimal(value, precision, 9999);
    if (d.Digits.empty())
        return "0";
    std::string text = d.Negative ? "-" : "";
    const long count = static_cast<long>(d.Digits.size());
    // Scientific form is used past precision whole digits or below 0.0001: 0.0001 (exponent -3)
    // prints as 0.0001, and 0.00001 prints as 1E-5 with digits 0.
    if (d.Exponent > precision || d.Exponent < -3) {
        text += d.Digits[0];
        if (count > 1)
            text += mark + d.Digits.substr(1);
        return text + ExponentText(d.Exponent - 1, digits, false);
    }
    text += WholePart(d, 0);
    if (count > d.Exponent) {
        text += mark;
        for (long i = d.Exponent; i < count; ++i)
            text += DigitAt(d, i);
    }
    return text;
}

std::string FormatExponent(double value, int precision, int digits, char mark)
{
    const TDecimal d = ToDecimal(value, precision, 9999);
    std::string text = d.Negative ? "-" : "";
    text += DigitAt(d, 0);
    // Exactly precision digits are shown, with zeros filling in; zero with precision 3 and digits
    // 2 gives 0.00E+00.
    if (precision > 1) {
        text += mark;
        for (long i = 1; i < precision; ++i)
            text += DigitAt(d, i);
    }
    return text + ExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, digits, true);
}

std::string FormatFixed(double value, int precision, int digits, char mark, char thousands)
{
    const TDecimal d = ToDecimal(value, precision, digits);
    // A value with more whole digits than precision falls back to general form with no exponent
    // padding.
    if (d.Exponent > precision)
        return FormatGeneral(value, precision, 0, mark);
    std::string text = d.Negative ? "-" : "";
    text += WholePart(d, thousands);
    if (digits > 0) {
        text += mark;
        // The decimals are always digits wide: 1.5 with 3 becomes 1.500.
        for (long i = 0; i < digits; ++i)
            text += DigitAt(d, d.Exponent + i);
    }
    return text;
}

// Removes trailing zeros after the mark and then a bare mark; the whole
// part and exponent forms are left alone.
std::string TrimDecimals(std::string text, char mark)
{
    if (text.find(mark) == std::string::npos || text.find('E') != std::string::npos)
        return text;
    // 12.500 becomes 12.5, and 3.000 becomes 3.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == mark)
        text.pop_back();
    return text;
}

bool VoiceNameTaken(const std::string& name)
{
    for (const auto& voice : VoiceList())
        if (voice->Header.Name == name)
            return true;
    return false;
}

} // namespace

int ClampInt(int value, int low, int high)
{
    // When low exceeds high the result is high.
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

namespace {

// The loose reading, with the magnitude beyond the double range kept as an
// infinity so that the integer reading can still saturate.
double ReadLooseNumber(const std::string& text)
{
    std::string s = text;
    // Both marks read as a point, so "1,5" gives 1.5; from_chars stops at the first character it
    // cannot use, so "12abc" gives 12.
    std::replace(s.begin(), s.end(), ',', '.');
    size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0.0;
    bool negative = false;
    // The sign is taken here because from_chars does not accept a leading plus.
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    // from_chars would also take "inf" and "nan", which are no numbers here.
    if (i >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
        return 0.0;
    double value = 0.0;
    const char* first = s.data() + i;
    const auto res = std::from_chars(first, s.data() + s.size(), value);
    // On overflow from_chars leaves value unset, so the exponent's sign decides: "1e400" becomes
    // infinity and "1e-400" becomes zero.
    if (res.ec == std::errc::result_out_of_range) {
        const std::string_view used(first, static_cast<size_t>(res.ptr - first));
        const size_t e = used.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < used.size() && used[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

} // namespace

double StrToFloatLoose(const std::string& text)
{
    const double value = ReadLooseNumber(text);
    return std::isfinite(value) ? value : 0.0;
}

int32_t StrToIntTruncated(const std::string& text)
{
    const double value = ReadLooseNumber(text);
    // Comparing against the bounds saturates: "1e400" gives the int32 maximum and "-1e400" the
    // minimum.
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(Trunc(value));
}

std::string FloatTextToLocale(const std::string& text)
{
    const char mark = FormatSettings.DecimalSeparator;
    // With ',' as the mark, "1.5" becomes "1,5".
    const char foreign = mark == '.' ? ',' : '.';
    std::string s = text;
    std::replace(s.begin(), s.end(), foreign, mark);
    return s;
}

std::string FloatToTrimmedText(double value)
{
    // Up to 3 decimals, always with '.': 2.25 gives 2.25 and 3.0 gives 3.
    return TrimDecimals(FormatFixed(value, 18, 3, '.', 0), '.');
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    const char mark = FormatSettings.DecimalSeparator;
    // Precision is capped at the 18 digits ToDecimal produces.
    precision = std::clamp(precision, 1, 18);
    switch (format) {
    case TFloatFormat::ffGeneral:
        return FormatGeneral(value, precision, std::clamp(digits, 0, 4), mark);
    case TFloatFormat::ffExponent:
        return FormatExponent(value, precision, std::clamp(digits, 0, 4), mark);
    case TFloatFormat::ffFixed:
        return FormatFixed(value, precision, std::clamp(digits, 0, 18), mark, 0);
    case TFloatFormat::ffNumber:
        // The thousands separator is whichever mark the locale does not use for decimals.
        return FormatFixed(value, precision, std::clamp(digits, 0, 18), mark, mark == ',' ? '.' : ',');
    }
    return std::string();
}

std::string FormatBeatPosition(const TScoreElement* element, const TBar* bar)
{
    const int denominator = bar->Header.Denominator;
    if (denominator == 0)
        return "Metrum nicht gesetzt!";
    // Denominators above 128 would make the beat 0; one unit is the shortest.
    const int beat = std::max(128 / denominator, 1);
    // A whole note spans 128 units and positions start at 1: in 3/4 a beat is 32 units, so
    // position 49 gives 48/32 + 1 = 2.5 with the locale's mark.
    const double value = (GetElementPosition(element) - 1.0) / beat + 1.0;
    return TrimDecimals(FloatToStrF(value, TFloatFormat::ffFixed, 15, 3), FormatSettings.DecimalSeparator);
}

std::string IntToNewPChar(int value)
{
    // Zero and negative values both give "0".
    return value > 0 ? std::to_string(value) : "0";
}

std::string IntToRoman(int value)
{
    constexpr size_t MaxLength = 50;
    if (value < 1)
        return std::string();
    // Thousands come first as M's, at most 50; 1994 gives M, then CM, XC and IV, which makes
    // MCMXCIV.
    std::string roman(std::min<size_t>(static_cast<size_t>(value / 1000), MaxLength), 'M');
    static constexpr struct {
        int Value;
        const char* Text;
    } Steps[] = { { 900, "CM" }, { 500, "D" }, { 400, "CD" }, { 100, "C" }, { 90, "XC" }, { 50, "L" },
        { 40, "XL" }, { 10, "X" }, { 9, "IX" }, { 5, "V" }, { 4, "IV" }, { 1, "I" } };
    int rest = value % 1000;
    for (const auto& step : Steps)
        for (; rest >= step.Value && roman.size() < MaxLength; rest -= step.Value)
            roman += step.Text;
    // A two-letter step can pass the 50-character cap by one, for example 49 M's plus CM.
    if (roman.size() > MaxLength)
        roman.resize(MaxLength);
    return roman;
}

bool BitIsSet(int bit, uint8_t byte)
{
    // Bits outside 0..7 read as clear, and SetBitTo leaves the byte unchanged for them.
    return bit >= 0 && bit <= 7 && (byte >> bit & 1) != 0;
}

void SetBitTo(int bit, uint8_t& byte, bool on)
{
    if (bit < 0 || bit > 7)
        return;
    const auto mask = static_cast<uint8_t>(1u << bit);
    byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

std::string NumberInBrackets(int n)
{
    return n >= 1 ? "(" + std::to_string(n) + ")" : std::string();
}

std::string UniqueVoiceName(const std::string& name)
{
    if (!VoiceNameTaken(name))
        return name;
    // Candidates are tried from (1) upward, with no space: if "Flute" is taken, "Flute(1)" is
    // tried, then "Flute(2)".
    for (int n = 1;; ++n) {
        std::string candidate = name + NumberInBrackets(n);
        if (!VoiceNameTaken(candidate))
            return candidate;
    }
}

std::string ShortenTextWithEllipsis(const std::string& text, int length)
{
    std::string shortened = text;
    // Each pass keeps three characters and "..." and drops what stood in places 3 to 6, capping
    // the rest at 99: "abcdefghij" at length 8 becomes "abc...hij" and then "abc...ij". Six
    // characters are the floor, so a length under six still gives text such as "abc...".
    while (static_cast<int>(shortened.size()) > length) {
        std::string next = shortened.substr(0, 3) + "...";
        if (shortened.size() > 7)
            next += shortened.substr(7, 99);
        // Below seven characters nothing is lost any more.
        if (next.size() >= shortened.size())
            break;
        shortened = std::move(next);
    }
    return shortened;
}

std::string LoadResString(int id)
{
    std::string text = MainWindowHooks().LoadResString(id);
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

std::string MemoToText(const std::vector<std::string>& memo)
{
    std::string text;
    for (size_t i = 0; i < memo.size(); ++i) {
        if (i > 0)
            text += MemoLineSeparator;
        text += memo[i];
    }
    return text;
}

void TextToMemo(const std::string& text, std::vector<std::string>& memo)
{
    // Lines are appended to what memo already holds, stepping one character past each separator;
    // an empty text still adds one empty line.
    size_t start = 0;
    for (size_t sep = text.find(MemoLineSeparator); sep != std::string::npos;
         sep = text.find(MemoLineSeparator, start)) {
        memo.push_back(text.substr(start, sep - start));
        start = sep + 1;
    }
    memo.push_back(text.substr(start));
}

std::string SpecialFolderPath(int folderId)
{
    return MainWindowHooks().SpecialFolderPath(folderId);
}

} // namespace mvd
