/*
 * Converts text between Windows-1252 bytes and UTF-8 through code points. Bytes map to code points
 * unchanged except 0x80-0x9F, which go through HighControls, and code points map back the reverse
 * way. UTF-8 is encoded and decoded by hand, and malformed or unmappable input becomes '?' instead
 * of failing.
 */
#include "Cp1252.h"

#include <array>

namespace mvd {

namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page equals
// ISO 8859-1.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t cp)
{
    // Example: U+00E9 is below 0x800, so it becomes 0xC0|3 = C3 followed by 0x80|0x29 = A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Overlong forms, surrogates and values beyond U+10FFFF are well-formed
// byte patterns that still name no character; overlong forms would let
// outside text slip ASCII such as "/" past checks on the raw bytes.
bool IsScalarValueOfLength(char32_t cp, int length)
{
    // Indexed by sequence length 1-4. A value below the smallest for its length is an overlong
    // form: C0 AF decodes to 0x2F with length 2 and is rejected.
    constexpr char32_t Smallest[5] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (cp < Smallest[length])
        return false;
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

} // namespace

char32_t Cp1252ToUnicode(uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return HighControls[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // A linear search over the 32 entries, reached only by values outside ASCII and 0xA0-0xFF.
    for (size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

std::string Cp1252ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

std::string Utf8ToCp1252(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        // Lead bytes 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give lengths 1-4; a stray
        // continuation byte or 0xF8 and above gives 0.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t cp = 0;
        bool valid = length > 0 && i + static_cast<size_t>(length) <= utf8.size();
        if (valid) {
            // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three,
            // 0x07 for four. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            cp = length == 1 ? lead : lead & (0x7F >> length);
            for (int k = 1; k < length; ++k) {
                const auto cont = static_cast<uint8_t>(utf8[i + static_cast<size_t>(k)]);
                if ((cont & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                cp = (cp << 6) | (cont & 0x3F);
            }
        }
        // A bad or truncated sequence costs one '?' and one byte, so the byte after the lead is
        // tried again as a lead.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        // A well-formed sequence that names no character is replaced by a single '?' for all its
        // bytes.
        if (!IsScalarValueOfLength(cp, length)) {
            out += '?';
            i += static_cast<size_t>(length);
            continue;
        }
        const int byte = UnicodeToCp1252(cp);
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += static_cast<size_t>(length);
    }
    return out;
}

} // namespace mvd
