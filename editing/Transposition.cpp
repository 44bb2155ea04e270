/*
 * Moves notes, key signatures, key and clef changes, symbol heights and chord symbols by a
 * TStepShift, a count of letter steps (negative downward) with the number of half steps among
 * them. TransposeVoiceRange runs a TVoiceRangeTransposer: Run validates the job, asks about
 * overwriting, derives the shift from two keys or an interval, checks every key and accidental and
 * prepares a copy of each source bar. Only then does it call the start callback, make a missing
 * target voice and write the copies. A refusal while preparing drops the copies and gives back
 * element ids, so every refusal leaves the work unchanged. TransposeBar instead moves one bar in
 * place from a given key to the bar's transposition key.
 */
#include "Transposition.h"

#include "Bar.h"
#include "BarFormatting.h"
#include "BarSpaces.h"
#include "ClefAtPosition.h"
#include "Delphi.h"
#include "FormatSet.h"
#include "Hooks.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "RestsSlursArticulation.h"
#include "ScoreElement.h"
#include "Selection.h"
#include "StemsAndBeams.h"
#include "StoredBarLimit.h"
#include "TextElementUpkeep.h"
#include "Work.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace mvd {

namespace {

// Semitones above C of the letters C, D, E, F, G, A, B, indexed as TonicLetter counts.
constexpr int LetterSemitones[7] = { 0, 2, 4, 5, 7, 9, 11 };
constexpr int LowestNoteStep = 1;
// SetPitchStep keeps steps up to this one; beyond, a note would change kind.
constexpr int HighestNoteStep = 54;
constexpr int CourtesySymbolPosition = 16;
// The end-barline spacing is a byte, so GrowEndSpace stops at 255.
constexpr int MaxEndSpace = 255;

const char* const SourceOverwriteText = "Transposition w\xFCrde Takte in Quellstimme \xFC"
                                        "berschreiben! Transposition in diesem Taktbereich nicht m\xF6glich!";
const char* const TargetOverwriteText = "Transposition \xFC"
                                        "berschreibt Takte in Zielstimme! Fortfahren?";
const char* const SenselessKeyText = "Transposition f\xFChrt zu unsinniger Tonart! Eingaben bitte pr\xFC"
                                     "fen!";
const char* const DoubleAccidentalText
    = "Stimme enth\xE4lt Doppelvorzeichen. Sollen evtl. Vorzeichenprobleme durch enharmonische "
      "Verwechslung gel\xF6st werden?";
const char* const NotTransposableText = "Stimme kann dann nicht transponiert werden!";
const char* const OutOfRangeText = "Transposition f\xFChrt aus dem Notenbereich hinaus! Eingaben bitte pr\xFC"
                                   "fen!";

int FloorDiv(int a, int b)
{
    // Rounds toward minus infinity for b > 0: FloorDiv(-1, 7) is -1, where -1 / 7 is 0.
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

int Mod7(int v)
{
    // Always 0..6: Mod7(-3) is 4.
    return v - 7 * FloorDiv(v, 7);
}

int TonicLetter(int key)
{
    // Each sharp moves the tonic four letters on: key 1 gives 4 (G), key -1 gives Mod7(-4) = 3
    // (F), key 0 gives 0 (C).
    return Mod7(4 * key);
}

int TonicAlteration(int key)
{
    // +1 for a sharpened tonic, -1 for a flattened one: keys -1..5 give 0, keys 6 and 7 give 1,
    // keys -2..-8 give -1.
    return FloorDiv(key + 1, 7);
}

int ClefOffset(int clef)
{
    return ApplyClefOffset(0, clef);
}

// Semitones of an interval by size (1..9) and quality (1..5); false for the
// pairs the table lacks.
bool IntervalSemitones(int size, int quality, int& semitones)
{
    // Marks the size and quality pairs that have no interval, such as a major fifth; 99 is no
    // value the table holds otherwise.
    constexpr int N = 99;
    // Columns: major, minor, augmented, diminished, perfect.
    static constexpr int Table[9][5] = {
        { N, N, 1, -1, 0 },
        { 2, 1, N, N, N },
        { 4, 3, N, N, N },
        { N, N, 6, 4, 5 },
        { N, N, 8, 6, 7 },
        { 9, 8, N, N, N },
        { 11, 10, N, N, N },
        { N, N, 13, 11, 12 },
        { 14, 13, N, N, N },
    };
    if (size < 1 || size > 9 || quality < 1 || quality > 5 || Table[size - 1][quality - 1] == N)
        return false;
    // Example: size 5, quality 5 (perfect fifth) gives 7; size 1, quality 4 (diminished prime)
    // gives -1.
    semitones = Table[size - 1][quality - 1];
    return true;
}

int ChordAccidentalCode(int bits)
{
    // Maps a chord symbol's two accidental bits to the code TransposeNoteStep takes; 0 and any
    // other value give code 0.
    switch (bits) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 3;
    default:
        return 0;
    }
}

int ChordAccidentalBits(int code, bool keepNatural)
{
    // The inverse of ChordAccidentalCode, except that code 3 keeps its bits only with keepNatural;
    // every other code leaves the letter without accidental bits.
    if (code == 2)
        return 1;
    if (code == 4)
        return 2;
    if (code == 3 && keepNatural)
        return 3;
    return 0;
}

// Letter code (0 A ... 6 G) and accidental bits of one chord-symbol letter
// moved by the shift.
void MoveChordLetter(int& code, int& bits, TStepShift shift, bool keepNatural)
{
    int accidental = 0;
    int step = 0;
    // The letter goes in 12 up and comes back 2 further on; as 14 is a multiple of 7, a step left
    // where it was returns the same letter.
    TransposeNoteStep(code + 12, ChordAccidentalCode(bits), 0, 0, shift.Steps, shift.HalfSteps, accidental, step);
    code = Mod7(step + 2);
    bits = ChordAccidentalBits(accidental, keepNatural);
}

void GrowEndSpace(TBar* bar, int by)
{
    uint8_t& space = bar->Header.EndBarlineSpacing[0];
    space = static_cast<uint8_t>(std::min(MaxEndSpace, space + by));
}

TScoreElement* AddEndSymbol(TBar* bar, int kind, int offset)
{
    // The new element stands at the bar's end in layer 0 with no staff shift; the bar takes
    // ownership through Elements.Add.
    TElementPtr e = NewElement();
    TScoreElement* raw = e.get();
    SetElementKind(raw, kind);
    SetElementPosition(raw, EndOfBarPosition);
    SetElementLayer(raw, 0);
    SetStaffShift(raw, 0);
    SetHorizontalOffset(raw, offset);
    SetSymbolVerticalPosition(raw, CourtesySymbolPosition);
    bar->Elements.Add(std::move(e));
    return raw;
}

int KeyChangePlacement(TScoreElement* e)
{
    if (GetElementPosition(e) >= EndOfBarPosition)
        return KeyChangeAtBarEnd;
    // An offset of exactly 0 counts as standing before its note.
    return GetHorizontalOffset(e, Cursor.CurrentLayout) > 0 ? KeyChangeAfterChord : KeyChangeBeforeChord;
}

bool MovesSymbol(int kind, int mask)
{
    switch (kind) {
    case KindSlurStart:
    case KindSlurEnd:
    case KindStaccato:
    case KindAccent:
    case KindPortato:
        return mask & ContentArticulation;
    case KindLetter:
    case KindWord:
        return mask & ContentLetters;
    case KindNumbers:
        return mask & ContentNumbers;
    case KindFermata:
        return mask & ContentFermatas;
    case KindHairpinStart:
    case KindHairpinEnd:
    case KindDynamics:
        return mask & ContentHairpins;
    default:
        return false;
    }
}

bool MovesSymbolInBar(int kind)
{
    // The kinds TransposeBar moves by the shift's steps when articulation is asked for; all other
    // kinds keep their height there.
    return (kind >= 70 && kind <= 74) || (kind >= 76 && kind <= 81) || (kind >= 84 && kind <= 90)
        || (kind >= 93 && kind <= 99);
}

// The clef in force at each element of the bar, read before a clef change
// is rewritten: the notes behind a clef change are read in its clef.
std::vector<int> ClefsInForce(TBar* bar)
{
    const int count = bar->Elements.Count();
    std::vector<int> clefs(static_cast<size_t>(count), bar->Header.Clef);
    const bool changes = std::any_of(bar->Elements.begin(), bar->Elements.end(),
        [](const TElementPtr& e) { return GetElementKind(e.get()) == KindClefChange; });
    // Without any clef change every element keeps the header clef and no position is looked up;
    // with one, each element's rounded position is.
    if (changes)
        for (int i = 0; i < count; ++i)
            clefs[static_cast<size_t>(i)]
                = ClefAtPosition(bar, static_cast<int>(Round(GetElementPosition(bar->Elements[i]))));
    return clefs;
}

// For each note without an accidental, the accidental of the latest earlier
// note on its pitch that moves with it (0: none): that note's sign holds on
// for it, before and after the move, so it moves as that note does and
// stays without a sign. Pitches are read under the clef in force.
std::vector<int> HeldAccidentals(TBar* bar, const std::vector<int>& clefs, const std::vector<char>& moves)
{
    const int count = bar->Elements.Count();
    std::vector<int> held(static_cast<size_t>(count), 0);
    const auto pitchOf = [&](int i) {
        return ApplyClefOffset(GetPitchStep(bar->Elements[i]), clefs[static_cast<size_t>(i)]);
    };
    struct TSign {
        double Position;
        int Pitch;
        int Code;
    };
    std::vector<TSign> signs;
    for (int j = 0; j < count; ++j) {
        TScoreElement* o = bar->Elements[j];
        const int code = GetAccidental(o);
        // Only moving notes with an accidental code 1 to 8 hold a sign on; a sign on a note that
        // stays put carries nothing.
        if (moves[static_cast<size_t>(j)] && IsNoteKind(GetElementKind(o)) && code >= 1 && code <= 8)
            signs.push_back({ GetElementPosition(o), pitchOf(j), code });
    }
    if (signs.empty())
        return held;
    for (int i = 0; i < count; ++i) {
        TScoreElement* e = bar->Elements[i];
        if (!IsNoteKind(GetElementKind(e)) || GetAccidental(e) != 0)
            continue;
        const double position = GetElementPosition(e);
        const int pitch = pitchOf(i);
        // Example: signs at 1.0 and 2.0 on the pitch both reach a note at 3.0 and the later, 2.0,
        // wins; a sign at 2.95 stands with the note and is skipped.
        double latest = 0;
        for (const TSign& sign : signs) {
            // Positions less than a tenth apart stand together.
            if (position - sign.Position < 0.1 - 1e-6 || sign.Position < latest || sign.Pitch != pitch)
                continue;
            latest = sign.Position;
            held[static_cast<size_t>(i)] = sign.Code;
        }
    }
    return held;
}

// A key beyond seven sharps or flats cannot be written into a bar.
constexpr int MostAccidentalsOfAKey = 7;

// Whether the key (stored form) moved by the shift is a key a bar can hold.
bool MovedKeyFits(int keyByte, TStepShift shift)
{
    bool failed = false;
    // KeyForInterval answers a key byte, hence the -8; a failure or more than seven accidentals
    // means the key does not fit.
    const int key = KeyForInterval(keyByte - 8, shift.Steps, shift.HalfSteps, failed) - 8;
    return !failed && std::abs(key) <= MostAccidentalsOfAKey;
}

// The same move in semitones over one letter more (letters +1) or less
// (-1): the enharmonic spelling of its target.
TStepShift RespeltShift(TStepShift shift, int letters)
{
    // Recovers the semitones: for {0, -1}, an augmented prime, 1 * (0 - (-1)) = 1; with letters +1
    // the result is {1, 2 - 1 = 1}, a minor second of the same semitone.
    const int semitones = (shift.Steps < 0 ? -1 : 1) * (2 * std::abs(shift.Steps) - shift.HalfSteps);
    const int steps = shift.Steps + letters;
    return { steps, 2 * std::abs(steps) - (steps < 0 ? -1 : 1) * semitones };
}

// A source bar made ready for writing: its copy and what the writing needs.
struct TPreparedBar {
    std::unique_ptr<TBar> Copy;
    int SourceIndex = 0;
    int NewKey = 0;
    int NewClef = 0;
    // Set only for the first source bar, and never at a movement start (bit 0 of SectionFlags).
    bool CourtesyKey = false;
    bool CourtesyClef = false;
};

// One object carries one run: Run sets m_shift and m_octave, Prepare fills m_prepared, Write
// consumes it and Run empties it.
class TVoiceRangeTransposer {
public:
    explicit TVoiceRangeTransposer(TTransformJob& job)
        : m_job(job)
    {
    }

