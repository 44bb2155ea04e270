/*
 * Turns a bar's playback directives into MIDI events on a voice's track and on the tempo track,
 * and keeps the per-voice volume, ramp and length state that later notes read.
 * ApplyPlaybackDirective dispatches on the directive kind. Ornaments and added tones write notes
 * through AddMidiNote. Tempo directives write set-tempo meta events. Volume, playing-style and
 * arpeggio directives only change TVoicePlayState, the target's OnsetShift or the notes'
 * ArpeggioShift. DirectiveAppliesTo decides whether a directive belongs to a note, either by its
 * own id or through a non-note element partnered with it.
 */
#include "PlaybackDirectives.h"

#include "Bar.h"
#include "Delphi.h"
#include "MidiTrackStream.h"
#include "PitchArithmetic.h"
#include "PlaybackKeys.h"
#include "ScoreElement.h"

#include <algorithm>
#include <cmath>

namespace mvd {

namespace {

    // HasVolumeOrStyleDirective tests the range 4 to 7, so these four kinds must stay contiguous.
    enum : int {
        DirectiveOrnament = 0,
        DirectiveAddedTone = 1,
        DirectiveTempoRamp = 2,
        DirectiveNewTempo = 3,
        DirectiveVolumeRamp = 4,
        DirectiveNewVolume = 5,
        DirectivePlayingStyle = 6,
        DirectiveArpeggio = 7,
    };

    // The off event is a note-on with velocity 0. It is kept at least one tick after the on event,
    // which stays below MaxPlaybackTick, so the pair can never collapse or invert.
    void InsertNote(TMidiTrackStream& track, int channel, int key, int velocity, int64_t on, int64_t off)
    {
        const uint8_t status = uint8_t(0x90 | (channel & 0x0F));
        const uint8_t k = uint8_t(FoldMidiKey(key));
        on = std::clamp<int64_t>(on, 0, MaxPlaybackTick - 1);
        off = std::clamp<int64_t>(off, on + 1, MaxPlaybackTick);
        track.InsertEvent(PlaybackTick(on), TEventData { status, k, NoteOnVelocity(velocity), nullptr }, 0);
        track.InsertEvent(PlaybackTick(off), TEventData { status, k, 0, nullptr }, 0);
    }

    void ApplyOrnament(const TPlaybackDirective& d, TDirectiveTarget& t)
    {
        const TPlaybackNote& note = (*t.BarNotes)[t.Note];
        const int p1 = d.Params[0], p2 = d.Params[1], p3 = d.Params[2], p4 = d.Params[3];
        const int main = note.Key;
        // p1 packs two step sizes: the upper one in p1/32 and the lower one in p1%32. For example,
        // p1 = 65 gives main+2 and main-1.
        int upper = main + p1 / 32;
        int lower = main - p1 % 32;
        if (p4 & 16)
            std::swap(upper, lower);
        // Bits of p4: bits 0 and 1 pick the first tone (1 main, 2 lower, otherwise upper), bit 2
        // doubles its length, bit 3 adds a closing lower-main turn, bit 4 swaps upper and lower,
        // and the bits from 5 up give the last main note's length factor.
        const int firstTone = p4 & 3;
        const bool firstIsMain = firstTone == 1;
        const int lastFactor = p4 / 32;
        const double total = p2 > 0 ? double(p2) * t.Beat : double(note.Length);
        // Counts the ornament's length in slots of m ticks. For example, p3 = 3 and p4 = 32 (upper
        // first, factor 1) give 6 + 1 - 1 = 6 slots: upper, main, upper, main, upper, main.
        const int slots = 2 * p3 + 2 * ((p4 >> 3) & 1) + ((p4 >> 2) & 1) - (firstIsMain ? 1 : 0) + lastFactor - 1;
        // Too few slots or alternations leave nothing to divide: the plain
        // note is written instead.
        if (slots < 1 || p3 < 1)
            return;
        if (t.Tick == 0)
            t.Tick = 1;
        const int64_t T = t.Tick;
        // Lengths count 32 units to the quarter and the track uses 1000 ticks to the quarter. A
        // quarter note (32) in 4 slots therefore gives m = 250.
        const int64_t m = Round(total / slots / 32.0 * 1000.0);
        const int64_t f = (p4 & 4) ? 2 * m : m;
        const int velocity = t.State->Volume;
        TMidiTrackStream& track = *t.Track;
        const int channel = note.Channel;
        // A tie into the ornamented note ends where the ornament starts.
        if (t.EndHeldNote) {
            t.EndHeldNote(T);
            t.EndHeldNote = nullptr;
        }
        // r is the offset at which the upper-main alternations begin, after the opening tone or
        // tones.
        int64_t r = f;
        if (firstIsMain) {
            AddMidiNote(track, channel, main, velocity, f, T);
        } else {
            AddMidiNote(track, channel, firstTone == 2 ? lower : upper, velocity, f, T);
            AddMidiNote(track, channel, main, velocity, m, T + f);
            r = f + m;
        }
        // Writes p3 - 1 upper-main pairs, and the final main note lasts lastFactor slots.
        for (int c = 0; c <= p3 - 2; ++c) {
            AddMidiNote(track, channel, upper, velocity, m, T + r + 2 * c * m);
            AddMidiNote(track, channel, main, velocity, c == p3 - 2 ? lastFactor * m : m, T + r + (2 * c + 1) * m);
        }
        // The closing turn fills the last two slots, lower tone first.
        if (p4 & 8) {
            AddMidiNote(track, channel, lower, velocity, m, T + (slots - 2) * m);
            AddMidiNote(track, channel, main, velocity, m, T + (slots - 1) * m);
        }
        // This is reached only when the ornament was written. After the early return above, the
        // plain note is left to be written.
        t.NoteTaken = true;
    }

