#!/usr/bin/env python3
"""Prints every message of a Standard MIDI File with its absolute tick, one
line each, as mido reads it: the reference the MIDI file tests compare
against. With --file-form the system common and real-time messages are left
out: they have no place in a track, and the writer drops them. Exit status 2
when mido cannot read the file."""
import sys

import mido


SYSTEM_TYPES = {"quarter_frame", "songpos", "song_select", "tune_request", "clock", "start",
                "continue", "stop", "active_sensing", "reset"}


def main():
    file_form = "--file-form" in sys.argv[2:]
    try:
        midi = mido.MidiFile(sys.argv[1])
    except Exception as error:  # noqa: BLE001 - any refusal counts
        print(f"unreadable: {error}", file=sys.stderr)
        return 2
    print(f"type {midi.type} ticks {midi.ticks_per_beat} tracks {len(midi.tracks)}")
    for number, track in enumerate(midi.tracks):
        print(f"track {number}")
        tick = 0
        for message in track:
            tick += message.time
            if file_form and message.type in SYSTEM_TYPES:
                continue
            print(tick, message.copy(time=0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
