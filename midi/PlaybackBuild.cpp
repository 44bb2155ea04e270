#include "PlaybackBuild.h"

#include "AccordionInstrument.h"
#include "Bar.h"
#include "BufferList.h"
#include "ElementIndex.h"
#include "Cp1252.h"
#include "Delphi.h"
#include "Hooks.h"
#include "MidiErrors.h"
#include "MidiSystem.h"
#include "PlaybackDirectives.h"
#include "PlaybackKeys.h"
#include "PlaybackOctaveLines.h"
#include "PlaybackOrder.h"
#include "PlaybackVoices.h"
#include "ProcessState.h"
#include "ScoreElement.h"
#include "TablatureReading.h"
#include "TemporaryFileName.h"
#include "TransformJob.h"
#include "Transposition.h"
#include "Voice.h"
#include "Work.h"
#include "WriteFailure.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <map>
#include <tuple>
#include <unistd.h>

namespace mvd {

const char* const MidiFileNotSavedMessage = "MIDI-Datei konnte nicht gespeichert werden!";

namespace {

    using DataGuard = std::lock_guard<std::recursive_mutex>;

    constexpr int TicksPerQuarter = 1000;
    constexpr int SharedChannel = 15;
    constexpr int PercussionChannel = 9;
    // The track whose notes each get a program change of their own.
    constexpr int ProgramPerNoteTrack = 17;

    int64_t PositionTicks(double position)
    {
        return Round((position - 1.0) / 32.0 * 1000.0);
    }

    bool StartsMovement(const TBar* bar)
    {
        return (bar->Header.SectionFlags & 1) != 0;
    }

    int PowerOfTwo(int denominator)
    {
        int power = 0;
        while (power < 7 && (2 << power) <= denominator)
            ++power;
        return denominator < 1 ? 2 : power;
    }

    const TAccordionInstrument* DefaultInstrument(TAccordionModel model)
    {
        const TInstrumentList& list = InstrumentList(model);
        return list.empty() ? nullptr : &list[size_t(ClampInstrumentIndex(model, 0))];
    }

    struct TPlayedVoice {
        int Index = 0;
        TVoice* Voice = nullptr;
        TMidiTrackStream* Track = nullptr;
        int TrackIndex = 0;
        uint8_t Channel = 0;
        bool Percussion = false;
        int Program = 0;
        TVoicePlayState State;
        TOctaveLines OctaveLines;
        // Whether the track has had its chance at a former track's room.
        bool RoomTaken = false;
    };

    struct TPendingNoteOff {
        int64_t Tick = 0;
        uint64_t Order = 0;
        TMidiTrackStream* Track = nullptr;
        uint8_t Status = 0;
        uint8_t Key = 0;
        bool operator>(const TPendingNoteOff& other) const
        {
            return std::tie(Tick, Order) > std::tie(other.Tick, other.Order);
        }
    };

    // A note that continues a tie: (voice, bar, element id).
    using TTieEntry = std::tuple<int, int, int32_t>;
    struct TTieHold {
        // The key the tie holds.
        int SoundingKey = 0;
        // Semitones the note sounds above its own reading: a continuation
        // without a sign of its own sounds as the piece it goes on from.
        int Lift = 0;
        // An ornament took the piece before over: the note sounds anew,
        // still as the tie's first piece.
        bool Released = false;
    };

    class TPlaybackBuilder {
    public:
        TPlaybackBuilder(TMidiSystem& system, const TPlaybackRequest& request)
            : System(system)
            , Data(system.MidiData2)
            , Request(request)
            , KeepAccidentals(WorkHeader().AccidentalsRestOfBar != 0)
            // Bit 7 of this option word keeps explicit accidentals to
            // their own note.
            , HoldExplicitAccidentals((WorkHeader().HeaderValues[15] & 0x80) == 0)
        {
        }

        // Sets the tracks up and finds the bars to play; false when no voice
        // is played.
        bool Begin();
        // Builds the next piece of the bars to play: a bar's start, one
        // played voice's notes of it, a run of its records, or its end (the
        // first bar's end starts the player). False when every bar is built,
        // and the data are then finished. Pieces are small, so that a slice
        // of the build can end within a bar of many voices.
        bool BuildNextPiece();
        bool FirstBarDone() const { return FirstBarBuilt; }
        void RestoreStoredLengths();
        const TPlaybackRequest& GetRequest() const { return Request; }
        // Whether the work still holds the voices and bars the build reads
        // as it found them: no bar entered or left a voice, no voice went,
        // no other work came.
        bool WorkKept() const;

