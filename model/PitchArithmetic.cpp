#include "PitchArithmetic.h"

#include "Bar.h"
#include "Delphi.h"
#include "Hooks.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Work.h"

#include <algorithm>
#include <cstdlib>

namespace mvd {

namespace {

constexpr int LetterE = 2;
constexpr int LetterH = 6;

// Semitones of the natural letters above c.
constexpr int LetterSemitones[7] = { 0, 2, 4, 5, 7, 9, 11 };
// Where each letter stands in the order in which sharps are added (f c g d a
// e h); flats are added in the reverse order.
constexpr int SharpRank[7] = { 1, 3, 5, 0, 2, 4, 6 };

// Clef offsets by the clef number of the low five bits; the clefs from 9 on
// (sub-bass, none, percussion, tablatures) have none. Baritone clef 1 is
// drawn as a c clef on the top line and its key signature stands where that
// of baritone clef 2, the f clef on the middle line, stands: both read f on
// the middle line, so both have +4.
constexpr int ClefNumberOffsets[32] = { 14, 2, 8, 6, 12, 16, 10, 4, 4 };

constexpr int NoEntry = 247;
constexpr int IntervalRows[9][5] = {
    { NoEntry, NoEntry, -1, 1, 0 },
    { 0, 1, NoEntry, NoEntry, NoEntry },
    { 0, 1, NoEntry, NoEntry, NoEntry },
    { NoEntry, NoEntry, 0, 2, 1 },
    { NoEntry, NoEntry, 0, 2, 1 },
    { 1, 2, NoEntry, NoEntry, NoEntry },
    { 1, 2, NoEntry, NoEntry, NoEntry },
    { NoEntry, NoEntry, 1, 3, 2 },
    { 2, 3, NoEntry, NoEntry, NoEntry },
};

constexpr int AccidentalNatural = 3;
constexpr int AccidentalFlat = 4;
constexpr int AccidentalDoubleFlat = 5;
constexpr int LastPitchAccidental = 8;

// Two element positions closer than this are the same position.
constexpr double SamePositionDistance = 0.1;

// Pitches below 0 only arise from callers' errors, but the letter must stay a
// letter for them too.
int FloorDiv7(int p)
{
    return p >= 0 ? p / 7 : -((6 - p) / 7);
}

int Letter(int pitch)
{
    return pitch - 7 * FloorDiv7(pitch);
}

bool LiesBelowHalfStep(int letter)
{
    return letter == LetterE || letter == LetterH;
}

int SemitonesToNextLetter(int letter)
{
    return LiesBelowHalfStep(letter) ? 1 : 2;
}

int CodeOfAlteration(int alteration)
{
    return AccidentalNatural - alteration;
}

// The major key with k sharps (negative: flats) has its tonic k fifths above c.
int TonicLetter(int key)
{
    return Letter(4 * key);
}

int TonicAlteration(int key)
{
    return FloorDiv7(key + 1);
}

int ClefOffset(int clef)
{
    int offset = ClefNumberOffsets[clef & 31];
    if (clef & 128)
        offset -= 7;
    if (clef & 64)
        offset += 7;
    return offset;
}

bool IsBefore(double position, double limit)
{
    return limit - position > SamePositionDistance - 1e-6;
}

// The element at the index, or the shared dummy as GetElement hands it out.
TScoreElement* ElementOrDummy(TBar* bar, int index)
{
    if (index >= 0 && index < bar->Elements.Count())
        return bar->Elements[index];
    ResetDummyElement();
    return DummyElement;
}

int ClefInForce(TBar* bar, int position)
{
    const auto& clefAtPosition = EditingHooks().ClefAtPosition;
    return clefAtPosition ? clefAtPosition(bar, position) : bar->Header.Clef;
}

// A key change placed after its note (offset above 1) acts one unit later.
int KeyInForce(TBar* bar, int fromIndex, double position)
{
    for (int i = std::min(fromIndex, bar->Elements.Count() - 1); i >= 0; --i) {
        TScoreElement* e = bar->Elements[i];
        if (GetElementKind(e) != KindKeyChange)
            continue;
        double at = GetElementPosition(e);
        if (GetHorizontalOffset(e, Cursor.CurrentLayout) > 1)
            at += 1;
        if (at <= position)
            return GetElementByte(e, 7);
    }
    return bar->Header.Key;
}

// Spells an alteration beyond a double accidental on the neighbouring letter;
// below c and f that letter lies only a half step away, so c triple flat
// becomes h double flat as f triple flat becomes e double flat.
void Respell(int& pitch, int& alteration)
{
    while (alteration > 2) {
        alteration -= SemitonesToNextLetter(Letter(pitch));
        ++pitch;
    }
    while (alteration < -2) {
        --pitch;
        alteration += SemitonesToNextLetter(Letter(pitch));
    }
}

int HalfStepsCrossed(int pitch, int stepShift)
{
    int n = 0;
    if (stepShift > 0) {
        for (int q = pitch; q < pitch + stepShift; ++q)
            n += LiesBelowHalfStep(Letter(q));
    } else {
        for (int q = pitch - 1; q >= pitch + stepShift; --q)
            n += LiesBelowHalfStep(Letter(q));
    }
    return n;
}

// How far a transposing instrument sounds from its written notes: the tonic of
// its key above c, or below it with the direction bit 3 ("nach unten"), and an
// octave more down (bit 0) or up (bit 1). Bit 2 is only the bars' default.
struct TSoundingInterval {
    int Steps;
    int Semitones;
};

TSoundingInterval SoundingInterval(int transpositionKey, int flags)
{
    const int key = std::clamp(transpositionKey, -10, 10);
    TSoundingInterval interval { TonicLetter(key), LetterSemitones[TonicLetter(key)] + TonicAlteration(key) };
    if ((flags & 8) && interval.Steps > 0) {
        interval.Steps -= 7;
        interval.Semitones -= 12;
    }
    if (flags & 1) {
        interval.Steps -= 7;
        interval.Semitones -= 12;
    }
    if (flags & 2) {
        interval.Steps += 7;
        interval.Semitones += 12;
    }
    return interval;
}

void MoveOneLetter(int pitch, int accidental, int key, int direction, int& outAccidental, int& outPitch)
{
    TransposeNoteStep(pitch, accidental, key, key, direction, 2, outAccidental, outPitch);
}

} // namespace

int ApplyClefOffset(int step, int clef)
{
    return step + ClefOffset(clef);
}

int RemoveClefOffset(int pitch, int clef)
{
    int step = pitch - ClefOffset(clef);
    if (step < 0)
        step = step + 7 * Div(step, 7) + 7;
    return std::clamp(step, 1, 80);
}

int KeyAccidentalForStep(int pitch, int key)
{
    key = std::clamp(key, -7, 7);
    const int rank = SharpRank[Letter(pitch)];
    if (key > 0)
        return rank < key ? 1 : 0;
    if (key < 0)
        return 6 - rank < -key ? -1 : 0;
    return 0;
}

void LookupKeyAccidentalRow(int row, int column, int& a, int& b)
{
    a = 0;
    b = 0;
    if (row < 1 || row > 9 || column < 1 || column > 5)
        return;
    const int entry = IntervalRows[row - 1][column - 1];
    if (entry == NoEntry)
        return;
    a = row - 1;
    b = entry;
}

int AlterationOfAccidental(int code)
{
    switch (code) {
    case 1:
        return 2;
    case 2:
    case 6:
        return 1;
    case 4:
    case 7:
        return -1;
    case 5:
        return -2;
    default:
        return 0;
    }
}

int GetAlterationBefore(TBar* bar, int step, double position, TClefAtPosition clefAt)
{
    if (!bar)
        bar = EmptyBar;
    // Behind a clef change one staff step is another pitch: earlier notes
    // count when they sound the same pitch, each read under its own clef,
    // as playback holds accidentals.
    const bool clefChanges = std::any_of(bar->Elements.begin(), bar->Elements.end(),
        [](const TElementPtr& e) { return GetElementKind(e.get()) == KindClefChange; });
    const auto pitchOf = [&](int s, double at) {
        if (!clefChanges)
            return ApplyClefOffset(s, bar->Header.Clef);
        const int rounded = static_cast<int>(Round(at));
        return ApplyClefOffset(s, clefAt ? clefAt(bar, rounded) : ClefInForce(bar, rounded));
    };
    const int pitch = pitchOf(step, position);
    for (int i = bar->Elements.Count() - 1; i >= 0; --i) {
        TScoreElement* e = bar->Elements[i];
        if (!IsNoteKind(GetElementKind(e)) || (!clefChanges && GetPitchStep(e) != step))
            continue;
        // Codes above 8 mark tablature rows, not pitches.
        const int code = GetAccidental(e);
        const double at = GetElementPosition(e);
        if (code == 0 || code > LastPitchAccidental || !IsBefore(at, position))
            continue;
        if (clefChanges && pitchOf(GetPitchStep(e), at) != pitch)
            continue;
        return AlterationOfAccidental(code);
    }
    return KeyAccidentalForStep(pitch, KeyInForce(bar, bar->Elements.Count() - 1, position) - 8);
}

bool AccidentalsHoldForBar()
{
    const TWorkHeader& header = WorkHeader();
    return header.AccidentalsRestOfBar != 0 && (header.HeaderValues[15] & 0x80) == 0;
}

int GetAlterationInForce(TBar* bar, int step, double position)
{
    if (AccidentalsHoldForBar())
        return GetAlterationBefore(bar, step, position);
    if (!bar)
        bar = EmptyBar;
    const int rounded = static_cast<int>(Round(position));
    return KeyAccidentalForStep(ApplyClefOffset(step, ClefInForce(bar, rounded)),
        KeyInForce(bar, bar->Elements.Count() - 1, position) - 8);
}

TBarAlterationWalk::TBarAlterationWalk(TBar* bar, TClefAtPosition clefAt)
    : m_bar(bar ? bar : EmptyBar)
    , m_clefAt(clefAt)
{
    m_alteration.fill(NoAccidental);
    double last = 0;
    for (int i = 0; i < m_bar->Elements.Count(); ++i) {
        TScoreElement* e = m_bar->Elements[i];
        const int kind = GetElementKind(e);
        const double at = GetElementPosition(e);
        if (kind == KindClefChange || (i > 0 && at < last))
            m_noteByNote = true;
        m_keyChanges = m_keyChanges || kind == KindKeyChange;
        last = at;
    }
}

int TBarAlterationWalk::AlterationBefore(int step, double position)
{
    if (m_noteByNote || step < 0 || step >= Steps)
        return GetAlterationBefore(m_bar, step, position, m_clefAt);
    // In position order the elements before a position are a prefix of the
    // bar, and the last accidental of a step in it is the one in force.
    for (; m_next < m_bar->Elements.Count(); ++m_next) {
        TScoreElement* e = m_bar->Elements[m_next];
        // The element that ended the last walk is read once for the next.
        const double at = m_nextPosition >= 0 ? m_nextPosition : GetElementPosition(e);
        m_nextPosition = -1;
        if (!IsBefore(at, position)) {
            m_nextPosition = at;
            break;
        }
        if (!IsNoteKind(GetElementKind(e)))
            continue;
        const int code = GetAccidental(e);
        if (code == 0 || code > LastPitchAccidental)
            continue;
        const int passed = GetPitchStep(e);
        if (passed < 0 || passed >= Steps) {
            m_noteByNote = true;
            return GetAlterationBefore(m_bar, step, position, m_clefAt);
        }
        m_alteration[static_cast<size_t>(passed)] = static_cast<int8_t>(AlterationOfAccidental(code));
    }
    if (m_alteration[static_cast<size_t>(step)] != NoAccidental)
        return m_alteration[static_cast<size_t>(step)];
    const int key = m_keyChanges ? KeyInForce(m_bar, m_bar->Elements.Count() - 1, position) : m_bar->Header.Key;
    return KeyAccidentalForStep(ApplyClefOffset(step, m_bar->Header.Clef), key - 8);
}

int GetClefAndKeyAtElement(TBar* bar, int voice, int elementIndex, int& key)
{
    if (!bar)
        bar = EmptyBar;
    TScoreElement* e = ElementOrDummy(bar, elementIndex);
    const double position = GetElementPosition(e);
    const int shift = GetStaffShift(e);
    // An element drawn in a neighbouring staff reads that staff's clef and key;
    // voice 0 is a neighbour like any other.
    TBar* staffBar = bar;
    if (shift != 0 && voice + shift >= 0) {
        const int neighbour = std::min(voice + shift, VoiceList().Count() - 1);
        staffBar = GetBar(neighbour, bar->BarIndex);
    }
    key = KeyInForce(staffBar, elementIndex, position);
    return ClefInForce(staffBar, static_cast<int>(Round(position)));
}

int GetClefAndKeyAfterBar(TBar* bar, int& key)
{
    if (!bar)
        bar = EmptyBar;
    constexpr int End = static_cast<int>(EndOfBarPosition);
    key = KeyInForce(bar, bar->Elements.Count() - 1, End);
    return ClefInForce(bar, End);
}

std::string PitchName(int step, int clef)
{
    const int pitch = ApplyClefOffset(step, clef);
    const int octave = FloorDiv7(pitch);
    const char letter = "cdefgah"[Letter(pitch)];
    if (octave <= 2) {
        std::string name(1, static_cast<char>(letter - 'a' + 'A'));
        if (octave < 2)
            name += std::to_string(2 - octave);
        return name;
    }
    std::string name(1, letter);
    if (octave > 3)
        name += std::to_string(octave - 3);
    return name;
}

int KeyForInterval(int key, int stepShift, int halfSteps, bool& failed)
{
    key = std::clamp(key, -10, 10);
    int accidental = 0;
    int pitch = 0;
    TransposeNoteStep(14 + TonicLetter(key), CodeOfAlteration(TonicAlteration(key)), 0, 0, stepShift,
        halfSteps, accidental, pitch);
    for (int candidate = -8; candidate <= 10; ++candidate) {
        if (TonicLetter(candidate) == Letter(pitch)
            && CodeOfAlteration(TonicAlteration(candidate)) == accidental) {
            failed = false;
            return candidate + 8;
        }
    }
    failed = true;
    return 8;
}

// The key signatures of both keys always count, also for a move of s = 0 and
// h = 0 between different keys, so that the note keeps its sound.
void TransposeNoteStep(int pitch, int accidental, int oldKey, int newKey, int stepShift, int halfSteps,
    int& outAccidental, int& outPitch)
{
    if (stepShift == 0 && halfSteps == 0 && oldKey == newKey) {
        outAccidental = accidental;
        outPitch = pitch;
        return;
    }
    const int d = stepShift < 0 ? -1 : 1;
    const int newPitch = pitch + stepShift;
    const int source
        = accidental != 0 ? AlterationOfAccidental(accidental) : KeyAccidentalForStep(pitch, oldKey);
    const int target = KeyAccidentalForStep(newPitch, newKey);
    const int f = -HalfStepsCrossed(pitch, stepShift) - d * source;
    const int t = halfSteps + f + d * target;
    if (t == 0 && accidental == 0) {
        outAccidental = 0;
        outPitch = newPitch;
        return;
    }
    const int code = d * t - target + AccidentalNatural;
    int alteration = AccidentalNatural - code;
    outPitch = newPitch;
    Respell(outPitch, alteration);
    outAccidental = CodeOfAlteration(alteration);
}

// The move is the source instrument's sounding interval less the target
// instrument's: s is the difference of their steps, h = 2|s| minus the
// semitones of that difference counted in the direction of s.
void TransposeKeyAndInterval(int step, int accidental, int sourceClef, int sourceKey, int sourceTransKey,
    int sourceTransFlags, int targetClef, int targetKey, int targetTransKey, int targetTransFlags,
    int& outAccidental, int& outStep)
{
    const TSoundingInterval source = SoundingInterval(sourceTransKey, sourceTransFlags);
    const TSoundingInterval target = SoundingInterval(targetTransKey, targetTransFlags);
    const int s = source.Steps - target.Steps;
    const int d = s < 0 ? -1 : 1;
    const int h = 2 * std::abs(s) - d * (source.Semitones - target.Semitones);
    int pitch = 0;
    TransposeNoteStep(ApplyClefOffset(step, sourceClef), accidental, sourceKey - 8, targetKey - 8, s, h,
        outAccidental, pitch);
    outStep = RemoveClefOffset(pitch, targetClef);
}

void PitchOfNoteInKey(TBar* bar, int index, int clef, TScoreElement& out, int key)
{
    if (!bar)
        bar = EmptyBar;
    TScoreElement* e = ElementOrDummy(bar, index);
    out = *e;
    if (!IsNoteKind(GetElementKind(e)))
        return;
    key -= 8;
    const int step = GetPitchStep(e);
    const int pitch = ApplyClefOffset(step, clef);
    int accidental = GetAccidental(e);
    if (accidental == 0)
        accidental = CodeOfAlteration(KeyAccidentalForStep(pitch, key));

    int newAccidental = 0;
    int newPitch = 0;
    if (accidental == AccidentalFlat || accidental == AccidentalDoubleFlat) {
        MoveOneLetter(pitch, accidental, key, -1, newAccidental, newPitch);
        int secondAccidental = 0;
        int secondPitch = 0;
        MoveOneLetter(newPitch, newAccidental, key, -1, secondAccidental, secondPitch);
        if (secondPitch != newPitch) {
            newAccidental = secondAccidental;
            newPitch = secondPitch;
        }
    } else {
        MoveOneLetter(
            pitch, accidental, key, accidental == AccidentalNatural ? -1 : 1, newAccidental, newPitch);
    }
    if (newAccidental == CodeOfAlteration(KeyAccidentalForStep(newPitch, key)))
        newAccidental = 0;

    SetPitchStep(&out, step + newPitch - pitch);
    SetAccidental(&out, newAccidental);
    SetSpaceBefore(&out, ParameterSet().SpaceTable(0, 26 + newAccidental));
}

bool IsAccidentalInEffect(TBar* bar, int step, int accidental)
{
    if (!bar)
        bar = EmptyBar;
    const int last = bar->Elements.Count() - 1;
    int key = 8;
    const int clef = GetClefAndKeyAtElement(bar, bar->VoiceIndex, last, key);

    int state = 0;
    for (int i = last - 1; i >= 0; --i) {
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        if (kind == KindClefChange || kind == KindKeyChange)
            break;
        if (IsNoteKind(kind) && GetPitchStep(e) == step && GetAccidental(e) != 0) {
            state = GetAccidental(e);
            break;
        }
    }
    if (state != accidental && accidental == 0)
        accidental = CodeOfAlteration(KeyAccidentalForStep(ApplyClefOffset(step, clef), key - 8));
    return state == accidental;
}

} // namespace mvd
