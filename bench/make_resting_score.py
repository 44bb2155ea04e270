#!/usr/bin/env python3
"""Writes the MusicXML scores the page-output check lays out afresh.

  make_resting_score.py orchestra OUT.musicxml
      twelve staves of 24 bars; staves 3 to 12 rest through bars 1 to 8
  make_resting_score.py song OUT.musicxml
      a song of 12 bars: a voice with words over a piano right hand
"""
import sys

STEPS = "CDEFGAB"


def note(step, octave, lyric=None):
    text = f"<lyric><syllabic>single</syllabic><text>{lyric}</text></lyric>" if lyric else ""
    return (f"<note><pitch><step>{step}</step><octave>{octave}</octave></pitch>"
            f"<duration>1</duration><type>quarter</type>{text}</note>")


def attributes(clef):
    sign, line = clef
    return ("<attributes><divisions>1</divisions><key><fifths>0</fifths></key>"
            "<time><beats>4</beats><beat-type>4</beat-type></time>"
            f"<clef><sign>{sign}</sign><line>{line}</line></clef></attributes>")


def score(title, parts):
    """parts: (name, clef, [bar contents])"""
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<score-partwise version="3.1">',
           f"<work><work-title>{title}</work-title></work>", "<part-list>"]
    for i, (name, _, _) in enumerate(parts):
        out.append(f'<score-part id="P{i + 1}"><part-name>{name}</part-name></score-part>')
    out.append("</part-list>")
    for i, (_, clef, bars) in enumerate(parts):
        out.append(f'<part id="P{i + 1}">')
        for b, content in enumerate(bars):
            head = attributes(clef) if b == 0 else ""
            out.append(f'<measure number="{b + 1}">{head}{content}</measure>')
        out.append("</part>")
    out.append("</score-partwise>")
    return "\n".join(out) + "\n"


def quarters(bar, octave, words=None):
    return "".join(note(STEPS[(bar + q) % 7], octave, words[q] if words else None) for q in range(4))


REST = '<note><rest measure="yes"/><duration>4</duration></note>'


def orchestra():
    parts = []
    for s in range(12):
        clef = ("G", 2) if s < 8 else ("F", 4)
        octave = 5 if s < 8 else 3
        bars = [REST if s >= 2 and b < 8 else quarters(b, octave) for b in range(24)]
        parts.append((f"Instrument {s + 1}", clef, bars))
    return score("Orchesterprobe", parts)


def song():
    words = ["la", "le", "li", "lo"]
    voice = [quarters(b, 5, words) for b in range(12)]
    piano = [quarters(b + 2, 4) for b in range(12)]
    return score("Lied", [("Singstimme", ("G", 2), voice), ("Klavier", ("G", 2), piano)])


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("orchestra", "song"):
        sys.exit(__doc__)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(orchestra() if sys.argv[1] == "orchestra" else song())