    private:
        void SetUpTracks();
        void PrepareStart();
        void TakeFormerRoom(TPlayedVoice& pv);
        void ReserveBar(const TPlayedVoice& pv, size_t notes);
        void OpenBar();
        void CollectVoice(size_t k);
        void OrderRecords();
        void CloseBar();
        bool Finish();
        TBar* ReferenceBar() const { return GetBar(Voices.front().Index, BarIndex); }
        void CollectNotes(TPlayedVoice& pv, int v, bool tieIntoNext, int64_t barEnd);
        bool FindTie(TBar* bar, int voice, int index, int key, int lift, bool tieIntoNext, int v,
            const THeldAccidentals* held, TPlaybackNote& note);
        void ReleaseTie(const TPlaybackNote& note);
        void ApplyBeatPosition(int v);
        void WriteNotes(size_t end);
        void WriteNote(TPlaybackNote& note, TPlayedVoice& pv, TBar* bar);
        void WriteTrackZeroHeader(TBar* referenceBar);
        void StartPlayer();
        void QueueNoteOff(TMidiTrackStream* track, uint8_t status, uint8_t key, int64_t tick);
        void FlushNoteOffs(int64_t upTo);
        TBar* CopyOf(const TPlayedVoice& pv) const;

        TMidiSystem& System;
        TMidiData& Data;
        TPlaybackRequest Request;
        bool KeepAccidentals;
        bool HoldExplicitAccidentals;
        std::vector<TPlayedVoice> Voices;
        TMidiTrackStream* TrackZero = nullptr;
        std::vector<TBar*> StoredLengths;
        // The tracks of the former build: once the player has started, each
        // played track takes over one's room as it is next written, and
        // those left over are freed one a bar.
        std::vector<std::unique_ptr<TMidiTrackStream>> FormerTracks;
        size_t RoomsToTake = 0;
        // Bar copies of the bar being built, one per played voice.
        std::vector<std::unique_ptr<TBar>> Copies;
        std::vector<TPlaybackNote> Notes;
        std::map<TTieEntry, TTieHold> Ties;
        std::priority_queue<TPendingNoteOff, std::vector<TPendingNoteOff>, std::greater<>> NoteOffs;
        uint64_t NoteOffOrder = 0;
        int64_t Tick = 0;
        int64_t Carry = 0;
        int64_t StartTempo = 0;
        int64_t LastTempo = 0;
        int64_t RampBaseTempo = 0;
        int SharedChannelProgram = -1;
        bool FirstBarBuilt = false;
        bool TickLimitReached = false;
        // The playing order and the next bar of it to build.
        std::vector<int> Order;
        size_t Next = 0;
        // Where the build stands in the bar being built (BarIndex): its
        // step, the next voice to collect and the next record to write.
        enum class TBarStep { Open, Collect, Write, Close };
        TBarStep Step = TBarStep::Open;
        int BarIndex = 0;
        bool TieIntoNext = false;
        int64_t BarEnd = 0;
        size_t NextVoice = 0;
        size_t NextRecord = 0;
        double PreviousPosition = 1;
        bool TempoChecked = false;
        // Voice index -> place in Voices, -1 for a voice not played.
        std::vector<int> SlotOfVoice;
        uint64_t BarListsAtStart = 0;
        uint32_t WorkAtStart = 0;
        size_t VoiceCountAtStart = 0;
    };

    bool TPlaybackBuilder::WorkKept() const
    {
        if (BarListChanges != BarListsAtStart || WorkGeneration() != WorkAtStart
            || size_t(VoiceList().Count()) != VoiceCountAtStart)
            return false;
        return std::all_of(Voices.begin(), Voices.end(),
            [](const TPlayedVoice& pv) { return VoiceList().Get(pv.Index) == pv.Voice; });
    }

    TBar* TPlaybackBuilder::CopyOf(const TPlayedVoice& pv) const
    {
        return Copies[size_t(&pv - Voices.data())].get();
    }

    void TPlaybackBuilder::SetUpTracks()
    {
        System.MidiPlayer1.Stop();
        System.TrackOutputs1.SetActive(false);
        {
            DataGuard g(Data.Lock());
            FormerTracks = Data.StartEmptyKeepingTracks();
            Data.SetPPQN(TicksPerQuarter);
            Data.AddTrack(0);
        }
        TrackZero = Data.GetTrack(0);
        // The first track's name is the sequence's: the work's title.
        TrackZero->SetTrackName(WorkHeader().Title);
        const int current
            = WorkHeader().AlwaysPlayCurrentVoice ? Request.CurrentVoice.value_or(Cursor.Stiak) : -1;
        for (int i = 0; i < VoiceList().Count(); ++i) {
            TVoice* voice = VoiceList().Get(i);
            if (voice->Header.PlaybackState == 0 && i != current)
                continue;
            Data.AddTrack(1);
            TPlayedVoice pv;
            pv.Index = i;
            pv.Voice = voice;
            pv.TrackIndex = Data.GetTrackCount() - 1;
            pv.Track = Data.GetTrack(pv.TrackIndex);
            pv.Program = std::min<int>(voice->Header.MidiProgram, 127);
            pv.Percussion = PlaysAsPercussion(*voice);
            const int trackCount = Data.GetTrackCount();
            bool ownProgram = false;
            int channel;
            if (pv.Percussion) {
                channel = PercussionChannel;
            } else if (trackCount > 16) {
                channel = SharedChannel;
            } else {
                channel = trackCount - 2;
                ownProgram = true;
            }
            if (!pv.Percussion && channel > 8)
                channel = std::min(channel + 1, SharedChannel);
            pv.Channel = uint8_t(channel);
            pv.Track->SetChannel(pv.Channel);
            if (ownProgram) {
                // A fresh track already counts program 0 as its own and
                // would send none: the channel may still hold another.
                if (pv.Track->Program() == pv.Program)
                    pv.Track->InsertEvent(0, TEventData { uint8_t(0xC0 | pv.Channel), uint8_t(pv.Program), 0, nullptr }, 0);
                else
                    pv.Track->SetPatch(uint8_t(pv.Program));
                if (channel == SharedChannel)
                    SharedChannelProgram = pv.Program;
            }
            // The pan byte holds -100..100.
            const int pan = std::clamp<int>(int8_t(voice->Header.Pan), -100, 100);
            pv.Track->SetPan(trackCount > 16 ? 64 : MidiDataByte(int(Round((pan + 100) / 200.0 * 127.0))));
            pv.Track->SetTrackName(voice->Header.Name);
            pv.Track->InsertMetaEvent(0, 0x04, uint32_t(voice->Header.InstrumentName.size()),
                reinterpret_cast<const uint8_t*>(voice->Header.InstrumentName.data()));
            pv.State.Volume = std::min<int>(voice->Header.Volume, 127);
            SlotOfVoice.resize(size_t(VoiceList().Count()), -1);
            SlotOfVoice[size_t(i)] = int(Voices.size());
            Voices.push_back(pv);
        }
        Copies.resize(Voices.size());
    }

