/*
 * Helpers behind the transform dialog: the step and half-step distances a transposition preview
 * shows, which metres a bar range uses and where its chord symbols stop, German key and
 * instrument-key labels, the mapping between bellows thickness codes and list indices, and the one
 * transcription journal the process keeps.
 */
#include "TransformDialogRules.h"

#include "Bar.h"
#include "PitchArithmetic.h"
#include "ScoreElement.h"
#include "Transposition.h"
#include "Voice.h"

#include <algorithm>
#include <array>

namespace mvd {

TPreviewDistances TransposePreviewDistances(int page, int sourceKeyByte, int targetKeyByte, int intervalSize,
    int intervalQuality, bool down, bool octave)
{
    TPreviewDistances d;
    const bool validSource = sourceKeyByte >= 1 && sourceKeyByte <= 15;
    // Page 0 transposes key to key and needs both keys in 1 to 15, otherwise the distances keep
    // their defaults; other pages take an interval and derive the target key from the source key.
    if (page == 0) {
        if (validSource && targetKeyByte >= 1 && targetKeyByte <= 15) {
            const TStepShift s = ShiftByKey(sourceKeyByte, targetKeyByte, down);
            d.Steps = s.Steps;
            d.HalfSteps = s.HalfSteps;
            d.TargetKeyByte = targetKeyByte;
        }
    } else {
        const TStepShift s = ShiftByInterval(intervalSize, intervalQuality, down);
        d.Steps = s.Steps;
        d.HalfSteps = s.HalfSteps;
        bool failed = false;
        if (validSource) {
            const int key = KeyForInterval(sourceKeyByte - 8, s.Steps, s.HalfSteps, failed);
            // A failed key calculation keeps the source key; a result is clamped into 1 to 15.
            d.TargetKeyByte = failed ? sourceKeyByte : std::clamp(key, 1, 15);
        }
    }
    // The octave is reported apart from the interval steps, as 7 steps up or down.
    if (octave)
        d.OctaveSteps = down ? -7 : 7;
    return d;
}

namespace {

uint8_t MetreBit(int numerator, int denominator, int form)
{
    // A metre form whose low seven bits are 1 counts as 4/4 whatever its numbers; metres other
    // than the five give no bit.
    if ((form & 0x7F) == 1 || (numerator == 4 && denominator == 4))
        return Metre44;
    if (numerator == 2 && denominator == 4)
        return Metre24;
    if (numerator == 3 && denominator == 4)
        return Metre34;
    if (numerator == 3 && denominator == 8)
        return Metre38;
    if (numerator == 6 && denominator == 8)
        return Metre68;
    return 0;
}

// Calls visit(bar) for the bars first..last (1-based) that the voice has.
template <typename Visit> void ForBarsInRange(const TVoice* voice, int firstBar, int lastBar, Visit visit)
{
    if (!voice)
        return;
    // Bars outside the voice are skipped; visit returning false stops the walk.
    const int first = std::max(firstBar, 1);
    const int last = std::min(lastBar, voice->Bars.Count());
    for (int b = first; b <= last; ++b)
        if (!visit(voice->Bars[b - 1], b))
            return;
}

} // namespace

uint8_t MetresInRange(const TVoice* voice, int firstBar, int lastBar)
{
    uint8_t metres = 0;
    ForBarsInRange(voice, firstBar, lastBar, [&](TBar* bar, int) {
        metres |= MetreBit(bar->Header.Numerator, bar->Header.Denominator, bar->Header.MetreDisplay);
        for (const auto& e : bar->Elements)
            if (GetElementKind(e.get()) == KindTimeSignatureChange)
                metres |= MetreBit(GetElementByte(e.get(), 6), GetElementByte(e.get(), 7), GetElementByte(e.get(), 8));
        // Stops the walk once all five metres are found.
        return metres != (Metre24 | Metre34 | Metre44 | Metre38 | Metre68);
    });
    return metres;
}

int FirstBarWithoutChordSymbol(const TVoice* voice, int firstBar, int lastBar)
{
    // 0 when every bar in range has a chord symbol or the range has no bars; otherwise the 1-based
    // number of the first bar without one.
    int found = 0;
    ForBarsInRange(voice, firstBar, lastBar, [&](TBar* bar, int number) {
        const bool hasChord = std::any_of(bar->Elements.begin(), bar->Elements.end(),
            [](const auto& e) { return GetElementKind(e.get()) == KindChordSymbol; });
        if (!hasChord)
            found = number;
        return hasChord;
    });
    return found;
}

std::string KeyLabel(int keyByte)
{
    static const std::array<const char*, 15> Labels = { "Ces-Dur/as-Moll", "ges-Dur/es-Moll", "Des-Dur/b-Moll",
        "As-Dur/f-Moll", "Es-Dur/c-Moll", "B-Dur/g-Moll", "F-Dur/d-Moll", "C-Dur/a-Moll", "G-Dur/e-Moll",
        "D-Dur/h-Moll", "A-Dur/fis-Moll", "E-Dur/cis-Moll", "H-Dur/gis-Moll", "Fis-Dur/dis-Moll",
        "Cis-Dur/ais-Moll" };
    // Key byte 8 gives C-Dur/a-Moll, 1 and 15 the two ends; anything else gives an empty string.
    return keyByte >= 1 && keyByte <= 15 ? Labels[static_cast<size_t>(keyByte - 1)] : std::string();
}

std::string InstrumentKeyName(int field)
{
    static const std::array<const char*, 13> Names
        = { "Fis", "H", "E", "A", "D", "G", "C", "F", "B", "Es", "As", "Des", "Ges" };
    if (field == 0 || field < -6 || field > 6)
        return {};
    // Field 6 maps to Names[0] "Fis", 1 to "G", -1 to "F" and -6 to "Ges"; 0 and values beyond ±6
    // give an empty string.
    return Names[static_cast<size_t>(7 - field - 1)];
}

bool IsPerfectInterval(int size)
{
    // Sizes 1, 4, 5 and 8 only: unison, fourth, fifth and octave; compound sizes such as 11 are
    // not counted.
    return size == 1 || size == 4 || size == 5 || size == 8;
}

namespace {
// List index to stored code; an unknown code gives index -1 and an index outside 0 to 3 gives code
// 0.
constexpr std::array<int, 4> ThicknessCodes = { 0, 1, 6, 8 };
}

int BellowsThicknessIndex(int code)
{
    const auto it = std::find(ThicknessCodes.begin(), ThicknessCodes.end(), code);
    return it == ThicknessCodes.end() ? -1 : static_cast<int>(it - ThicknessCodes.begin());
}

int BellowsThicknessCode(int index)
{
    return index >= 0 && index < 4 ? ThicknessCodes[static_cast<size_t>(index)] : 0;
}

TTransJournal& TranscriptionMessages()
{
    // One journal per process, made on first call and shared by every caller.
    static TTransJournal messages;
    return messages;
}

} // namespace mvd
