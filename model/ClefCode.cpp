/*
 * Converts between the stored clef byte and the int form callers use, splits a code into its clef
 * number and octave bits, and gives the clef-list text for a number.
 */
#include "ClefCode.h"

#include <array>

namespace mvd {

namespace {

const std::array<const char*, ClefCount> ClefTexts = {
    "Violinschl\xFCssel", "Bassschl\xFCssel", "Altschl\xFCssel", "Tenorschl\xFCssel",
    "Sopranschl\xFCssel", "frz. Violinschl\xFCssel", "Mezzosopranschl\xFCssel", "Baritonschl\xFCssel 1",
    "Baritonschl\xFCssel 2", "Subbassschl\xFCssel", "TAB-Zeichen", "kein Schl\xFCssel",
    "Schlagzeug", "Harmonika (Steirische)", "Harmonika (Clubmodell)", "Offen (Schwyzer\xF6rgeli)",
};

} // namespace

int ClefCodeFromByte(TClefCode stored)
{
    return stored == StoredClefUnchanged ? ClefUnchanged : stored;
}

TClefCode ClefCodeToByte(int code)
{
    // Masking keeps an 8ba code intact: 128 + 3 = 131 is stored as 131.
    return code < 0 ? StoredClefUnchanged : static_cast<TClefCode>(code & 0xFF);
}

int ClefNumber(int code)
{
    // Bits 6 and 7 are dropped, so 131 gives clef 3.
    return code < 0 ? ClefUnchanged : code & 0x3F;
}

bool HasOctaveUp(int code)
{
    // Negative codes (bleibt) never report an octave mark.
    return code >= 0 && (code & ClefOctaveUp) != 0;
}

bool HasOctaveDown(int code)
{
    return code >= 0 && (code & ClefOctaveDown) != 0;
}

std::string ClefListText(int number)
{
    if (number == ClefUnchanged)
        return "bleibt";
    if (number < 0 || number >= ClefCount)
        return std::string();
    return ClefTexts[static_cast<size_t>(number)];
}

} // namespace mvd