    bool Run(const TTransformStart& beforeFirstChange);

private:
    bool CheckOverwrite(TVoice* source);
    bool CheckKeysAndAccidentals(const std::vector<TBar*>& range);
    bool Prepare(const std::vector<TBar*>& sources);
    bool PrepareBar(TBar* source, TPreparedBar& prepared, bool first);
    void Write(TVoice* target, std::vector<TBar*>& written);
    // Where the source bar goes in the target voice (appending aside).
    int TargetIndex(int sourceIndex, int firstSource) const;
    // How many bars the target voice holds once the sources are written.
    int64_t BarsAfterWrite(const std::vector<TBar*>& sources) const;
    TBar* TargetBar(TVoice* target, int index);
    void AddCourtesySigns(TVoice* target, int targetIndex, const TPreparedBar& prepared);

    TTransformJob& m_job;
    TStepShift m_shift;
    int m_octave = 0;
    std::vector<TPreparedBar> m_prepared;
};

bool TVoiceRangeTransposer::CheckOverwrite(TVoice* source)
{
    // Appending and transposing in place overwrite nothing the user did not ask for.
    if (m_job.TargetVoice < 0 || m_job.TargetMode == 1 || m_job.TargetMode == 3)
        return true;
    // Writing starts at index TargetStartBar - 1, so a target with fewer bars than TargetStartBar
    // has none there to overwrite.
    TVoice* target = VoiceList().Get(m_job.TargetVoice);
    const int n = target->Bars.Count();
    const int start = m_job.TargetStartBar;
    if (n < start)
        return true;
    if (target == source) {
        // The same voice at the same first bar is the range over itself and is allowed.
        if (start == m_job.FirstBar)
            return true;
        // Any other start up to one past LastBar in the source voice is refused outright, without
        // a question.
        if (start <= m_job.LastBar + 1) {
            MainWindowHooks().ShowMessage(SourceOverwriteText);
            return false;
        }
    }
    // Every other case with bars to overwrite asks, and No refuses.
    return MainWindowHooks().AskYesNo(TargetOverwriteText);
}

bool TVoiceRangeTransposer::CheckKeysAndAccidentals(const std::vector<TBar*>& range)
{
    bool doubles = false;
    for (TBar* bar : range) {
        // Key bytes outside 1..15 name no key; the first such bar refuses the whole range.
        if (bar->Header.Key < 1 || bar->Header.Key > 15) {
            MainWindowHooks().ShowMessage(SenselessKeyText);
            return false;
        }
        // Key changes move with the notes whether or not the bar keys do.
        bool failed = m_job.ChangeKeySignature && !MovedKeyFits(bar->Header.Key, m_shift);
        for (const auto& e : bar->Elements) {
            const int kind = GetElementKind(e.get());
            if (kind == KindKeyChange && (m_job.ContentMask & ContentNotes)) {
                failed = failed || !MovedKeyFits(GetElementByte(e.get(), 7), m_shift);
            } else if (m_job.ChangeKeySignature && kind < KindLastNote && IsNoteKind(kind)) {
                const int accidental = GetAccidental(e.get());
                // Accidental 5 with HalfSteps below 0, or 1 with HalfSteps above 0, sets the flag
                // for the single question asked after all bars.
                doubles = doubles || (accidental == 5 && m_shift.HalfSteps < 0)
                    || (accidental == 1 && m_shift.HalfSteps > 0);
            }
        }
        if (failed) {
            MainWindowHooks().ShowMessage(SenselessKeyText);
            return false;
        }
    }
    // One question for the whole range; No shows a second message and refuses.
    if (doubles && !MainWindowHooks().AskYesNo(DoubleAccidentalText)) {
        MainWindowHooks().ShowMessage(NotTransposableText);
        return false;
    }
    return true;
}

bool TVoiceRangeTransposer::PrepareBar(TBar* source, TPreparedBar& prepared, bool first)
{
    const int mask = m_job.ContentMask;
    const bool selectionOnly = m_job.RangeMode == 0;
    // Works on a copy, so the source bar stays untouched whether or not preparing succeeds.
    prepared.Copy = CreateBar();
    TBar* bar = prepared.Copy.get();
    AssignBar(bar, source);
    for (const auto& e : bar->Elements)
        if (IsReference(e.get()))
            SyncReferenceCopy(e.get(), source);
    // Still the job's target, which may be -1; Write sets the target voice's real index.
    bar->VoiceIndex = m_job.TargetVoice;
    prepared.SourceIndex = source->BarIndex;

    const int oldKey = bar->Header.Key - 8;
    int newKey = oldKey;
    if (m_job.ChangeKeySignature) {
        // The failure flag is ignored here: CheckKeysAndAccidentals has already refused keys that
        // do not fit.
        bool failed = false;
        newKey = KeyForInterval(oldKey, m_shift.Steps, m_shift.HalfSteps, failed) - 8;
    }
    const bool movementStart = source->Header.SectionFlags & 1;
    prepared.NewKey = newKey;
    prepared.CourtesyKey = first && m_job.ChangeKeySignature && newKey != oldKey && !movementStart;
    // Without the notes bit the header keeps its key, yet NewKey and the courtesy key still follow
    // the shift.
    if (mask & ContentNotes)
        bar->Header.Key = static_cast<uint8_t>(newKey + 8);

    const int oldClef = bar->Header.Clef;
    const bool clefNamed = m_job.Clef >= 0;
    // Bit 5 (0x20) of the named clef is cleared: 0x2E becomes 0x0E.
    const int newClef = clefNamed ? (m_job.Clef & 0xDF) : oldClef;
    prepared.NewClef = newClef;
    prepared.CourtesyClef = first && newClef != oldClef && !movementStart;
    // The clefs in force and the held accidentals are read from the unchanged copy, before the
    // header clef or any element is rewritten.
    const std::vector<int> clefsInForce = ClefsInForce(bar);
    std::vector<char> moves(static_cast<size_t>(bar->Elements.Count()), 1);
    if (selectionOnly)
        for (int i = 0; i < bar->Elements.Count(); ++i)
            moves[static_cast<size_t>(i)] = SelectionContainsElement(&ActiveBuffer(), source->Elements[i]);
    const std::vector<int> heldAccidentals = HeldAccidentals(bar, clefsInForce, moves);
    if (mask & ContentNotes)
        bar->Header.Clef = static_cast<uint8_t>(newClef);
    bool keyChanges = false;

    for (int i = 0; i < bar->Elements.Count(); ++i) {
        if (!moves[static_cast<size_t>(i)])
            continue;
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        // A named clef replaces every clef of the bar; else each element
        // stays under the clef it stood in.
        const int clefInForce = clefsInForce[static_cast<size_t>(i)];
        const int targetClef = clefNamed ? newClef : clefInForce;
        if (kind == KindClefChange) {
            if (clefNamed)
                SetElementByte(e, 6, static_cast<uint8_t>(newClef));
        } else if (kind == KindKeyChange) {
            if (mask & ContentNotes) {
                bool failed = false;
                SetElementByte(e, 6, bar->Header.Key);
                SetElementByte(e, 7,
                    static_cast<uint8_t>(
                        KeyForInterval(GetElementByte(e, 7) - 8, m_shift.Steps, m_shift.HalfSteps, failed)));
                keyChanges = true;
            }
        } else if (IsNoteKind(kind)) {
            if (mask & ContentNotes) {
                int accidental = 0;
                int pitch = 0;
                const int held = heldAccidentals[static_cast<size_t>(i)];
                // A note under a held sign is moved as if it carried that sign, then written
                // without one.
                TransposeNoteStep(ApplyClefOffset(GetPitchStep(e), clefInForce), held ? held : GetAccidental(e), oldKey,
                    newKey, m_shift.Steps, m_shift.HalfSteps, accidental, pitch);
                if (held)
                    accidental = 0;
                // The moved absolute step goes back under the target clef and the octave is added:
                // pitch 30 under a clef offset of 4, octave up, gives 30 - 4 + 7 = 33.
                const int step = pitch - ClefOffset(targetClef) + m_octave;
                // One note outside steps 1..54 refuses the whole run; Prepare then drops every
                // prepared bar.
                if (step < LowestNoteStep || step > HighestNoteStep) {
                    MainWindowHooks().ShowMessage(OutOfRangeText);
                    return false;
                }
                SetPitchStep(e, step);
                SetAccidental(e, accidental);
                SetSpaceBefore(e, ParameterSet().SpaceTable(0, 26 + accidental));
            }
        } else if (MovesSymbol(kind, mask)) {
            const int p = static_cast<int>(Round(GetSymbolVerticalPosition(e, Cursor.CurrentLayout)));
            // The height is made absolute under the element's clef, moved by the steps, brought
            // back under the target clef and shifted by the octave.
            SetSymbolVerticalPosition(
                e, RemoveClefOffset(ApplyClefOffset(p, clefInForce) + m_shift.Steps, targetClef) + m_octave);
        } else if (kind == KindChordSymbol && (mask & ContentChordSymbols)) {
            uint8_t root = GetElementByte(e, 6);
            uint8_t bass = GetElementByte(e, 7);
            // With keepNatural false, accidental code 3 leaves the letter without accidental bits.
            TransposeChordSymbolBytes(root, bass, m_shift, false);
            SetElementByte(e, 6, root);
            SetElementByte(e, 7, bass);
        }
    }
    FormatArticulationCollision(bar, 0);
    // Moved key changes get spacing for their placement, and the end space is then recalculated.
    if (keyChanges) {
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            TScoreElement* e = bar->Elements[i];
            if (GetElementKind(e) == KindKeyChange)
                AdjustSpaceForVerticalSymbol(bar, i, KeyChangePlacement(e), true);
        }
        RecalcBarEndSpace(bar);
    }
    return true;
}

