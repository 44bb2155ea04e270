/*
 * Turns a range of bars of one voice into guitar or lute tablature. Run passes each bar to
 * TranscribeBar, which works on a prepared copy of the bar: it hides rests and notes as the rest
 * placement asks, tracks clef and key changes, and hands each run of notes at one position to
 * Group. Group fingers the chord with FindStringFrets inside a narrow fret window. It then pairs
 * each note with a copy, turning the note into a fret mark (MakeFretMark) and the copy into a
 * rhythm note (MakeRhythmNote). Duplicate rhythm notes are then deleted, and the bar is formatted
 * and written with the tablature header.
 */
#include "StringTablature.h"

#include "Bar.h"
#include "BarFormatting.h"
#include "PitchArithmetic.h"
#include "ScoreElement.h"
#include "Work.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mvd {

namespace {

// Bounds of the fingering search: six strings, frets 0 to 25, and windows up to five frets wide
// whose lowest fret is at most 15.
constexpr int Strings = 6;
constexpr int HighestFret = 25;
constexpr int WindowSpan = 5;
constexpr int LastWindowStart = 15;
constexpr int TablatureClef = 10;
constexpr double SamePosition = 0.1;

// The string and fret given to one note of a chord; {0, 0} means the note got no string.
struct TFretChoice {
    int String = 0; // 1..6, 0 none
    int Fret = 0;
};

// Kinds of marks that sit on a note and move by the same number of steps as its rhythm note, so
// they stay with it after its pitch step changes.
bool MovesWithRhythmNote(int kind)
{
    return kind == KindSlurStart || kind == KindSlurEnd || kind == KindArpeggio
        || (kind >= KindStaccato && kind <= KindPortato) || kind == KindNumbers;
}

class TStringTranscriber {
public:
    // For the lute, the tuning copy gets LuteTunings with no alterations, and frets start at 0.
    // For guitar the lowest fret is LowestFretPlusOne - 1, so a value of 0 gives -1.
    // FindStringFrets then returns no frets and the window search does not run, so every note is
    // left without a string.
    TStringTranscriber(TTransformJob& job, TTransJournal& journal)
        : m_job(job)
        , m_journal(journal)
        , m_lute(job.TablatureType == 1)
    {
        m_tuning = job;
        if (m_lute) {
            m_tuning.StringTunings = LuteTunings;
            m_tuning.StringTuningAlterations = {};
        }
        m_lowest = m_lute ? 0 : job.LowestFretPlusOne - 1;
    }

    void Run();

private:
    void TranscribeBar(TBar* source);
    void Group(TBar* bar, int first, int last, int clef, int key, bool& hidden);
    void MakeFretMark(TBar* bar, TScoreElement* note, TFretChoice choice, int groupLayer, int pitch);
    void MakeRhythmNote(TBar* bar, TScoreElement* rhythm, const TScoreElement* mark, int oldStep);

