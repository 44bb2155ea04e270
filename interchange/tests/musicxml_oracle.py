#!/usr/bin/env python3
"""Writes what a MusicXML file holds, independently of the importer: one line
per sounding note, "voice|bar|position|midi key", where voice is the part's
name (with " 1", " 2", ... for the staves of a part of several) or, for a part
without a name, its id (with " (n)" for its further staves), bar counts
measures from 0 and the position is in 32nds of a quarter from 1 (backups
rounded as the importer rounds them). Grace notes are left out."""
import sys
import xml.etree.ElementTree as ET

LETTERS = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def staff_count(part):
    count = 1
    for staves in part.iter("staves"):
        count = max(count, int(staves.text))
    for staff in part.iter("staff"):
        count = max(count, int(staff.text))
    for attributes in part.iter("attributes"):
        for child in attributes:
            if child.get("number") is not None:
                count = max(count, int(child.get("number")))
    return count


def voice_name(pid, names, staves, staff):
    name = " ".join((names.get(pid) or "").split())
    if not name:
        return pid if staff == 1 else "%s (%d)" % (pid, staff - 1)
    if staves == 1:
        return name[:40]
    number = " %d" % staff
    return name[: 40 - len(number)] + number


def main(path):
    root = ET.parse(path).getroot()
    names = {}
    for score_part in root.iter("score-part"):
        names.setdefault(score_part.get("id"), score_part.findtext("part-name"))
    out = []
    for part in root.findall("part"):
        pid = part.get("id")
        staves = staff_count(part)
        divisions = 0.0
        for bar, measure in enumerate(part.findall("measure")):
            pos = 1.0
            last_pos = {}
            for child in measure:
                if child.tag == "attributes":
                    d = child.find("divisions")
                    if d is not None:
                        divisions = float(d.text)
                    continue
                div = divisions if divisions > 0 else 1.0
                dur_el = child.find("duration")
                dur = 32.0 * float(dur_el.text) / div if dur_el is not None else 0.0
                if child.tag == "backup":
                    pos = max(1.0, float(round(pos - dur)))
                elif child.tag == "forward":
                    pos += dur
                elif child.tag == "note":
                    staff_el = child.find("staff")
                    staff = int(staff_el.text) if staff_el is not None else 1
                    if child.find("chord") is not None and staff in last_pos:
                        pos = last_pos[staff]
                    start = pos
                    last_pos[staff] = start
                    pos += dur
                    pitch = child.find("pitch")
                    if pitch is None or child.find("grace") is not None:
                        continue
                    alter_el = pitch.find("alter")
                    alter = round(float(alter_el.text)) if alter_el is not None else 0
                    alter = max(-2, min(2, alter))
                    key = 12 * (int(pitch.find("octave").text) + 1) + LETTERS[pitch.find("step").text.strip()] + alter
                    name = voice_name(pid, names, staves, staff)
                    out.append("%s|%d|%.2f|%d" % (name, bar, start, key))
    for line in sorted(out):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1])