bool TVoiceRangeTransposer::Prepare(const std::vector<TBar*>& sources)
{
    // Preparing takes element ids; a refusal gives them back so that the
    // work is unchanged.
    const int32_t nextId = WorkHeader().NextElementId;
    m_prepared.clear();
    m_prepared.reserve(sources.size());
    // Only the first source bar may carry courtesy signs.
    for (size_t i = 0; i < sources.size(); ++i) {
        TPreparedBar prepared;
        if (!PrepareBar(sources[i], prepared, i == 0)) {
            m_prepared.clear();
            WorkHeader().NextElementId = nextId;
            return false;
        }
        m_prepared.push_back(std::move(prepared));
    }
    return true;
}

// The target voice's bar at index; missing bars up to it are made, taking
// the header of the source voice's bar at the same index where there is one.
TBar* TVoiceRangeTransposer::TargetBar(TVoice* target, int index)
{
    TVoice* source = VoiceList().Get(m_job.SourceVoice);
    while (target->Bars.Count() < index) {
        const int at = target->Bars.Count();
        TBar* filler = CreateBarFromPrevious(target, at);
        // Filler bars take the header of the source bar at the same index, except when the target
        // is the source voice itself.
        if (at < source->Bars.Count() && source != target) {
            filler->Header = source->Bars[at]->Header;
        }
    }
    // An existing bar is cleared and reused in place; at the end a new bar is made.
    if (index < target->Bars.Count()) {
        TBar* bar = target->Bars[index];
        ClearBar(bar);
        return bar;
    }
    return CreateBarFromPrevious(target, index);
}

