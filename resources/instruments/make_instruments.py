#!/usr/bin/env python3
"""Builds the shipped accordion instrument files from instrument_tables.py:
fixed 2315-byte records, one after the other, without a header.

Usage: make_instruments.py [OUTDIR]   (default: the folder of this script)
"""

import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import instrument_tables as T  # noqa: E402

RECORD_SIZE = 2315
TONE_TABLE = 82
BASS = 1682
ROW_KEYS = 2002
ROW_OFFSETS = 2008


def put_double(record, offset, value):
    record[offset:offset + 8] = struct.pack("<d", value)


def empty_record(name, row_count):
    record = bytearray(RECORD_SIZE)
    encoded = name.encode("cp1252")
    record[0] = len(encoded)
    record[1:1 + len(encoded)] = encoded
    record[81] = row_count
    for slot in range(5 * 2 * 20):
        put_double(record, TONE_TABLE + slot * 8, -1.0)
    for slot in range(40):
        put_double(record, BASS + slot * 8, -1.0)
    return record


def put_row(record, row, push_half, key, push, pull):
    record[ROW_KEYS + row - 1] = key & 0xFF
    for half, names in ((push_half, push), (1 - push_half, pull)):
        for button, tone in enumerate(T.tones(names), start=1):
            put_double(record, TONE_TABLE + (row - 1) * 320 + half * 160 + (button - 1) * 8, tone)


def melody_record(definition, push_half):
    rows = definition["rows"] + ([definition["auxiliary"]] if "auxiliary" in definition else [])
    record = empty_record(definition["name"], len(rows))
    for row, (key, push, pull) in enumerate(rows, start=1):
        put_row(record, row, push_half, key, push, pull)
    for row, offset in enumerate(definition.get("offsets", ()), start=1):
        record[ROW_OFFSETS + row - 1] = offset
    return record


def steirische(definition):
    return melody_record(definition, 1)


def club(definition):
    record = melody_record(definition, 0)
    for bass_row, (push_bass, push_chord, pull_bass, pull_chord) in enumerate(definition["bass"], start=1):
        for direction, (basses, chords) in enumerate(((push_bass, push_chord), (pull_bass, pull_chord))):
            for first_slot, names in ((1, basses), (6, chords)):
                for i, tone in enumerate(T.tones(names)):
                    slot = first_slot + i
                    put_double(record, BASS + (bass_row - 1) * 160 + direction * 80 + (slot - 1) * 8, tone)
    return record


def schwyz(definition):
    record = melody_record(definition, 1)
    for i, tone in enumerate(T.tones(definition["bass"])):
        put_double(record, BASS + i * 8, tone)
    return record


def build(outdir):
    files = {
        T.STEIRISCHE: [steirische(s) for s in T.STEIRISCHE_INSTRUMENTS],
        T.CLUB: [club(s) for s in T.CLUB_INSTRUMENTS],
        T.SCHWYZ: [schwyz(s) for s in T.SCHWYZ_INSTRUMENTS],
    }
    for name, records in files.items():
        with open(os.path.join(outdir, name), "wb") as f:
            for record in records:
                f.write(bytes(record))


if __name__ == "__main__":
    build(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
