#!/usr/bin/env python3
"""Decodes one stored record from a file with Python's struct module and
prints its named fields as name=value lines, so that the record codecs can be
checked against a reading that shares no code with them.

Usage: decode_records.py KIND FILE
KIND: font, sheetoptions, pagesetup, textblock, pagetext, staff, sheet,
      voice, voice-reduced, layout, layout-reduced, fontentry, paramset

The line recordsize gives the length of the file. Texts are decoded as
Windows-1252 and printed as UTF-8, day numbers and date-times as ISO dates
counted from 30 December 1899, blocks as hex.
"""
import datetime
import struct
import sys

EPOCH = datetime.datetime(1899, 12, 30)
out = []


def emit(name, value):
    out.append(f"{name}={value}")


def field(data, off, kind, name):
    """Decodes one field at off; returns its width."""
    if kind == "byte":
        emit(name, data[off])
        return 1
    if kind == "sbyte":
        emit(name, struct.unpack_from("<b", data, off)[0])
        return 1
    if kind == "word":
        emit(name, struct.unpack_from("<H", data, off)[0])
        return 2
    if kind == "smallint":
        emit(name, struct.unpack_from("<h", data, off)[0])
        return 2
    if kind == "long":
        emit(name, struct.unpack_from("<i", data, off)[0])
        return 4
    if kind == "ulong":
        emit(name, struct.unpack_from("<I", data, off)[0])
        return 4
    if kind == "single":
        emit(name, repr(struct.unpack_from("<f", data, off)[0]))
        return 4
    if kind == "day":
        days = struct.unpack_from("<i", data, off)[0]
        try:
            emit(name, (EPOCH + datetime.timedelta(days=days)).date().isoformat())
        except OverflowError:
            emit(name, f"day {days}")
        return 4
    if kind == "datetime":
        value = struct.unpack_from("<d", data, off)[0]
        try:
            emit(name, (EPOCH + datetime.timedelta(days=value)).isoformat())
        except (OverflowError, ValueError):
            emit(name, f"days {value!r}")
        return 8
    head, _, width = kind.partition(":")
    n = int(width)
    raw = data[off:off + n]
    if len(raw) != n:
        raise ValueError(f"{name}: record too short")
    if head == "sstr":
        length = raw[0]
        emit(name, raw[1:1 + length].decode("cp1252", "backslashreplace"))
        emit(name + ".len", length)
    elif head == "ztext":
        emit(name, raw.split(b"\0", 1)[0].decode("cp1252", "backslashreplace"))
    elif head == "hex":
        emit(name, raw.hex())
    else:
        raise ValueError(kind)
    return n


def table(data, off, rows, prefix=""):
    """Decodes rows of (offset, kind, name) relative to off."""
    end = off
    for rel, kind, name in rows:
        if callable(kind):
            width = kind(data, off + rel, prefix + name + ".")
        else:
            width = field(data, off + rel, kind, prefix + name)
        end = max(end, off + rel + width)
    return end - off


FONT = [
    (0, "smallint", "size"), (2, "smallint", "extra"), (4, "hex:6", "zeros4"),
    (10, "byte", "italic"), (11, "byte", "underline"), (12, "hex:3", "zeros12"),
    (15, "byte", "bold"), (16, "hex:2", "zeros16"), (18, "hex:32", "namebytes"),
    (18, "ztext:32", "name"),
]
PAGESETUP = [
    (0, "word", "height"), (2, "word", "width"), (4, "word", "top"), (6, "word", "bottom"),
    (8, "word", "right"), (10, "word", "left"), (12, "hex:2", "bytes12"), (14, "byte", "format"),
    (15, "byte", "byte15"), (16, "byte", "balance"), (17, "byte", "doublesided"),
    (18, "word", "firstpage"), (20, "byte", "sizeunit"), (21, "byte", "marginunit"),
    (22, "hex:5", "bytes22"),
]


def font(data, off, prefix):
    return table(data, off, FONT, prefix)