void TVoiceRangeTransposer::AddCourtesySigns(TVoice* target, int targetIndex, const TPreparedBar& prepared)
{
    // The first two bars of the target never get courtesy signs.
    if (targetIndex < 2)
        return;
    TBar* before = target->Bars[targetIndex - 1];
    bool clefAdded = false;
    if (prepared.CourtesyClef) {
        // The courtesy clef stands at offset 20 at cue size, and the end space grows by 12.
        TScoreElement* e = AddEndSymbol(before, KindClefChange, 20);
        SetElementByte(e, 6, static_cast<uint8_t>(prepared.NewClef));
        SetCueSize(e, true);
        GrowEndSpace(before, 12);
        clefAdded = true;
    }
    if (!prepared.CourtesyKey)
        return;
    const uint8_t newKeyByte = static_cast<uint8_t>(prepared.NewKey + 8);
    for (int i = 0; i < before->Elements.Count(); ++i) {
        TScoreElement* e = before->Elements[i];
        // A key change already at the predecessor's end is reused rather than a second one added.
        if (GetElementKind(e) != KindKeyChange || GetElementPosition(e) != EndOfBarPosition)
            continue;
        SetElementByte(e, 7, newKeyByte);
        AdjustSpaceForVerticalSymbol(before, i, KeyChangeAtBarEnd, true);
        RecalcBarEndSpace(before);
        // If the change now leads back to the key it starts from, it changes nothing and is
        // deleted.
        if (GetElementByte(e, 6) == GetElementByte(e, 7))
            DeleteElementAt(before, i);
        return;
    }
    // Offset 80 places the key change behind a courtesy clef added just before, else 40.
    TScoreElement* e = AddEndSymbol(before, KindKeyChange, clefAdded ? 80 : 40);
    // The key in force before the change is the predecessor's.
    SetElementByte(e, 6, before->Header.Key);
    SetElementByte(e, 7, newKeyByte);
    // Example: predecessor key byte 8 and new key byte 10 give 5 + 5 * 2 = 15 more units of end
    // space.
    GrowEndSpace(before, 5 + 5 * std::abs(newKeyByte - before->Header.Key));
}