    void TPlaybackBuilder::PrepareStart()
    {
        TVoice* reference = Voices.front().Voice;
        RampBaseTempo = GetBar(Voices.front().Index, 0)->Header.Tempo;
        const int before = std::min(Request.FromBar, reference->Bars.Count());
        for (int v = 0; v < before; ++v) {
            const TBar* bar = reference->Bars[v];
            if (StartsMovement(bar) && bar->Header.Tempo > 0)
                StartTempo = bar->Header.Tempo;
        }
        for (TPlayedVoice& pv : Voices) {
            const int count = std::min(Request.FromBar, pv.Voice->Bars.Count());
            for (int v = 0; v < count; ++v)
                pv.OctaveLines.Pass(pv.Voice->Bars[v]);
            for (int v = 0; v < count; ++v)
                for (const TPlaybackDirective& d : pv.Voice->Bars[v]->Directives)
                    if (d.Kind == 5) { // a new volume
                        pv.State.Volume = std::min<int>(d.Params[0], 127);
                        pv.State.RampActive = false;
                    }
        }
    }

    void TPlaybackBuilder::QueueNoteOff(TMidiTrackStream* track, uint8_t status, uint8_t key, int64_t tick)
    {
        NoteOffs.push(TPendingNoteOff { tick, NoteOffOrder++, track, status, key });
    }

    // Note-offs wait until the build passes their tick, so that events go
    // in behind the last one and an end at a tick comes before a new start.
    void TPlaybackBuilder::FlushNoteOffs(int64_t upTo)
    {
        while (!NoteOffs.empty() && NoteOffs.top().Tick <= upTo) {
            const TPendingNoteOff off = NoteOffs.top();
            NoteOffs.pop();
            off.Track->InsertEvent(PlaybackTick(off.Tick), TEventData { off.Status, off.Key, 0, nullptr }, 0);
        }
    }

