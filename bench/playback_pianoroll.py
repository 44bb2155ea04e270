#!/usr/bin/env python3
"""Draws the notes of a script's midilog as a piano roll: time to the right,
keys upwards, one colour per channel, C lines marked.
Usage: playback_pianoroll.py MIDILOG.txt OUT.png [MS_PER_PIXEL]"""
import sys

from PIL import Image, ImageDraw

COLOURS = [(200, 40, 40), (40, 120, 200), (40, 160, 60), (180, 120, 20), (140, 60, 180), (20, 150, 150)]


def read_notes(path):
    notes, sounding = [], {}
    with open(path, encoding="utf-8") as log:
        for line in log:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 5 or fields[0] != "midi":
                continue
            ms, status, key, velocity = (int(f) for f in fields[1:])
            channel, kind = status & 0x0F, status & 0xF0
            if kind == 0x90 and velocity > 0:
                sounding[(channel, key)] = ms
            elif kind in (0x80, 0x90) and (channel, key) in sounding:
                notes.append((sounding.pop((channel, key)), ms, channel, key))
    for (channel, key), start in sounding.items():
        notes.append((start, start + 50, channel, key))
    return notes


def main():
    notes = read_notes(sys.argv[1])
    scale = float(sys.argv[3]) if len(sys.argv) > 3 else 20.0
    if not notes:
        Image.new("RGB", (200, 60), "white").save(sys.argv[2])
        return 0
    low = min(n[3] for n in notes) - 2
    high = max(n[3] for n in notes) + 2
    end = max(n[1] for n in notes)
    row = 8
    width, height = int(end / scale) + 60, (high - low + 1) * row + 20
    image = Image.new("RGB", (width, height), "white")
    draw = ImageDraw.Draw(image)
    for key in range(low, high + 1):
        y = height - 10 - (key - low + 1) * row
        if key % 12 == 0:
            draw.line([(40, y + row), (width, y + row)], fill=(200, 200, 200))
            draw.text((2, y - 2), f"C{key // 12 - 1}", fill=(0, 0, 0))
    for second in range(0, end + 1000, 1000):
        x = 40 + int(second / scale)
        draw.line([(x, 0), (x, height)], fill=(235, 235, 235))
    for start, stop, channel, key in notes:
        y = height - 10 - (key - low + 1) * row
        x0, x1 = 40 + int(start / scale), 40 + max(int(stop / scale), int(start / scale) + 2)
        draw.rectangle([(x0, y + 1), (x1, y + row - 1)], fill=COLOURS[channel % len(COLOURS)])
    image.save(sys.argv[2])
    print(f"{len(notes)} notes over {end} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
