#!/usr/bin/env python3
"""Random capella files and what importing them must give.

Usage: capella_random.py FOLDER COUNT SEED

Writes FOLDER/NNN.cap and FOLDER/NNN.txt. The files are written from the
capella format as described (primitives, head, staff templates, systems,
staves, voices, objects); the expectation follows the import's rules for
bars, positions and pitches, worked out here independently:

    voice K BARS                 a voice for staff template K with BARS bars
    note BAR POSITION LAYER PITCH DURATION
                                 PITCH is the MIDI key, -1 for a rest;
                                 DURATION in 128ths of a whole

Only what these rules settle is generated: one metre per file, the key
given at the start of every voice record, clefs treble and bass, chords,
rests and barlines.
"""

import random
import struct
import sys
from pathlib import Path

TREBLE, BASS = 0, 1
CLEF_BYTES = {TREBLE: 0 | 3 << 3 | 1 << 6, BASS: 2 | 1 << 3 | 1 << 6}
SCALE = [0, 2, 4, 5, 7, 9, 11]


class Out:
    def __init__(self):
        self.b = bytearray()

    def byte(self, v):
        self.b.append(v & 0xFF)

    def zeros(self, n):
        self.b.extend(bytes(n))

    def count(self, v):
        if v <= 253:
            self.byte(v)
        elif v <= 0xFFFF:
            self.byte(254)
            self.b.extend(struct.pack("<H", v))
        else:
            self.byte(255)
            self.b.extend(struct.pack("<I", v))

    def int(self, v):
        if -128 < v < 127:
            self.byte(v)
        elif -32768 <= v <= 32767:
            self.byte(0x80)
            self.b.extend(struct.pack("<h", v))
        else:
            self.byte(0x7F)
            self.b.extend(struct.pack("<i", v))

    def string(self, s):
        data = s.encode("cp1252")
        self.count(len(data))
        self.b.extend(data)

    def font_definition(self, face):
        self.count(0)
        self.b.extend(struct.pack("<iiiii", -1000, 0, 0, 0, 400))
        self.zeros(8)  # italic, underline, strike-out, character set, precisions, quality, pitch and family
        self.byte(0)  # colour index
        self.string(face)


