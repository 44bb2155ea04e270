/*
 * Records notes played on a MIDI keyboard and writes them, one beat at a time, as 4/4 bars of the
 * cursor's voice. TRealtimeRecording collects note-ons and note-offs under its lock and fixes the
 * tempo from the dialog, from the first four notes or from the metronome. On each timer-driven
 * step, RecognizeBeat closes the current beat at the loudest note near the expected time and hands
 * the finished beat to WriteBeat. TranscribeBeat scores the beat's notes against a table of rhythm
 * patterns, turns the best fit into written values and enters them, adding a bar every fourth
 * beat. StartMidiRecording must come before the timer starts, and FinishPendingBeat writes what is
 * left after Stop.
 */
#include "RealtimeRecording.h"

#include "Bar.h"
#include "BarFormatting.h"
#include "ChangeSymbol.h"
#include "FormatSet.h"
#include "Hooks.h"
#include "NoteEntry.h"
#include "PitchArithmetic.h"
#include "ProcessState.h"
#include "SingleNotes.h"
#include "StoredBarLimit.h"
#include "SymbolEntry.h"
#include "Work.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace mvd {

namespace {

    // The score of a pattern that cannot fit; only scores below FitLimit are chosen.
    constexpr double NoFit = 10000;
    constexpr double FitLimit = 300;
    // A beat length the player's tempo may drift to, in ms: 250 to 10 a
    // minute. A main-beat note found far off would otherwise give a length
    // of 0 (a step every millisecond) or of minutes.
    constexpr int32_t ShortestBeat = 60000 / HighestRecordingTempo;
    constexpr int32_t LongestBeat = 60000 / LowestRecordingTempo;

    // Example: a tempo of 120 gives 500 ms.
    int32_t BeatLengthOf(int tempo) { return 60000 / std::clamp(tempo, LowestRecordingTempo, HighestRecordingTempo); }

    int32_t Clamp32(int64_t v)
    {
        // Elapsed times are kept in 32 bits; a difference beyond that saturates instead of
        // wrapping.
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    }

    bool IsNoteOn(uint8_t status, uint8_t velocity) { return (status & 0xF0) == 0x90 && velocity > 0; }
    bool IsNoteOff(uint8_t status, uint8_t velocity)
    {
        // A note-on with velocity 0 counts as a note-off, as MIDI allows.
        return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && velocity == 0);
    }

    // Accidental codes of the element: 2 sharp, 3 natural, 4 flat.
    int AccidentalCode(int alteration) { return alteration > 0 ? 2 : alteration < 0 ? 4 : 3; }

} // namespace

const std::array<TRhythmPattern, 8>& RhythmPatterns()
{
    // Onsets and lengths are thousandths of a beat, with onsets counted from 1. Only the first
    // Notes entries of a row are used, and rows are numbered from 1 outside this table.
    static const std::array<TRhythmPattern, 8> table = { {
        { "Viertel", 1, { 1, 0, 0, 0 }, { 1000, 0, 0, 0 } },
        { "2 Achtel", 2, { 1, 501, 0, 0 }, { 500, 500, 0, 0 } },
        { "Achtel Pause, Achtel", 1, { 501, 0, 0, 0 }, { 500, 0, 0, 0 } },
        { "Punktierte Achtel, 16tel", 2, { 1, 751, 0, 0 }, { 750, 250, 0, 0 } },
        { "4 16tel", 4, { 1, 251, 501, 751 }, { 250, 250, 250, 250 } },
        { "3 16tel, 16tel Pause", 3, { 1, 251, 501, 0 }, { 250, 250, 250, 0 } },
        { "Triole", 3, { 1, 334, 667, 0 }, { 333, 333, 333, 0 } },
        { "Halbe", 1, { 1, 0, 0, 0 }, { 2000, 0, 0, 0 } },
    } };
    return table;
}

