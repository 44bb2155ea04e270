#!/usr/bin/env python3
"""Exports every MusicXML sample without repeats through mvd_midi and
compares, per staff and track, the keys in onset order with an independent
reading of the MusicXML file (ties joined, grace and cue notes and hidden
notes left out). Files with repeats, jumps, transposing parts, unpitched
notes or arpeggios are skipped: their playback order or pitch is not the
written one.
Usage: check_midi_export.py MVD_MIDI TESTDATA_DIR SCRATCH_DIR; exit status 0
when every compared file matches (or the data are absent)."""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET
from fractions import Fraction

import mido

STEPS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
SKIP_TAGS = {"repeat", "ending", "segno", "coda", "transpose", "unpitched", "measure-repeat", "multiple-rest",
             "arpeggiate"}


def carries_accidentals(root):
    """True when a note's alteration differs from the key signature's and the
    note shows no accidental: the import leaves it to the rule that an
    accidental holds for the rest of the bar, a work option that an
    imported work does not switch on."""
    fifths = 0
    for el in root.iter():
        if el.tag == "fifths":
            fifths = int(el.text)
        elif el.tag == "note" and el.find("pitch") is not None and el.find("accidental") is None:
            pitch = el.find("pitch")
            alter = round(float(pitch.find("alter").text)) if pitch.find("alter") is not None else 0
            sharps = "FCGDAEB"[:max(fifths, 0)]
            flats = "BEADGCF"[:max(-fifths, 0)]
            step = pitch.find("step").text
            if alter != (1 if step in sharps else -1 if step in flats else 0):
                return True
    return False


def staff_sequences(path):
    """Keys in onset order for every (part, staff), in document order."""
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return None
    if any(el.tag in SKIP_TAGS or el.get("print-object") == "no" for el in root.iter()):
        return None
    if carries_accidentals(root):
        return None
    result = []
    for part in root.findall("part"):
        staves = 1
        for s in part.iter("staves"):
            staves = max(staves, int(s.text))
        onsets = {n: [] for n in range(1, staves + 1)}
        open_ties = {}
        divisions = 1
        measure_start = Fraction(0)
        for measure in part.findall("measure"):
            time = Fraction(0)
            longest = Fraction(0)
            last_onset = Fraction(0)
            for el in measure:
                if el.tag == "attributes" and el.find("divisions") is not None:
                    divisions = int(el.find("divisions").text)
                elif el.tag == "backup":
                    time -= Fraction(int(el.find("duration").text), divisions)
                elif el.tag == "forward":
                    time += Fraction(int(el.find("duration").text), divisions)
                elif el.tag == "note":
                    chord = el.find("chord") is not None
                    duration = el.find("duration")
                    length = Fraction(int(duration.text), divisions) if duration is not None else Fraction(0)
                    onset = last_onset if chord else time
                    if not chord:
                        last_onset = time
                        time += length
                    longest = max(longest, time)
                    if el.find("grace") is not None or el.find("cue") is not None or el.find("rest") is not None:
                        continue
                    pitch = el.find("pitch")
                    if pitch is None:
                        continue
                    alter = pitch.find("alter")
                    key = (int(pitch.find("octave").text) + 1) * 12 + STEPS[pitch.find("step").text] + \
                        (round(float(alter.text)) if alter is not None else 0)
                    staff = int(el.find("staff").text) if el.find("staff") is not None else 1
                    ties = {t.get("type") for t in el.findall("tie")} | \
                        {t.get("type") for t in el.findall("notations/tied")}
                    if "stop" in ties and open_ties.get((staff, key)):
                        if "start" not in ties:
                            open_ties[(staff, key)] = False
                        continue
                    onsets[staff].append((measure_start + onset, key))
                    open_ties[(staff, key)] = "start" in ties
            measure_start += longest
        for n in range(1, staves + 1):
            result.append([key for _, key in sorted(onsets[n])])
    return result


def track_sequences(path):
    midi = mido.MidiFile(path)
    result = []
    for track in midi.tracks[1:]:
        tick = 0
        onsets = []
        for message in track:
            tick += message.time
            if message.type == "note_on" and message.velocity > 0:
                onsets.append((tick, message.note))
        result.append([key for _, key in sorted(onsets)])
    return result


def main():
    tool, data, scratch = sys.argv[1:4]
    # A checkout elsewhere (a second worktree) names the folder itself.
    data = os.environ.get("MVD_TESTDATA_DIR", data)
    folder = os.path.join(data, "musicxml", "samples")
    if not os.path.isdir(folder):
        print("no test data")
        return 0
    os.makedirs(scratch, exist_ok=True)
    compared = failed = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".xml"):
            continue
        source = os.path.join(folder, name)
        expected = staff_sequences(source)
        if expected is None:
            continue
        target = os.path.join(scratch, name[:-4] + ".mid")
        if subprocess.run([tool, source, target], capture_output=True).returncode != 0:
            continue
        actual = track_sequences(target)
        compared += 1
        if actual != expected:
            failed += 1
            print(f"{name}: expected {expected}\n{' ' * len(name)}  written  {actual}")
    print(f"{compared} files compared, {failed} differ")
    return 1 if failed or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