    void ApplyAddedTone(const TPlaybackDirective& d, TDirectiveTarget& t)
    {
        if (t.Tick == 0)
            t.Tick = 1;
        const TPlaybackNote& note = (*t.BarNotes)[t.Note];
        const int key = DiatonicMidiKey(ApplyClefOffset(d.Params[0], 0), d.Params[1] - 1);
        // With LengthPercent 100 and a quarter note (32), the length is 1000 ticks, of which
        // AddMidiNote sounds 900.
        const int64_t length = Round(double(t.State->LengthPercent) * note.Length / 32.0 * 1000.0 / 100.0);
        AddMidiNote(*t.Track, note.Channel, key, t.State->Volume, length, t.Tick);
    }

    void ApplyTempoRamp(const TPlaybackDirective& d, TDirectiveTarget& t)
    {
        // A negative length would put the events behind the running tick,
        // where the player has already been: the target tempo starts at once.
        const int quarters = std::max(0, int(int8_t(d.Params[0])));
        const int64_t base = *t.RampBaseTempo;
        int64_t target = base;
        switch (d.Params[1]) {
        case 0:
            target = base + d.Params[2];
            break;
        case 1:
            target = base - d.Params[3];
            break;
        case 2:
            target = d.Params[4];
            break;
        default:
            break;
        }
        target = std::clamp<int64_t>(target, 10, 250);
        // Ten equal steps, 100 ticks per quarter each, so together they span the given number of
        // quarters. For example, from 100 to 120 over 2 quarters gives 102 at +200 and so on up to
        // 120 at +2000. Storing the target lets the next ramp start from the tempo reached.
        for (int c = 1; c <= 10; ++c)
            InsertTempoEvent(*t.Tempo, t.Tick + Round(c * quarters * 100.0),
                Round(double(base) + double(target - base) * c / 10.0));
        *t.RampBaseTempo = target;
    }

    void ApplyVolumeRamp(const TPlaybackDirective& d, TDirectiveTarget& t)
    {
        TVoicePlayState& s = *t.State;
        // A ramp that has run by now hands over the volume it reached: a
        // diminuendo where a crescendo ends starts from the loud end.
        s.ApplyRamp(t.Tick);
        int target = s.Volume;
        switch (d.Params[1]) {
        case 0:
            target = s.Volume + d.Params[2];
            break;
        case 1:
            target = s.Volume - d.Params[3];
            break;
        case 2:
            target = d.Params[4];
            break;
        default:
            break;
        }
        s.RampStart = t.Tick;
        // Params[0] counts quarters, at 1000 ticks each.
        s.RampEnd = t.Tick + int64_t(d.Params[0]) * 1000;
        s.RampStartVolume = s.Volume;
        s.RampTarget = std::clamp(target, 0, 127);
        s.RampActive = true;
    }

