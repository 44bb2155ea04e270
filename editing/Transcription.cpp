/*
 * Runs a transcription job and holds the steps the accordion engines share. TranscribeVoiceRange
 * checks the job, clamps its bar range and refuses a target past the stored-bar limit. It then
 * lets the caller act, makes a target voice if needed and hands the job to back-transcription,
 * string tablature or one of three accordion engines. The other functions prepare a copied source
 * bar, place bellows lines, compute tone values and write finished bars into the target voice.
 * Elements closer than SamePosition count as one place, and problems go to a journal kept per kind
 * and bar.
 */
#include "Transcription.h"

#include "Bar.h"
#include "FormatSet.h"
#include "Hooks.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "RecordCodecs.h"
#include "ScoreElement.h"
#include "Settings.h"
#include "ClubTablature.h"
#include "StoredBarLimit.h"
#include "StringTablature.h"
#include "StyrianTablature.h"
#include "TablatureReading.h"
#include "Work.h"
#include "WorkSaving.h"

#include <algorithm>
#include <cmath>

namespace mvd {

const char* const ToneNotAvailableText = "Ton nicht verf\xFC" "gbar";

namespace {

// Two positions closer than this count as the same place; every position comparison in this file
// uses it.
constexpr double SamePosition = 0.1;
// Semitone offset of each of the seven steps from the first step of its octave; ToneValueOfPitch
// indexes it with the step within the octave.
constexpr int LetterSemitones[7] = { 0, 2, 4, 5, 7, 9, 11 };
// Tone value within the octave of each semitone.
constexpr double SemitoneTones[12] = { 0, 0.5, 1, 1.5, 2, 3, 3.5, 4, 4.5, 5, 5.5, 6 };

// Division rounding towards minus infinity for a positive divisor, where plain / rounds towards
// zero: FloorDiv(-1, 7) = -((6 + 1) / 7) = -1 and FloorDiv(-8, 7) = -2, so a pitch below the
// reference octave lands in the octave beneath.
int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((b - 1 - a) / b);
}

// Notes and rests always stay, chord symbols also stay with keepChords, and any other kind stays
// only when a set mask bit lists it; bits 1, 2, 4, 8, 16 and 32 each choose their own kinds, and
// some kinds sit under several bits.
bool CarriedOver(int kind, int mask, bool keepChords)
{
    if (IsRestOrNoteKind(kind))
        return true;
    if (kind == KindChordSymbol && keepChords)
        return true;
    // Inclusive ranges of kinds; a single kind is written as a range of one.
    const auto in = [kind](std::initializer_list<std::pair<int, int>> ranges) {
        for (auto [low, high] : ranges)
            if (kind >= low && kind <= high)
                return true;
        return false;
    };
    if ((mask & 1) && in({ { 76, 78 }, { 91, 91 } }))
        return true;
    if ((mask & 2) && kind == KindNumbers)
        return true;
    if ((mask & 4) && in({ { 70, 71 }, { 74, 74 }, { 76, 80 }, { 83, 85 } }))
        return true;
    if ((mask & 8) && kind == KindWord)
        return true;
    if ((mask & 16) && kind == KindChordSymbol)
        return true;
    return (mask & 32) && in({ { 70, 74 }, { 79, 80 }, { 82, 90 }, { 92, 96 }, { 99, 99 }, { 101, 103 }, { 105, 105 } });
}

// Whether the type's model has its instrument (string tablatures need none).
bool HasInstrumentFor(int type, bool back, const TAccordionInstrument* steirische, const TAccordionInstrument* club,
    const TAccordionInstrument* schwyz)
{
    // Types 0 and 1 need no instrument for a forward transcription; every type outside 8 to 11 and
    // 18 to 21, back-transcribed types 0 and 1 included, needs the Steirische instrument.
    if (!back && (type == 0 || type == 1))
        return true;
    if (type >= 8 && type <= 11)
        return club != nullptr;
    if (type >= 18 && type <= 21)
        return schwyz != nullptr;
    return steirische != nullptr;
}

// Accepts every type up to 11, type 15 and types 18 to 25; 12 to 14, 16, 17 and anything above 25
// are refused.
bool IsKnownType(int type)
{
    return type <= 11 || type == 15 || (type >= 18 && type <= 25);
}

// Club and Schwyz codes pack the type with the first accompaniment value times 100: type 9 with
// value 2 gives 209. Other types from 2 on store the type and five reordered accompaniment values;
// the carry-over mask is stored for every type.
void RememberDefaults(const TTransformJob& job)
{
    const int type = job.TablatureType;
    if (type >= 8 && type <= 11) {
        Settings.DefaultTabCodeClub = type + 100 * job.Accompaniment[0];
    } else if (type >= 18 && type <= 21) {
        Settings.DefaultTabCodeSchwyz = type + 100 * job.Accompaniment[0];
    } else if (type >= 2) {
        Settings.DefaultTabCode = type;
        // The stored order is 3/4, 3/8, 2/4, 4/4, 6/8; the job's 2/4, 4/4, 3/4, 6/8, 3/8.
        Settings.DefaultBCodes = { job.Accompaniment[2], job.Accompaniment[4], job.Accompaniment[0],
            job.Accompaniment[1], job.Accompaniment[3] };
    }
    Settings.DefaultTabUmfang = job.CarryOverMask;
}

} // namespace

