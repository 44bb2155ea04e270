/*
 * Doubles or halves the metre of one voice in place, and checks every bar before changing any, so
 * the change is all or nothing. CanChangeVoiceMetre runs BarFits over each bar. ChangeVoiceMetre
 * then records an undo entry, rewrites each bar with ChangeBar and formats it with format set 2 of
 * the parameter set. Doubling halves each denominator, subtracts one from each note value code and
 * stretches positions and nominal lengths about position 1; halving does the reverse.
 */
#include "VoiceMetre.h"

#include "Bar.h"
#include "BarFormatting.h"
#include "Delphi.h"
#include "DialogCommandEdits.h"
#include "FormatSet.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Voice.h"
#include "Work.h"

#include <cstdint>

namespace mvd {

namespace {

constexpr int MetreImage = 0;
// Note value codes run from LongestValue to ShortestValue; a lower code is a longer value, so
// doubling subtracts one from each code.
constexpr int LongestValue = -1;
constexpr int ShortestValue = 9;
constexpr int MaxDenominator = 128;
constexpr int MaxNominalLength = 0xFFFF;

// Doubling halves the denominator (8 gives 4) and halving doubles it (8 gives 16); callers
// range-check the result.
int NewDenominator(int d, bool doubling)
{
    return doubling ? static_cast<int>(Round(d / 2.0)) : d * 2;
}

// Lengths count from 1, like positions: doubling 97 gives 193 and halving 193 gives 97, while
// halving an even length such as 98 rounds 48.5 before adding 1.
int NewLength(int length, bool doubling)
{
    return doubling ? 2 * length - 1 : static_cast<int>(Round((length - 1) / 2.0)) + 1;
}

// Elements at the bar's start and at its end-of-bar places keep them:
// moving them would put them before the bar or among the notes.
bool KeepsPosition(double p)
{
    return p <= 0 || p >= EndOfBarPosition;
}

// Scales the distance from the bar start at 1: doubling 17 gives 33, halving 33 gives 17 and
// halving 18 gives 9.5.
double NewPosition(double p, bool doubling)
{
    return doubling ? (p - 1) * 2 + 1 : (p - 1) / 2 + 1;
}

bool BarFits(TBar* bar, bool doubling)
{
    const int d = NewDenominator(bar->Header.Denominator, doubling);
    if (d < 1 || d > MaxDenominator)
        return false;
    const int length = NewLength(bar->Header.NominalLength, doubling);
    if (length < 0 || length > MaxNominalLength)
        return false;
    for (const auto& item : bar->Elements) {
        TScoreElement* e = item.get();
        const int kind = GetElementKind(e);
        if (IsRestOrNoteKind(kind)) {
            const int code = GetNoteValue(e) + (doubling ? -1 : 1);
            if (code < LongestValue || code > ShortestValue)
                return false;
        } else if (kind == KindTimeSignatureChange) {
            const int byte = NewDenominator(GetElementByte(e, 7), doubling);
            if (byte < 1 || byte > MaxDenominator)
                return false;
        }
        const double p = GetElementPosition(e);
        // An element that would land at or past the end-of-bar positions refuses the whole voice.
        if (!KeepsPosition(p) && NewPosition(p, doubling) >= EndOfBarPosition)
            return false;
    }
    return true;
}

void ChangeBar(TBar* bar, bool doubling)
{
    TBarHeader& h = bar->Header;
    h.Denominator = static_cast<uint8_t>(NewDenominator(h.Denominator, doubling));
    h.NominalLength = static_cast<uint16_t>(NewLength(h.NominalLength, doubling));
    // Only the top bit of MetreDisplay survives; the other bits are cleared for the new metre.
    h.MetreDisplay &= 0x80;
    for (const auto& item : bar->Elements) {
        TScoreElement* e = item.get();
        const double p = GetElementPosition(e);
        if (!KeepsPosition(p))
            SetElementPosition(e, NewPosition(p, doubling));
        const int kind = GetElementKind(e);
        if (IsRestOrNoteKind(kind)) {
            const int code = GetNoteValue(e) + (doubling ? -1 : 1);
            SetNoteValue(e, code);
            // Codes above 4 get beam state 1 and lower codes 0, so a code-4 note halved to code 5
            // becomes 1.
            SetBeamState(e, code > 4 ? 1 : 0);
        } else if (kind == KindTimeSignatureChange) {
            SetElementByte(e, 7, static_cast<uint8_t>(NewDenominator(GetElementByte(e, 7), doubling)));
        }
    }
}

} // namespace

bool CanChangeVoiceMetre(int voice, bool doubling)
{
    if (voice < 0 || voice >= VoiceList().Count())
        return false;
    for (const auto& bar : VoiceList()[voice]->Bars)
        if (!BarFits(bar.get(), doubling))
            return false;
    return true;
}

bool ChangeVoiceMetre(int voice, bool doubling)
{
    if (!CanChangeVoiceMetre(voice, doubling))
        return false;
    // Halving rounds lengths and positions: only the entry brings the old
    // voice back.
    RecordVoiceUndo(doubling ? "Metrum verdoppeln" : "Metrum halbieren", voice, MetreImage);
    const TFormatSet set = FormatSetByNumber(ParameterSet(), 2);
    for (const auto& bar : VoiceList()[voice]->Bars) {
        ChangeBar(bar.get(), doubling);
        FormatBar(bar.get(), set);
    }
    return true;
}

} // namespace mvd