def pitch_of(clef, key, degree, alteration):
    """The MIDI key of a head: degrees count from the key's tonic near the
    clef's middle line."""
    c = degree + 42 - (14 if clef == BASS else 0)
    return SCALE[c % 7] + 12 * (c // 7) + alteration + ((key * 7 + 60) % 12)


def head_bytes(degree, alteration):
    return [degree + 128 if degree < 0 else degree, (alteration + 2) << 3]


class Generator:
    def __init__(self, rnd):
        self.r = rnd

    def file(self):
        r = self.r
        templates = [r.choice([TREBLE, BASS]) for _ in range(r.randint(1, 3))]
        numerator = r.choice([2, 3, 4])
        length = numerator * 32  # quarters
        key = r.randint(-4, 4)
        systems = []
        for _ in range(r.randint(1, 3)):
            staves = []
            for k in range(len(templates)):
                if r.random() < 0.2:
                    continue  # a staff this system does not show
                voices = [self.voice(key, length) for _ in range(r.randint(1, 2))]
                staves.append((k, voices))
            systems.append(staves)
        return templates, numerator, key, systems

    def voice(self, key, length):
        """Objects of one voice record: (kind, fields)."""
        r = self.r
        objects = [("key", key)]
        x = 1
        for _ in range(r.randint(0, 14)):
            roll = r.random()
            if roll < 0.1:
                objects.append(("barline", r.choice([0, 1])))
                x = 1
                continue
            duration = r.choice([1, 2, 2, 3, 3])
            dots = 1 if duration > 1 and r.random() < 0.2 else 0
            if roll < 0.3:
                objects.append(("rest", duration, dots))
            else:
                heads = [(r.randint(-10, 8), r.choice([0, 0, 0, 1, -1])) for _ in range(r.randint(1, 3))]
                objects.append(("chord", duration, dots, heads))
        return objects


def write(templates, numerator, systems):
    o = Out()
    o.b.extend(b"cap3-v:")
    o.byte(ord("g"))
    for s in ("Zufall", "", ""):
        o.string(s)
    o.count(0)
    o.count(0)
    o.byte(0)
    for _ in range(4):
        o.int(0)
    o.zeros(3)
    o.byte(0)  # bool
    o.int(0)
    o.font_definition("Arial")
    o.count(len(templates))
    for n, clef in enumerate(templates):
        o.byte(0)
        o.byte(2)  # optional block: marker 2 alone
        o.byte(0)
        for _ in range(3):
            o.int(0)
        o.zeros(2)
        o.byte(CLEF_BYTES[clef])
        o.byte(0)
        o.int(n)  # program
        o.int(100)  # volume
        o.int(0)
        for s in ("Stimme %d" % n, "Instrument", "I.", "", ""):
            o.string(s)
    o.count(0)  # brackets
    o.zeros(4)
    o.count(0)  # byte block
    o.count(0)  # drawing objects
    o.count(0)  # string list
    o.byte(0)  # the head's chord: object head, record, no heads
    o.byte(2)
    o.byte(0)
    o.count(0)
    o.byte(0)
    o.zeros(3)
    o.count(1)  # font reference
    for _ in range(5):
        o.count(0)
    o.count(len(systems))
    for staves in systems:
        o.byte(0)
        o.int(0)
        o.byte(0)
        o.zeros(2)
        o.count(0)
        o.byte(0)  # colour
        o.count(0)
        o.byte(0)
        o.count(len(staves))
        for k, voices in staves:
            o.byte(0)
            o.byte(numerator)
            o.byte(3)  # quarters: exponent 2 + 1
            o.byte(k)
            o.int(0)
            o.int(0)
            o.byte(0)
            o.count(0)
            o.count(len(voices))
            for objects in voices:
                o.zeros(3)
                o.count(1)
                o.byte(0)
                o.count(0)
                o.count(len(objects))
                for obj in objects:
                    kind = obj[0]
                    if kind == "key":
                        o.b.extend(bytes([3, 0, 0, 7 + obj[1]]))
                    elif kind == "barline":
                        o.b.extend(bytes([5, 0, 0, obj[1]]))
                    elif kind == "rest":
                        o.b.extend(bytes([0, 0, obj[2], obj[1], 0]))
                    else:
                        _, duration, dots, heads = obj
                        o.b.extend(bytes([1, 0, dots, duration, 0]))
                        o.count(len(heads))
                        for degree, alteration in heads:
                            o.b.extend(bytes(head_bytes(degree, alteration)))
    o.zeros(4)
    return bytes(o.b)


def expect(templates, numerator, key, systems):
    """Bars and notes per staff template, by the import's bar rules."""
    length = numerator * 32
    lines = []
    for k, clef in enumerate(templates):
        bars = 0
        notes = []
        for staves in systems:
            for staff, voices in staves:
                if staff != k:
                    continue
                start = bars
                for layer, objects in enumerate(voices):
                    counter = start
                    bar = None
                    x = 1.0
                    barline_seen = True
                    fresh_and_empty = False
                    for obj in objects:
                        kind = obj[0]
                        timed = kind in ("rest", "chord")
                        if barline_seen or bar is None or (timed and x > length):
                            x = 1.0
                            fresh_and_empty = counter >= bars
                            if counter >= bars:
                                bars += 1
                            bar = counter
                            counter += 1
                        if barline_seen or timed:
                            barline_seen = False
                        if kind == "barline":
                            # Before anything of its bar it closes the bar
                            # before; a bar opened just for it goes again.
                            if x == 1.0 and bar > 0:
                                if fresh_and_empty:
                                    bars -= 1
                                    counter -= 1
                                bar -= 1
                                fresh_and_empty = False
                            barline_seen = True
                        elif timed:
                            fresh_and_empty = False
                            duration, dots = obj[1], obj[2]
                            span = (128 >> duration) * (1.5 if dots else 1)
                            pitches = [-1] if kind == "rest" else [pitch_of(clef, key, d, a) for d, a in obj[3]]
                            for p in pitches:
                                notes.append((bar, round(x), layer, p, int(span)))
                            x += span
        if bars:
            lines.append("voice %d %d" % (k, bars))
            lines.extend("note %d %d %d %d %d" % n for n in sorted(notes))
    return "".join(line + "\n" for line in lines)


def main():
    folder, count, seed = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    folder.mkdir(parents=True, exist_ok=True)
    gen = Generator(random.Random(seed))
    for n in range(count):
        templates, numerator, key, systems = gen.file()
        (folder / ("%03d.cap" % n)).write_bytes(write(templates, numerator, systems))
        (folder / ("%03d.txt" % n)).write_text(expect(templates, numerator, key, systems))


if __name__ == "__main__":
    main()
