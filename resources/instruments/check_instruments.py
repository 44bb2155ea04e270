#!/usr/bin/env python3
"""Checks the rules every shipped accordion instrument meets.

Usage: check_instruments.py [DIR]   (default: the folder of this script)
Prints one line per broken rule and exits 1 when there is any.
"""

import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import instrument_tables as T  # noqa: E402

RECORD_SIZE = 2315
MAJOR = [0, 2, 4, 5, 7, 9, 11]
# Semitone of each tone value within its octave.
SEMITONE = {0: 0, 0.5: 1, 1: 2, 1.5: 3, 2: 4, 3: 5, 3.5: 6, 4: 7, 4.5: 8, 5: 9, 5.5: 10, 6: 11}
TONIC = {k: (7 * k) % 12 for k in range(-6, 7)}

problems = []


def problem(text):
    problems.append(text)


def double(record, offset):
    return struct.unpack_from("<d", record, offset)[0]


def semitone(tone):
    return int(tone // 7) * 12 + SEMITONE[tone - 7 * int(tone // 7)]


def valid(where, tone):
    if tone == -1.0:
        return True
    octave = int(tone // 7)
    if tone != tone or not 0 <= octave <= 5 or (tone - 7 * octave) not in SEMITONE:
        problem(f"{where}: no tone value: {tone}")
        return False
    return True


def row_tones(record, row, half, buttons):
    return [double(record, 82 + (row - 1) * 320 + half * 160 + (b - 1) * 8) for b in buttons]


def degree(key, tone):
    return (semitone(tone) - TONIC[key]) % 12


def check_melody_row(where, record, row, key, push_half, shown, minimum, chromatic_buttons=()):
    push = row_tones(record, row, push_half, range(1, 21))
    pull = row_tones(record, row, 1 - push_half, range(1, 21))
    for name, half in (("push", push), ("pull", pull)):
        filled = [t for t in half if t != -1.0]
        if any(not valid(f"{where} row {row} {name}", t) for t in filled):
            return
        if filled != sorted(set(filled)):
            problem(f"{where} row {row}: {name} tones do not rise with the button number")
    for b in shown:
        if push[b - 1] == -1.0 or pull[b - 1] == -1.0:
            problem(f"{where} row {row}: button {b} is empty")
    if sum(1 for t in push if t != -1.0) < minimum:
        problem(f"{where} row {row}: fewer than {minimum} buttons")
    for b, t in enumerate(push, start=1):
        if t != -1.0 and b not in chromatic_buttons and degree(key, t) not in (0, 4, 7):
            problem(f"{where} row {row} button {b}: push tone outside the tonic triad")
    for b, t in enumerate(pull, start=1):
        if t != -1.0 and b not in chromatic_buttons and degree(key, t) not in (2, 5, 7, 9, 11):
            problem(f"{where} row {row} button {b}: pull tone not a 2nd, 4th, 5th, 6th or 7th degree")
    available = {semitone(t) for t in push + pull if t != -1.0}
    if not any(all(c + TONIC[key] + s in available for s in MAJOR + [12]) for c in range(0, 72, 12)):
        problem(f"{where} row {row}: no complete major scale within one octave")


def check_auxiliary(where, record, row, push_half, keys):
    scale = {(TONIC[k] + s) % 12 for k in keys for s in MAJOR}
    for half in (0, 1):
        tones = row_tones(record, row, half, range(1, 12))
        for b, t in enumerate(tones, start=1):
            if t == -1.0:
                problem(f"{where} auxiliary row: button {b} is empty")
            elif valid(f"{where} auxiliary row", t) and semitone(t) % 12 in scale:
                problem(f"{where} auxiliary row button {b}: tone inside a row key")


def check_basses(where, tones, keys):
    for t in tones:
        if t != -1.0 and (not valid(where, t) or int(t // 7) != 0):
            problem(f"{where}: bass tone {t} not in octave 0")
    classes = {semitone(t) % 12 for t in tones if t != -1.0}
    for k in keys:
        for needed in (TONIC[k], (TONIC[k] + 7) % 12):
            if needed not in classes:
                problem(f"{where}: no bass for the tonic and dominant of key {k}")


def records(path):
    data = open(path, "rb").read()
    if len(data) % RECORD_SIZE:
        problem(f"{path}: partial record")
    return [data[i:i + RECORD_SIZE] for i in range(0, len(data) - RECORD_SIZE + 1, RECORD_SIZE)]


def name(record):
    return record[1:1 + record[0]].decode("cp1252")


def check_file(path, model):
    found = records(path)
    names = [name(r) for r in found]
    if len(set(names)) != len(names):
        problem(f"{path}: names are not unique")
    if not found:
        problem(f"{path}: no instrument")
    for record in found:
        where = f"{os.path.basename(path)} {name(record)}"
        keys = [struct.unpack_from("b", record, 2002 + r)[0] for r in range(4)]
        if model == "steirische":
            rows = record[81]
            if not 2 <= rows <= 4:
                problem(f"{where}: row count {rows}")
                continue
            for row in range(1, rows + 1):
                check_melody_row(where, record, row, keys[row - 1], 1, range(1, 11), 10,
                                 (1, 2) if row == 1 else ())
        elif model == "club":
            for row, shown in ((1, range(2, 14)), (2, range(1, 13))):
                check_melody_row(where, record, row, keys[row - 1], 0, shown, 12)
            check_auxiliary(where, record, 3, 0, keys[:2])
            basses = [double(record, 1682 + (p - 1) * 160 + d * 80 + (s - 1) * 8)
                      for p in (1, 2) for d in (0, 1) for s in (1, 2, 3, 6, 7, 8)]
            if -1.0 in basses:
                problem(f"{where}: empty bass or chord slot")
            check_basses(where + " bass", basses, keys[:2])
        else:
            for row in (1, 2):
                check_melody_row(where, record, row, keys[row - 1], 1, range(1, 13), 12)
            check_auxiliary(where, record, 3, 1, keys[:2])
            basses = [double(record, 1682 + i * 8) for i in range(9)]
            if -1.0 in basses:
                problem(f"{where}: empty bass button")
            check_basses(where + " bass", basses, keys[:2])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for file, model in ((T.STEIRISCHE, "steirische"), (T.CLUB, "club"), (T.SCHWYZ, "schwyz")):
        check_file(os.path.join(folder, file), model)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