int TVoiceRangeTransposer::TargetIndex(int sourceIndex, int firstSource) const
{
    // Mode 2 writes from TargetStartBar (1-based, at least 1) on: start 10 with sources 4, 5, 6
    // gives indices 9, 10, 11; other modes keep the source's index.
    if (m_job.TargetMode == 2)
        return std::max(1, m_job.TargetStartBar) - 1 + sourceIndex - firstSource;
    return sourceIndex;
}

int64_t TVoiceRangeTransposer::BarsAfterWrite(const std::vector<TBar*>& sources) const
{
    const TVoice* target = m_job.TargetVoice >= 0 ? VoiceList().Get(m_job.TargetVoice) : nullptr;
    const int64_t bars = target ? target->Bars.Count() : 0;
    if (m_job.TargetMode == 3)
        return bars + static_cast<int64_t>(sources.size());
    int64_t after = bars;
    for (const TBar* source : sources)
        after = std::max<int64_t>(after, TargetIndex(source->BarIndex, sources.front()->BarIndex) + 1);
    return after;
}

void TVoiceRangeTransposer::Write(TVoice* target, std::vector<TBar*>& written)
{
    const int firstSource = m_prepared.empty() ? 0 : m_prepared.front().SourceIndex;
    for (TPreparedBar& prepared : m_prepared) {
        const int index
            = m_job.TargetMode == 3 ? target->Bars.Count() : TargetIndex(prepared.SourceIndex, firstSource);
        TBar* bar = TargetBar(target, index);
        prepared.Copy->VoiceIndex = target->Place.Index;
        AssignBar(bar, prepared.Copy.get());
        written.push_back(bar);
        // Courtesy signs go in after the first bar is written, when every bar before it exists.
        if (&prepared == &m_prepared.front())
            AddCourtesySigns(target, index, prepared);
    }
}

