// Real-time recording from a MIDI keyboard: every note played with its
// onset, length and velocity; the metronome; beat recognition, which finds
// the note that marks each beat and follows the player's tempo; and the
// transcription of each finished beat into the current voice by matching
// its notes against a table of rhythm patterns.
//
// Three threads meet here. The input thread records notes
// (RecordMidiInputEvent, under the lock the input handler holds), the timer
// thread counts milliseconds, clicks the metronome and hands a recognition
// step to the main thread, and the main thread runs that step
// (RecognizeBeat), which copies what it reads under the same lock and
// writes the finished beat into the work outside it.
#pragma once

#include "MidiPlayer.h"
#include "MidiTrackStream.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mvd {

class TMidiSystem;

struct TRecordedNote {
    uint8_t Key = 0;
    int32_t Onset = 0;  // ms since the recording started
    int32_t Length = 0; // ms; 0 while held
    uint8_t Velocity = 0;
    uint8_t ReleaseVelocity = 0;
    int32_t Beat = 0;   // 0: before the tempo was known
    // In a beat taken for transcription: still held, Length is the time
    // held so far.
    bool Held = false;
};

struct TOpenNote {
    int32_t Index = 0; // in the recorded-note list
    uint8_t Key = 0;
};

struct TRecordedBeat {
    int32_t Start = 0;
    int32_t FirstNote = -1; // -1: no notes
    int32_t LastNote = -1;
};

// Onsets and lengths in thousandths of a beat, onsets counted from 1.
struct TRhythmPattern {
    const char* Name;
    int Notes;
    std::array<int, 4> Onsets;
    std::array<int, 4> Lengths;
};
const std::array<TRhythmPattern, 8>& RhythmPatterns();
constexpr int TripletPattern = 7;
constexpr int HalfPattern = 8;

// The settings the recording dialog collects.
struct TRecordingSettings {
    bool Metronome = false;
    int Tempo = 60; // beats a minute, 10..250
    bool DetectTempo = true;
    int MainBeatDelta = 200;  // ms
    int NoteEndAccuracy = 10; // divisor, at least 1
};
constexpr int LowestRecordingTempo = 10;
constexpr int HighestRecordingTempo = 250;

// Score of a pattern against the notes of a beat (lower is better; 10000:
// does not fit). place is the beat's place in its four-beat bar.
double RhythmPatternScore(const TRhythmPattern& pattern, const std::vector<TRecordedNote>& notes, int32_t beatStart,
                          int32_t nextBeatStart, int32_t beatLength, int accuracy, int place);
// The best pattern (1..8) scoring below 300, else 0.
int ChooseRhythmPattern(const std::vector<TRecordedNote>& notes, int32_t beatStart, int32_t nextBeatStart,
                        int32_t beatLength, int accuracy, int place);

// One rest or note a beat writes: position in its bar (1-based, a quarter
// is 32), value code, dots, tuplet, key (-1 for a rest).
struct TWrittenValue {
    double Position = 1;
    int Value = 4;
    int Dots = 0;
    int TupletNumber = 0;
    int TupletBase = 0;
    int Key = -1;
};
// Value code and dots of a length in thousandths of a beat.
void RecordedValue(int thousandths, int& value, int& dots);
// What a beat at place (0..3) writes with the pattern (0: an empty beat,
// a quarter rest) and the keys of its notes in the order played.
std::vector<TWrittenValue> BeatValues(int pattern, int place, const std::vector<uint8_t>& keys);

// A finished beat as the transcription takes it.
struct TBeatTake {
    int Number = 0; // counted from 1
    int32_t Start = 0;
    int32_t NextStart = 0;
    int32_t Length = 0;
    std::vector<TRecordedNote> Notes;
};

// Writes the beat into the current voice of the active work: beat 1, 5,
// 9, ... first append a 4/4 bar; the bar is formatted and laid out again.
// Returns the pattern chosen (0 none, -1 an empty beat), or BeatWithoutBar
// when the beat's bar was refused: the voice holds as many bars as a work
// file stores (the status line says so).
inline constexpr int BeatWithoutBar = -2;
int TranscribeBeat(const TBeatTake& beat, int accuracy);

// The recording dialog, which the MIDI dialogs fill at program start:
// shows the settings and takes them back; false when cancelled. Neutral:
// false.
struct TRecordingHooks {
    std::function<bool(TRecordingSettings& settings)> ShowRecordingDialog = [](TRecordingSettings&) { return false; };
};
TRecordingHooks& RecordingHooks();

