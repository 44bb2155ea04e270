/*
 * Converts between long double values and the number texts of the edit control, and performs that
 * control's edits on a text with its selection. Formatting turns the magnitude into 18 decimal
 * digits with std::to_chars, rounds them in decimal and lays them out by a TPattern; reading
 * rebuilds the text as ASCII with a '.' and parses it with std::from_chars. The editing functions
 * take a TNumberEditState and TNumberRules and change the state in place so the text keeps the
 * shape of a number; each first clamps the selection into the text.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mvd {

namespace {

// A decimal digit string with the number of digits before the point:
// value = 0.Digits x 10^Point.
struct TDecimalDigits {
    std::string Digits;
    int Point = 0;
};

// Example: 1234.5 is written "1.23450000000000000e+03"; the digits become "123450000000000000" and
// Point 3 + 1 = 4. A conversion error gives the digits of zero.
TDecimalDigits DecimalDigitsOf(long double magnitude)
{
    // 18 significant digits, the precision of an 80-bit value.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                            std::chars_format::scientific, 17);
    TDecimalDigits d;
    if (error != std::errc())
        return {"0", 1};
    const std::string text(buffer, end);
    const size_t e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] >= '0' && text[i] <= '9')
            d.Digits += text[i];
    d.Point = std::atoi(text.c_str() + e + 1) + 1;
    return d;
}

bool IsZero(const TDecimalDigits& d)
{
    return d.Digits.find_first_not_of('0') == std::string::npos;
}

// Keeps keep digits, rounding half away from zero.
void RoundToDigits(TDecimalDigits& d, int keep)
{
    // The carry runs left over nines and may add a digit: 99.96 ("9996", Point 2) kept to 3 digits
    // becomes "1000" with Point 3, that is 100.0. Keeping 0 digits still rounds: 0.6 ("6", Point
    // 0) becomes "1" with Point 1.
    if (keep >= static_cast<int>(d.Digits.size()))
        return;
    if (keep < 0) {
        d.Digits = "0";
        return;
    }
    const bool up = d.Digits[static_cast<size_t>(keep)] >= '5';
    d.Digits.resize(static_cast<size_t>(keep));
    if (!up) {
        if (d.Digits.empty())
            d.Digits = "0";
        return;
    }
    int i = keep - 1;
    while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9')
        d.Digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
        ++d.Digits[static_cast<size_t>(i)];
    } else {
        d.Digits.insert(d.Digits.begin(), '1');
        ++d.Point;
    }
}

// Indexes outside the digits read as '0', which supplies leading zeros when Point is 0 or below
// and trailing zeros past the stored digits; 0.05 has Point -1, so its first two fraction digits
// are '0' and '5'.
char DigitAt(const TDecimalDigits& d, int index)
{
    return index >= 0 && index < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(index)] : '0';
}

std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A separator goes before each digit that has a multiple of three digits after it: "1234567" gets
// them before indexes 1 and 4, giving "1.234.567" with a '.' separator.
std::u16string Group(const std::string& integerDigits, char16_t separator)
{
    std::u16string out;
    const int n = static_cast<int>(integerDigits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += static_cast<char16_t>(integerDigits[static_cast<size_t>(i)]);
    }
    return out;
}

// Trailing zeros are dropped down to minDecimals digits.
std::string TrimFraction(std::string fraction, int minDecimals)
{
    while (static_cast<int>(fraction.size()) > minDecimals && fraction.back() == '0')
        fraction.pop_back();
    return fraction;
}

// A number pattern of "0" before the point, optional grouping, minDecimals
// "0" and maxDecimals - minDecimals "#" behind it, and an optional "E-"
// exponent that keeps one digit before the point.
struct TPattern {
    bool Grouping = false;
    int MinDecimals = 0;
    int MaxDecimals = 0;
    bool Exponent = false;
};

// The sign comes from signbit, so -0 counts as negative, but the minus is dropped when every shown
// digit is zero: -0.004 with 2 decimals gives "0,00".
std::u16string RenderPattern(long double value, const TPattern& pattern, const TNumberRules& rules)
{
    const bool negative = std::signbit(value);
    TDecimalDigits d = DecimalDigitsOf(std::fabs(value));
    std::string integer;
    std::string fraction;
    int exponent = 0;
    // One digit before the point: 12345 with 2 decimals rounds to "123" with Point 5 and gives
    // "1,23E4"; a carry raises the exponent, so 9.996 gives "1,00E1".
    if (pattern.Exponent) {
        if (IsZero(d)) {
            d = {"0", 1};
        } else {
            RoundToDigits(d, 1 + pattern.MaxDecimals);
            exponent = d.Point - 1;
        }
        integer = std::string(1, DigitAt(d, 0));
        for (int i = 1; i <= pattern.MaxDecimals; ++i)
            fraction += DigitAt(d, i);
    } else {
        // Rounding to Point + MaxDecimals digits rounds at the last shown decimal.
        RoundToDigits(d, d.Point + pattern.MaxDecimals);
        for (int i = 0; i < d.Point; ++i)
            integer += DigitAt(d, i);
        if (integer.empty())
            integer = "0";
        for (int i = 0; i < pattern.MaxDecimals; ++i)
            fraction += DigitAt(d, d.Point + i);
    }
    fraction = TrimFraction(fraction, pattern.MinDecimals);
    const bool allZero = integer.find_first_not_of('0') == std::string::npos
        && fraction.find_first_not_of('0') == std::string::npos;

    std::u16string out;
    if (negative && !allZero)
        out += u'-';
    out += pattern.Grouping ? Group(integer, rules.ThousandsSeparator) : Widen(integer);
    if (!fraction.empty()) {
        out += rules.DecimalSeparator;
        out += Widen(fraction);
    }
    if (pattern.Exponent)
        out += u"E" + Widen(std::to_string(exponent));
    return out;
}

// Counts digits before the decimal separator only, so grouping separators are not counted.
int IntegerDigitCount(const std::u16string& text, char16_t decimalSeparator)
{
    int n = 0;
    for (char16_t c : text) {
        if (c == decimalSeparator)
            break;
        if (c >= u'0' && c <= u'9')
            ++n;
    }
    return n;
}

// Parsing "1e<exponent>" gives the correctly rounded power. An exponent outside the range leaves
// value at 0, so the caller's division gives no finite mantissa.
long double PowerOfTen(int exponent)
{
    const std::string text = "1e" + std::to_string(exponent);
    long double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::u16string FormatEngineering(long double value, const TNumberRules& rules)
{
    // The exponent is log10 truncated toward zero to a multiple of three: 12345 gives 3 and
    // mantissa 12.345, 0.00012 gives -3 and mantissa 0.12. Fewer decimals for two- and three-digit
    // mantissas keep about 15 significant digits.
    const int e = 3 * static_cast<int>(std::trunc(std::log10(std::fabs(value)) / 3));
    const long double mantissa = value / PowerOfTen(e);
    // An empty result makes FormatNumber fall back to the scientific pattern.
    if (!std::isfinite(mantissa))
        return {};
    int d = 14;
    if (mantissa > 99)
        d = 12;
    else if (mantissa > 9)
        d = 13;
    if (rules.Decimals != -1 && rules.Decimals < d)
        d = rules.Decimals;
    TPattern p;
    p.MaxDecimals = d;
    // Free decimals (-1) trim trailing zeros; a fixed count keeps them.
    p.MinDecimals = rules.Decimals == -1 ? 0 : d;
    return RenderPattern(mantissa, p, rules) + u"E" + Widen(std::to_string(e));
}

// Characters that Backspace and Delete step over instead of removing.
bool IsJumpedOver(char16_t c, const TNumberRules& rules)
{
    return c == u'E' || c == rules.DecimalSeparator || c == rules.ThousandsSeparator;
}

size_t Find(const std::u16string& text, char16_t c)
{
    return text.find(c);
}

int CountOf(const std::u16string& text, char16_t c)
{
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

// Puts the character in place of the selection and the cursor behind it.
void Replace(TNumberEditState& s, char16_t ch)
{
    s.Text.replace(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength), 1, ch);
    ++s.SelStart;
    s.SelLength = 0;
}

void ClampState(TNumberEditState& s)
{
    const int length = static_cast<int>(s.Text.size());
    s.SelStart = std::clamp(s.SelStart, 0, length);
    s.SelLength = std::clamp(s.SelLength, 0, length - s.SelStart);
}

// The exponent digits with an optional sign, saturated.
long ExponentMagnitude(const std::u16string& text)
{
    // Saturating at 1000000 keeps the value from overflowing however many digits there are; signs
    // and other characters are skipped.
    long value = 0;
    for (char16_t c : text)
        if (c >= u'0' && c <= u'9')
            value = std::min(value * 10 + (c - u'0'), 1000000L);
    return value;
}

} // namespace

// NaN is shown as 0 and infinities as the largest finite value. Decimals -1 means up to 14
// decimals with trailing zeros dropped. Engineering uses the scientific pattern for 0 and when its
// own rendering fails.
std::u16string FormatNumber(long double value, const TNumberRules& rules)
{
    if (std::isnan(value))
        value = 0;
    if (std::isinf(value))
        value = value > 0 ? LDBL_MAX : -LDBL_MAX;
    const int decimals = std::clamp(rules.Decimals, -1, 14);
    if (rules.Format == TNumberFormat::Engineering && value != 0) {
        std::u16string text = FormatEngineering(value, rules);
        if (!text.empty())
            return text;
    }
    const bool grouping = rules.Format == TNumberFormat::Thousands;
    TPattern p;
    p.Grouping = grouping;
    p.Exponent = rules.Format == TNumberFormat::Scientific || rules.Format == TNumberFormat::Engineering;
    p.MinDecimals = std::max(decimals, 0);
    p.MaxDecimals = decimals == -1 ? 14 : decimals;
    std::u16string text = RenderPattern(value, p, rules);
    if (p.Exponent || Find(text, rules.DecimalSeparator) == std::u16string::npos)
        return text;

    // At most 15 significant digits: more would show the noise of the
    // binary value.
    const int n = IntegerDigitCount(text, rules.DecimalSeparator);
    // Example with 2 decimals: 1234567890123456.78 has 16 integer digits, so room is 0; it is
    // rendered without decimals as "1234567890123457" and gets the separator and two zeros:
    // "1234567890123457,00".
    const int room = std::max(15 - n, 0);
    // Free decimals without grouping keep up to 14 decimals; with grouping they are cut to the
    // room, so 5 integer digits leave 10.
    if (decimals == -1) {
        if (!grouping)
            return text;
        p.MinDecimals = 0;
        p.MaxDecimals = room;
        return RenderPattern(value, p, rules);
    }
    if (room >= decimals)
        return text;
    p.MinDecimals = p.MaxDecimals = room;
    text = RenderPattern(value, p, rules);
    // With no decimal left the separator must still come before the zeros
    // that keep the count of decimals, or they would multiply the value.
    if (room == 0)
        text += rules.DecimalSeparator;
    text.append(static_cast<size_t>(decimals - room), u'0');
    return text;
}

// Only the current thousands separator is removed; other characters stay for ReadNumberText to
// stop at.
std::u16string CleanNumberText(const std::u16string& text, const TNumberRules& rules)
{
    std::u16string out;
    for (char16_t c : text)
        if (c != rules.ThousandsSeparator)
            out += c;
    if (out.empty() && !rules.NilAllowed)
        return u"0";
    if (out == u"-")
        return u"-0";
    return out;
}

// Reads leading spaces, a sign, digits, the decimal separator with digits and an optional
// exponent, and ignores anything after. The exponent saturates at 100000000 so it cannot overflow.
long double ReadNumberText(const std::u16string& cleaned, char16_t decimalSeparator)
{
    size_t i = 0;
    const size_t n = cleaned.size();
    while (i < n && cleaned[i] == u' ')
        ++i;
    std::string ascii;
    if (i < n && (cleaned[i] == u'-' || cleaned[i] == u'+'))
        ascii += static_cast<char>(cleaned[i++]);
    const bool negative = !ascii.empty() && ascii[0] == '-';
    std::string integer;
    std::string fraction;
    while (i < n && cleaned[i] >= u'0' && cleaned[i] <= u'9')
        integer += static_cast<char>(cleaned[i++]);
    if (i < n && cleaned[i] == decimalSeparator) {
        ++i;
        while (i < n && cleaned[i] >= u'0' && cleaned[i] <= u'9')
            fraction += static_cast<char>(cleaned[i++]);
    }
    // A text without digits before the exponent, such as "-" or "E5", reads as 0.
    if (integer.empty() && fraction.empty())
        return 0;
    long exponent = 0;
    if (i < n && (cleaned[i] == u'E' || cleaned[i] == u'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (cleaned[i] == u'-' || cleaned[i] == u'+'))
            negativeExponent = cleaned[i++] == u'-';
        while (i < n && cleaned[i] >= u'0' && cleaned[i] <= u'9')
            exponent = std::min(exponent * 10 + (cleaned[i++] - u'0'), 100000000L);
        if (negativeExponent)
            exponent = -exponent;
    }
    const std::string text = ascii + (integer.empty() ? "0" : integer) + "." + fraction + "e" + std::to_string(exponent);
    long double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "5E5000" has its first digit at magnitude 5001 and becomes LDBL_MAX; "0,001E-5000" has
    // magnitude -5002 and becomes zero with its sign kept.
    if (error == std::errc::result_out_of_range) {
        // Decide by the magnitude: the place of the first significant digit.
        const size_t lead = integer.find_first_not_of('0');
        long magnitude = exponent;
        if (lead != std::string::npos) {
            magnitude += static_cast<long>(integer.size() - lead);
        } else {
            const size_t firstFraction = fraction.find_first_not_of('0');
            magnitude -= static_cast<long>(firstFraction == std::string::npos ? 0 : firstFraction);
        }
        if (magnitude > 0)
            return negative ? -LDBL_MAX : LDBL_MAX;
        return negative ? -0.0L : 0.0L;
    }
    // Any other parse error gives 0.
    return error == std::errc() ? value : 0;
}

// Truncates toward zero; NaN gives 0 and values at or past a bound give that bound.
int32_t SaturateToInt32(long double value)
{
    if (std::isnan(value))
        return 0;
    const long double t = std::trunc(value);
    if (t >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (t <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// Each character is mapped once, so swapped separators do not map back, and the length stays the
// same.
std::u16string RemapNumberSeparators(const std::u16string& text, char16_t oldDecimal, char16_t oldThousands,
                                     char16_t newDecimal, char16_t newThousands)
{
    std::u16string out = text;
    for (char16_t& c : out) {
        if (c == oldDecimal)
            c = newDecimal;
        else if (c == oldThousands)
            c = newThousands;
    }
    return out;
}

// Folds 'e' to 'E' and accepts only digits, '-', 'E' and the decimal separator (not with 0
// decimals); false refuses the character.
bool TypeNumberChar(TNumberEditState& s, char16_t ch, const TNumberRules& rules)
{
    ClampState(s);
    const char16_t dec = rules.DecimalSeparator;
    if (ch == u'e')
        ch = u'E';
    const bool digit = ch >= u'0' && ch <= u'9';
    if (!(digit || ch == u'-' || ch == u'E' || (ch == dec && rules.Decimals != 0)))
        return false;

    const int s0 = s.SelStart;
    // The separator and 'E' never replace a selection; they only move the cursor or add themselves
    // once. Any other accepted character first deletes the selection.
    if (ch == u'E' || ch == dec)
        s.SelLength = 0;
    else
        DeleteNumberSelection(s, rules);

    std::u16string& t = s.Text;
    int c = s.SelStart;
    const bool n = !t.empty() && t[0] == u'-';
    const size_t pe = Find(t, u'E');
    const bool hasE = pe != std::u16string::npos;
    const int p = hasE ? static_cast<int>(pe) : -1; // index of "E"
    const bool x = hasE && pe + 1 < t.size() && t[pe + 1] == u'-';
    // The cursor is moved behind a leading minus and behind the exponent's minus, so a digit never
    // lands in front of a sign.
    if (n && c == 0)
        c = 1;
    if (x && c == p + 1)
        c = p + 2;
    s.SelStart = c;
    s.SelLength = 0;

    // A minus toggles a sign instead of being inserted: that of the exponent when the cursor
    // started behind the 'E', else that of the number; "12" becomes "-12", and "1E5" with the
    // cursor in the exponent becomes "1E-5".
    if (ch == u'-') {
        if (hasE && s0 >= p + 1) {
            if (x) {
                t.erase(pe + 1, 1);
                --c;
            } else {
                t.insert(pe + 1, 1, u'-');
                ++c;
            }
        } else if (n) {
            t.erase(0, 1);
            --c;
        } else {
            t.insert(0, 1, u'-');
            ++c;
        }
        s.SelStart = c;
        ClampState(s);
        return true;
    }
    const size_t pd = Find(t, dec);
    // With a separator already present the cursor jumps behind it. Otherwise free decimals put it
    // at the end of the mantissa, before any 'E', and fixed decimals at the cursor.
    if (ch == dec) {
        if (pd != std::u16string::npos) {
            s.SelStart = static_cast<int>(pd) + 1;
        } else {
            const int at = rules.Decimals == -1 ? (hasE ? p : static_cast<int>(t.size())) : c;
            t.insert(static_cast<size_t>(at), 1, dec);
            s.SelStart = at + 1;
        }
        return true;
    }
    // The 'E' is appended once; later ones move the cursor behind it.
    if (ch == u'E') {
        if (!hasE)
            t += u'E';
        s.SelStart = hasE ? p + 1 : static_cast<int>(t.size());
        return true;
    }

    const int length = static_cast<int>(t.size());
    // A leading zero, after a minus or not, and a leading exponent zero are typed over: "0" typed
    // 5 gives "5", "-0" gives "-5".
    if (c <= 2 && n && length >= 2 && t[1] == u'0') {
        s.SelStart = 1;
        s.SelLength = 1;
    } else if (c <= 1 && length >= 1 && t[0] == u'0') {
        s.SelStart = 0;
        s.SelLength = 1;
    } else if (hasE && c == p + 1 && c < length && t[static_cast<size_t>(c)] == u'0') {
        s.SelLength = 1;
    } else if (hasE && c >= p + 1) {
        const std::u16string exponent = t.substr(pe + 1, static_cast<size_t>(c - p - 1)) + ch
            + t.substr(static_cast<size_t>(c));
        if (ExponentMagnitude(exponent) > MaxExponentMagnitude)
            return false;
    } else if (rules.Decimals > 0 && pd != std::u16string::npos && c >= static_cast<int>(pd) + 1) {
        if (c == static_cast<int>(pd) + 1 + rules.Decimals)
            return false;
        if (c < length && t[static_cast<size_t>(c)] >= u'0' && t[static_cast<size_t>(c)] <= u'9')
            s.SelLength = 1;
    }
    Replace(s, ch);
    return true;
}

// b is the 1-based position to remove; Delete on a jumped character removes the one after it, and
// Backspace behind one removes the one before it. Backspace behind ',' in "1,5" removes the '1'
// and leaves "0,5".
void DeleteNumberChar(TNumberEditState& s, bool forward, const TNumberRules& rules)
{
    ClampState(s);
    std::u16string& t = s.Text;
    const int length = static_cast<int>(t.size());
    const int c = s.SelStart;
    int b = 0; // position of the character to remove, counted from 1
    if (forward) {
        if (c >= length)
            return;
        b = IsJumpedOver(t[static_cast<size_t>(c)], rules) ? c + 2 : c + 1;
    } else {
        if (c == 0)
            return;
        b = IsJumpedOver(t[static_cast<size_t>(c - 1)], rules) ? c - 1 : c;
    }
    if (b == 0 || b > length)
        return;
    s.SelLength = 0;
    const bool m = Find(t, u'-') != std::u16string::npos;
    const size_t pd = Find(t, rules.DecimalSeparator);
    const int d = pd == std::u16string::npos ? 0 : static_cast<int>(pd) + 1;
    const size_t pe = Find(t, u'E');
    const int f = pe == std::u16string::npos ? length + 1 : static_cast<int>(pe) + 1;

    // A fraction digit; with fixed decimals a '0' is added at the fraction's end so the count
    // stays, so Delete at ',' in "1,5" with 1 decimal gives "1,0".
    if (d != 0 && d < b && b < f) {
        t.erase(static_cast<size_t>(b - 1), 1);
        if (rules.Decimals > 0)
            t.insert(static_cast<size_t>(f - 2), 1, u'0');
        s.SelStart = b - 1;
    } else if (b == 1 && m) {
        t.erase(0, 1);
        if (t.empty() && !rules.NilAllowed)
            t = FormatNumber(0, rules);
        s.SelStart = 0;
    } else if (b == 1 && length > 1 && (t[1] == rules.DecimalSeparator || t[1] == u'E')) {
        t[0] = u'0';
        s.SelStart = 1;
    } else if (b == 1 && length == 1) {
        t = rules.NilAllowed ? u"" : u"0";
        s.SelStart = static_cast<int>(t.size());
    } else {
        t.erase(static_cast<size_t>(b - 1), 1);
        s.SelStart = b - 1;
        // In the exponent forms a text left ending in 'E' gets a 0.
        const bool exponentForm = rules.Format == TNumberFormat::Scientific || rules.Format == TNumberFormat::Engineering;
        if (exponentForm && !t.empty() && t.back() == u'E')
            t += u'0';
    }
    ClampState(s);
}

void DeleteNumberSelection(TNumberEditState& s, const TNumberRules& rules)
{
    ClampState(s);
    if (s.SelLength == 0)
        return;
    // A selection of the whole text becomes an empty text or formatted zero.
    if (s.SelStart == 0 && s.SelLength == static_cast<int>(s.Text.size())) {
        s.Text = rules.NilAllowed ? std::u16string() : FormatNumber(0, rules);
        s.SelStart = 0;
        s.SelLength = 0;
        return;
    }
    const std::u16string selected = s.Text.substr(static_cast<size_t>(s.SelStart), static_cast<size_t>(s.SelLength));
    // Backspace jumps over the decimal separator and the "E", so they are
    // not counted: deleting them would reach into the text before the
    // selection.
    int k = static_cast<int>(CleanNumberText(selected, rules).size());
    k -= CountOf(selected, rules.DecimalSeparator) > 0 ? 1 : 0;
    k -= CountOf(selected, u'E') > 0 ? 1 : 0;
    // From the selection's end, one Backspace per removed digit or sign: selecting "2,3" in
    // "12,345" gives k = 3 - 1 = 2, which turns the text into "12,45" and then "1,45".
    s.SelStart += s.SelLength;
    s.SelLength = 0;
    for (int i = 0; i < k; ++i)
        DeleteNumberChar(s, false, rules);
}

// Reformats the value with the current rules and keeps the cursor on the same digit.
bool RegroupThousands(TNumberEditState& s, const TNumberRules& rules, bool enterOrSpace)
{
    ClampState(s);
    if (s.SelLength != 0 || rules.Format != TNumberFormat::Thousands || s.Text.empty())
        return false;
    const std::u16string& old = s.Text;
    const std::u16string fresh = FormatNumber(ReadNumberText(CleanNumberText(old, rules), rules.DecimalSeparator), rules);
    const char16_t sep = rules.ThousandsSeparator;
    const int oldCount = CountOf(old, sep);
    const int newCount = CountOf(fresh, sep);
    // Nothing is rewritten while the separator count and first position are unchanged, unless
    // Enter or Space asks for it.
    if (oldCount == newCount && Find(old, sep) == Find(fresh, sep) && !enterOrSpace)
        return false;
    // The cursor moves by the change in separators, by one for an added or lost decimal separator,
    // and over a separator it would stand in front of: "1234" with '.' grouping and the cursor at
    // 4 becomes "1.234" with it at 5.
    int c = s.SelStart + newCount - oldCount;
    const bool hadDecimal = Find(old, rules.DecimalSeparator) != std::u16string::npos;
    const bool hasDecimal = Find(fresh, rules.DecimalSeparator) != std::u16string::npos;
    if (hasDecimal && !hadDecimal)
        ++c;
    if (hadDecimal && !hasDecimal)
        --c;
    s.Text = fresh;
    c = std::clamp(c, 0, static_cast<int>(fresh.size()));
    if (c < static_cast<int>(fresh.size()) && fresh[static_cast<size_t>(c)] == sep)
        ++c;
    s.SelStart = c;
    return true;
}

} // namespace mvd