double RhythmPatternScore(const TRhythmPattern& pattern, const std::vector<TRecordedNote>& notes, int32_t beatStart,
                          int32_t nextBeatStart, int32_t beatLength, int accuracy, int place)
{
    const int count = static_cast<int>(notes.size());
    // No notes, or fewer notes than the pattern has, can never fit.
    if (count == 0 || pattern.Notes > count)
        return NoFit;
    // A half note on the last beat would run past the bar's end.
    if (pattern.Lengths[0] == 2000 && place >= 3)
        return NoFit;
    // The accuracy divides the length mismatch, so a higher value weighs note ends less; it is
    // kept at 1 or more.
    accuracy = std::max(accuracy, 1);
    std::array<bool, 4> used {};
    double sum = 0;
    for (const TRecordedNote& note : notes) {
        int best = 0;
        double bestDistance = 0;
        // Each played note goes to the nearest onset. Example: with a 500 ms beat starting at
        // 1000, a note at 1260 lies 9.5 ms from the second onset of "2 Achtel" (1000 + 0.501 * 500
        // = 1250.5).
        for (int j = 0; j < pattern.Notes; ++j) {
            const double d = std::min(
                9999.0, std::abs(double(note.Onset) - beatStart - pattern.Onsets[size_t(j)] / 1000.0 * beatLength));
            if (j == 0 || d < bestDistance) {
                best = j;
                bestDistance = d;
            }
        }
        used[size_t(best)] = true;
        sum += bestDistance;
        // A note still held is at least as long as it has been held.
        const double wanted = pattern.Lengths[size_t(best)] / 1000.0 * (double(nextBeatStart) - beatStart);
        sum += (note.Held ? std::max(0.0, note.Length - wanted) : std::abs(wanted - note.Length)) / accuracy;
    }
    // The sum is averaged per note, so patterns with more notes are measured on the same scale.
    if (count > 1)
        sum /= count;
    // Every onset of the pattern must have drawn at least one note.
    for (int j = 0; j < pattern.Notes; ++j)
        if (!used[size_t(j)])
            return NoFit;
    return sum;
}

int ChooseRhythmPattern(const std::vector<TRecordedNote>& notes, int32_t beatStart, int32_t nextBeatStart,
                        int32_t beatLength, int accuracy, int place)
{
    // 0 stands for no score below FitLimit; otherwise the result is the 1-based row with the
    // lowest score, the first of equal scores.
    int chosen = 0;
    double lowest = FitLimit;
    const auto& table = RhythmPatterns();
    for (size_t p = 0; p < table.size(); ++p) {
        const double score = RhythmPatternScore(table[p], notes, beatStart, nextBeatStart, beatLength, accuracy, place);
        if (score < lowest) {
            lowest = score;
            chosen = int(p) + 1;
        }
    }
    return chosen;
}

void RecordedValue(int d, int& value, int& dots)
{
    // Maps thousandths of a beat to a value code, where 4 is the quarter (1000). Example: 750
    // gives 5, then b = 500 and 1.5 * b = 750 gives one dot. Lengths of 30 or less get 1.
    value = d >= 8000 ? 1 : d >= 4000 ? 2 : d >= 2000 ? 3 : d >= 1000 ? 4 : d >= 500 ? 5 : d >= 250 ? 6
        : d > 124 ? 7 : d > 61 ? 8 : d > 30 ? 9 : 1;
    const double b = 1000.0 / std::pow(2.0, value - 4);
    dots = std::abs(d - 1.5 * b) < 2 ? 1 : std::abs(d - 1.75 * b) < 2 ? 2 : std::abs(d - 1.875 * b) < 2 ? 3 : 0;
}

