/*
 * Converts a playback directive's kind and parameter bytes to editing fields and back.
 * ReadDirectiveFields unpacks the bytes kind by kind and marks a value that fits no choice with
 * -1. WriteDirectiveFields clamps each field to its range before packing it, and keeps the bytes a
 * kind does not use. Words take two bytes, high byte first. ApplyTrillPreset and
 * PlayingStyleLength give the fixed values behind preset and style choices.
 */
#include "DirectiveFields.h"

#include "Bar.h"
#include "PitchArithmetic.h"

#include <algorithm>

namespace mvd {

namespace {

constexpr int TrebleClef = 0;

int Word(uint8_t high, uint8_t low)
{
    // High byte first: 1 and 44 give 300.
    return high * 256 + low;
}

int Limit(int value, TFieldRange range)
{
    return std::clamp(value, range.Min, range.Max);
}

uint8_t Byte(int value, TFieldRange range)
{
    return static_cast<uint8_t>(Limit(value, range));
}

// Clamps first, then splits: 300 gives high 1 and low 44.
void PutWord(int value, TFieldRange range, uint8_t& high, uint8_t& low)
{
    const int v = Limit(value, range);
    high = static_cast<uint8_t>(v / 256);
    low = static_cast<uint8_t>(v % 256);
}

// Modes 0 to 2 are choices; any higher byte reads as -1.
int ModeEntry(uint8_t mode)
{
    return mode <= 2 ? mode : -1;
}

} // namespace

TDirectiveFields ReadDirectiveFields(const TPlaybackDirective& d)
{
    TDirectiveFields f;
    const auto& p = d.Params;
    // A new directive is all zeros: it shows the pages' defaults.
    if (d.Kind == 0 && std::all_of(p.begin(), p.end(), [](uint8_t b) { return b == 0; }))
        return f;
    switch (d.Kind) {
    case 0:
        // One byte holds both intervals, upper in the top three bits: 67 gives Upper 2 and Lower
        // 3.
        f.Upper = p[0] / 32;
        f.Lower = p[0] % 32;
        f.UseDuration = p[1] != 0;
        // A zero byte means no duration; Duration then keeps its default.
        if (p[1] != 0)
            f.Duration = p[1];
        f.Count = p[2];
        // Bits 0 and 1 hold the first tone (3 reads as -1), bits 2, 3 and 4 the flags, and bits 5
        // to 7 the last-tone factor.
        f.FirstTone = (p[3] & 3) <= 2 ? (p[3] & 3) : -1;
        f.FirstLonger = (p[3] & 4) != 0;
        f.ClosingTurn = (p[3] & 8) != 0;
        f.Downward = (p[3] & 16) != 0;
        f.LastToneFactor = p[3] / 32;
        break;
    case 1: {
        const int s = ApplyClefOffset(p[0], TrebleClef);
        // For s = 41, pitch is 6 - 41 % 7 = 0 and octave is 9 - 41 / 7 = 4; a negative s or a
        // result out of range reads as -1.
        const int pitch = 6 - s % 7;
        const int octave = 9 - s / 7;
        f.Pitch = s >= 0 && pitch >= 0 && pitch <= 6 ? pitch : -1;
        f.Octave = s >= 0 && octave >= 0 && octave <= 9 ? octave : -1;
        f.Accidental = p[1] <= 2 ? p[1] : -1;
        break;
    }
    case 2:
    case 4: {
        int& length = d.Kind == 2 ? f.TempoLength : f.VolumeLength;
        int& mode = d.Kind == 2 ? f.TempoMode : f.VolumeMode;
        int& plus = d.Kind == 2 ? f.TempoPlus : f.VolumePlus;
        int& minus = d.Kind == 2 ? f.TempoMinus : f.VolumeMinus;
        int& target = d.Kind == 2 ? f.TempoTarget : f.VolumeTarget;
        // A ramp length is a signed byte for tempo.
        length = d.Kind == 2 ? int(int8_t(p[0])) : p[0];
        mode = ModeEntry(p[1]);
        plus = p[2];
        minus = p[3];
        target = p[4];
        break;
    }
    case 3:
        f.Tempo = Word(p[0], p[1]);
        break;
    case 5:
        f.Volume = p[0];
        break;
    case 6:
        f.Earlier = (p[0] & 1) != 0;
        f.Shift = Word(p[1], p[2]);
        f.HeldLength = Word(p[3], p[4]);
        break;
    case 7:
        f.FromBelow = (p[0] & 1) != 0;
        f.Spread = Word(p[1], p[2]);
        break;
    default:
        break;
    }
    return f;
}

void WriteDirectiveFields(int kind, const TDirectiveFields& f, TPlaybackDirective& d)
{
    // A kind outside 0 to 7 is stored as the nearest end.
    d.Kind = static_cast<uint8_t>(std::clamp(kind, 0, 7));
    auto& p = d.Params;
    switch (d.Kind) {
    case 0:
        // Upper 2 and Lower 3 are packed as 2 × 32 + 3 = 67.
        p[0] = static_cast<uint8_t>(Limit(f.Upper, TrillIntervalRange) * 32 + Limit(f.Lower, TrillIntervalRange));
        p[1] = f.UseDuration ? Byte(f.Duration, TrillDurationRange) : 0;
        p[2] = Byte(f.Count, TrillCountRange);
        p[3] = static_cast<uint8_t>(std::clamp(f.FirstTone, 0, 2) + 4 * f.FirstLonger + 8 * f.ClosingTurn
            + 16 * f.Downward + 32 * Limit(f.LastToneFactor, LastToneFactorRange));
        break;
    case 1:
        // 69 - 7 × Octave - Pitch inverts the read: Octave 4 and Pitch 0 give 41. If either field
        // is -1, the byte stays as it was.
        if (f.Pitch >= 0 && f.Pitch <= 6 && f.Octave >= 0 && f.Octave <= 9)
            p[0] = static_cast<uint8_t>(RemoveClefOffset(69 - 7 * f.Octave - f.Pitch, TrebleClef));
        // A -1 accidental or mode is stored as 0.
        p[1] = static_cast<uint8_t>(std::clamp(f.Accidental, 0, 2));
        break;
    case 2:
        p[0] = Byte(f.TempoLength, TempoRampLengthRange);
        p[1] = static_cast<uint8_t>(std::clamp(f.TempoMode, 0, 2));
        p[2] = Byte(f.TempoPlus, TempoAmountRange);
        p[3] = Byte(f.TempoMinus, TempoAmountRange);
        p[4] = Byte(f.TempoTarget, TempoAmountRange);
        break;
    case 3:
        PutWord(f.Tempo, NewTempoRange, p[0], p[1]);
        break;
    case 4:
        p[0] = Byte(f.VolumeLength, VolumeRampLengthRange);
        p[1] = static_cast<uint8_t>(std::clamp(f.VolumeMode, 0, 2));
        p[2] = Byte(f.VolumePlus, VolumeAmountRange);
        p[3] = Byte(f.VolumeMinus, VolumeAmountRange);
        p[4] = Byte(f.VolumeTarget, VolumeAmountRange);
        break;
    case 5:
        p[0] = Byte(f.Volume, VolumeRange);
        break;
    case 6:
        p[0] = f.Earlier ? 1 : 0;
        PutWord(f.Shift, PercentRange, p[1], p[2]);
        PutWord(f.HeldLength, PercentRange, p[3], p[4]);
        break;
    case 7:
        p[0] = f.FromBelow ? 1 : 0;
        PutWord(f.Spread, PercentRange, p[1], p[2]);
        break;
    default:
        break;
    }
}

void ApplyTrillPreset(int tag, TDirectiveFields& f)
{
    struct TPreset {
        int Count, FirstTone;
        bool Longer, Closing, Downward;
        int Factor;
    };
    static constexpr TPreset Presets[5] = {
        { 3, 1, false, true, false, 1 },
        { 6, 0, true, true, false, 1 },
        { 2, 1, false, false, false, 6 },
        { 2, 1, false, false, true, 6 },
        { 2, 1, false, true, false, 1 },
    };
    // Tags outside 1 to 5 change nothing. A preset clears UseDuration and leaves both intervals as
    // they are.
    if (tag < 1 || tag > 5)
        return;
    const TPreset& t = Presets[tag - 1];
    f.UseDuration = false;
    f.Count = t.Count;
    f.FirstTone = t.FirstTone;
    f.FirstLonger = t.Longer;
    f.ClosingTurn = t.Closing;
    f.Downward = t.Downward;
    f.LastToneFactor = t.Factor;
}

int PlayingStyleLength(int style)
{
    static constexpr int Lengths[5] = { 20, 40, 80, 100, 115 };
    // Styles 0 to 4 give these lengths; any other style gives 100, the same as style 3.
    return style >= 0 && style < 5 ? Lengths[style] : 100;
}

} // namespace mvd