    TTransformJob& m_job;
    TTransJournal& m_journal;
    bool m_lute;
    TTransformJob m_tuning;
    int m_lowest;
};

// Each string sounds a given note at one fret at most, so table holds, for each string and fret,
// the bit mask of the group's notes that the string sounds there.
void TStringTranscriber::Group(TBar* bar, int first, int last, int clef, int key, bool& hidden)
{
    const int c = last - first + 1;
    // Which notes of the group (bit k) each string sounds at each fret.
    std::array<std::array<uint32_t, HighestFret + 1>, Strings> table {};
    // Six strings finger six notes at most; the rest of a larger chord stays without string.
    const int limit = std::min(c, Strings);
    for (int k = 0; k < limit; ++k) {
        std::array<int, 6> frets {};
        FindStringFrets(bar, first + k, clef, m_tuning, m_lowest, frets, key);
        for (int s = 0; s < Strings; ++s)
            if (frets[static_cast<size_t>(s)] != NoFret)
                table[static_cast<size_t>(s)][static_cast<size_t>(frets[static_cast<size_t>(s)])] |= 1u << k;
    }
    const uint32_t all = (1u << limit) - 1;
    // The window grows from one fret to five at the lowest start, then slides up one fret at a
    // time, so the narrowest window nearest the lowest fret wins. With m_lowest 0 the windows are
    // [0,0], [0,1] … [0,4], [1,5], and so on up to [15,19]. A window is accepted when the highest
    // fret of each string inside it together covers every fingered note.
    int start = std::max(0, m_lowest);
    int span = 1;
    bool found = false;
    while (start <= LastWindowStart && m_lowest >= 0) {
        const int top = std::min(HighestFret, start + span - 1);
        uint32_t covered = 0;
        for (int s = 0; s < Strings; ++s)
            for (int f = top; f >= start; --f)
                if (table[static_cast<size_t>(s)][static_cast<size_t>(f)]) {
                    covered |= table[static_cast<size_t>(s)][static_cast<size_t>(f)];
                    break;
                }
        if ((covered & all) == all) {
            found = true;
            break;
        }
        if (span < WindowSpan)
            ++span;
        else
            ++start;
    }
    // When no window fits, start has passed 15, found is false and every choice stays {0, 0}.
    const int top = std::min(HighestFret, start + span - 1);
    std::vector<TFretChoice> choices(static_cast<size_t>(c));
    // Each note is chosen on its own. Every match in the window overwrites its choice, with frets
    // scanned downward and strings upward, so the lowest matching fret stands and, at that fret,
    // the highest string.
    for (int k = 0; k < limit && found; ++k) {
        std::array<bool, Strings> used {};
        for (int f = top; f >= start; --f) {
            for (int s = 0; s < Strings; ++s) {
                if (!(table[static_cast<size_t>(s)][static_cast<size_t>(f)] & (1u << k)) || used[static_cast<size_t>(s)])
                    continue;
                choices[static_cast<size_t>(k)] = { s + 1, f };
                used[static_cast<size_t>(s)] = true;
            }
        }
    }
    // Lute letters all take the layer of the group's first note; guitar marks keep their own.
    const int groupLayer = GetElementLayer(bar->Elements[first]);
    // Walk back to front so that inserting rhythm notes keeps the indices ahead.
    for (int k = c - 1; k >= 0; --k) {
        TScoreElement* note = bar->Elements[first + k];
        const int oldStep = GetPitchStep(note);
        const int pitch = ApplyClefOffset(oldStep, clef);
        TElementPtr copy = NewElement();
        *copy = *note;
        TScoreElement* rhythm = copy.get();
        // The copy goes right after its note, so the group becomes note/copy pairs taking 2 * c
        // elements, which TranscribeBar then steps over.
        bar->Elements.Insert(first + k + 1, std::move(copy));
        const TFretChoice choice = choices[static_cast<size_t>(k)];
        // A lute note below the lowest course (tone 25) still gets a letter, placed by its pitch
        // in MakeFretMark even though it has no string.
        const bool lowLuteNote = m_lute && pitch < LuteTunings[0];
        if (choice.String == 0 && !lowLuteNote) {
            // Note and copy keep the invisibility that TranscribeBar set, and the bar is reported
            // once.
            hidden = true;
            continue;
        }
        MakeFretMark(bar, note, choice, groupLayer, pitch);
        MakeRhythmNote(bar, rhythm, note, oldStep);
    }
}

void TStringTranscriber::MakeFretMark(TBar* bar, TScoreElement* note, TFretChoice choice, int groupLayer, int pitch)
{
    const bool cue = GetCueSize(note);
    const int layer = GetElementLayer(note);
    const double stem = GetStemLength(note);
    const double position = GetElementPosition(note);
    // Clearing Packed wipes every field, so cue, layer, stem and position are read beforehand, to
    // be restored or used.
    note->Packed = {};
    SetElementPosition(note, position);
    SetBeamState(note, 0);
    // The fret sits on the line of its string: string 1 at 15, string 6 at 25.
    double symbolPosition = 2 * choice.String + 13;
    if (m_lute && choice.String == 0)
        symbolPosition = pitch >= 20 ? 16 - (25 - pitch) / 2 : 13;
    if (m_lute) {
        SetElementKind(note, KindLetter);
        SetElementByte(note, 6, 1);
        // The fret is written as a letter: fret 0 as 'a', fret 2 as 'c'.
        SetElementByte(note, 7, static_cast<uint8_t>('a' + choice.Fret));
        SetElementByte(note, 8, static_cast<uint8_t>(m_job.TablatureFont));
        SetElementLayer(note, groupLayer);
        SetHorizontalOffset(note, 5);
        SetSymbolVerticalPosition(note, symbolPosition);
        return;
    }
    SetElementKind(note, KindWord);
    // Guitar frets are words: the number text is appended to the bar's text lines, and byte 7
    // holds its index, capped at 255.
    bar->TextLines.push_back(std::to_string(choice.Fret));
    SetElementByte(note, 7, static_cast<uint8_t>(std::min<size_t>(bar->TextLines.size() - 1, 255)));
    SetElementByte(note, 6, 0);
    SetElementByte(note, 8, static_cast<uint8_t>(m_job.TablatureFont));
    SetStaffShift(note, 0);
    SetElementLayer(note, layer);
    SetCueSize(note, cue);
    SetHorizontalOffset(note, 5);
    if (cue)
        symbolPosition += 0.5;
    // With rest placement 3 and a downward stem, the mark gets byte 6 set to 2 and a wider
    // horizontal offset.
    if (m_job.RestPlacement == 3 && stem < 0) {
        SetElementByte(note, 6, 2);
        SetHorizontalOffset(note, 20);
    }
    SetSymbolVerticalPosition(note, symbolPosition);
}

void TStringTranscriber::MakeRhythmNote(TBar* bar, TScoreElement* rhythm, const TScoreElement* mark, int oldStep)
{
    const double formerStem = GetStemLength(rhythm);
    // Placement 0 keeps the pitch but makes the note invisible. Placements 1 and 2 set fixed steps
    // 30 and 12, with stems down and up. Any other value puts a head-2 note at the fret mark's
    // vertical position and keeps the old stem direction.
    switch (m_job.RestPlacement) {
    case 0:
        SetBeamState(rhythm, 0);
        break;
    case 1:
        SetStemLength(rhythm, -7);
        SetPitchStep(rhythm, 30);
        SetNoteHeadType(rhythm, 7);
        break;
    case 2:
        SetStemLength(rhythm, 7);
        SetPitchStep(rhythm, 12);
        SetNoteHeadType(rhythm, 7);
        break;
    default:
        SetNoteHeadType(rhythm, 2);
        SetPitchStep(rhythm, static_cast<int>(GetSymbolVerticalPosition(const_cast<TScoreElement*>(mark), 0)));
        SetStemLength(rhythm, formerStem < 0 ? -7 : 7);
        break;
    }
    // The layer is read before it is set to 0, since attached marks are matched in the original
    // layer.
    const int layer = GetElementLayer(rhythm);
    SetElementLayer(rhythm, 0);
    SetInvisible(rhythm, m_job.RestPlacement == 0);
    SetAccidental(rhythm, 0);
    if (!GetCueSize(rhythm))
        SetSpaceBefore(rhythm, 0);
    SetSpaceAfter(rhythm, 0);
    // Marks at the same position (within 0.1) move by the change of step: a note moved from step
    // 18 to 30 lifts its slur by 12.
    const int moved = GetPitchStep(rhythm) - oldStep;
    const double at = GetElementPosition(rhythm);
    for (const auto& e : bar->Elements) {
        if (MovesWithRhythmNote(GetElementKind(e.get())) && GetElementLayer(e.get()) == layer
            && std::abs(GetElementPosition(e.get()) - at) < SamePosition)
            SetSymbolVerticalPosition(e.get(), GetSymbolVerticalPosition(e.get(), 0) + moved);
    }
}

void TStringTranscriber::TranscribeBar(TBar* source)
{
    std::unique_ptr<TBar> prepared = PrepareTranscriptionBar(m_job, source, false);
    TBar* bar = prepared.get();
    for (const auto& e : bar->Elements) {
        const int kind = GetElementKind(e.get());
        if (IsRestKind(kind)) {
            if (m_job.RestPlacement == 0)
                SetInvisible(e.get(), true);
            else if (m_job.RestPlacement == 1 || m_job.RestPlacement == 2)
                SetStemLength(e.get(), m_job.RestPlacement == 1 ? 9 : -9);
        } else if (IsNoteKind(kind)) {
            // Every note starts invisible; notes that get no string stay hidden.
            SetInvisible(e.get(), true);
        }
    }
    int clef = bar->Header.Clef;
    int key = bar->Header.Key;
    bool hidden = false;
    // Clef and key follow changes in element order, so each group uses the ones in force at its
    // position.
    for (int i = 0; i < bar->Elements.Count();) {
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        if (kind == KindClefChange)
            clef = GetElementByte(e, 6);
        else if (kind == KindKeyChange)
            key = GetElementByte(e, 7);
        if (!IsNoteKind(kind)) {
            ++i;
            continue;
        }
        int last = i;
        // A group is a run of consecutive notes at exactly the same position.
        while (last + 1 < bar->Elements.Count() && IsNoteKind(GetElementKind(bar->Elements[last + 1]))
            && GetElementPosition(bar->Elements[last + 1]) == GetElementPosition(e))
            ++last;
        const int count = last - i + 1;
        Group(bar, i, last, clef, key, hidden);
        // Steps over the note/copy pairs that Group inserted.
        i += 2 * count;
    }
    if (hidden)
        ReportUntranscribable(0, source->BarIndex, ToneNotAvailableText, m_journal);
    // One rhythm note per position and layer.
    for (int i = bar->Elements.Count() - 1; i > 0; --i) {
        TScoreElement* later = bar->Elements[i];
        if (!IsRestOrNoteKind(GetElementKind(later)) || GetNoteHeadType(later) == 2)
            continue;
        for (int j = i - 1; j >= 0; --j) {
            TScoreElement* earlier = bar->Elements[j];
            if (IsRestOrNoteKind(GetElementKind(earlier)) && GetNoteHeadType(earlier) != 2
                && std::abs(GetElementPosition(earlier) - GetElementPosition(later)) < SamePosition
                && GetElementLayer(earlier) == GetElementLayer(later) && GetCueSize(earlier) == GetCueSize(later)) {
                DeleteElementAt(bar, i);
                break;
            }
        }
    }
    FormatBar(bar, JobFormatSet(m_job));
    bar->Header.StaffLines = 5;
    // Key byte 8 means no key, since the key byte is key + 8.
    bar->Header.Key = 8;
    bar->Header.Clef = TablatureClef;
    WriteTranscribedBar(m_job, bar, source->BarIndex, -1);
}

void TStringTranscriber::Run()
{
    // FirstBar is 1-based, and LastBar is clamped to the voice's bar count.
    TVoice* source = VoiceList().Get(m_job.SourceVoice);
    const int last = std::min(m_job.LastBar, source->Bars.Count());
    for (int i = m_job.FirstBar - 1; i < last; ++i)
        TranscribeBar(source->Bars[i]);
}

} // namespace