    // A continuation that writes no sign of its own, on the note's place,
    // sounds as the note: a tied F after an F sharp is no new note, in its
    // bar or over the barline. One that writes a sign sounds that sign, so
    // a slur from F sharp to a written F natural joins two keys. key is the
    // note's key as the tie reads it, lift what it sounds above its own
    // reading (a continuation itself).
    bool TPlaybackBuilder::FindTie(TBar* bar, int voice, int index, int key, int lift, bool tieIntoNext,
        int v, const THeldAccidentals* held, TPlaybackNote& tied)
    {
        const int soundingKey = tied.SoundingKey;
        TScoreElement* note = bar->Elements[index];
        // The key a target slurred from a note of key from at place sounds:
        // its own, read alone where it writes a sign, or from where it
        // writes none on that place; targetLift is what lifts its own
        // reading to it.
        int targetLift = 0;
        const auto keyOf = [&](TBar* in, int j, int from, int place, const THeldAccidentals* heldThere) {
            const bool ownSign = GetAccidental(in->Elements[j]) != 0;
            const int own = GetNoteMidiKey(in, voice, j, ownSign ? nullptr : heldThere);
            const bool continues = !ownSign && NotePitch(in, voice, j, nullptr).Position == place;
            targetLift = continues ? from - own : 0;
            return continues ? from : own;
        };
        const double position = GetElementPosition(note);
        const double end = position + GetElementDuration(note);
        const int n = bar->Elements.Count();
        for (int s = 0; s < n; ++s) {
            TScoreElement* start = bar->Elements[s];
            if (GetElementKind(start) != KindSlurStart || start->PartnerId != note->Id
                || std::fabs(GetElementPosition(start) - position) >= 0.1)
                continue;
            const int number = GetElementByte(start, 11);
            for (int k = s + 1; k < n; ++k) {
                TScoreElement* close = bar->Elements[k];
                if (GetElementKind(close) != KindSlurEnd || GetElementByte(close, 11) != number
                    || GetElementLayer(close) != GetElementLayer(start))
                    continue;
                for (int j = 0; j < n; ++j) {
                    TScoreElement* target = bar->Elements[j];
                    if (target->Id != close->PartnerId || !IsNoteKind(GetElementKind(target)))
                        continue;
                    // A slur back onto the note itself ties nothing.
                    if (target == note
                        || keyOf(bar, j, key, NotePitch(bar, voice, index, nullptr).Position, held) != key
                        || GetElementPosition(target) > end + 0.005)
                        return false;
                    Ties.insert({ { voice, v, target->Id }, { soundingKey, targetLift } });
                    tied.TieBar = v;
                    tied.TieElementId = target->Id;
                    return true;
                }
                return false;
            }
            // A tie over the barline only into the bar that is played next:
            // after a jump nothing would end the held note.
            if (!tieIntoNext)
                return false;
            TBar* modelBar = GetBar(voice, v);
            TBar* next = GetBar(voice, v + 1);
            if (end < GetBarContentLength(modelBar) - 0.005)
                return false;
            // The note is read under the accidentals its bar holds up to it,
            // as its own key was: an F after an F sharp ties into an F sharp.
            int modelIndex = -1;
            THeldAccidentals modelHeld {};
            for (int j = 0; j < modelBar->Elements.Count() && modelIndex < 0; ++j) {
                TScoreElement* e = modelBar->Elements[j];
                if (HoldExplicitAccidentals && IsNoteKind(GetElementKind(e)) && !GetCueSize(e)
                    && !IsInvisible(e))
                    HoldAccidental(modelBar, voice, j, modelHeld);
                if (e->Id == note->Id)
                    modelIndex = j;
            }
            if (modelIndex < 0)
                return false;
            const int modelKey
                = GetNoteMidiKey(modelBar, voice, modelIndex, held ? &modelHeld : nullptr) + lift;
            const int place = NotePitch(modelBar, voice, modelIndex, nullptr).Position;
            const int layer = GetElementLayer(note);
            for (int k = 0; k < next->Elements.Count(); ++k) {
                TScoreElement* close = next->Elements[k];
                if (GetElementKind(close) != KindSlurEnd || GetElementByte(close, 11) != number
                    || GetElementLayer(close) != layer)
                    continue;
                for (int j = 0; j < next->Elements.Count(); ++j) {
                    TScoreElement* target = next->Elements[j];
                    if (target->Id != close->PartnerId || !IsNoteKind(GetElementKind(target)))
                        continue;
                    if (keyOf(next, j, modelKey, place, nullptr) != modelKey)
                        return false;
                    Ties.insert({ { voice, v + 1, target->Id }, { soundingKey, targetLift } });
                    tied.TieBar = v + 1;
                    tied.TieElementId = target->Id;
                    return true;
                }
                return false;
            }
            return false;
        }
        return false;
    }

    void TPlaybackBuilder::CollectNotes(TPlayedVoice& pv, int v, bool tieIntoNext, int64_t barEnd)
    {
        TBar* bar = CopyOf(pv);
        THeldAccidentals held {};
        // Notes under an octave line sound where the line says.
        const std::vector<int>* octaves = pv.Percussion ? nullptr : pv.OctaveLines.Shifts(bar);
        for (int i = 0; i < bar->Elements.Count(); ++i) {
            TScoreElement* e = bar->Elements[i];
            if (!IsNoteKind(GetElementKind(e)) || GetCueSize(e) || IsInvisible(e))
                continue;
            TPlaybackNote note;
            note.Voice = pv.Index;
            note.Bar = v;
            note.Position = GetElementPosition(e);
            note.ElementId = e->Id;
            note.Channel = pv.Channel;
            if (HoldExplicitAccidentals)
                HoldAccidental(bar, pv.Index, i, held);
            const auto tie = Ties.find({ pv.Index, v, e->Id });
            const int lift = tie == Ties.end() ? 0 : tie->second.Lift;
            const int pitch = GetNoteMidiKey(bar, pv.Index, i, KeepAccidentals ? &held : nullptr) + lift;
            if (pv.Percussion) {
                note.Key = GetDrumKeyForSymbol(GetNoteHeadType(e), GetPitchStep(e), pitch);
                // A percussion sound has no octave to fold into.
                if (!IsMidiDataByte(note.Key))
                    continue;
            } else {
                note.Key = FoldMidiKey(octaves ? pitch + (*octaves)[size_t(i)] : pitch);
            }
            note.Sounded = tie == Ties.end() || tie->second.Released;
            note.SoundingKey = note.Sounded ? note.Key : tie->second.SoundingKey;
            note.TiedOn = FindTie(
                bar, pv.Index, i, pitch, lift, tieIntoNext, v, KeepAccidentals ? &held : nullptr, note);
            const double duration = GetElementDuration(e);
            note.Length = int(Round(std::min<double>(double(barEnd), note.Position + duration) - note.Position));
            // A note at or behind the bar's stored end sounds as written
            // rather than ending before it starts.
            if (note.Length <= 0)
                note.Length = int(Round(duration));
            note.SortsFirst = HasVolumeOrStyleDirective(bar, e->Id);
            Notes.push_back(note);
        }
    }

