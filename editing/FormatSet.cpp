/*
 * Reads and writes the 74-byte format set. HasCode scans the zero-terminated codes, and SetCodes
 * rewrites them while the bytes after the code area keep their values. FormatSetFromBytes and
 * FormatSetByNumber copy a whole set out of stored bytes.
 */
#include "FormatSet.h"

#include "ParameterSet.h"

#include <algorithm>

namespace mvd {

bool TFormatSet::HasCode(int code) const
{
    if (code <= 0 || code > 255)
        return false;
    for (int i = 0; i < FormatSetCodesSize && Stored[i] != 0; ++i)
        if (Stored[i] == code)
            return true;
    return false;
}

void TFormatSet::SetCodes(const std::vector<int>& codes)
{
    std::fill(Stored.begin(), Stored.begin() + FormatSetCodesSize, 0);
    int n = 0;
    for (int code : codes) {
        // Stopping at 51 codes leaves byte 51 zero from the fill, so the string stays terminated;
        // codes outside 1..255 are skipped without taking a byte.
        if (n == FormatSetCodesSize - 1)
            break;
        if (code > 0 && code <= 255)
            Stored[n++] = static_cast<uint8_t>(code);
    }
}

TFormatSet FormatSetFromBytes(const uint8_t* bytes)
{
    TFormatSet set;
    std::copy(bytes, bytes + FormatSetStoredSize, set.Stored.begin());
    return set;
}

TFormatSet FormatSetByNumber(const TParameterSet& parameters, int number)
{
    return FormatSetFromBytes(parameters.FormatSetBytes(number));
}

std::string FormatSetName(int number)
{
    static const char* const names[] = { "Set 1", "Set 2", "Eingabe", "Schlagzeug", "Transkription" };
    return names[number >= 0 && number <= 4 ? number : 0];
}

} // namespace mvd
