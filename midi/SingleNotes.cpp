/*
 * Sounds single notes (step entry, bar gong, memory signal) through the system's second MIDI data
 * and first player by inserting a note-on and a note-off into track 0 just ahead of the player's
 * position. When the player is idle, the data is first cleared to one bare track, so that ticks
 * count as milliseconds. PlayVoiceNote derives the key from a score element, and negative keys
 * select percussion. MidiKeyToStaffStep spells a key as a staff step and an accidental for a
 * key-signature code. InstallMidiHooks routes the program's hooks through ProgramSystem, so they
 * do nothing until SetProgramMidiSystem is called.
 */
#include "SingleNotes.h"

#include "Bar.h"
#include "Hooks.h"
#include "MidiSystem.h"
#include "PlaybackDirectives.h"
#include "PlaybackKeys.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "Transposition.h"
#include "Voice.h"
#include "Work.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace mvd {

namespace {

    using DataGuard = std::lock_guard<std::recursive_mutex>;

    // Set while a note is being started; the metronome's timer thread
    // calls in as well as the main thread.
    std::atomic<bool> Sounding { false };
    // The system the installed hooks use; atomic because the metronome's timer thread also reads
    // it.
    std::atomic<TMidiSystem*> ProgramSystem { nullptr };

    constexpr int FreeChannel = -1;
    // Keeps channel 9 from ever being chosen for a program.
    constexpr int PercussionHeld = 500;
    // With a quarter of a second at 1000 ticks, a tick is a millisecond.
    constexpr uint8_t IdleTempo[3] = { 0x0F, 0x42, 0x40 };

    // Only the scope that flips Sounding from false enters; a call that overlaps it sees Entered
    // false and plays nothing, and only the entering scope clears the flag again.
    class TSoundingScope {
    public:
        TSoundingScope()
            : Entered(!Sounding.exchange(true))
        {
        }
        ~TSoundingScope()
        {
            if (Entered)
                Sounding = false;
        }
        TSoundingScope(const TSoundingScope&) = delete;
        TSoundingScope& operator=(const TSoundingScope&) = delete;
        const bool Entered;
    };

    // Clears what earlier notes left, so that the new one plays at once and
    // its length counts in milliseconds.
    void PrepareIdleData(TMidiData& data)
    {
        DataGuard g(data.Lock());
        if (data.GetTrackCount() == 0) {
            data.StartEmpty();
            data.AddTrack(0);
        }
        data.SetPPQN(1000);
        // Tempo events are deleted backwards so that deleting one does not shift those still to be
        // checked; exactly one tempo then remains, at tick 0.
        for (int i = 0; i < data.GetTrackCount(); ++i)
            data.RemoveNonMetaEvents(i);
        TMidiTrackStream* track = data.GetTrack(0);
        for (int i = track->Count() - 1; i >= 0; --i)
            if (track->GetEvent(i)->IsMeta(0x51))
                track->DeleteEvent(i);
        track->InsertMetaEvent(0, 0x51, 3, IdleTempo);
    }

    // When the player is playing, the latest program change per channel in track order fills the
    // table. A channel already on the program is reused without a change; otherwise the first free
    // channel is taken, and 15 when none is free. Channel 9 holds 500, which never equals a
    // program of 0..127. Example: changes put 5 on channel 0 and 40 on channel 1; wanted 40 gives
    // channel 1 without a change, and wanted 7 gives channel 2 with one.
    int ChooseChannel(const TMidiTrackStream& track, int program, bool playing, bool& needsProgramChange)
    {
        std::array<int, 16> channels;
        channels.fill(FreeChannel);
        channels[9] = PercussionHeld;
        if (playing)
            for (int i = 0; i < track.Count(); ++i) {
                const TMidiEventRecord* r = track.GetEvent(i);
                if ((r->Status & 0xF0) == 0xC0)
                    channels[size_t(r->Status & 0x0F)] = r->Data1;
            }
        needsProgramChange = false;
        for (int c = 0; c < 16; ++c)
            if (channels[size_t(c)] == program)
                return c;
        needsProgramChange = true;
        for (int c = 0; c < 16; ++c)
            if (channels[size_t(c)] == FreeChannel)
                return c;
        return 15;
    }

} // namespace

