#!/usr/bin/env python3
"""Compares the note-ons a script's midilog recorded with those of a
Standard MIDI File: both as (time, channel, key), the file's ticks at 1000
to the quarter and 60 to the minute being milliseconds, both on the
player's grid of 4 ms. Usage: midilog_matches_smf.py FILE.mid MIDILOG.txt;
exit status 0 when they match."""
import sys

import mido

GRID = 4


def from_file(path):
    notes = []
    for track in mido.MidiFile(path).tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "note_on" and message.velocity > 0:
                notes.append((-(-tick // GRID), message.channel, message.note))
    return sorted(notes)


def from_log(path):
    notes = []
    with open(path, encoding="utf-8") as log:
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) == 5 and fields[0] == "midi":
                ms, status, key, velocity = (int(f) for f in fields[1:])
                if status & 0xF0 == 0x90 and velocity > 0:
                    notes.append((ms // GRID, status & 0x0F, key))
    return sorted(notes)


def main():
    expected = from_file(sys.argv[1])
    played = from_log(sys.argv[2])
    if expected == played and expected:
        print(f"{len(played)} note-ons match")
        return 0
    print(f"file {len(expected)} note-ons, log {len(played)}")
    for a, b in zip(expected, played):
        if a != b:
            print(f"first difference: file {a}, log {b}")
            break
    return 1


if __name__ == "__main__":
    sys.exit(main())
