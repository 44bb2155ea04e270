#!/usr/bin/env python3
"""Independent reader of an enhanced metafile: checks the header against the
file, that the records tile it and end with EOF, and that every object that is
selected or deleted exists (created and not yet deleted, or a stock object).
Prints a JSON summary; exits 1 with the first violation."""
import json
import struct
import sys

OBJECT_CREATORS = {38: "pen", 39: "brush", 82: "font", 95: "extpen"}
POINT16 = {85, 86, 87, 88, 89, 90, 91, 92}
POINT32 = {2, 3, 4, 5, 6, 7, 8}


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def main(path):
    data = open(path, "rb").read()
    if len(data) < 108:
        fail("shorter than a header")
    rtype, rsize = struct.unpack_from("<II", data, 0)
    if rtype != 1:
        fail("first record is not a header")
    bounds = struct.unpack_from("<4i", data, 8)
    frame = struct.unpack_from("<4i", data, 24)
    (signature, version, nbytes, nrecords, nhandles, reserved, ndesc, offdesc, npal) = struct.unpack_from(
        "<IIIIHHIII", data, 40)
    device = struct.unpack_from("<2i", data, 72)
    millimeters = struct.unpack_from("<2i", data, 80)
    micrometers = struct.unpack_from("<2I", data, 100) if rsize >= 108 else None
    if signature != 0x464D4520:
        fail("signature is not ' EMF'")
    if version != 0x10000:
        fail("version %#x" % version)
    if nbytes != len(data):
        fail("nBytes %d, file %d" % (nbytes, len(data)))
    description = data[offdesc:offdesc + 2 * ndesc].decode("utf-16-le").split("\0")
    live = {}
    selected = {}
    types = {}
    fonts = []
    texts = []
    pictures = []
    offset = 0
    count = 0
    last = None
    depth = 0
    while offset < len(data):
        if offset + 8 > len(data):
            fail("record header past the end at %d" % offset)
        rtype, rsize = struct.unpack_from("<II", data, offset)
        if rsize < 8 or rsize % 4 or offset + rsize > len(data):
            fail("record %d at %d has size %d" % (rtype, offset, rsize))
        body = data[offset + 8:offset + rsize]
        types[rtype] = types.get(rtype, 0) + 1
        if rtype in OBJECT_CREATORS:
            (handle,) = struct.unpack_from("<I", body, 0)
            if handle == 0 or handle >= nhandles:
                fail("object %d outside the %d handles" % (handle, nhandles))
            if handle in live:
                fail("object %d created twice" % handle)
            live[handle] = OBJECT_CREATORS[rtype]
            if rtype == 82:
                fonts.append(body[32:96].decode("utf-16-le").split("\0")[0])
        elif rtype in (37, 40):
            (handle,) = struct.unpack_from("<I", body, 0)
            if not handle & 0x80000000 and handle not in live:
                fail("record %d names object %d, which does not exist" % (rtype, handle))
            if rtype == 40:
                if handle in selected.values():
                    fail("object %d deleted while selected" % handle)
                del live[handle]
            else:
                kind = live.get(handle, "stock%d" % (handle & 0xFF))
                kind = {"extpen": "pen"}.get(kind, kind)
                if handle & 0x80000000:
                    stock = handle & 0xFF
                    kind = "brush" if stock <= 5 else ("pen" if stock <= 8 else "font")
                selected[kind] = handle
        elif rtype == 84:
            nchars, offstring = struct.unpack_from("<II", body, 36)
            texts.append(data[offset + offstring:offset + offstring + 2 * nchars].decode("utf-16-le"))
        elif rtype == 81:
            cx, cy = struct.unpack_from("<ii", body, 32)
            bits = struct.unpack_from("<HH", body, 72 + 12)
            pictures.append([cx, cy, bits[1]])
        elif rtype == 33:
            depth += 1
        elif rtype == 34:
            depth -= 1
            if depth < 0:
                fail("RESTOREDC without SAVEDC")
        last = rtype
        offset += rsize
        count += 1
    if last != 14:
        fail("last record is %s, not EOF" % last)
    if count != nrecords:
        fail("nRecords %d, counted %d" % (nrecords, count))
    print(json.dumps({
        "bounds": bounds, "frame": frame, "device": device, "millimeters": millimeters,
        "micrometers": micrometers, "handles": nhandles, "description": description,
        "types": {str(k): v for k, v in sorted(types.items())}, "fonts": fonts, "texts": texts,
        "pictures": pictures, "points16": sum(types.get(t, 0) for t in POINT16),
        "points32": sum(types.get(t, 0) for t in POINT32), "depth": depth}))


if __name__ == "__main__":
    main(sys.argv[1])