class TRealtimeRecording {
public:
    TRealtimeRecording();
    ~TRealtimeRecording();
    TRealtimeRecording(const TRealtimeRecording&) = delete;
    TRealtimeRecording& operator=(const TRealtimeRecording&) = delete;

    TRecordingSettings Settings;
    // The lock RecordMidiInputEvent runs under; the input handler's.
    std::mutex* Lock = &OwnLock;
    // Clicks of the metronome; neutral: nothing.
    std::function<void(int sound, int volume)> Click = [](int, int) {};
    // Metronome sounds and volume of the MIDI set-up.
    int FirstClickSound = 0;
    int ClickSound = 0;
    int ClickVolume = 100;
    // Hands a recognition step to the main thread (called on the timer's
    // thread); the main thread then calls RecognizeBeat. Neutral: nothing.
    std::function<void()> HandStep = [] {};
    // Status panels 0..3 (main thread). Neutral: nothing.
    std::function<void(int panel, const std::string& text)> ShowStatus = [](int, const std::string&) {};
    // Writes a finished beat (main thread); by default TranscribeBeat.
    std::function<void(const TBeatTake& beat)> WriteBeat;

    // The timer's thread asks for real-time scheduling as the player's does.
    bool BoostPriority = false;
    TPlayerPriority PriorityObtained() const { return TPlayerPriority(Priority.load()); }

    // Replaces the clock; with manualTimer no thread runs and the caller
    // calls TimerProcedure once a millisecond.
    void SetClock(TMidiClock* clock, bool manualTimer);

    // Empties the lists; fromAction: the tempo is not known yet (taken from
    // the first notes or from the first note played).
    void StartMidiRecording(bool fromAction);
    // False when the timer thread cannot be started.
    bool StartMidiTimer();
    void StopMidiTimer();
    bool TimerRunning() const { return Running; }
    // The clock's time (ms) at which the recording started.
    int64_t StartMs() const { return StartTime.load(); }
    // One millisecond of the timer.
    void TimerProcedure();

    // The caller holds *Lock.
    void RecordMidiInputEvent(uint8_t status, uint8_t data1, uint8_t data2);
    // Takes *Lock itself.
    void RecordInput(uint8_t status, uint8_t data1, uint8_t data2);

    // Main thread: one recognition step, writing the beat it finishes.
    void RecognizeBeat();
    // Main thread, after Stop: the beat in progress is recognised and
    // written, so the last beat played is not lost.
    void FinishPendingBeat();

    // Copies for tests and status.
    std::vector<TRecordedNote> Notes();
    int BeatNumber();
    int32_t ExpectedNextBeat();
    int32_t BeatLength();
    bool TempoKnown();
    int Tempo();
    TRecordedBeat Beat(int n);
    int TakeEventCount();

private:
    void DetectTempoFromFirstNotes();
    void CloseNote(uint8_t key, uint8_t releaseVelocity, int32_t now);
    int32_t Elapsed();
    void ThreadLoop();
    TRecordedBeat& BeatRef(int n);
    // Under *Lock: the beat as the transcription takes it.
    TBeatTake TakeBeat(int n, int32_t nextStart);

    std::mutex OwnLock;
    TSteadyMidiClock SteadyClock;
    TMidiClock* Clock = &SteadyClock;
    bool ManualTimer = false;
    std::thread Thread;
    std::atomic<bool> Running { false };
    std::atomic<bool> StopRequested { false };
    std::atomic<int> Priority { PriorityNormal };

    // Under *Lock.
    std::vector<TRecordedNote> Recorded;
    std::vector<TOpenNote> Open;
    std::vector<TRecordedBeat> Beats;
    int CurrentTempo = 60;
    int CurrentBeat = 1;
    std::unique_ptr<TMidiTrackStream> Take;

    // Read by the timer thread.
    std::atomic<int64_t> StartTime { 0 };
    std::atomic<int32_t> ExpectedNext { 1 };
    std::atomic<int32_t> Length { 1000 };
    std::atomic<bool> Known { false };
    std::atomic<bool> StepPending { false };
    int64_t LastClickBeat = -1; // timer thread only
    // Main thread: once a beat found no bar, the beats after it are not
    // written (they would land in the bar before).
    bool BarsRefused = false;
};

} // namespace mvd