    void TPlaybackBuilder::ApplyBeatPosition(int v)
    {
        const double beat = Request.BeatPosition;
        std::vector<TPlaybackNote> kept;
        for (const TPlaybackNote& n : Notes)
            if (v == Request.FromBar && n.Position <= beat && beat <= n.Position + n.Length - 1)
                kept.push_back(n);
        for (TPlaybackNote& n : kept) {
            if (Request.BeatMode == 1 || Request.BeatMode == 2)
                n.Length = 64;
            else if (n.Position < beat)
                n.Length = int(Round(n.Position + n.Length - beat));
            n.Position = 1;
        }
        if (Request.BeatMode == 2) {
            std::stable_sort(kept.begin(), kept.end(), [](const TPlaybackNote& a, const TPlaybackNote& b) { return a.Key < b.Key; });
            const int count = int(kept.size());
            for (int i = 0; i < count; ++i) {
                kept[size_t(i)].Position = i * 16 + 1;
                kept[size_t(i)].Length = int(Round((count + 2) * 16 - kept[size_t(i)].Position + 1));
            }
        }
        Notes = std::move(kept);
    }

    void TPlaybackBuilder::WriteNote(TPlaybackNote& note, TPlayedVoice& pv, TBar* bar)
    {
        TMidiTrackStream& track = *pv.Track;
        TDirectiveTarget target;
        target.Tempo = TrackZero;
        target.Track = pv.Track;
        target.BarNotes = &Notes;
        target.Note = size_t(&note - Notes.data());
        target.Beat = bar->Header.Denominator > 0 ? int(Round(128.0 / bar->Header.Denominator)) : 32;
        target.State = &pv.State;
        target.RampBaseTempo = &RampBaseTempo;
        target.Tick = Tick;
        const uint8_t status = uint8_t(0x90 | note.Channel);
        if (!note.Sounded)
            target.EndHeldNote = [&](int64_t at) {
                FlushNoteOffs(at);
                track.InsertEvent(PlaybackTick(at), TEventData { status, uint8_t(note.SoundingKey), 0, nullptr }, 0);
            };
        for (const TPlaybackDirective& d : bar->Directives)
            if (DirectiveAppliesTo(d, bar, note.ElementId))
                ApplyPlaybackDirective(d, target);
        Tick = target.Tick;
        if (target.NoteTaken) {
            if (note.TiedOn)
                ReleaseTie(note);
            return;
        }
        pv.State.ApplyRamp(Tick);
        if (Tick == 0)
            Tick = 1;
        const double length = note.Length;
        const int shift = target.OnsetShift + Notes[target.Note].ArpeggioShift;
        const int64_t on = std::clamp<int64_t>(Round(length * shift / 100.0 / 32.0 * 1000.0) + Tick, 0, MaxPlaybackTick - 1);
        int64_t off = Round(double(pv.State.LengthPercent) * length / 32.0 * 1000.0 / 100.0 + double(Tick));
        if (Request.BeatPosition > 0 && Request.BeatMode == 2) {
            // The chord's notes enter one by one and end together: the held
            // part is taken of the chord's whole span from the first entry.
            const double end = note.Position - 1.0 + length;
            off = Tick - PositionTicks(note.Position) + Round(double(pv.State.LengthPercent) * end / 32.0 * 1000.0 / 100.0);
        }
        if (note.Sounded) {
            // A shift at or beyond the held length keeps the note for a tick.
            off = std::max(off, on + 1);
            FlushNoteOffs(on);
            track.InsertEvent(PlaybackTick(on), TEventData { status, uint8_t(note.Key), NoteOnVelocity(pv.State.Volume), nullptr }, 0);
        }
        if (!note.TiedOn)
            QueueNoteOff(pv.Track, status, uint8_t(note.SoundingKey), std::min(off, MaxPlaybackTick));
    }

    // An ornament played in place of a tied note ends its own tones: the
    // note it was tied to sounds anew instead of only ending a held key.
    void TPlaybackBuilder::ReleaseTie(const TPlaybackNote& note)
    {
        if (const auto tie = Ties.find({ note.Voice, note.TieBar, note.TieElementId }); tie != Ties.end())
            tie->second.Released = true;
        for (TPlaybackNote& n : Notes)
            if (!n.Sounded && n.Voice == note.Voice && n.Bar == note.TieBar && n.ElementId == note.TieElementId) {
                n.Sounded = true;
                n.SoundingKey = n.Key;
            }
    }