// Each half step adds 0.5. When twice the value modulo 14 is 5 or 13, another 0.5 is added, so one
// step from 2.0 reaches 3.0. fmod keeps the sign, hence the +14 for negative values.
double HalfStepWalk(double base, int alteration, int n)
{
    double v = base + alteration / 2.0;
    for (int i = 0; i < n; ++i) {
        v += 0.5;
        const double twice = std::fmod(2 * v, 14.0);
        const double m = twice < 0 ? twice + 14 : twice;
        if (m == 5 || m == 13)
            v += 0.5;
    }
    return v;
}

void FindStringFrets(TBar* bar, int index, int clef, const TTransformJob& job, int lowestFret,
    std::array<int, 6>& frets, int keyByte)
{
    // Every string starts at NoFret. A null bar, an index out of range, a negative lowestFret or a
    // non-note leaves them all that way.
    frets.fill(NoFret);
    if (!bar || index < 0 || index >= bar->Elements.Count() || lowestFret < 0)
        return;
    TScoreElement* note = bar->Elements[index];
    if (!IsNoteKind(GetElementKind(note)))
        return;
    const double value = NoteToneValue(note, clef, keyByte);
    for (int j = 1; j <= Strings; ++j) {
        const double base = job.StringTunings[static_cast<size_t>(j - 1)];
        // The alteration is clamped to -24..24 before halving. Each string takes the lowest fret
        // from lowestFret whose walk matches the note's tone value.
        const int alteration = std::clamp<int32_t>(job.StringTuningAlterations[static_cast<size_t>(j - 1)], -24, 24);
        for (int fret = lowestFret; fret <= HighestFret; ++fret) {
            if (SameTone(HalfStepWalk(base, alteration, fret), value)) {
                frets[static_cast<size_t>(j - 1)] = fret;
                break;
            }
        }
    }
}

void TranscribeStringTablature(TTransformJob& job, TTransJournal& journal)
{
    TStringTranscriber transcriber(job, journal);
    transcriber.Run();
}

} // namespace mvd