// Linear search for an entry of the same kind and bar; the first message is kept and later reports
// only raise its count. A new message is cut to 200 characters and the kind is stored as one byte.
void ReportUntranscribable(int kind, int bar, const std::string& message, TTransJournal& journal)
{
    for (TTransJournalEntry& entry : journal) {
        if (entry.Kind == kind && entry.Bar == bar) {
            ++entry.Count;
            return;
        }
    }
    journal.push_back({ static_cast<uint8_t>(kind), bar, 1, message.substr(0, 200) });
}

bool IsFreeOfBellowsMarkAt(const TBar* bar, double position)
{
    // Any bellows line within SamePosition counts, whatever its layer.
    for (const auto& e : bar->Elements)
        if (GetElementKind(e.get()) == KindBellowsLine && std::abs(GetElementPosition(e.get()) - position) < SamePosition)
            return false;
    return true;
}

bool HasBellowsMarkAt(const TBar* bar, double position)
{
    return !IsFreeOfBellowsMarkAt(bar, position);
}

// Byte 1 of the bellows-line defaults is read signed as the whole part and byte 2 is added in
// eighths, so bytes 0xFE and 4 give -2 + 0.5 = -1.5.
double StyrianBellowsHeight()
{
    const TParameterSet& p = ParameterSet();
    return static_cast<int8_t>(p.SymbolDefaultByte(KindBellowsLine, 1)) + p.SymbolDefaultByte(KindBellowsLine, 2) / 8.0;
}

// The bar takes ownership of the new element; the returned pointer stays usable while the bar
// keeps it.
TScoreElement* AddBellowsLine(TBar* bar, double position, double symbolPosition)
{
    TElementPtr e = NewElement();
    TScoreElement* raw = e.get();
    SetElementKind(raw, KindBellowsLine);
    SetElementPosition(raw, position);
    SetHorizontalOffset(raw, 0);
    SetElementLayer(raw, 0);
    SetElementByte(raw, 6, ParameterSet().SymbolDefaultByte(KindBellowsLine, 6));
    SetSymbolVerticalPosition(raw, symbolPosition);
    bar->Elements.Add(std::move(e));
    return raw;
}

// Only notes and rests are scanned: one at the position ends the call without a line. Otherwise
// before is the last of them in list order whose position lies earlier, and the line is added only
// when that element's position has a bellows line; with none earlier nothing is added.
void ExtendBellowsMarkAt(TBar* bar, double position)
{
    const TScoreElement* before = nullptr;
    for (const auto& e : bar->Elements) {
        const double at = GetElementPosition(e.get());
        if (!IsRestOrNoteKind(GetElementKind(e.get())))
            continue;
        if (std::abs(at - position) < SamePosition)
            return;
        if (at < position)
            before = e.get();
    }
    if (before && HasBellowsMarkAt(bar, GetElementPosition(before)))
        AddBellowsLine(bar, position, StyrianBellowsHeight());
}

// Splits the pitch into octave and step, converts to semitones with the alteration, then re-splits
// by 12 so an alteration crossing the octave moves the octave: pitch 0 with alteration -1 gives
// semitone -1, octave -1, index 11, value -7 + 6 = -1, the same as pitch -1 unaltered.
double ToneValueOfPitch(int pitch, int alteration)
{
    const int octave = FloorDiv(pitch, 7);
    const int letter = pitch - 7 * octave;
    const int semitone = 12 * octave + LetterSemitones[letter] + alteration;
    const int toneOctave = FloorDiv(semitone, 12);
    return 7 * toneOctave + SemitoneTones[semitone - 12 * toneOctave];
}