bool TVoiceRangeTransposer::Run(const TTransformStart& beforeFirstChange)
{
    // The wait cursor stays through every early return of the run.
    THourglassScope hourglass;
    if (m_job.SourceVoice < 0 || m_job.SourceVoice >= VoiceList().Count())
        return false;
    if (m_job.TargetVoice >= VoiceList().Count() || m_job.TargetVoice < -1)
        return false;
    // A key byte that names no key cannot be a goal.
    if (m_job.TargetKey > 0 && (m_job.TargetKey > 15 || m_job.SourceKey < 1 || m_job.SourceKey > 15)) {
        MainWindowHooks().ShowMessage(SenselessKeyText);
        return false;
    }
    TVoice* source = VoiceList().Get(m_job.SourceVoice);
    const int count = source->Bars.Count();
    if (m_job.RangeMode == 2) {
        // Example: with 12 bars, FirstBar 0 and LastBar 20 become 1 and 12; FirstBar 15 becomes 12
        // and LastBar is raised to 12.
        m_job.FirstBar = std::clamp(m_job.FirstBar, 1, std::max(1, count));
        m_job.LastBar = std::clamp(m_job.LastBar, m_job.FirstBar, std::max(1, count));
    }
    if (!CheckOverwrite(source))
        return false;

    // Runs only after the overwrite check passed; a later refusal leaves the copied set in the
    // job.
    CopyChosenFormatSet(m_job);

    std::vector<TBar*> range;
    // In selection mode the checks cover the whole source voice, though only the selected bars are
    // written.
    const int first = m_job.RangeMode == 2 ? m_job.FirstBar - 1 : 0;
    const int last = m_job.RangeMode == 2 ? m_job.LastBar - 1 : count - 1;
    for (int i = first; i <= last && i < count; ++i)
        range.push_back(source->Bars[i]);

    const bool down = m_job.Direction == 2;
    // A target key byte above 0 moves by key, otherwise by the interval, whose size is taken
    // without its sign.
    m_shift = m_job.TargetKey > 0 ? ShiftByKey(m_job.SourceKey, m_job.TargetKey, down)
                                  : ShiftByInterval(std::abs(m_job.IntervalSize), m_job.IntervalQuality, down);
    m_octave = m_job.Octave ? (down ? -7 : 7) : 0;

    if (!CheckKeysAndAccidentals(range))
        return false;
    std::vector<TBar*> sources;
    if (m_job.RangeMode == 0) {
        CollectSelectedBars(&ActiveBuffer(), &sources);
        std::erase_if(sources, [&](TBar* b) { return b->Place.Voice != source; });
    } else {
        sources = range;
    }
    // The bar limit is checked against the size the target reaches, before anything is prepared.
    if (const int64_t bars = BarsAfterWrite(sources); bars > MaxStoredBars) {
        MainWindowHooks().ShowMessage(BarLimitRefusal("Transposition abgebrochen!", bars));
        return false;
    }
    if (!Prepare(sources))
        return false;

    // Every check has passed and the copies exist; from here on the work changes.
    if (beforeFirstChange)
        beforeFirstChange(m_job);
    // If the callback left no valid target voice, one is appended here.
    if (m_job.TargetVoice < 0 || m_job.TargetVoice >= VoiceList().Count()) {
        InsertNewVoice(VoiceList().Count());
        m_job.TargetVoice = VoiceList().Count() - 1;
    }
    TVoice* target = VoiceList().Get(m_job.TargetVoice);
    std::vector<TBar*> written;
    Write(target, written);
    m_prepared.clear();
    if (m_job.AutoFormat) {
        const TFormatSet jobSet = JobFormatSet(m_job);
        for (TBar* bar : written)
            FormatBar(bar, jobSet);
    }
    return true;
}

} // namespace