TEXTBLOCK = [
    (0, "long", "textref"), (4, font, "font"), (54, "long", "value"), (58, "byte", "alignment"),
    (59, "smallint", "linespacing"), (61, "smallint", "firstindent"), (63, "smallint", "leftindent"),
    (65, "smallint", "rightindent"), (67, "smallint", "spacebefore"), (69, "smallint", "spaceafter"),
    (71, "hex:11", "tail"),
]
PAGETEXT = [
    (0, "smallint", "value"), (2, "smallint", "firstpage"), (4, "byte", "alignment"),
    (5, "smallint", "lastpage"), (7, "sstr:100", "text"), (107, "word", "vpos"), (109, "word", "pos2"),
    (111, "byte", "pagebits"), (112, font, "font"), (162, "hex:11", "tail"),
]
STAFF = [
    (0, "smallint", "voice"), (2, "smallint", "setting2"), (4, "smallint", "distance"),
    (6, "hex:5", "joins"), (11, "word", "field16"), (13, "byte", "byte6"),
    (14, "smallint", "lineheight"), (16, "smallint", "setting8"), (18, "smallint", "setting9"),
] + [(20 + 2 * i, "word", f"size{i}") for i in range(13)] + [
    (46, "hex:2", "twobytes"), (48, "smallint", "cuesize"), (50, "hex:6", "flags"),
    (56, "hex:3", "last"),
]
SHEET_HEAD = [
    (0, "byte", "id"), (1, "sstr:41", "name"), (42, "smallint", "distance"), (44, "byte", "count"),
    (45, "byte", "reststaves"), (46, "byte", "multibarrests"), (47, "byte", "bnwhere"),
    (48, "byte", "bnframe"), (49, "smallint", "bnvalue1"), (51, "smallint", "bnvalue2"),
    (53, "byte", "bnbyte1"), (54, "byte", "bnbyte2"), (55, "smallint", "setting8"),
    (57, "byte", "density"), (58, "byte", "repeatform"), (59, "byte", "byte11"),
    (60, "smallint", "setting12a"), (62, "smallint", "setting12b"), (64, "byte", "key"),
    (65, "byte", "clef"), (66, "hex:25", "options"), (91, "byte", "barlineform"),
    (92, "byte", "labels"), (93, "byte", "separators"), (94, "byte", "outline"),
    (95, "hex:2", "bytesA"), (97, "smallint", "long1"), (99, "byte", "byte1"),
    (100, "smallint", "long2"), (102, "byte", "options102"), (103, "hex:3", "bytesB"),
]


def sheet(data):
    table(data, 0, SHEET_HEAD)
    n = data[44]
    for i in range(n):
        table(data, 106 + 59 * i, STAFF, f"staff{i}.")
    tail = 106 + 59 * n
    table(data, tail, [(0, "smallint", "margin1"), (2, "smallint", "margin2"),
                       (4, "sstr:54", "description"), (58, "byte", "descbyte")])


def voice(data, reduced):
    rows = [
        (0, "sstr:41", "name"), (41, "sstr:26", "composer"), (67, "byte", "composerbyte"),
        (68, "sstr:21", "setter"), (89, "byte", "notation"), (90, "byte", "volume"),
        (91, "byte", "pan"), (92, "smallint", "settings0"), (94, "smallint", "settings1"),
    ]
    if not reduced:
        rows += [(96, "day", "created"), (100, "day", "changed")]
    later = [
        (104, "sstr:14", "shortname"), (118, "smallint", "barcount"), (120, "smallint", "setting12"),
        (122, "smallint", "template"), (124, "byte", "byte14"), (125, "word", "words0"),
        (127, "word", "words1"), (129, "word", "words2"), (131, "word", "ownindex"),
        (133, "sstr:38", "instrument"), (171, "byte", "playback"), (172, "byte", "program"),
        (173, "byte", "byte15"), (174, "long", "noteentry"), (178, "long", "othermode"),
        (182, "long", "pause"),
    ] + [(186 + 4 * i, "ulong", f"colour{i}") for i in range(8)] + [(218, "byte", "octave")] + [
        (219 + 30 * i, "sstr:30", f"category{i}") for i in range(5)
    ] + [(369, "byte", "instrumentindex"), (370, "hex:148", "further")]
    shift = 8 if reduced else 0
    rows += [(off - shift, kind, name) for off, kind, name in later]
    table(data, 0, rows)


def layout(data, reduced):
    rows = [
        (0, "sstr:81", "name"), (81, "smallint", "zoom"), (83, "smallint", "value83"),
        (85, "smallint", "staff"), (87, "smallint", "barentry"), (89, "smallint", "element"),
        (91, "long", "seconds"),
    ]
    if not reduced:
        rows += [(95, "datetime", "created"), (103, "datetime", "changed")]
    middle = [
        (111, "sstr:112", "comment"), (223, "word", "counterlow"), (225, "byte", "counterhigh"),
        (226, "byte", "byte226"), (227, "smallint", "value227"), (229, "smallint", "item"),
        (231, "hex:2", "bytes231"), (233, "byte", "byte233"), (234, "smallint", "value234"),
        (236, "hex:2", "bytes236"),
    ]
    shift = 16 if reduced else 0
    rows += [(off - shift, kind, name) for off, kind, name in middle]
    if not reduced:
        rows += [(238, "word", "scrollx"), (240, "word", "scrolly")]
    last = [
        (242, "byte", "byte242"), (243, "byte", "separateoffsets"), (244, "sstr:33", "text"),
        (277, "hex:90", "block277"), (367, "hex:50", "block367"), (417, "hex:6", "bytes417"),
        (423, "hex:94", "padding"),
    ]
    shift = 20 if reduced else 0
    rows += [(off - shift, kind, name) for off, kind, name in last]
    table(data, 0, rows)