// A negative key is percussion and is played as key 34 - key on status 0x99: key -1 gives 35.
// Length is in ticks, which are milliseconds once the idle data is prepared.
void PlayMidiNote(TMidiSystem& system, int program, int key, int velocityPlusOne, int length, bool stopFirst)
{
    if (system.MidiDisabled)
        return;
    TSoundingScope scope;
    if (!scope.Entered)
        return;
    TMidiData& data = system.MidiData2;
    TMidiPlayer& player = system.MidiPlayer1;
    try {
        if (stopFirst)
            player.Stop();
        const bool playing = player.Play();
        // When idle, the data is emptied and the player rewound, so the new note starts near
        // position 0 instead of behind leftover events.
        if (!playing) {
            player.Stop();
            PrepareIdleData(data);
            player.Rewind();
        }
        // The player's step takes its own lock before the data's: its
        // position is read before the data lock is taken.
        const int64_t tick = int64_t(player.Position()) + 1;
        const int64_t percussionKey = 34 - int64_t(key);
        // The min with 128 keeps the value in int range; a percussion key that IsMidiDataByte
        // rejects is dropped silently.
        if (key < 0 && !IsMidiDataByte(int(std::min<int64_t>(percussionKey, 128))))
            return;
        const uint8_t noteKey = key < 0 ? uint8_t(percussionKey) : uint8_t(FoldMidiKey(key));
        {
            DataGuard g(data.Lock());
            TMidiTrackStream* track = data.GetTrack(0);
            if (!track)
                return;
            bool programChange = false;
            const int wanted = std::clamp(program, 0, 127);
            const int channel = ChooseChannel(*track, wanted, playing, programChange);
            if (programChange)
                track->InsertEvent(PlaybackTick(tick), TEventData { uint8_t(0xC0 | channel), uint8_t(wanted), 0, nullptr }, 0);
            const uint8_t status = key < 0 ? uint8_t(0x99) : uint8_t(0x90 | channel);
            const int at = track->InsertEvent(PlaybackTick(tick),
                TEventData { status, noteKey, NoteOnVelocity(velocityPlusOne - 1), nullptr }, 0);
            // An earlier stroke of the key would end this one early.
            for (int i = at + 1; i < track->Count(); ++i) {
                const TMidiEventRecord* r = track->GetEvent(i);
                if (r->Status == status && r->Data1 == noteKey && r->Data2 == 0) {
                    track->DeleteEvent(i);
                    break;
                }
            }
            // max keeps a zero or negative length at one tick, so the note-off never shares the
            // note-on's tick.
            track->InsertEvent(PlaybackTick(tick + std::max(length, 1)), TEventData { status, noteKey, 0, nullptr }, 0);
        }
        TTrackOutputs& outputs = system.TrackOutputs1;
        if (outputs.MidiData() != &data)
            outputs.SetMidiData(&data);
        // When the data was just rebuilt with a different track count, the outputs are switched
        // off before being switched on again.
        if (!playing && outputs.GetCount() != data.GetTrackCount())
            outputs.SetActive(false);
        outputs.SetActive(true);
        if (player.TrackOutputs() != &outputs)
            player.SetTrackOutputs(&outputs);
        player.SetPlay(true);
    } catch (const std::exception&) {
        // A note that cannot sound (no port, full track) is simply not heard.
    }
}

// The bar is copied, so that transposition and accidental tracking never alter the score. Nothing
// sounds for an index outside the bar or for an element that is not a note.
void PlayVoiceNote(TMidiSystem& system, int voice, int bar, int element)
{
    if (system.MidiDisabled)
        return;
    TBar* model = GetBar(voice, bar);
    if (element < 0 || element >= model->Elements.Count() || !IsNoteKind(GetElementKind(model->Elements[element])))
        return;
    auto copy = CreateBar();
    AssignBarContent(copy.get(), model);
    copy->VoiceIndex = voice;
    copy->BarIndex = bar;
    if (model->Header.TranspositionKey != 0)
        TransposeBar(copy.get(), 0, model->Header.TranspositionFlags, 0, 224);
    const bool keepAccidentals = WorkHeader().AccidentalsRestOfBar != 0;
    THeldAccidentals held {};
    // Earlier visible, non-cue notes up to the element record their accidentals, so an accidental
    // earlier in the bar changes this note's key. This happens only when that header bit is clear.
    if (keepAccidentals && (WorkHeader().HeaderValues[15] & 0x80) == 0)
        for (int i = 0; i <= element && i < copy->Elements.Count(); ++i) {
            TScoreElement* e = copy->Elements[i];
            if (IsNoteKind(GetElementKind(e)) && !GetCueSize(e) && !IsInvisible(e))
                HoldAccidental(copy.get(), voice, i, held);
        }
    int key = GetNoteMidiKey(copy.get(), voice, element, keepAccidentals ? &held : nullptr);
    const TMidiSettings& settings = system.Settings;
    TVoice* v = VoiceList().Get(voice);
    if ((model->Header.Clef & 63) == PercussionClef) {
        TScoreElement* e = copy->Elements[element];
        const int drum = GetDrumKeyForSymbol(GetNoteHeadType(e), GetPitchStep(e), key);
        if (drum < 35 || drum > 127)
            return;
        // The encoding undone by PlayMidiNote: drum 38 becomes key -4, and 34 - (-4) gives 38
        // again.
        key = 34 - drum;
    }
    const int program = settings.UseVoiceSound ? v->Header.MidiProgram : settings.StepSound;
    PlayMidiNote(system, program, key, settings.StepVolume, 600, false);
}