    // Writes the bar's records from NextRecord up to end, going on from
    // where the last run of the bar ended.
    void TPlaybackBuilder::WriteNotes(size_t end)
    {
        const TBar* referenceBar = ReferenceBar();
        for (; NextRecord < end; ++NextRecord) {
            TPlaybackNote& note = Notes[NextRecord];
            const bool first = NextRecord == 0;
            Tick += PositionTicks(note.Position) - PositionTicks(PreviousPosition) + (first ? Carry : 0);
            if (first)
                Carry = 0;
            PreviousPosition = note.Position;
            if (Tick > MaxPlaybackTick) {
                TickLimitReached = true;
                return;
            }
            const auto pv = Voices.begin() + SlotOfVoice[size_t(note.Voice)];
            if (FirstBarBuilt && !TempoChecked && pv == Voices.begin() && StartsMovement(referenceBar)
                && referenceBar->Header.Tempo > 0 && referenceBar->Header.Tempo != LastTempo) {
                TempoChecked = true;
                LastTempo = referenceBar->Header.Tempo;
                InsertTempoEvent(*TrackZero, Tick, LastTempo);
            }
            if (pv->Channel == SharedChannel) {
                // Voices that share the last channel take turns with their
                // programs: each record whose program differs from the one
                // sent last on the channel sends its own.
                if (pv->TrackIndex == ProgramPerNoteTrack || pv->Program != SharedChannelProgram)
                    pv->Track->InsertEvent(PlaybackTick(Tick), TEventData { uint8_t(0xC0 | SharedChannel), uint8_t(pv->Program), 0, nullptr }, 0);
                SharedChannelProgram = pv->Program;
            } else if (pv->TrackIndex == ProgramPerNoteTrack) {
                pv->Track->InsertEvent(PlaybackTick(Tick), TEventData { uint8_t(0xC0 | pv->Channel), uint8_t(pv->Program), 0, nullptr }, 0);
            }
            WriteNote(note, *pv, CopyOf(*pv));
            if (Request.Play)
                pv->Track->InsertMarker(PlaybackTick(Tick), uint32_t(note.ElementId));
        }
    }

    void TPlaybackBuilder::WriteTrackZeroHeader(TBar* referenceBar)
    {
        const uint8_t signature[4] = { referenceBar->Header.Numerator, uint8_t(PowerOfTwo(referenceBar->Header.Denominator)), 24, 8 };
        TrackZero->InsertMetaEvent(0, 0x58, 4, signature);
        const uint8_t key[2] = { uint8_t(int8_t(std::clamp(int(referenceBar->Header.Key) - 8, -7, 7))), 0 };
        TrackZero->InsertMetaEvent(0, 0x59, 2, key);
        if (StartTempo <= 0)
            StartTempo = 60;
        LastTempo = StartTempo;
        InsertTempoEvent(*TrackZero, 0, StartTempo);
    }

    void TPlaybackBuilder::StartPlayer()
    {
        System.TrackOutputs1.SetMidiData(&Data);
        System.TrackOutputs1.SetActive(true);
        System.MidiPlayer1.SetTrackOutputs(&System.TrackOutputs1);
        System.MidiPlayer1.Rewind();
        System.MidiPlayer1.SetHoldAtEnd(true);
        System.MidiPlayer1.SetPlay(true);
    }

    void TPlaybackBuilder::OpenBar()
    {
        const int v = BarIndex;
        for (TPlayedVoice& pv : Voices) {
            TBar* bar = GetBar(pv.Index, v);
            if (bar != EmptyBar && bar->Header.NominalLength == 0 && bar->Elements.Count() > 0) {
                bar->Header.NominalLength = uint16_t(std::clamp(GetBarContentLength(bar), 0, 65535));
                StoredLengths.push_back(bar);
            }
        }
        BarEnd = 0;
        for (const TPlayedVoice& pv : Voices)
            BarEnd = std::max<int64_t>(BarEnd, GetBar(pv.Index, v)->Header.NominalLength);
        const TBar* referenceBar = ReferenceBar();
        if (v == Request.FromBar && !FirstBarBuilt && StartsMovement(referenceBar) && referenceBar->Header.Tempo > 0)
            StartTempo = referenceBar->Header.Tempo;
        Notes.clear();
    }

    void TPlaybackBuilder::CollectVoice(size_t k)
    {
        const int v = BarIndex;
        TPlayedVoice& pv = Voices[k];
        // Not before the first note: the first bar's few records fit the
        // new track as it is.
        if (FirstBarBuilt && !pv.RoomTaken)
            TakeFormerRoom(pv);
        Copies[k].reset();
        TBar* bar = GetBar(pv.Index, v);
        if (bar->Elements.Count() == 0)
            return;
        auto copy = CreateBar();
        const int clef = bar->Header.Clef & 63;
        if (clef >= FirstAccordionClef && clef <= LastAccordionClef) {
            TTransformJob job;
            job.TablatureType = uint8_t(clef == FirstAccordionClef ? 2 : clef == LastAccordionClef ? 18 : 8);
            TablatureBarToNotes(job, bar, copy.get(), true, DefaultInstrument(TAccordionModel::Steirische),
                DefaultInstrument(TAccordionModel::Club), DefaultInstrument(TAccordionModel::Schwyz));
        } else {
            AssignBarContent(copy.get(), bar);
            if (bar->Header.TranspositionKey != 0)
                TransposeBar(copy.get(), 0, bar->Header.TranspositionFlags, 0, 224);
        }
        copy->VoiceIndex = pv.Index;
        copy->BarIndex = v;
        Copies[k] = std::move(copy);
        const size_t notesBefore = Notes.size();
        CollectNotes(pv, v, TieIntoNext, BarEnd);
        ReserveBar(pv, Notes.size() - notesBefore);
    }

