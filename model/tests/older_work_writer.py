#!/usr/bin/env python3
"""Writes random work files of the versions before 14 together with what the
program must read from them, so that the converting reader can be checked
against a writer that shares no code with it.

Usage: older_work_writer.py OUTDIR COUNT SEED [VOICES BARS]
       older_work_writer.py --show OUT.mvd

For each work N it writes OUTDIR/old-N.mvd and OUTDIR/old-N.txt. The text
file lists, one line each:
  voice V "NAME" bars B
  bar B number N time NUM/DEN texts COUNT "T1|T2" marker "M"
  element kind K position P [value C]
  layout L items K1,K2,...
Positions are whole units (2046 for the end of the bar); values are note
value codes and stand only at rests and notes. With VOICES and BARS it
writes works of exactly that size, with four notes in every bar, for
measuring the reader. --show writes one chorale with a page layout, for
looking at a converted work.
"""
import random
import struct
import sys


def short_string(text, n):
    data = text.encode("cp1252")[: n - 1]
    return bytes([len(data)]) + data + bytes(n - 1 - len(data))


def zero_text(text, n):
    data = text.encode("cp1252")[: n - 1]
    return data + bytes(n - len(data))


def font_rec(name, size):
    return (struct.pack("<hh", size, 0) + bytes(6) + bytes([0, 0]) + bytes(3) + bytes([0]) + bytes(2)
            + zero_text(name, 32)[:32])


def header(version, voices, layouts, fonts):
    """The 1005-byte header (offsets in the comments)."""
    h = bytearray()
    for text in ("Zufallswerk", "Komponist", "Bearbeiter", "Setzer"):  # 0
        h += short_string(text, 41)
    h += struct.pack("<ii", 30000, 30000)  # 164 dates
    h += short_string("1", 35) + zero_text("", 144) + zero_text("", 162)  # 172
    h += short_string("Orvillo", 28)  # 513
    h += struct.pack("<6H", 185, 233, 55, 10, 2466, 0)  # 541
    h += struct.pack("<HH", layouts, voices)  # 553
    h += bytes(43)  # 557
    h += bytes([0]) + bytes(40)  # 600 percussion
    h += bytes(32)  # 641
    h += bytes(4) + bytes(2) + bytes(4) + bytes(3)  # 673 .. 685
    h += bytes([0, 0]) + bytes(100) + bytes(13)  # 686 .. 800
    h += bytes([layouts, 0, voices])  # 801
    h += struct.pack("<iHhh", 0, 1, 0, 0)  # 804
    h += bytes(140)  # 814 header values
    h += struct.pack("<h", 100) + bytes(38)  # 954 view settings
    h += bytes([0, 8, 0, 0, 0]) + bytes(2)  # 994 .. 1000: sub-version 8
    h += bytes([version]) + struct.pack("<h", fonts) + bytes(1)  # 1001
    assert len(h) == 1005
    return bytes(h)


def voice_header(name):
    v = bytearray()
    v += short_string(name, 41) + short_string("", 26) + bytes(1) + short_string("", 21)  # 0
    v += bytes([0, 100, 64]) + struct.pack("<hhii", 0, 0, 40000, 40000)  # 89
    v += short_string("", 14) + struct.pack("<hh", 0, 1)  # 104
    v += bytes([0, 0]) + bytes(6) + struct.pack("<H", 0)  # 122
    v += short_string("", 38) + bytes([0, 1, 13]) + struct.pack("<iii", 0, 0, 0)  # 132
    assert len(v) == 185
    return bytes(v)


def sheet(sheet_id, voices):
    s = bytearray()
    s += bytes([sheet_id]) + short_string("Bogen", 41) + struct.pack("<h", 550)  # 0
    s += bytes([voices, 0, 0, 1, 0]) + struct.pack("<hh", 0, 0) + bytes([8, 0])  # 44
    s += struct.pack("<h", 0) + bytes([100, 0, 60]) + struct.pack("<hh", 0, 70)  # 55
    s += bytes([1, 0]) + bytes(25) + bytes(6)  # 64
    s += struct.pack("<h", 0) + bytes([0]) + struct.pack("<h", 0) + bytes(4)  # 97
    for i in range(39):  # 106 staff slots
        staff = struct.pack("<hhh", i + 1 if i < voices else 0, 1, 600) + bytes(5) + bytes(2) + bytes([1])
        staff += struct.pack("<hhh", 20, 0, 0) + struct.pack("<13H", *([100] * 13))
        staff += bytes(2) + struct.pack("<h", 60) + bytes(6) + bytes(3)
        assert len(staff) == 59
        s += staff
    s += zero_text("", 59)
    assert len(s) == 2466
    return bytes(s)


