#!/usr/bin/env python3
"""Counts the staves on page images by their staff lines: rows dark over
more than half of the page's width, five lines to a staff.

  staff_rows.py IMAGE...   (PNG or binary PGM/PPM); prints one count a line
"""
import struct
import sys
import zlib


def read_png(data):
    pos, chunks = 8, []
    width = height = 0
    colour = depth = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    if depth != 8 or colour not in (0, 2, 6):
        raise ValueError("unsupported PNG")
    channels = {0: 1, 2: 3, 6: 4}[colour]
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[0::channels]))
        previous = line
    return width, rows


def read_pnm(data):
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    channels = 3 if fields[0] == b"P6" else 1
    width, height = int(fields[1]), int(fields[2])
    stride = width * channels
    return width, [data[pos + y * stride:pos + (y + 1) * stride:channels] for y in range(height)]


def staves(path):
    data = open(path, "rb").read()
    width, rows = read_png(data) if data.startswith(b"\x89PNG") else read_pnm(data)
    lines, inside = 0, False
    for row in rows:
        dark = sum(1 for v in row if v < 208) > width // 2
        if dark and not inside:
            lines += 1
        inside = dark
    return lines // 5


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in sys.argv[1:]:
        print(staves(path))
