#!/bin/sh
# The MIDI side of the tools: mvd_convert imports a Standard MIDI File into
# the silent new work (every channel of a format-0 file, a split piano
# part into two voices, names as the window gives them, a drum track that
# mvd_midi exports on channel 10 again, refusals with their message and no
# output), and mvd_midiinfo agrees with an independent reading by mido.
#   check_midi_tools.sh TOOL_DIR TESTDATA OUT
set -eu
tools="$1"
data="$2/midi"
out="$3"
rm -rf "$out"
mkdir -p "$out"
[ -d "$data" ] || { echo "test data missing; skipped"; exit 0; }

"$tools/mvd_convert" "$data/test-multichannel-chords-0.mid" "$out/chords.mvd"
"$tools/mvd_roundtrip" "$out/chords.mvd" > "$out/chords.txt"
grep -q '^voice 0 "Multi-channel chords Test 0 Kanal 0" ' "$out/chords.txt"
grep -q '^voice 2 .* Kanal 2" ' "$out/chords.txt"
! grep -q '^voice 3 ' "$out/chords.txt"

# A two-hand piano piece in one channel, split at c1.
/usr/bin/python3 - "$out/piano.mid" <<'PY'
import sys, mido
f = mido.MidiFile(type=0, ticks_per_beat=96)
t = mido.MidiTrack()
events = []
for bar in range(2):
    for beat, (high, low) in enumerate([(72, 48), (76, 43), (79, 52), (74, 55)]):
        start = (bar * 4 + beat) * 96
        for key in (high, low):
            events.append((start, 1, key))
            events.append((start + 96, 0, key))
events.sort()
now = 0
for tick, on, key in events:
    t.append(mido.Message('note_on', note=key, velocity=70 if on else 0, time=tick - now))
    now = tick
f.tracks.append(t)
f.save(sys.argv[1])
PY
"$tools/mvd_convert" "$out/piano.mid" "$out/piano.mvd" --split 60 --smallest 1 --metre 4/4
"$tools/mvd_roundtrip" "$out/piano.mvd" > "$out/piano.txt"
grep -q '^voice 1 ' "$out/piano.txt"
! grep -q '^voice 2 ' "$out/piano.txt"
grep -A1 '^voice 0 ' "$out/piano.txt" | grep -q ' clef 0 '
grep -A1 '^voice 1 ' "$out/piano.txt" | grep -q ' clef 1 '

# A band of a long-named melody track and a drum track: the name is cut to
# make room for " IMPORT" and the report says so; the drums come in under
# the percussion clef and go out on channel 10 with their keys.
/usr/bin/python3 - "$out/band.mid" <<'PY'
import sys, mido
f = mido.MidiFile(type=1, ticks_per_beat=96)
f.tracks.append(mido.MidiTrack([mido.MetaMessage('end_of_track')]))
for name, channel, keys in (("Die Melodie der ersten Geige im zweiten Satz", 0, [67, 69, 71, 72]),
                            ("Schlagzeug", 9, [36, 42, 38, 42, 36, 46, 38, 49])):
    t = mido.MidiTrack([mido.MetaMessage('track_name', name=name)])
    for key in keys:
        t.append(mido.Message('note_on', channel=channel, note=key, velocity=80, time=0))
        t.append(mido.Message('note_on', channel=channel, note=key, velocity=0, time=48))
    f.tracks.append(t)
f.save(sys.argv[1])
PY
"$tools/mvd_convert" "$out/band.mid" "$out/band.mvd" 2> "$out/band.err"
"$tools/mvd_roundtrip" "$out/band.mvd" > "$out/band.txt"
grep -q '^voice 0 "Die Melodie der ersten Geige im z IMPORT" ' "$out/band.txt"
grep -q '^voice 1 "Schlagzeug IMPORT" ' "$out/band.txt"
grep -A1 '^voice 1 ' "$out/band.txt" | grep -q ' clef 12 '
grep -q "1 zu langer Text gekürzt" "$out/band.err"
"$tools/mvd_midi" "$out/band.mid" "$out/band-out.mid"
/usr/bin/python3 - "$out/band-out.mid" <<'PY'
import sys, mido
tracks = mido.MidiFile(sys.argv[1]).tracks
notes = [[(m.channel, m.note) for m in t if m.type == 'note_on' and m.velocity > 0] for t in tracks]
assert notes[1] == [(0, k) for k in (67, 69, 71, 72)], notes[1]
assert notes[2] == [(9, k) for k in (36, 42, 38, 42, 36, 46, 38, 49)], notes[2]
PY

# Refused files say why and write nothing; unknown options are refused.
rm -f "$out/never.mvd"
set +e
"$tools/mvd_convert" "$data/test-2-tracks-type-2.mid" "$out/never.mvd" 2> "$out/type2.txt"
status=$?
"$tools/mvd_convert" "$data/test-c-major-scale.mid" "$out/never.mvd" --metre 9/4 2> /dev/null
option=$?
set -e
[ "$status" = 1 ]
[ "$option" = 2 ]
grep -q "MIDI File Format 2 wird nicht unterstützt!" "$out/type2.txt"
[ ! -e "$out/never.mvd" ]

# The analysis counts what mido counts.
"$tools/mvd_midiinfo" "$data/test-karaoke-kar.mid" --analyse > "$out/karaoke.txt"
want=$(/usr/bin/python3 -c "import mido, sys; f = mido.MidiFile(sys.argv[1]); print('events=%d tracks=%d' % (sum(len(t) for t in f.tracks), len(f.tracks)))" "$data/test-karaoke-kar.mid")
[ "$(grep -E '^(events|tracks)=' "$out/karaoke.txt" | tr '\n' ' ' | sed 's/ $//')" = "$want" ]
head -1 "$out/karaoke.txt" | grep -q "^TimeStamp	Event	$"

/usr/bin/python3 "$(dirname "$0")/check_midiinfo.py" "$tools/mvd_midiinfo" "$data"