std::vector<TWrittenValue> BeatValues(int pattern, int place, const std::vector<uint8_t>& keys)
{
    std::vector<TWrittenValue> out;
    // Positions run at 32 units a beat from 1, so place 2 starts at 65.
    const double beatPosition = 32.0 * place + 1;
    const auto rest = [&](int g, int length) {
        TWrittenValue v;
        v.Position = std::trunc(g / 1000.0 * 32) + beatPosition;
        RecordedValue(length, v.Value, v.Dots);
        out.push_back(v);
    };
    // Pattern 0 or -1 writes one quarter rest over the whole beat.
    if (pattern <= 0 || pattern > int(RhythmPatterns().size())) {
        rest(1, 1000);
        return out;
    }
    const TRhythmPattern& p = RhythmPatterns()[size_t(pattern - 1)];
    // Places the three notes at thirds of the beat (1, 11.67 and 22.33 for place 0) as eighths
    // with tuplet 3:2.
    if (pattern == TripletPattern) {
        // Three eighths in the time of two fill the beat exactly.
        for (int j = 0; j < 3; ++j) {
            TWrittenValue v;
            v.Position = beatPosition + 32.0 * j / 3;
            v.Value = 5;
            v.TupletNumber = 3;
            v.TupletBase = 2;
            v.Key = size_t(j) < keys.size() ? keys[size_t(j)] : 60;
            out.push_back(v);
        }
        return out;
    }
    int g = 1;
    for (int j = 0; j < p.Notes; ++j) {
        const int o = p.Onsets[size_t(j)];
        const int d = p.Lengths[size_t(j)];
        // Example for "Achtel Pause, Achtel": g = 1 < 501, so a rest of 501 is written at the beat
        // start, then the eighth at beatPosition + 16.
        if (g < o)
            rest(g, o - g + 1);
        TWrittenValue v;
        v.Position = std::trunc(o / 1000.0 * 32) + beatPosition;
        RecordedValue(d, v.Value, v.Dots);
        v.Key = size_t(j) < keys.size() ? keys[size_t(j)] : 60;
        out.push_back(v);
        // The next gap is measured from the end of this note, also after a
        // leading rest.
        g = o + d;
    }
    // For "3 16tel, 16tel Pause" g ends at 751, so a rest of 250 follows; a gap of 2 or less is
    // dropped.
    if (g < 998)
        rest(g, 1000 - g + 1);
    return out;
}

namespace {

    // Appends a 4/4 bar to the voice with the clef and key of its last bar.
    TBar* AppendRecordingBar(int voiceIndex)
    {
        TVoice* voice = VoiceList().Get(voiceIndex);
        if (!voice)
            return nullptr;
        const int count = voice->Bars.Count();
        // A voice that ends in an empty bar (a new work) takes the take there.
        if (count > 0 && voice->Bars[count - 1]->Elements.Count() == 0) {
            TBarHeader& h = voice->Bars[count - 1]->Header;
            if (h.Numerator != 4 || h.Denominator != 4) {
                h.Numerator = 4;
                h.Denominator = 4;
                h.DenominatorDisplay = 4;
                h.MetreDisplay = 0;
            }
            h.NominalLength = 129;
            h.Incomplete = 0;
            return voice->Bars[count - 1];
        }
        const int index = count;
        // At the stored bar limit the bar is refused with a warning, and TranscribeBeat reports
        // BeatWithoutBar.
        if (!HasRoomForBars(voice, 1)) {
            MainWindowHooks().warnung(BarLimitRefusal("Aufnahme schreibt keine weiteren Takte!", count + 1));
            return nullptr;
        }
        const bool wasFourFour
            = index > 0 && voice->Bars[index - 1]->Header.Numerator == 4 && voice->Bars[index - 1]->Header.Denominator == 4;
        TBar* bar = CreateBarFromPrevious(voice, index);
        if (!bar)
            return nullptr;
        TBarHeader& h = bar->Header;
        h.Numerator = 4;
        h.Denominator = 4;
        h.DenominatorDisplay = 4;
        // The metre shows where it changes to 4/4.
        h.MetreDisplay = static_cast<uint8_t>(wasFourFour ? (h.MetreDisplay | 0x80) : 0);
        h.NominalLength = 129;
        h.Incomplete = 0;
        h.Volta = 0;
        h.BarNumber = NextBarNumber(voiceIndex, index, 0);
        // Each layout gets the new bar at the same index.
        for (int l = 0; l < LayoutList().Count(); ++l)
            EditingHooks().InsertBarInLayout(l, voiceIndex, index);
        return bar;
    }

    // The symbol code of the key that starts a bracket at a note.
    constexpr int BracketStartCode = 202;