// The note's own accidental wins; without one the key supplies the alteration of the clef-adjusted
// step, with key byte 8 passed as 0.
double NoteToneValue(TScoreElement* note, int clef, int keyByte)
{
    const int pitch = ApplyClefOffset(GetPitchStep(note), clef);
    const int accidental = GetAccidental(note);
    const int alteration
        = accidental != 0 ? AlterationOfAccidental(accidental) : KeyAccidentalForStep(pitch, keyByte - 8);
    return ToneValueOfPitch(pitch, alteration);
}

std::unique_ptr<TBar> PrepareTranscriptionBar(const TTransformJob& job, TBar* source, bool keepChords)
{
    std::unique_ptr<TBar> bar = CreateBar();
    AssignBar(bar.get(), source);
    for (const auto& e : bar->Elements)
        if (IsReference(e.get()))
            SyncReferenceCopy(e.get(), source);
    // A plain note keeps the accidental an earlier note of its step set.
    for (int i = 0; i < bar->Elements.Count(); ++i) {
        TScoreElement* e = bar->Elements[i];
        const int kind = GetElementKind(e);
        if (!IsNoteKind(kind) || GetAccidental(e) != 0)
            continue;
        // Nearest earlier element of the same kind; because the outer loop runs forwards, that
        // element has already taken its own inherited accidental, so sharp, plain, plain ends as
        // three sharps.
        for (int j = i - 1; j >= 0; --j) {
            if (GetElementKind(bar->Elements[j]) == kind) {
                SetAccidental(e, GetAccidental(bar->Elements[j]));
                break;
            }
        }
    }
    bar->VoiceIndex = job.TargetVoice;
    ApplyCarryOverMask(bar.get(), job.CarryOverMask, keepChords);
    return bar;
}

void ApplyCarryOverMask(TBar* bar, int mask, bool keepChords)
{
    // Runs backwards so a deletion never shifts an index still to be visited.
    for (int i = bar->Elements.Count() - 1; i >= 0; --i)
        if (!CarriedOver(GetElementKind(bar->Elements[i]), mask, keepChords))
            DeleteElementAt(bar, i);
}

void SortBarElements(TBar* bar)
{
    bar->Elements.Sort([](TScoreElement* a, TScoreElement* b) { return CompareElements(a, b) < 0; });
}

void WriteTranscribedBar(const TTransformJob& job, TBar* finished, int sourceIndex, double position)
{
    TVoice* target = VoiceList().Get(job.TargetVoice);
    // The target index keeps the source bar's distance from the range's first bar: FirstBar 5,
    // TargetStartBar 2 and sourceIndex 6 give first 4 and index 1 + 6 - 4 = 3, the fourth bar.
    // RangeMode 1 counts from the voice's first bar.
    const int first = job.RangeMode == 1 ? 0 : std::max(1, job.FirstBar) - 1;
    const int index = std::max(1, job.TargetStartBar) - 1 + sourceIndex - first;
    // Missing target bars are made one by one from their predecessors until the index exists.
    while (target->Bars.Count() <= index)
        CreateBarFromPrevious(target, target->Bars.Count());
    TBar* bar = target->Bars[index];
    finished->VoiceIndex = job.TargetVoice;
    // A negative position replaces the whole target bar.
    if (position < 0) {
        AssignBar(bar, finished);
        return;
    }
    const auto atPosition = [position](const TElementPtr& e) {
        return std::abs(GetElementPosition(e.get()) - position) < SamePosition;
    };
    // A count time the source leaves empty keeps what the target has there.
    if (std::none_of(finished->Elements.begin(), finished->Elements.end(), atPosition))
        return;
    for (int i = bar->Elements.Count() - 1; i >= 0; --i)
        if (std::abs(GetElementPosition(bar->Elements[i]) - position) < SamePosition)
            DeleteElementAt(bar, i);
    // The new elements take fresh ids; symbols attached to a note of the
    // count time follow it, an attachment to anything else is dropped.
    std::vector<std::pair<int32_t, TScoreElement*>> added;
    for (const auto& e : finished->Elements) {
        if (std::abs(GetElementPosition(e.get()) - position) >= SamePosition)
            continue;
        TElementPtr copy = NewElement();
        copy->Packed = e->Packed;
        copy->PartnerId = e->PartnerId;
        // Pairs the source id with its copy so partner links can be remapped once every copy
        // exists; the pointer stays valid because only ownership moves into the bar.
        added.emplace_back(e->Id, copy.get());
        bar->Elements.Add(std::move(copy));
    }
    for (const auto& entry : added) {
        TScoreElement* e = entry.second;
        if (e->PartnerId == -1)
            continue;
        const auto partner = std::find_if(added.begin(), added.end(),
            [e](const std::pair<int32_t, TScoreElement*>& a) { return a.first == e->PartnerId; });
        // A partner outside the copied elements keeps its old id unless the element is an attached
        // symbol.
        if (partner != added.end()) {
            e->PartnerId = partner->second->Id;
        } else if (IsSymbolAttached(e)) {
            e->PartnerId = -1;
            SetSymbolAttached(e, false);
        }
    }
    // Copies were appended at the end, so sorting restores the order CompareElements defines.
    SortBarElements(bar);
}