    // The track grows, if it must, in this piece of its own: were the
    // records of one bar written into tracks that are full, a run of them
    // would move many tracks at once onto fresh pages, which the kernel
    // has to make (and the tracks of like voices fill up together). A note
    // writes its note-on and note-off, when played the marker of its
    // element, and on the shared channel or the track with a program per
    // note a program change; a few more for the bar's other events.
    void TPlaybackBuilder::ReserveBar(const TPlayedVoice& pv, size_t notes)
    {
        const size_t perNote = 2 + (Request.Play ? 1 : 0)
            + (pv.Channel == SharedChannel || pv.TrackIndex == ProgramPerNoteTrack ? 1 : 0);
        const size_t records = size_t(pv.Track->Count()) + perNote * notes + 8;
        pv.Track->Reserve(int(std::min<size_t>(records, size_t(std::numeric_limits<int>::max()))));
    }

    // Once every voice's notes of the bar are in: the records in the order
    // they are written.
    void TPlaybackBuilder::OrderRecords()
    {
        const int v = BarIndex;
        for (auto it = Ties.begin(); it != Ties.end();)
            it = std::get<1>(it->first) <= v ? Ties.erase(it) : std::next(it);
        std::stable_sort(Notes.begin(), Notes.end(), [](const TPlaybackNote& a, const TPlaybackNote& b) {
            if (a.Position != b.Position)
                return a.Position < b.Position;
            return a.SortsFirst && !b.SortsFirst;
        });
        if (Request.BeatPosition > 0)
            ApplyBeatPosition(v);
        NextRecord = 0;
        PreviousPosition = 1;
        TempoChecked = false;
    }

    void TPlaybackBuilder::CloseBar()
    {
        bool startPlayer = false;
        if (!TickLimitReached) {
            DataGuard g(Data.Lock());
            const double last = Notes.empty() ? 1.0 : Notes.back().Position;
            Carry += Round((double(BarEnd) - 1.0) / 32.0 * 1000.0) - PositionTicks(last);
            if (Carry < 0)
                Carry = 0;
            FlushNoteOffs(Tick + Carry);
            if (!FirstBarBuilt) {
                WriteTrackZeroHeader(ReferenceBar());
                FirstBarBuilt = true;
                startPlayer = Request.Play;
            }
        }
        // The player's own lock comes before the data's.
        if (startPlayer)
            StartPlayer();
        // Outside the data lock, so the player is not kept waiting; a track
        // a bar, so that no slice of the build frees a whole former build.
        if (FirstBarBuilt && FormerTracks.size() > RoomsToTake)
            FormerTracks.pop_back();
    }

    bool TPlaybackBuilder::Begin()
    {
        BarListsAtStart = BarListChanges;
        WorkAtStart = WorkGeneration();
        VoiceCountAtStart = size_t(VoiceList().Count());
        SetUpTracks();
        if (Voices.empty())
            return false;
        RoomsToTake = Voices.size();
        BuildPlaybackBarOrder(Voices.front().Voice, Request.FromBar, Request.ToBar, Request.MovementStartRepeats,
            Request.PlayRepeats, Order);
        PrepareStart();
        return true;
    }

    bool TPlaybackBuilder::BuildNextPiece()
    {
        // A run of records writes about as much as one voice's collecting
        // costs for a bar of a few notes.
        constexpr size_t RecordsPerPiece = 32;
        switch (Step) {
        case TBarStep::Open:
            if (Next >= Order.size() || TickLimitReached) {
                // A short build after a long one leaves former tracks over;
                // they too go one a piece.
                if (!FormerTracks.empty()) {
                    FormerTracks.pop_back();
                    return true;
                }
                return Finish();
            }
            BarIndex = Order[Next];
            TieIntoNext = Next + 1 < Order.size() && Order[Next + 1] == BarIndex + 1;
            OpenBar();
            NextVoice = 0;
            Step = TBarStep::Collect;
            return true;
        case TBarStep::Collect:
            CollectVoice(NextVoice++);
            if (NextVoice == Voices.size()) {
                OrderRecords();
                Step = TBarStep::Write;
            }
            return true;
        case TBarStep::Write: {
            {
                DataGuard g(Data.Lock());
                WriteNotes(std::min(Notes.size(), NextRecord + RecordsPerPiece));
            }
            if (NextRecord == Notes.size() || TickLimitReached)
                Step = TBarStep::Close;
            return true;
        }
        case TBarStep::Close:
            CloseBar();
            ++Next;
            Step = TBarStep::Open;
            return true;
        }
        return Finish();
    }

    bool TPlaybackBuilder::Finish()
    {
        DataGuard g(Data.Lock());
        FlushNoteOffs(MaxPlaybackTick);
        if (!FirstBarBuilt)
            WriteTrackZeroHeader(GetBar(Voices.front().Index, std::max(0, Request.FromBar)));
        return false;
    }

    // A former track's room was written already: filling it meets no page
    // that the kernel still has to make, where a track grown from nothing
    // lands on fresh pages at every doubling. Clearing it costs a pass over
    // one track, so each track takes its room in a piece of its own.
    void TPlaybackBuilder::TakeFormerRoom(TPlayedVoice& pv)
    {
        pv.RoomTaken = true;
        --RoomsToTake;
        if (FormerTracks.empty())
            return;
        pv.Track->TakeRoomOf(*FormerTracks.back());
        FormerTracks.pop_back();
    }