    TScoreElement* WriteValue(TBar* bar, int voiceIndex, const TWrittenValue& v)
    {
        // e owns the element until the bar takes it; if Add refuses it, the element goes with e
        // and null is returned.
        TElementPtr e = NewElement();
        TScoreElement* raw = e.get();
        // The kind first: it decides where the other fields go.
        if (v.Key < 0) {
            SetElementKind(raw, KindRest);
        } else {
            SetElementKind(raw, KindFirstNote);
            SetPitchStep(raw, PitchFromInputKey(v.Key, 3));
        }
        SetElementPosition(raw, v.Position);
        SetNoteValue(raw, v.Value);
        SetDots(raw, v.Dots);
        SetElementLayer(raw, 0);
        SetRelativeWidth(raw, 10);
        if (v.TupletNumber > 1) {
            SetTupletNumber(raw, v.TupletNumber);
            SetTupletBase(raw, v.TupletBase);
        }
        // The accidental offset and the stem length are stored with a bias:
        // a new element's zero bytes would read -128 and a long stem.
        SetAccidentalOffset(raw, 0);
        if (v.Key < 0)
            SetStemLength(raw, 0);
        if (v.Key >= 0 && v.Value > 4)
            SetBeamState(raw, 1);
        if (!bar->Elements.Add(std::move(e)))
            return nullptr;
        const int index = bar->Elements.IndexOf(raw);
        // The cursor's element follows each written value.
        Cursor.Elak = index;
        if (v.Key < 0)
            return raw;
        // The accidental where the key played differs from what the key
        // signature and the bar's earlier accidentals give the step.
        int middleStep = 0;
        int wanted = -2;
        // The hook may give the accidental for the key directly; if it leaves -2, the key
        // signature's accidental for the step is used.
        MidiHooks().MidiKeyToStaffStep(v.Key, middleStep, wanted);
        if (wanted == -2) {
            int keyByte = 8;
            const int clef = GetClefAndKeyAtElement(bar, voiceIndex, index, keyByte);
            wanted = KeyAccidentalForStep(ApplyClefOffset(GetPitchStep(raw), clef), keyByte - 8);
        }
        const int inForce = GetAlterationInForce(bar, GetPitchStep(raw), v.Position);
        // Only a wanted alteration of -1, 0 or 1 is written, as a flat, natural or sharp, and the
        // space before the note is set again.
        if (inForce != wanted && wanted >= -1 && wanted <= 1) {
            SetAccidental(raw, AccidentalCode(wanted));
            SetSpaceBefore(raw, DefaultSpaceBefore(raw));
        }
        return raw;
    }

    // A tuplet gets the bracket and number the keys give it: a bracket
    // started at its first note, ended at its last and labelled with the
    // tuplet number.
    void LabelTuplet(TBar* bar, TScoreElement* first, TScoreElement* last)
    {
        if (!first || !last || first == last)
            return;
        int p = bar->Elements.IndexOf(first);
        int q = p;
        if (!EnterSymbol(bar, BracketStartCode, p, -1, q))
            return;
        TScoreElement* start = bar->Elements[p];
        // The last note's index is read after the symbol has been entered, because the bar's
        // elements may have moved.
        int end = bar->Elements.IndexOf(last);
        AttachSymbolToElement(KindBracketEnd, bar, end, -1, q);
        LabelBracketEnd(bar, start, bar->Elements[end], GetTupletNumber(first));
    }

    void RefreshBar(TBar* bar)
    {
        // Formats with the stored codes of format set one up to the first 0, adds code 8 if it is
        // absent, then lays out the bar again.
        TFormatSet set = FormatSetByNumber(ParameterSet(), FormatSetOne);
        std::vector<int> codes;
        for (size_t i = 0; i < size_t(FormatSetCodesSize) && set.Stored[i] != 0; ++i)
            codes.push_back(set.Stored[i]);
        if (std::find(codes.begin(), codes.end(), 8) == codes.end())
            codes.push_back(8);
        set.SetCodes(codes);
        FormatBar(bar, set);
        MainWindowHooks().RelayoutBar(bar->BarIndex);
    }

} // namespace