def layout_record(item_bytes):
    r = bytearray()
    r += short_string("Layout", 81) + struct.pack("<5h", 100, 0, 0, 0, 0)  # 0
    r += struct.pack("<iii", 0, 0, 0) + short_string("", 112)  # 91
    r += struct.pack("<HB", item_bytes & 0xFFFF, item_bytes >> 16) + bytes(18)  # 215
    r += short_string("", 33) + bytes(140)  # 236
    assert len(r) == 409
    return bytes(r)


def record(*values):
    data = bytes(v & 0xFF for v in values)
    return data + bytes(10 - len(data))


def bar_record(index, clef, key, end_barline, number, nominal):
    """A new bar; the nominal length is spread over the top bits of b5 (128s)
    and b6 (32s) and b9 above the transposition flags (4)."""
    return record(1, (index + 1) >> 8, (index + 1) & 0xFF, clef, (6 << 4) | key,
                  end_barline | (nominal // 128) << 6, (nominal % 128 // 32) << 6, number >> 8, number & 0xFF,
                  (nominal % 32) << 3 | 4)


SYMBOLS = [74, 82, 85, 89, 91, 92, 94, 101, 102, 103, 104, 105, 107]


class Work:
    def __init__(self, rng, version, voices, bars, dense):
        self.rng = rng
        self.version = version
        self.voices = voices
        self.bars = bars
        self.dense = dense
        self.expect = []

    def position(self, byte0, low):
        whole = low + (256 if self.version >= 9 and byte0 & 0x80 else 0)
        return 2046 if whole > 509 else whole

    def voice_records(self, v):
        rng = self.rng
        out = bytearray()
        numerator, denominator = 0, 0
        bar_lines = []
        if rng.random() < 0.8 or self.dense:
            numerator, denominator = rng.choice([(4, 4), (3, 4), (6, 8), (2, 2)])
            out += record(124, 0, 0, 0, 0, numerator, denominator)
        bar_count = self.bars if self.dense else rng.randint(1, self.bars)
        for b in range(bar_count):
            number = b + 1
            out += bar_record(b, 0, 8, 1, number, numerator * 128 // denominator + 1 if denominator else 129)
            texts = []
            marker = ""
            elements = []
            if not self.dense and rng.random() < 0.3:
                text = "".join(rng.choice("abcdefgh ") for _ in range(rng.randint(0, 20)))
                out += record(121, len(text), *text[:8].encode().ljust(8, b"\0"))
                rest = text[8:]
                while rest:
                    out += record(122, *rest[:9].encode().ljust(9, b"\0"))
                    rest = rest[9:]
                texts.append(text)
            if not self.dense and rng.random() < 0.2:
                marker = "".join(rng.choice("ABC") for _ in range(5))
                out += record(125, 0, 0, 0, *marker.encode())
            count = 4 if self.dense else rng.randint(0, 6)
            for k in range(count):
                if self.dense or rng.random() < 0.75:
                    kind = 5 if rng.random() < 0.2 else rng.randint(6, 59)
                    nibble = rng.randint(0, 12)
                    value = (nibble + 3) % 16 - 3
                else:
                    kind = rng.choice(SYMBOLS)
                    nibble = rng.randint(0, 63)
                    value = None
                high = 0x80 if rng.random() < 0.15 else 0
                low = 1 + 32 * k if self.dense else rng.randint(1, 255)
                layer = rng.randint(0, 3)
                out += record(kind | high, low, 128, nibble, 20 * layer, 22, 32, 0, 0, 0)
                elements.append((kind, self.position(high, low), value))
            if not self.dense and rng.random() < 0.1:
                out += record(0)  # filler
            bar_lines.append((number, numerator, denominator, texts, marker, elements))
        out += record(4)
        return bytes(out), bar_lines

    def build(self):
        rng = self.rng
        font_count = rng.randint(0, 3) if self.version >= 7 else 0
        layouts = [] if self.dense else [self.items() for _ in range(rng.randint(0, 2))]
        data = bytearray(header(self.version, self.voices, len(layouts), font_count))
        names = [f"Stimme {v + 1}" for v in range(self.voices)]
        for name in names:
            data += voice_header(name)
        data += sheet(0, self.voices)
        for items, _ in layouts:
            data += layout_record(len(items))
        for items, _ in layouts:
            data += items
        for i in range(font_count):
            data += bytes([i + 1]) + struct.pack("<i", 0) + font_rec("Arial", -10 - i)
        data += bytes((10 - len(data) % 10) % 10)
        data += b"\0OV2Stimme"
        for v, name in enumerate(names):
            records, bars = self.voice_records(v)
            data += records
            self.expect.append(f'voice {v} "{name}" bars {len(bars)}')
            for b, (number, num, den, texts, marker, elements) in enumerate(bars):
                self.expect.append(f'bar {b} number {number} time {num}/{den} texts {len(texts)} "{"|".join(texts)}" marker "{marker}"')
                for kind, position, value in elements:
                    line = f"element kind {kind} position {position}"
                    if value is not None:
                        line += f" value {value}"
                    self.expect.append(line)
        for index, (_, kinds) in enumerate(layouts):
            self.expect.append(f"layout {index} items {','.join(str(k) for k in kinds)}")
        return bytes(data)

    def items(self):
        """An item list counted in bytes and the kinds the reader keeps."""
        rng = self.rng
        data = bytearray()
        kinds = [0, 4]  # the standard page set-up and indent put in front
        if rng.random() < 0.5:
            data += bytes([0]) + struct.pack("<6H", 842, 595, 50, 50, 40, 40) + bytes(6) + struct.pack("<H", 1) + bytes(7)
            kinds = [4] + kinds[2:] + [0]
        data += bytes([13]) + sheet(1, self.voices)
        kinds.append(13)
        for _ in range(rng.randint(0, 3)):
            data += bytes([2, 10])
            for bar in range(rng.randint(0, 4)):
                data += bytes([1]) + struct.pack("<h", bar + 1) + bytes([40, 0])
            data += bytes([255])
            kinds.append(2)
        if rng.random() < 0.5:
            data += bytes([14, 0, 0, 0, 0]) + font_rec("Arial", -12) + struct.pack("<iBhhhhhh", 0, 4, 100, 0, 0, 0, 0, 0)
            data += bytes(11) + b"#werk\r\nUntertitel\0"
            kinds.append(15)
        if rng.random() < 0.5:
            data += bytes([9, 1, 0, 0])
            kinds.append(9)
        return bytes(data), kinds


def text_block(text, font, size, alignment, bold=False, space_after=0):
    """Item kind 14: the 82-byte record and the zero-terminated text."""
    rec = struct.pack("<hh", -size, 0) + bytes(6) + bytes([0, 0]) + bytes(3) + bytes([100 if bold else 0]) + bytes(2)
    rec += zero_text(font, 32)[:32]
    data = bytes([14]) + struct.pack("<i", 0) + rec + struct.pack("<iBhhhhhh", 0, alignment, 100, 0, 0, 0, 0, space_after)
    return data + bytes(11) + text.encode("cp1252") + b"\0"


def show_work(path):
    """A chorale of three voices with a page layout: title and composer as
    text blocks (one in a font no machine has), a sheet of three staves
    joined by a bracket, two system lines and a page text."""
    # staff steps: 16 the bottom line, 24 the top line
    melodies = [
        [22, 22, 23, 22, 20, 20, 19, 19, 18, 18, 19, 20, 21, 21, 22, 23, 22, 21, 20, 19, 18, 18, 17, 17,
         18, 18, 19, 20, 21, 21, 22, 22],
        [19, 18, 19, 19, 17, 17, 16, 16, 15, 15, 16, 17, 18, 18, 19, 19, 19, 18, 17, 16, 15, 15, 14, 14,
         15, 15, 16, 17, 18, 18, 19, 19],
        [18, 18, 17, 16, 15, 15, 16, 16, 17, 17, 16, 15, 14, 14, 13, 12, 13, 14, 15, 16, 17, 17, 18, 18,
         17, 17, 16, 15, 14, 14, 13, 13],
    ]
    names = ["Sopran", "Alt", "Bass"]
    fonts = [("Arial", -12), ("Times New Roman", -14), ("Nichtvorhanden Grotesk", -12)]
    items = bytearray()
    items += bytes([0]) + struct.pack("<6H", 842, 595, 56, 56, 56, 56) + bytes(6) + struct.pack("<H", 1) + bytes(7)
    items += text_block("#werk", "Times New Roman", 20, 4, bold=True, space_after=100)
    items += text_block("#komponist\r\nSatz: #setzer", "Arial", 11, 3)
    items += text_block("Mit Gef\u00fchl zu singen", "Nichtvorhanden Grotesk", 12, 2, space_after=80)
    sheet_bytes = bytearray(sheet(1, 3))
    sheet_bytes[96] = 4  # the older sixth setting: a bracket over the whole system
    for i, distance in enumerate((500, 600, 0)):  # the older distance towards the next staff
        struct.pack_into("<h", sheet_bytes, 106 + 59 * i + 4, distance)
    items += bytes([13]) + sheet_bytes
    for line in range(2):
        items += bytes([2, 10])
        for bar in range(4 * line, 4 * line + 4):
            items += bytes([1]) + struct.pack("<h", bar + 1) + bytes([60, 0])  # a bar of notes covers no others
        items += bytes([255])
    page_text = struct.pack("<hhBh", 0, 1, 4, 99) + short_string("Abendlied - Chorsatz nach einer alten Datei", 100)
    page_text += struct.pack("<HHB", 790, 0, 3) + font_rec("Arial", -9) + bytes(11)
    items += bytes([8]) + page_text

    data = bytearray(header(12, 3, 1, len(fonts)))
    data[0:41] = short_string("Abendlied", 41)
    data[41:82] = short_string("Johann A. P. Schulz", 41)
    data[123:164] = short_string("Ein Setzer", 41)
    for name in names:
        data += voice_header(name)
    data += sheet(0, 3)
    data += layout_record(len(items)) + items
    for i, (name, size) in enumerate(fonts):
        data += bytes([i + 1]) + struct.pack("<i", 0) + font_rec(name, size)
    data += bytes((10 - len(data) % 10) % 10) + b"\0OV2Stimme"
    for v, melody in enumerate(melodies):
        data += record(124, 0, 0, 0, 0, 4, 4)
        for bar in range(8):
            data += bar_record(bar, 1 if v == 2 else 0, 9, 1 if bar < 7 else 3, bar + 1, 129)
            # in bar order: by position, notes before the signs at them
            for q in range(4):
                step = melody[4 * bar + q]
                stem = 32 + 7 if v == 2 else 32 - 7  # seven steps down, up
                data += record(5 + step, 1 + 32 * q, 128, 4, 0, 22, stem, 0, 0, 0)  # relative width 22
                if v == 0 and bar == 0 and q in (0, 3):
                    # a slur from the first note to the last, one step off: 15 - 16
                    data += record(70 + q // 3, 1 + 32 * q, 128, 20 + step, 0, 0, 0, 0, 0x80, 0)
                if v == 1 and bar == 2 and q == 1:
                    data += record(76, 33, 128, 20 + step, 0, 1, 128 + 2, 9, 0, 0)  # a staccato two steps off
        data += record(4)
    with open(path, "wb") as f:
        f.write(bytes(data))


def main():
    if sys.argv[1] == "--show":
        show_work(sys.argv[2])
        return
    out, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    fixed = len(sys.argv) > 5
    rng = random.Random(seed)
    for n in range(count):
        if fixed:
            work = Work(rng, 12, int(sys.argv[4]), int(sys.argv[5]), True)
        else:
            work = Work(rng, rng.randint(6, 12), rng.randint(1, 4), 8, False)
        data = work.build()
        with open(f"{out}/old-{n}.mvd", "wb") as f:
            f.write(data)
        with open(f"{out}/old-{n}.txt", "w", encoding="utf-8") as f:
            f.write("\n".join(work.expect) + "\n")


if __name__ == "__main__":
    main()