void MoveAttachedMarks(TBar* bar, TScoreElement* note, int step, std::optional<int> formerStep)
{
    const double at = GetElementPosition(note);
    const int layer = GetElementLayer(note);
    for (const auto& e : bar->Elements) {
        const int kind = GetElementKind(e.get());
        // Only slur starts and ends and the kinds from KindStaccato to KindPortato are moved;
        // other elements are left alone.
        const bool mark = kind == KindSlurStart || kind == KindSlurEnd || (kind >= KindStaccato && kind <= KindPortato);
        if (mark && formerStep && GetSymbolVerticalPosition(e.get(), Cursor.CurrentLayout) != *formerStep)
            continue;
        if (mark && GetElementLayer(e.get()) == layer && std::abs(GetElementPosition(e.get()) - at) < SamePosition)
            SetSymbolVerticalPosition(e.get(), step);
    }
}

bool TranscribeVoiceRange(TTransformJob& job, const TAccordionInstrument* steirische, const TAccordionInstrument* club,
    TTransJournal& journal, double position, int forcedDirection, const TAccordionInstrument* schwyz,
    const TTransformStart& beforeFirstChange)
{
    THourglassScope hourglass;
    const int type = job.TablatureType;
    // A negative target voice passes and means a new voice made below; a target at or past the
    // voice count is refused.
    if (job.SourceVoice < 0 || job.SourceVoice >= VoiceList().Count() || job.TargetVoice >= VoiceList().Count())
        return false;
    if (!IsKnownType(type) || !HasInstrumentFor(type, job.BackTranscription, steirische, club, schwyz))
        return false;
    const int count = VoiceList().Get(job.SourceVoice)->Bars.Count();
    if (job.RangeMode == 1) {
        job.FirstBar = 1;
        job.LastBar = count;
    }
    // With no source bars both ends become 1; LastBar never lies before FirstBar.
    job.FirstBar = std::clamp(job.FirstBar, 1, std::max(1, count));
    job.LastBar = std::clamp(job.LastBar, job.FirstBar, std::max(1, count));
    // Every bar of the range is written from the target's start bar on
    // (WriteTranscribedBar).
    const TVoice* target = job.TargetVoice >= 0 ? VoiceList().Get(job.TargetVoice) : nullptr;
    // The target will hold its present count or TargetStartBar + LastBar - FirstBar bars,
    // whichever is larger: start 10 with bars 1 to 40 needs 49. Computed in 64 bits so a large
    // start bar cannot overflow.
    const int64_t bars = std::max<int64_t>(target ? target->Bars.Count() : 0,
        int64_t { std::max(1, job.TargetStartBar) } + job.LastBar - job.FirstBar);
    // Refused before any voice is inserted or any engine runs.
    if (bars > MaxStoredBars) {
        MainWindowHooks().ShowMessage(BarLimitRefusal("Transkription abgebrochen!", bars));
        return false;
    }
    CopyChosenFormatSet(job);

    // The caller's hook runs after every refusal check has passed and before a voice is inserted
    // or any engine runs.
    if (beforeFirstChange)
        beforeFirstChange(job);
    // Only a negative target reaches here; the appended voice becomes the target and the job keeps
    // its index for the caller.
    if (job.TargetVoice < 0 || job.TargetVoice >= VoiceList().Count()) {
        InsertNewVoice(VoiceList().Count());
        job.TargetVoice = VoiceList().Count() - 1;
    }
    if (job.BackTranscription) {
        BackTranscribeRange(job, steirische, club, schwyz, &journal);
        return true;
    }
    if (type == 0 || type == 1) {
        TranscribeStringTablature(job, journal);
        return true;
    }
    // Defaults are remembered for accordion transcriptions only, not for back-transcription or
    // string tablature.
    RememberDefaults(job);
    // These dereferences rely on HasInstrumentFor above having required the matching instrument.
    if (type >= 8 && type <= 11)
        TranscribeClub(job, *club, forcedDirection, journal, position);
    else if (type >= 18 && type <= 21)
        TranscribeSchwyz(job, *schwyz, forcedDirection, journal, position);
    else
        TranscribeStyrian(job, *steirische, forcedDirection, journal, position);
    return true;
}

} // namespace mvd