int TranscribeBeat(const TBeatTake& beat, int accuracy)
{
    // The beat goes into the voice Stiak and the bar Taak of the cursor.
    const int voiceIndex = Cursor.Stiak;
    TVoice* voice = VoiceList().Get(voiceIndex);
    if (!voice || beat.Number < 1)
        return 0;
    // place is the beat's index 0..3 in its bar; beats 1, 5, 9 and so on open a new bar.
    const int place = (beat.Number - 1) % 4;
    if (place == 0) {
        if (!AppendRecordingBar(voiceIndex))
            return BeatWithoutBar;
        Cursor.Taak = voice->Bars.Count() - 1;
        Cursor.Elak = -1;
    }
    TBar* bar = GetBar(voiceIndex, Cursor.Taak);
    if (!bar || bar == EmptyBar)
        return 0;
    int pattern = -1;
    if (!beat.Notes.empty()) {
        pattern = ChooseRhythmPattern(beat.Notes, beat.Start, beat.NextStart, beat.Length, accuracy, place);
        // If no pattern fits the played notes, nothing is written and 0 is returned.
        if (pattern == 0)
            return 0;
    } else {
        // A half note written on the beat before covers this one.
        const double beatPosition = 32.0 * place + 1;
        // An empty beat inside a note or rest of layer 0 that reaches more than half a unit past
        // the beat start returns -1 and writes nothing.
        for (const TElementPtr& element : bar->Elements)
            if (TScoreElement* e = element.get(); IsRestOrNoteKind(GetElementKind(e)) && GetElementLayer(e) == 0
                && GetElementPosition(e) < beatPosition
                && GetElementPosition(e) + GetElementDuration(e) > beatPosition + 0.5)
                return -1;
    }
    std::vector<uint8_t> keys;
    for (const TRecordedNote& n : beat.Notes)
        keys.push_back(n.Key);
    std::vector<TScoreElement*> tuplet;
    // Tuplet notes are gathered so that they can be bracketed once all of them are written.
    for (const TWrittenValue& v : BeatValues(pattern, place, keys)) {
        TScoreElement* e = WriteValue(bar, voiceIndex, v);
        if (e && v.TupletNumber > 1)
            tuplet.push_back(e);
    }
    if (!tuplet.empty())
        LabelTuplet(bar, tuplet.front(), tuplet.back());
    RefreshBar(bar);
    // Returns the pattern's row, or -1 for a beat written as a rest.
    return pattern;
}

// ---- the recording ----------------------------------------------------

TRecordingHooks& RecordingHooks()
{
    static TRecordingHooks hooks;
    return hooks;
}

TRealtimeRecording::TRealtimeRecording()
{
    // The default consumer of finished beats: after a BeatWithoutBar result, every later beat is
    // dropped.
    WriteBeat = [this](const TBeatTake& beat) {
        if (BarsRefused)
            return;
        const int pattern = TranscribeBeat(beat, Settings.NoteEndAccuracy);
        BarsRefused = pattern == BeatWithoutBar;
        if (pattern > 0)
            ShowStatus(3, std::to_string(pattern));
    };
    // Beat numbers start at 1, so beats 0 and 1 exist from the start.
    Beats.resize(2);
}

TRealtimeRecording::~TRealtimeRecording() { StopMidiTimer(); }

void TRealtimeRecording::SetClock(TMidiClock* clock, bool manualTimer)
{
    // The timer thread is stopped before the clock it reads is replaced; a null clock selects the
    // steady clock.
    StopMidiTimer();
    Clock = clock ? clock : &SteadyClock;
    ManualTimer = manualTimer;
}

int32_t TRealtimeRecording::Elapsed() { return Clamp32(Clock->NowMs() - StartTime.load()); }

TRecordedBeat& TRealtimeRecording::BeatRef(int n)
{
    if (n < 0)
        n = 0;
    // Grows to at least n + 1, doubling; a negative n reads beat 0. A returned reference stays
    // valid only until the next growth.
    if (size_t(n) >= Beats.size())
        Beats.resize(std::max(size_t(n) + 1, Beats.size() * 2));
    return Beats[size_t(n)];
}

void TRealtimeRecording::StartMidiRecording(bool fromAction)
{
    std::lock_guard<std::mutex> g(*Lock);
    Recorded.clear();
    Recorded.reserve(4096);
    Open.clear();
    Beats.assign(2, TRecordedBeat());
    Take = std::make_unique<TMidiTrackStream>();
    StartTime = Clock->NowMs();
    StepPending = false;
    // The settings are clamped once here, so beat lengths, the accuracy divisor and the beat
    // window stay in range for the whole take.
    Settings.Tempo = std::clamp(Settings.Tempo, LowestRecordingTempo, HighestRecordingTempo);
    Settings.NoteEndAccuracy = std::max(Settings.NoteEndAccuracy, 1);
    Settings.MainBeatDelta = std::max(Settings.MainBeatDelta, 0);
    CurrentTempo = Settings.Tempo;
    Length = BeatLengthOf(CurrentTempo);
    CurrentBeat = 1;
    ExpectedNext = 1;
    LastClickBeat = -1;
    // A start from the action waits for the first note or for tempo detection to fix beat 1; any
    // other start counts the tempo as known from the start.
    Known = !fromAction;
    BarsRefused = false;
}