void PlayBarGong(TMidiSystem& system)
{
    // Percussion key 35 + GongSound, sounding for 400 ticks.
    PlayMidiNote(system, 1, -(system.Settings.GongSound + 1), system.Settings.GongVolume, 400, false);
}

void PlayMemorySignal(TMidiSystem& system)
{
    PlayMidiNote(system, 1, -(system.Settings.MemorySound + 1), system.Settings.MemoryVolume, 600, false);
}

// The key is clamped to 0..127, and each pitch class picks a diatonic offset within its octave.
// step = 7 * (key / 12) - 35 + offset, so key 60 gives 35 - 35 + 0 = step 0. The code K picks the
// spelling of black keys and marks which naturals or accidentals show: -2 none, -1 flat, 0
// natural, 1 sharp. Example: key 61 with K 8 gives step 0 with a sharp; with K 5 it gives step 1
// with a flat.
void MidiKeyToStaffStep(int key, int keyCode, int& step, int& accidental)
{
    constexpr int None = -2, Flat = -1, Natural = 0, Sharp = 1;
    key = std::clamp(key, 0, 127);
    const int K = keyCode;
    int offset = 0;
    accidental = None;
    const auto naturalWhen = [&](bool natural) { accidental = natural ? Natural : None; };
    switch (key % 12) {
    case 0:
        offset = 0;
        naturalWhen(K > 9 || K <= 2);
        break;
    case 1:
        if (K < 7) {
            offset = 1;
            accidental = (K == 5 || K == 6) ? Flat : None;
        } else {
            offset = 0;
            accidental = K <= 9 ? Sharp : None;
        }
        break;
    case 2:
        offset = 1;
        naturalWhen(K > 11 || K <= 4);
        break;
    case 3:
        offset = K > 11 ? 1 : 2;
        accidental = (K >= 7 && K <= 11) ? Flat : None;
        break;
    case 4:
        offset = K < 2 ? 3 : 2;
        accidental = ((K >= 2 && K <= 6) || K > 13) ? Natural : None;
        break;
    case 5:
        offset = 3;
        naturalWhen(K > 8 || K <= 1);
        break;
    case 6:
        if (K < 5) {
            offset = 4;
            accidental = K == 4 ? Flat : None;
        } else {
            offset = 3;
            accidental = K <= 8 ? Sharp : None;
        }
        break;
    case 7:
        offset = 4;
        naturalWhen(K > 10 || K <= 3);
        break;
    case 8:
        if (K < 9) {
            offset = 5;
            accidental = (K >= 6 && K <= 8) ? Flat : None;
        } else {
            offset = 4;
            accidental = K <= 10 ? Sharp : None;
        }
        break;
    case 9:
        offset = 5;
        naturalWhen(K > 12 || K <= 5);
        break;
    case 10:
        if (K > 10) {
            offset = 5;
            accidental = (K == 11 || K == 12) ? Sharp : None;
        } else {
            offset = 6;
            accidental = K >= 8 ? Flat : None;
        }
        break;
    default:
        offset = K < 3 ? 7 : 6;
        accidental = ((K >= 3 && K <= 7) || K > 14) ? Natural : None;
        break;
    }
    step = 7 * (key / 12) - 35 + offset;
}

void SetProgramMidiSystem(TMidiSystem* system)
{
    ProgramSystem = system;
}

TMidiSystem* ProgramMidiSystem()
{
    return ProgramSystem;
}

void InstallMidiHooks()
{
    TMidiHooks& hooks = MidiHooks();
    // Each hook reads ProgramSystem at call time, so setting or clearing it later takes effect
    // without reinstalling.
    hooks.PlayVoiceNote = [](int voice, int bar, int element) {
        // A pitch entered from a key sounds once, by the one who entered it.
        if (Entry.SoundSuppressed)
            return;
        if (TMidiSystem* s = ProgramSystem)
            PlayVoiceNote(*s, voice, bar, element);
    };
    hooks.PlayBarGong = [] {
        if (TMidiSystem* s = ProgramSystem)
            PlayBarGong(*s);
    };
    hooks.PlayMemorySignal = [] {
        if (TMidiSystem* s = ProgramSystem)
            PlayMemorySignal(*s);
    };
    hooks.PlayMidiNote = [](int program, int key, int velocityPlusOne, int length, bool stopFirst) {
        if (TMidiSystem* s = ProgramSystem)
            PlayMidiNote(*s, program, key, velocityPlusOne, length, stopFirst);
    };
    hooks.MidiKeyToStaffStep = [](int key, int& step, int& accidental) {
        // The key-signature code comes from the bar under the cursor (Cursor.Stiak, Cursor.Taak).
        MidiKeyToStaffStep(key, GetBar(Cursor.Stiak, Cursor.Taak)->Header.Key, step, accidental);
    };
}

} // namespace mvd
