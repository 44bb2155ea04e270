#!/usr/bin/python3
"""Writes random Standard MIDI Files with mido and what an import must make
of them, independently of the importer.

usage: midi_oracle.py FOLDER COUNT SEED

For each n: n.mid and n.txt. Even n: format 1, division 480, a conductor
track with time and key signatures at bar boundaries and two or three
tracks of melodies and chords on a sixteenth grid. Odd n: format 0, 4/4,
three channels of melodies. Every onset and note-off lies within less than
half a sixteenth of its grid point. Lines of n.txt: "VOICE ONSET KEY LENGTH"
in model units (a quarter is 32) from the voice's start, one per note;
VOICE counts the imported voices (tracks from 1, or channels).
"""
import os
import random
import sys

import mido

DIVISION = 480
Q = DIVISION // 4  # a sixteenth in ticks
UNITS = 8  # a sixteenth in model units
METRES = [(4, 2, 16), (3, 2, 12), (6, 3, 12), (2, 1, 16)]  # n, exponent, sixteenths per bar


def jitter(rng, tick):
    return max(0, tick + rng.randint(-Q // 2 + 1, Q // 2 - 1))


def line(rng, bars, rests_on):
    """Chords and single notes back to back; rests only where rests_on(t)
    allows. Returns (start, length, keys) in sixteenths."""
    total = sum(bars)
    out = []
    t = 0
    last = set()
    while t < total:
        if rests_on(t) and rng.random() < 0.2:
            t += rng.choice([2, 4])
            continue
        length = min(rng.choice([1, 2, 2, 3, 4, 6, 8]), total - t)
        size = rng.choice([1, 1, 1, 2, 3])
        keys = set()
        while len(keys) < size:
            k = rng.randint(55, 84)
            if k not in last:
                keys.add(k)
        out.append((t, length, sorted(keys)))
        last = keys
        t += length
    return out


def track_messages(rng, notes, channel):
    events = []
    for start, length, keys in notes:
        on = jitter(rng, start * Q)
        off = jitter(rng, (start + length) * Q)
        for k in keys:
            events.append((off, 0, mido.Message('note_off', channel=channel, note=k, velocity=0)))
            events.append((on, 1, mido.Message('note_on', channel=channel, note=k, velocity=70)))
    events.sort(key=lambda e: (e[0], e[1]))
    return events


def to_track(events, name=None):
    track = mido.MidiTrack()
    if name:
        track.append(mido.MetaMessage('track_name', name=name, time=0))
    now = 0
    for tick, _, msg in events:
        track.append(msg.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage('end_of_track', time=0))
    return track


def expected(voice, notes):
    rows = []
    for start, length, keys in notes:
        for k in keys:
            rows.append((voice, start * UNITS, k, length * UNITS))
    return rows


def format1(rng, path):
    bars = []
    conductor = mido.MidiTrack()
    now = 0
    tick = 0
    metre = METRES[0]
    for b in range(rng.randint(4, 9)):
        changes = []
        if b == 0 or rng.random() < 0.3:
            metre = rng.choice(METRES) if b > 0 else metre
            changes.append(mido.MetaMessage('time_signature', numerator=metre[0], denominator=2 ** metre[1]))
        if b == 0 or rng.random() < 0.2:
            changes.append(mido.MetaMessage('key_signature', key=rng.choice(['C', 'G', 'D', 'F', 'Bb', 'Eb', 'A', 'E'])))
        for m in changes:
            conductor.append(m.copy(time=tick - now))
            now = tick
        bars.append(metre[2])
        tick += metre[2] * Q
    conductor.append(mido.MetaMessage('end_of_track', time=0))
    f = mido.MidiFile(type=1, ticks_per_beat=DIVISION)
    f.tracks.append(conductor)
    rows = []
    for voice in range(rng.randint(2, 3)):
        notes = line(rng, bars, lambda t: True)
        f.tracks.append(to_track(track_messages(rng, notes, voice), 'Stimme %d' % (voice + 1)))
        rows += expected(voice, notes)
    f.save(path)
    return rows


def format0(rng, path):
    bars = [16] * rng.randint(3, 6)
    events = []
    rows = []
    for channel in range(3):
        # Without polyphony a note lasts at least to the half beat (an
        # eighth) unless the next note cuts it: rests start on eighths only.
        notes = line(rng, bars, lambda t: t % 2 == 0)
        events += track_messages(rng, notes, channel)
        rows += expected(channel, notes)
    events.sort(key=lambda e: (e[0], e[1]))
    f = mido.MidiFile(type=0, ticks_per_beat=DIVISION)
    track = to_track(events, 'Drei Kanaele')
    track.insert(1, mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
    f.tracks.append(track)
    f.save(path)
    return rows


def main():
    folder, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(seed)
    for n in range(count):
        name = os.path.join(folder, '%03d' % n)
        rows = format1(rng, name + '.mid') if n % 2 == 0 else format0(rng, name + '.mid')
        with open(name + '.txt', 'w') as out:
            for r in sorted(rows):
                out.write('%d %d %d %d\n' % r)


main()