bool TRealtimeRecording::StartMidiTimer()
{
    StopMidiTimer();
    StopRequested = false;
    Running = true;
    // With a manual timer the caller drives TimerProcedure and no thread is started.
    if (ManualTimer)
        return true;
    try {
        Thread = std::thread([this] { ThreadLoop(); });
    } catch (const std::system_error&) {
        Running = false;
        return false;
    }
    return true;
}

void TRealtimeRecording::StopMidiTimer()
{
    // The flag is set before the join, so the loop ends after its current sleep.
    StopRequested = true;
    if (Thread.joinable())
        Thread.join();
    Running = false;
}

void TRealtimeRecording::ThreadLoop()
{
    // Absolute deadlines every millisecond: a late wake-up is made up by
    // the next, and the tick counter is the clock's own time, so nothing
    // drifts. A click falling between two deadlines is woken for itself.
    Priority = BoostPriority ? RaiseThreadPriority() : PriorityNormal;
    const auto nanos = [](const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
    timespec grid {};
    clock_gettime(CLOCK_MONOTONIC, &grid);
    while (!StopRequested) {
        TimerProcedure();
        int64_t target = nanos(grid) + 1000000;
        bool onGrid = true;
        if (Settings.Metronome && Clock == &SteadyClock) {
            // The next click's time in nanoseconds: the start plus one beat length for each click
            // already given.
            const int64_t click = (StartTime.load() + (LastClickBeat + 1) * int64_t(std::max<int32_t>(Length.load(), 1)))
                * 1000000;
            // An earlier click replaces only this wake-up; grid keeps its whole-millisecond steps.
            if (click < target) {
                target = click;
                onGrid = false;
            }
        }
        const timespec wake { time_t(target / 1000000000), long(target % 1000000000) };
        // Sleeps again when a signal interrupts the sleep.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
        if (onGrid)
            grid = wake;
    }
}

void TRealtimeRecording::TimerProcedure()
{
    if (!Running)
        return;
    const int32_t tick = Elapsed();
    const int32_t length = std::max<int32_t>(Length.load(), 1);
    if (Settings.Metronome) {
        // A click for every beat boundary passed since the last tick; the
        // first of every four is the bar's.
        const int64_t beat = tick < 0 ? -1 : tick / length;
        if (beat > LastClickBeat) {
            LastClickBeat = beat;
            Click(beat % 4 == 0 ? FirstClickSound : ClickSound, ClickVolume);
        }
        return;
    }
    // Once the expected time plus the beat window has passed, one HandStep is called; StepPending
    // blocks further calls until RecognizeBeat clears it.
    if (Known && !StepPending && int64_t(ExpectedNext.load()) + Settings.MainBeatDelta < tick) {
        StepPending = true;
        HandStep();
    }
}

void TRealtimeRecording::RecordInput(uint8_t status, uint8_t data1, uint8_t data2)
{
    std::lock_guard<std::mutex> g(*Lock);
    RecordMidiInputEvent(status, data1, data2);
}

void TRealtimeRecording::RecordMidiInputEvent(uint8_t status, uint8_t data1, uint8_t data2)
{
    const int32_t now = Elapsed();
    // Raw events go into the take only while it has room; an insert that throws is ignored, and
    // the note is still recorded.
    if (Take && Take->Count() < Take->Capacity()) {
        try {
            Take->InsertEvent(std::max(now, 0), TEventData { status, data1, data2, nullptr }, 0);
        } catch (const std::exception&) {
        }
    }
    if (IsNoteOn(status, data2)) {
        // A second note-on for a key still open ends the first note and starts no new one.
        if (std::any_of(Open.begin(), Open.end(), [&](const TOpenNote& o) { return o.Key == data1; })) {
            CloseNote(data1, 0, now);
            return;
        }
        TRecordedNote note;
        note.Key = data1 & 0x7F;
        note.Onset = now;
        note.Velocity = data2;
        const int32_t index = static_cast<int32_t>(Recorded.size());
        if (!Known && !Settings.DetectTempo && !Settings.Metronome) {
            // Without detection the first note played starts beat 1 at the
            // dialog's tempo.
            BeatRef(1).Start = now;
            ExpectedNext = now + Length.load();
            Known = true;
        }
        if (Known) {
            note.Beat = CurrentBeat;
            TRecordedBeat& beat = BeatRef(CurrentBeat);
            if (beat.FirstNote < 0)
                beat.FirstNote = index;
            beat.LastNote = index;
        }
        Recorded.push_back(note);
        Open.push_back({ index, note.Key });
        // Detection runs on every note from the fourth until it succeeds.
        if (!Known && Settings.DetectTempo && Recorded.size() >= 4)
            DetectTempoFromFirstNotes();
    } else if (IsNoteOff(status, data2)) {
        CloseNote(data1, data2, now);
    }
}

void TRealtimeRecording::CloseNote(uint8_t key, uint8_t releaseVelocity, int32_t now)
{
    // Searching from the end closes the latest press of the key; a key that is not open is
    // ignored.
    for (size_t i = Open.size(); i-- > 0;)
        if (Open[i].Key == (key & 0x7F)) {
            TRecordedNote& note = Recorded[size_t(Open[i].Index)];
            note.ReleaseVelocity = releaseVelocity;
            note.Length = std::max(now - note.Onset, 0);
            Open.erase(Open.begin() + std::ptrdiff_t(i));
            return;
        }
}

void TRealtimeRecording::DetectTempoFromFirstNotes()
{
    // The latest four notes: a count-in struck as one chord gives no
    // spread, and the next notes are tried instead.
    const size_t n = Recorded.size();
    // Four onsets span three beats. Example: onsets 0, 500, 1000, 1500 give 500 ms and tempo 120;
    // beat 1 then starts at 2000, and the next beat is expected at 2500.
    const int32_t spread = Recorded[n - 1].Onset - Recorded[n - 4].Onset;
    if (spread <= 0)
        return;
    CurrentTempo = static_cast<int>(
        std::clamp<int64_t>(int64_t(60000.0 / (spread / 3.0)), LowestRecordingTempo, HighestRecordingTempo));
    Length = BeatLengthOf(CurrentTempo);
    BeatRef(1).Start = Recorded[n - 1].Onset + Length.load();
    ExpectedNext = BeatRef(1).Start + Length.load();
    Known = true;
}

TBeatTake TRealtimeRecording::TakeBeat(int n, int32_t nextStart)
{
    TBeatTake take;
    const TRecordedBeat& beat = BeatRef(n);
    take.Number = n;
    take.Start = beat.Start;
    take.NextStart = nextStart;
    take.Length = Length.load();
    if (beat.FirstNote >= 0)
        for (int32_t i = beat.FirstNote; i <= beat.LastNote && size_t(i) < Recorded.size(); ++i)
            take.Notes.push_back(Recorded[size_t(i)]);
    // The open notes are the keys held: at most one per key.
    for (const TOpenNote& open : Open)
        if (open.Index >= beat.FirstNote && open.Index <= beat.LastNote && beat.FirstNote >= 0) {
            // A held note gets the time held so far as its length, which RhythmPatternScore treats
            // as a lower bound.
            TRecordedNote& note = take.Notes[size_t(open.Index - beat.FirstNote)];
            note.Held = true;
            note.Length = std::max(Elapsed() - note.Onset, 0);
        }
    return take;
}

void TRealtimeRecording::RecognizeBeat()
{
    std::vector<std::pair<int, std::string>> panels;
    TBeatTake finished;
    {
        std::lock_guard<std::mutex> g(*Lock);
        const int32_t expected = ExpectedNext.load();
        panels.emplace_back(1, std::to_string(CurrentBeat) + " " + std::to_string(expected));
        // The loudest note near the expected beat, the earliest of equals;
        // the search stops at its window, whatever the take holds.
        int found = -1;
        // Walks back from the latest note while onsets lie no more than MainBeatDelta before the
        // expected time; with >=, the earliest of equally loud notes wins.
        for (size_t i = Recorded.size(); i-- > 0 && Recorded[i].Onset >= expected - Settings.MainBeatDelta;)
            if (found < 0 || Recorded[i].Velocity >= Recorded[size_t(found)].Velocity)
                found = int(i);
        const int previous = CurrentBeat;
        const int n = previous + 1;
        TRecordedBeat& now = BeatRef(n);
        // No note is near, so the new beat is a rest at the expected time, and every note so far
        // stays with the previous beat.
        if (found < 0) {
            BeatRef(previous).LastNote = int32_t(Recorded.size()) - 1;
            now = TRecordedBeat();
            now.Start = expected;
            panels.emplace_back(0, "P" + std::to_string(n));
            if (n == 1)
                Length = BeatLengthOf(CurrentTempo);
        } else {
            BeatRef(previous).LastNote = found - 1;
            TRecordedBeat& fresh = BeatRef(n);
            fresh.Start = Recorded[size_t(found)].Onset;
            fresh.FirstNote = found;
            fresh.LastNote = int32_t(Recorded.size()) - 1;
            for (size_t i = size_t(found); i < Recorded.size(); ++i)
                Recorded[i].Beat = n;
            panels.emplace_back(0, "N" + std::to_string(n));
            // Beats 1 and 2 keep the tempo's length; after that, the length is the distance
            // between the last two found starts, clamped. Example: starts 2000 and 2480 give 480.
            Length = n < 3 ? BeatLengthOf(CurrentTempo)
                           : std::clamp(fresh.Start - BeatRef(n - 1).Start, ShortestBeat, LongestBeat);
        }
        CurrentBeat = n;
        panels.emplace_back(2, std::to_string(Length.load()));
        // The next expected time steps on from the expected start, not from the found one.
        ExpectedNext = expected + Length.load();
        if (n > 1)
            finished = TakeBeat(n - 1, BeatRef(n).Start);
    }
    // Status and writing happen outside the lock.
    for (const auto& [panel, text] : panels)
        ShowStatus(panel, text);
    if (finished.Number > 0)
        WriteBeat(finished);
    StepPending = false;
}

void TRealtimeRecording::FinishPendingBeat()
{
    // Beats that began before Stop but were not recognised yet come first.
    for (;;) {
        bool begun = false;
        {
            std::lock_guard<std::mutex> g(*Lock);
            if (!Known)
                return;
            // The next beat has begun when its time has passed and a note
            // near it was played.
            const int32_t expected = ExpectedNext.load();
            begun = Elapsed() > expected && !Recorded.empty()
                && Recorded.back().Onset >= expected - Settings.MainBeatDelta;
        }
        if (!begun)
            break;
        RecognizeBeat();
    }
    TBeatTake last;
    {
        std::lock_guard<std::mutex> g(*Lock);
        const int32_t now = Elapsed();
        // Keys still held end with the recording.
        while (!Open.empty())
            CloseNote(Open.back().Key, 0, now);
        TRecordedBeat& beat = BeatRef(CurrentBeat);
        // A beat that has not begun is not written.
        if (beat.FirstNote < 0 && beat.Start >= now)
            return;
        if (beat.FirstNote >= 0)
            beat.LastNote = int32_t(Recorded.size()) - 1;
        // The last beat ends one beat length after its start.
        last = TakeBeat(CurrentBeat, beat.Start + Length.load());
        // The beat is written once.
        Known = false;
    }
    WriteBeat(last);
}

std::vector<TRecordedNote> TRealtimeRecording::Notes()
{
    std::lock_guard<std::mutex> g(*Lock);
    // Returns a copy taken under the lock.
    return Recorded;
}

int TRealtimeRecording::BeatNumber()
{
    std::lock_guard<std::mutex> g(*Lock);
    return CurrentBeat;
}

// These atomic fields are read without the lock.
int32_t TRealtimeRecording::ExpectedNextBeat() { return ExpectedNext.load(); }
int32_t TRealtimeRecording::BeatLength() { return Length.load(); }
bool TRealtimeRecording::TempoKnown() { return Known.load(); }

int TRealtimeRecording::Tempo()
{
    std::lock_guard<std::mutex> g(*Lock);
    return CurrentTempo;
}

TRecordedBeat TRealtimeRecording::Beat(int n)
{
    std::lock_guard<std::mutex> g(*Lock);
    return BeatRef(n);
}

int TRealtimeRecording::TakeEventCount()
{
    std::lock_guard<std::mutex> g(*Lock);
    return Take ? Take->Count() : 0;
}

} // namespace mvd