    void ApplyArpeggio(const TPlaybackDirective& d, TDirectiveTarget& t)
    {
        std::vector<TPlaybackNote>& notes = *t.BarNotes;
        const TPlaybackNote& own = notes[t.Note];
        const int spread = d.Params[1] * 256 + d.Params[2];
        const bool fromBelow = d.Params[0] & 1;
        std::vector<TPlaybackNote*> group;
        // Only notes from the directive's note onward, in the same voice and bar, are considered.
        // Those within 0.1 of its position form the chord.
        for (size_t i = t.Note; i < notes.size(); ++i) {
            TPlaybackNote& n = notes[i];
            if (n.Voice != own.Voice || n.Bar != own.Bar)
                continue;
            // The group replaces any earlier one of the voice.
            n.ArpeggioShift = 0;
            if (std::fabs(n.Position - own.Position) < 0.1)
                group.push_back(&n);
        }
        std::stable_sort(group.begin(), group.end(), [](const TPlaybackNote* a, const TPlaybackNote* b) { return a->Key < b->Key; });
        const int n = int(group.size());
        if (n < 2)
            return;
        // The spread is divided evenly across the chord. With three notes and a spread of 100, the
        // shifts are 0, 50 and 100, starting from the lowest key when bit 0 is set and from the
        // highest otherwise.
        for (int i = 0; i < n; ++i)
            group[size_t(i)]->ArpeggioShift = int(Round(double(fromBelow ? i : n - 1 - i) * spread / (n - 1)));
    }

} // namespace

// Interpolates linearly. For example, a ramp from 60 to 100 over ticks 0 to 2000 gives 80 at tick
// 1000. Before RampStart the volume is left alone, and a ramp of zero length jumps straight to its
// target.
void TVoicePlayState::ApplyRamp(int64_t tick)
{
    if (!RampActive || tick < RampStart)
        return;
    if (tick >= RampEnd || RampEnd <= RampStart) {
        Volume = RampTarget;
        RampActive = false;
        return;
    }
    Volume = int(Round(double(tick - RampStart) * (RampTarget - RampStartVolume) / double(RampEnd - RampStart)
        + RampStartVolume));
}

int32_t PlaybackTick(int64_t tick)
{
    return int32_t(std::clamp<int64_t>(tick, 0, MaxPlaybackTick));
}

void InsertTempoEvent(TMidiTrackStream& track, int64_t tick, int64_t bpm)
{
    if (bpm <= 0)
        return;
    // Below 4 a minute the microseconds per quarter outgrow 24 bits.
    const int64_t micros = std::max<int64_t>(1, Round(60e6 / double(std::max<int64_t>(bpm, 4))));
    const uint8_t data[3] = { uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros) };
    track.InsertMetaEvent(PlaybackTick(tick), 0x51, 3, data);
}

void AddMidiNote(TMidiTrackStream& track, int channel, int key, int velocity, int64_t length, int64_t tick)
{
    // Each note sounds nine tenths of its length, so a length of 1000 ends 900 ticks after its
    // onset.
    InsertNote(track, channel, key, velocity, tick, tick + Round(double(length) * 0.9));
}

bool DirectiveAppliesTo(const TPlaybackDirective& directive, const TBar* bar, int32_t noteId)
{
    if (directive.ElementId == noteId)
        return true;
    // The first element with the directive's id decides the result. Only a non-note element whose
    // partner is the note counts.
    for (const auto& e : bar->Elements)
        if (e->Id == directive.ElementId)
            return !IsNoteKind(GetElementKind(e.get())) && e->PartnerId == noteId;
    return false;
}

bool HasVolumeOrStyleDirective(const TBar* bar, int32_t noteId)
{
    for (const TPlaybackDirective& d : bar->Directives)
        if (d.Kind >= DirectiveVolumeRamp && d.Kind <= DirectiveArpeggio && DirectiveAppliesTo(d, bar, noteId))
            return true;
    return false;
}

void ApplyPlaybackDirective(const TPlaybackDirective& d, TDirectiveTarget& t)
{
    switch (d.Kind) {
    case DirectiveOrnament:
        ApplyOrnament(d, t);
        break;
    case DirectiveAddedTone:
        ApplyAddedTone(d, t);
        break;
    case DirectiveTempoRamp:
        ApplyTempoRamp(d, t);
        break;
    case DirectiveNewTempo:
        // The tempo is stored as two bytes, high then low. InsertTempoEvent ignores a value of 0.
        InsertTempoEvent(*t.Tempo, t.Tick, d.Params[0] * 256 + d.Params[1]);
        break;
    case DirectiveVolumeRamp:
        ApplyVolumeRamp(d, t);
        break;
    case DirectiveNewVolume:
        t.State->Volume = std::min<int>(d.Params[0], 127);
        t.State->RampActive = false;
        break;
    case DirectivePlayingStyle: {
        const int shift = d.Params[1] * 256 + d.Params[2];
        // Bit 0 of Params[0] makes the onset shift negative. The length percent is again a high
        // byte followed by a low byte.
        t.OnsetShift = (d.Params[0] & 1) ? -shift : shift;
        t.State->LengthPercent = d.Params[3] * 256 + d.Params[4];
        break;
    }
    case DirectiveArpeggio:
        ApplyArpeggio(d, t);
        break;
    default:
        break;
    }
}

} // namespace mvd