def eighths(data, off, name):
    """The offset to the owning note: low byte at off, high byte 7 later."""
    emit(name.rstrip("."), data[off] | data[off + 7] << 8)
    return 1


def paramset(data):
    rows = [(18 * k, "byte", f"slot{k}.mode") for k in range(61)]
    rows += [(18 * k + 14, "single", f"slot{k}.single") for k in range(61)]
    rows += [
        (1098, "hex:224", "spacetable"), (1374, "byte", "repeat1374"), (1375, "long", "minscore"),
        (1472, "byte", "repeat1472"), (1473, "ztext:20", "setname"), (1633, "day", "date1"),
        (1637, "day", "date2"), (1699, lambda d, o, p: table(d, o, PAGESETUP, p), "page"),
        (1726, lambda d, o, p: table(d, o, TEXTBLOCK, p), "textblock"),
        (1808, lambda d, o, p: table(d, o, PAGETEXT, p), "pagetext"),
        (2033, "byte", "endbarline"), (2729, "byte", "format"),
    ]
    # The fields of the symbol, lyrics, bar, entry and entry-aid pages.
    rows += [(18 * k + 1, "sbyte", f"slot{k}.offset") for k in range(61)]
    rows += [(18 * k + 2, "sbyte", f"slot{k}.align") for k in range(61)]
    rows += [(18 * k + 7, "byte", f"slot{k}.stem") for k in range(61)]
    rows += [(18 * k, "sbyte", f"slot{k}.autoformat") for k in range(61)]
    rows += [(18 * k + 4, lambda d, o, p: eighths(d, o, p), f"slot{k}.eighths") for k in range(61)]
    rows += [
        (1340, "byte", "acoustic"), (1352, "byte", "overlayconcept"), (1353, "byte", "overlaylayout"),
        (1364, "byte", "template"), (1379, "hex:4", "patternflags"),
        (1430, "byte", "voltaheight"), (1431, "byte", "versespacing"), (1432, "byte", "nudgehorizontal"),
        (1433, "byte", "nudgevertical"), (1434, "byte", "stemstep"), (1435, "byte", "voltahook"),
        (1436, "byte", "chordnaming"), (1437, "byte", "wordlistfonts"), (1438, "byte", "adjustsyllable"),
        (1981, "hex:10", "drumheads"), (1991, "hex:10", "drumheights"), (2001, "hex:10", "drumkeys"),
        (2021, "byte", "keylayout"), (2022, "byte", "octaverange"), (2023, "byte", "entryvoices"),
        (2024, "byte", "transcriptionlayout"), (2111, "hex:74", "setentry"), (2491, "hex:74", "settranscription"),
        (2565, "hex:74", "setpercussion"), (2343, "byte", "pianooctaves"), (2344, "byte", "pianolowest"),
        (2345, "ulong", "pianocolour"), (2349, "byte", "pianoshown"),
    ]
    table(data, 0, rows)
    if len(data) > 2730:
        table(data, 2730, [(0, "byte", "density"), (1, "hex:25", "sheetoptions")])


def main():
    kind, path = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        data = f.read()
    emit("recordsize", len(data))
    simple = {
        "font": FONT, "pagesetup": PAGESETUP, "textblock": TEXTBLOCK, "pagetext": PAGETEXT,
        "staff": STAFF, "fontentry": [(0, "byte", "id"), (1, "long", "value"), (5, font, "font")],
        "sheetoptions": [(0, "hex:25", "bytes")],
    }
    if kind in simple:
        table(data, 0, simple[kind])
    elif kind == "sheet":
        sheet(data)
    elif kind in ("voice", "voice-reduced"):
        voice(data, kind.endswith("reduced"))
    elif kind in ("layout", "layout-reduced"):
        layout(data, kind.endswith("reduced"))
    elif kind == "paramset":
        paramset(data)
    else:
        raise SystemExit(f"unknown kind {kind}")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