    void TPlaybackBuilder::RestoreStoredLengths()
    {
        for (TBar* bar : StoredLengths)
            bar->Header.NominalLength = 0;
    }

    // Keeps the player going while bars are still being appended, and lets
    // it end with the data however the build ends.
    class THoldWhileBuilding {
    public:
        explicit THoldWhileBuilding(TMidiPlayer& player)
            : Player(player)
        {
            Player.SetHoldAtEnd(true);
        }
        ~THoldWhileBuilding() { Player.SetHoldAtEnd(false); }
        THoldWhileBuilding(const THoldWhileBuilding&) = delete;
        THoldWhileBuilding& operator=(const THoldWhileBuilding&) = delete;

    private:
        TMidiPlayer& Player;
    };

} // namespace

TPlaybackRequest MidiExportRequest()
{
    TPlaybackRequest request;
    request.PlayRepeats = WorkHeader().PlayRepeats != 0;
    request.MovementStartRepeats = WorkHeader().MovementStartRepeats != 0;
    return request;
}

struct TPlaybackBuild::TState {
    TState(TMidiSystem& system, const TPlaybackRequest& request)
        : Builder(system, request)
        , Hold(std::in_place, system.MidiPlayer1)
    {
    }
    TPlaybackBuilder Builder;
    std::optional<THoldWhileBuilding> Hold;
    bool Begun = false;
};

TPlaybackBuild::TPlaybackBuild(TMidiSystem& system, const TPlaybackRequest& request)
    : System(system)
{
    if (!system.MidiDisabled)
        State = std::make_unique<TState>(system, request);
    else
        Result = false;
}

TPlaybackBuild::~TPlaybackBuild() = default;

bool TPlaybackBuild::Continue(std::chrono::steady_clock::duration budget)
{
    if (!State)
        return true;
    const auto start = std::chrono::steady_clock::now();
    try {
        bool more = true;
        if (!State->Begun) {
            State->Begun = true;
            more = State->Builder.Begin();
        }
        // The first bar too goes in slices of the budget: on a work of
        // many voices it alone would hold a window far longer than one.
        while (more && (more = State->Builder.BuildNextPiece()))
            if (std::chrono::steady_clock::now() - start >= budget)
                return false;
    } catch (const std::exception& e) {
        NoOutputDevice = dynamic_cast<const EMidiOutputPort*>(&e) != nullptr;
        State->Builder.RestoreStoredLengths();
        State->Hold.reset();
        System.MidiPlayer1.Stop();
        Result = false;
    }
    State.reset();
    return true;
}

bool TPlaybackBuild::WorkKept() const
{
    return !State || !State->Begun || State->Builder.WorkKept();
}

const TPlaybackRequest* TPlaybackBuild::Request() const
{
    return State ? &State->Builder.GetRequest() : nullptr;
}

bool BuildPlaybackMidiData(TMidiSystem& system, const TPlaybackRequest& request, bool* noOutput)
{
    TPlaybackBuild build(system, request);
    build.Continue(std::chrono::steady_clock::duration::max());
    if (noOutput)
        *noOutput = build.NoOutput();
    return build.Succeeded();
}

namespace {

// A step of writing the file that the system refused, with its errno.
struct EMidiFileWrite {
    int Error = 0;
};

void WriteAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of nothing without an errno is a full disk.
            const int error = n < 0 ? errno : ENOSPC;
            close(fd);
            throw EMidiFileWrite { error };
        }
        written += size_t(n);
    }
}

} // namespace

bool SaveMidiFile(TMidiData& data, const std::string& path)
{
    namespace fs = std::filesystem;
    std::string temporary;
    // The data's own fault (an event with no written form) has no reason
    // beyond the message; a folder or disk that refused the file adds the
    // one the system gave.
    std::string reason;
    try {
        const std::vector<uint8_t> bytes = data.SaveToBytes();
        const fs::path target(path);
        // Said before anything is written: the finished file could not
        // take the name.
        if (!FolderTakesName(target))
            throw EMidiFileWrite { ENAMETOOLONG };
        std::string pattern = TemporaryPathBeside(target, ".XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            throw EMidiFileWrite { errno };
        temporary = pattern;
        WriteAll(fd, bytes);
        if (fsync(fd) != 0) {
            const int error = errno;
            close(fd);
            throw EMidiFileWrite { error };
        }
        if (close(fd) != 0)
            throw EMidiFileWrite { errno };
        fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        if (std::rename(temporary.c_str(), path.c_str()) != 0)
            throw EMidiFileWrite { errno };
        data.SetFileName(path);
        MainWindowHooks().warnung("MIDI-Datei gespeichert: " + Utf8ToCp1252(path));
        return true;
    } catch (const EMidiFileWrite& e) {
        reason = WriteFailureText(e.Error, path);
    } catch (const std::exception&) {
    }
    if (!temporary.empty()) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    MainWindowHooks().ShowMessage(reason.empty() ? std::string(MidiFileNotSavedMessage)
                                                 : std::string(MidiFileNotSavedMessage) + " " + reason);
    return false;
}

} // namespace mvd