TStepShift ShiftBetweenTonics(int fromKey, int toKey, int steps)
{
    // Keys beyond -10..10 are pulled in to that range.
    fromKey = std::clamp(fromKey, -10, 10);
    toKey = std::clamp(toKey, -10, 10);
    // Same letter and same tonic alteration: the empty shift.
    if (steps == 0 && TonicAlteration(fromKey) == TonicAlteration(toKey))
        return {};
    const int from = TonicLetter(fromKey);
    const int to = from + steps;
    // Example: C (0) to G (1) with steps 4: semitones 7, shift {4, 8 - 7 = 1}. With steps -3, to =
    // -3 lies an octave lower: Mod7 gives 4 and FloorDiv -1, so semitones 7 - 12 = -5 and the
    // shift is {-3, 6 - 5 = 1}.
    const int semitones = LetterSemitones[Mod7(to)] + 12 * FloorDiv(to, 7) + TonicAlteration(toKey)
        - LetterSemitones[from] - TonicAlteration(fromKey);
    const int direction = steps < 0 ? -1 : 1;
    return { steps, 2 * std::abs(steps) - direction * semitones };
}

TStepShift ShiftByKey(int sourceKeyByte, int targetKeyByte, bool down)
{
    const int sourceKey = sourceKeyByte - 8;
    const int targetKey = targetKeyByte - 8;
    // The letter distance is brought into -4..4, then forced into the asked direction: C (byte 8)
    // to G (byte 9) gives 4, and down turns it into -3; a distance of 0 stays 0.
    int s = TonicLetter(targetKey) - TonicLetter(sourceKey);
    if (s > 4)
        s -= 7;
    if (s < -4)
        s += 7;
    if (s > 0 && down)
        s -= 7;
    if (s < 0 && !down)
        s += 7;
    return ShiftBetweenTonics(sourceKey, targetKey, s);
}

TStepShift ShiftByInterval(int size, int quality, bool down)
{
    int semitones = 0;
    if (!IntervalSemitones(size, quality, semitones))
        return {};
    const int steps = size - 1;
    // HalfSteps counts the half steps among the steps: a minor third, size 3 with 3 semitones,
    // gives {2, 4 - 3 = 1}; going down only negates Steps.
    return { down ? -steps : steps, 2 * steps - semitones };
}

void TransposeChordSymbolBytes(uint8_t& root, uint8_t& bass, TStepShift shift, bool keepNatural)
{
    int rootCode = root & 15;
    // Root codes 7, 14 and 15 leave the whole symbol, bass included, unchanged.
    if (rootCode == 7 || rootCode == 14 || rootCode == 15)
        return;
    // Codes 0..6 are moved always; codes 8..13 only with keepNatural.
    if (rootCode <= 6 || keepNatural) {
        int bits = (root >> 4) & 3;
        MoveChordLetter(rootCode, bits, shift, keepNatural);
        // Bits 6 and 7 are kept; the new accidental bits go to bits 4 and 5, the letter to the low
        // nibble.
        root = static_cast<uint8_t>((root & 0xC0) | bits << 4 | rootCode);
    }
    int bassCode = bass & 15;
    // A bass nibble 1..7 is its letter code plus 1; 0 and 8..15 leave the bass unchanged.
    if (bassCode >= 1 && bassCode <= 7) {
        int code = bassCode - 1;
        int bits = (bass >> 4) & 3;
        MoveChordLetter(code, bits, shift, keepNatural);
        bass = static_cast<uint8_t>((bass & 0xC0) | bits << 4 | (code + 1));
    }
}

bool TransposeVoiceRange(TTransformJob& job, const TTransformStart& beforeFirstChange)
{
    TVoiceRangeTransposer transposer(job);
    return transposer.Run(beforeFirstChange);
}

