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


def print_schedule(midi):
    """The channel messages in playing order with their time in milliseconds,
    after a line with the longest tick in milliseconds."""
    tempos = [m.tempo for t in midi.tracks for m in t if m.type == "set_tempo"] or [500000]
    print(f"tick_ms {max(tempos + [500000]) / midi.ticks_per_beat / 1000:.6f}")
    seconds = 0.0
    for message in midi:
        seconds += message.time
        if not message.is_meta and message.bytes()[0] < 0xF0:
            data = message.bytes() + [0, 0]
            print(f"{seconds * 1000:.3f} {data[0]} {data[1]} {data[2]}")
    return 0


def main():
    file_form = "--file-form" in sys.argv[2:]
    try:
        midi = mido.MidiFile(sys.argv[1])
    except Exception as error:  # noqa: BLE001 - any refusal counts
        print(f"unreadable: {error}", file=sys.stderr)
        return 2
    if "--seconds" in sys.argv[2:]:
        return print_schedule(midi)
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
