#!/usr/bin/python3
"""Compares what mvd_midiinfo finds in Standard MIDI Files with an
independent reading by mido: format, track count, division, track and
instrument names (UTF-8 where they are, else Latin-1), metre and key at
tick 0, the lowest note per track and channel and the clef that follows
from it (the percussion clef for a track with notes on channel 10 only).

usage: check_midiinfo.py MVD_MIDIINFO FOLDER...
Files mido cannot read are left out. A track holding a system common or
real-time status byte (0xF1-0xFE but 0xF7), which mido reads as a message,
is a structural error of the import.
"""
import os
import subprocess
import sys

import mido

SYSTEM = {'quarter_frame', 'songpos', 'song_select', 'tune_request', 'clock', 'start', 'continue', 'stop',
          'active_sensing', 'reset'}

KEYS = {'C': 0, 'G': 1, 'D': 2, 'A': 3, 'E': 4, 'B': 5, 'F#': 6, 'C#': 7, 'F': -1, 'Bb': -2, 'Eb': -3,
        'Ab': -4, 'Db': -5, 'Gb': -6, 'Cb': -7, 'Am': 0, 'Em': 1, 'Bm': 2, 'F#m': 3, 'C#m': 4, 'G#m': 5,
        'D#m': 6, 'A#m': 7, 'Dm': -1, 'Gm': -2, 'Cm': -3, 'Fm': -4, 'Bbm': -5, 'Ebm': -6, 'Abm': -7}


def text(name):
    # mido reads meta texts as Latin-1.
    data = name.encode('latin1')
    try:
        return data.decode('utf-8')
    except UnicodeDecodeError:
        return name


def expected(path):
    f = mido.MidiFile(path)
    if f.type == 2:
        return None
    lines = ['check=1', 'format=%d' % f.type, 'tracks=%d' % (1 if f.type == 0 else len(f.tracks)),
             'division=%d' % f.ticks_per_beat]
    key = 10
    metre = (0, 0)
    rows = []
    for i, track in enumerate(f.tracks[:1] if f.type == 0 else f.tracks):
        tick = 0
        name = instrument = ''
        lowest = [65535] * 16
        for msg in track:
            if msg.type in SYSTEM:
                return ['check=0', 'error=Strukturfehler in Track %d' % i]
            tick += msg.time
            if msg.type == 'track_name':
                name = text(msg.name.split('\0')[0])[:40]
            elif msg.type == 'instrument_name':
                instrument = text(msg.name.split('\0')[0])[:40]
            elif msg.type == 'note_on':
                lowest[msg.channel] = min(lowest[msg.channel], msg.note)
            elif msg.type == 'time_signature' and tick == 0 and msg.numerator > 0 and msg.denominator <= 64:
                n = msg.numerator if 128 // msg.denominator * msg.numerator <= 256 else 1
                metre = (n, msg.denominator)
            elif msg.type == 'key_signature' and tick == 0:
                key = KEYS[msg.key]
        drums = lowest[9] != 65535 and all(v == 65535 for c, v in enumerate(lowest) if c != 9)
        clef = 12 if drums else 1 if min(lowest) <= 40 else 0
        rows.append('track=%d\t%s\t%s\t%d\t%s' % (i, name.split('\0')[0], instrument.split('\0')[0], clef,
                                                 ','.join(str(v) for v in lowest)))
    lines += ['key=%d' % key, 'metre=%d/%d' % metre] + rows
    return lines


def main():
    tool = sys.argv[1]
    checked = 0
    failures = 0
    for folder in sys.argv[2:]:
        for name in sorted(os.listdir(folder)):
            if not name.lower().endswith('.mid'):
                continue
            path = os.path.join(folder, name)
            try:
                want = expected(path)
            except Exception:
                continue
            if want is None:
                continue
            got = subprocess.run([tool, path], capture_output=True, text=True).stdout.splitlines()
            got = [l for l in got if not l.startswith(('metrelist=', 'keylist='))][:len(want) if want[0] == 'check=0' else None]
            if got != want:
                failures += 1
                print('%s:\n  mvd_midiinfo %s\n  mido         %s' % (name, got, want))
            checked += 1
    print('%d files checked, %d differ' % (checked, failures))
    return 1 if failures or checked == 0 else 0


sys.exit(main())