void TransposeBar(TBar* bar, int key, int direction, int clef, int mask)
{
    // A null bar and the shared EmptyBar are never changed.
    if (!bar || bar == EmptyBar)
        return;
    key = std::clamp(key, -10, 10);
    const int transpositionKey = std::clamp<int>(bar->Header.TranspositionKey, -10, 10);
    // Letter distance from key to the bar's transposition key: a negative direction takes the
    // nearer way (within -4..4), bit 8 forces down, anything else up.
    int s = TonicLetter(transpositionKey) - TonicLetter(key);
    if (direction < 0) {
        if (s > 4)
            s -= 7;
        if (s < -4)
            s += 7;
    } else if (direction & 8) {
        if (s > 0)
            s -= 7;
    } else if (s < 0) {
        s += 7;
    }
    TStepShift shift = ShiftBetweenTonics(key, transpositionKey, s);

    const int oldKey = bar->Header.Key - 8;
    bool failed = false;
    int newKey = KeyForInterval(oldKey, shift.Steps, shift.HalfSteps, failed) - 8;
    // A key beyond seven sharps or flats has no key signature: the bar
    // sounds in the key of the same tones spelt the other way (G sharp
    // major as A flat major), its notes one letter further on for every
    // twelve fifths.
    const int moved = oldKey + transpositionKey - key;
    // Example: oldKey 5 moved from key 0 to transposition key 3 gives moved 8, so twelves = (8 +
    // 5) / 12 = 1 and the respelt move must land on 8 - 12 = -4; moved -8 gives twelves -1 and key
    // 4.
    if (std::abs(moved) > MostAccidentalsOfAKey) {
        const int twelves = moved > 0 ? (moved + 5) / 12 : -((5 - moved) / 12);
        const TStepShift respelt = RespeltShift(shift, twelves);
        bool respeltFailed = false;
        const int other = KeyForInterval(oldKey, respelt.Steps, respelt.HalfSteps, respeltFailed) - 8;
        // The respelt key is taken only if it succeeded and is exactly that key; otherwise the
        // first result stands.
        if (!respeltFailed && other == moved - 12 * twelves) {
            shift = respelt;
            newKey = other;
        }
    }
    if (mask & ContentNotes)
        bar->Header.Key = static_cast<uint8_t>(newKey + 8);

    // The low four bits name the clef plus one and bits 6 and 7 are kept: 0x43 gives 2 | 0x40 =
    // 0x42; low bits 0 keep the header clef.
    const bool clefNamed = (clef & 15) != 0;
    const int newClef = clefNamed ? (((clef & 15) - 1) | (clef & 0xC0)) : bar->Header.Clef;
    const std::vector<int> clefsInForce = ClefsInForce(bar);
    if (mask & ContentNotes)
        bar->Header.Clef = static_cast<uint8_t>(newClef);

    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        const int clefInForce = clefsInForce[static_cast<size_t>(i)];
        // Without a named clef the notes keep the clef they stand in, moved
        // by the octave bits asked for.
        const int noteClef = clefNamed ? newClef : (clefInForce | (clef & 0xC0));
        if (kind == KindClefChange) {
            if (clefNamed)
                SetElementByte(e, 6, static_cast<uint8_t>(newClef));
        } else if (kind == KindKeyChange) {
            if (mask & ContentNotes) {
                bool symbolFailed = false;
                SetElementByte(e, 6, bar->Header.Key);
                SetElementByte(e, 7,
                    static_cast<uint8_t>(KeyForInterval(
                        GetElementByte(e, 7) - 8, shift.Steps, shift.HalfSteps, symbolFailed)));
                // Every key change here is spaced as standing at the bar end, whatever its
                // position.
                AdjustSpaceForVerticalSymbol(bar, i, KeyChangeAtBarEnd, true);
            }
        } else if (IsNoteKind(kind)) {
            if (mask & ContentNotes) {
                int accidental = 0;
                int pitch = 0;
                TransposeNoteStep(ApplyClefOffset(GetPitchStep(e), clefInForce), GetAccidental(e), oldKey, newKey,
                    shift.Steps, shift.HalfSteps, accidental, pitch);
                // Sounding the bar must never turn a note into a rest.
                SetPitchStep(e, std::clamp(pitch - ClefOffset(noteClef), LowestNoteStep, HighestNoteStep));
                SetAccidental(e, accidental);
                SetSpaceBefore(e, ParameterSet().SpaceTable(0, 26 + accidental));
            }
        } else if (MovesSymbolInBar(kind)) {
            if (mask & ContentArticulation)
                SetSymbolVerticalPosition(e, GetSymbolVerticalPosition(e, Cursor.CurrentLayout) + shift.Steps);
        } else if (kind == KindChordSymbol && (mask & ContentChordSymbols)) {
            uint8_t root = GetElementByte(e, 6);
            uint8_t bass = GetElementByte(e, 7);
            // With keepNatural true, accidental code 3 stays, and root codes 8..13 move too.
            TransposeChordSymbolBytes(root, bass, shift, true);
            SetElementByte(e, 6, root);
            SetElementByte(e, 7, bass);
        }
    }
    // A repeated call with the same key then finds equal tonics and gets the empty shift from
    // ShiftBetweenTonics.
    bar->Header.TranspositionKey = static_cast<int8_t>(key);
    FormatStemDirections(bar, -1, 0);
}

} // namespace mvd
