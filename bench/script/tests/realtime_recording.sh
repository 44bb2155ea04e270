# Real-time recording on the driver's clock: a melody played in time with
# human timing (a count-in of four, then one beat of each rhythm, a rest,
# a half note) is written bar by bar into the empty voice of a new work;
# Stop writes the last beat, one undo takes the whole take back. With the
# metronome on, the clicks sound on channel 10 and nothing is written;
# "Abbrechen" records nothing.
python3 - > "$OUT/melody.mvs" <<'PY'
B = 500
notes = []
def n(key, on, length, vel=70):
    notes.append((on, key, length, vel))
for i in range(4):
    n(72, i * B, 100, 100)
jitter = [6, -4, 3, -7, 5, -2, 4, -5, 2, -3, 7, -6]
def beat(k):
    return 2000 + k * B + jitter[k]
b = beat(0); n(60, b, 470, 100)                                       # quarter
b = beat(1); n(62, b, 230, 100); n(64, b + 252, 230)                  # two eighths
b = beat(2); n(66, b + 255, 230, 100)                                 # eighth rest, eighth (F sharp)
b = beat(3); n(67, b, 360, 100); n(69, b + 375, 115)                  # dotted eighth, sixteenth
b = beat(4); n(72, b, 115, 100); n(71, b + 126, 115); n(69, b + 251, 115); n(67, b + 374, 115)
b = beat(5); n(65, b, 115, 100); n(64, b + 124, 115); n(62, b + 250, 115)  # three sixteenths, rest
b = beat(6); n(60, b, 150, 100); n(62, b + 168, 150); n(64, b + 333, 150)  # triplet
# beat 7: nothing
b = beat(8); n(67, b, 960, 100)                                       # half
b = beat(10); n(64, b, 470, 100)
b = beat(11); n(60, b, 470, 100)
events = []
for on, key, length, vel in notes:
    events.append((on, 1, '"90 %02X %02X"' % (key, vel)))
    events.append((on + length, 0, '"80 %02X 00"' % key))
now = 0
for t, _, message in sorted(events):
    if t > now:
        print('wait %d' % (t - now))
        now = t
    print('midi ' + message)
print('wait %d' % (2000 + 12 * B + 10 - now))
PY
{
    echo 'action Stimme_Echtzeit_Actn'
    echo 'expect TMIDIForm'
    echo 'set SEMetronomzahl.value 0'
    echo 'dump SEMetronomzahl'
    echo 'set SEHauptschlagdelta.value 120'
    echo 'press BAufnahmeStarten'
    echo 'dump Stimme_Echtzeit_Actn'
    cat "$OUT/melody.mvs"
    echo 'action MidiStop_Actn'
    echo 'state'
    echo 'dump Stimme_Echtzeit_Actn'
    echo "save $OUT/take.mvd"
    echo 'action undoAction'
    echo 'state'
    echo "save $OUT/undone.mvd"
    echo 'key Right'
    echo 'action Stimme_Echtzeit_Actn'
    echo 'expect TMIDIForm'
    echo 'press BAbbrechen'
    echo 'dump Stimme_Echtzeit_Actn'
    echo 'state'
    echo 'action Stimme_Echtzeit_Actn'
    echo 'expect TMIDIForm'
    echo 'set XMetronomAn.checked 1'
    echo 'set SEMetronomzahl.value 120'
    echo 'press BAufnahmeStarten'
    echo 'midilog'
    echo 'wait 2100'
    echo 'midi "90 3C 64"'
    echo 'wait 400'
    echo 'midi "80 3C 00"'
    echo 'midilog'
    echo 'action MidiStop_Actn'
    echo 'state'
} > "$OUT/take.mvs"
"$MVD_SCRIPT" new "$OUT/take.mvs" --midi-log > "$OUT/out.txt"
states() { grep "^state" "$OUT/out.txt" | sed -n "$1p"; }
# The tempo cannot go below 10.
grep -q "^SEMetronomzahl.value=10$" "$OUT/out.txt"
grep -m1 "^Stimme_Echtzeit_Actn.checked" "$OUT/out.txt" | grep -q "=1$"
# After Stop: beat 12 recognised last, one undo entry, the action unchecked.
states 1 | grep -q "	undo=Rückgängig: In Echtzeit einspielen	.*status=N12|"
grep "^Stimme_Echtzeit_Actn.checked" "$OUT/out.txt" | sed -n 2p | grep -q "=0$"
"$ROUNDTRIP" "$OUT/take.mvd" > "$OUT/take.txt"
grep -q "bars 3 " "$OUT/take.txt"
# Bar 1: quarter; two eighths; eighth rest, F sharp; dotted eighth,
# sixteenth. Bar 2: four sixteenths; three and a rest; the triplet under
# its bracket (its start and end sign, labelled 3); the quarter rest of the
# beat without notes. Bar 3: the half, two quarters.
sed -n '/^  bar 0 /,/^  bar 1 /p' "$OUT/take.txt" | grep "element" | awk '{print $5, $7, $9, $11, $13}' > "$OUT/bar1.txt"
printf '%s\n' "1 4 0 14 0" "33 5 0 15 0" "49 5 0 16 0" "65 5 0 0 0" "81 5 0 17 2" "97 5 1 18 0" "121 6 0 19 0" \
    | diff - "$OUT/bar1.txt"
sed -n '/^  bar 1 /,/^  bar 2 /p' "$OUT/take.txt" | grep "element" | awk '{print $5, $7, $11}' > "$OUT/bar2.txt"
printf '%s\n' "1 6 21" "9 6 20" "17 6 19" "25 6 18" "33 6 17" "41 6 16" "49 6 15" "57 6 0" \
    "65 bytes 16" "65 5 14" "75.67 5 15" "86.33 bytes 16" "86.33 5 16" "97 4 0" | diff - "$OUT/bar2.txt"
sed -n '/^  bar 2 /,$p' "$OUT/take.txt" | grep "element" | awk '{print $5, $7, $11}' > "$OUT/bar3.txt"
printf '%s\n' "1 3 18" "65 4 16" "97 4 14" | diff - "$OUT/bar3.txt"
# One undo: the empty bar of the new work again.
states 2 | grep -q "	redo=Wiederherstellen: In Echtzeit einspielen	"
"$ROUNDTRIP" "$OUT/undone.mvd" | grep -q "bars 1 "
! "$ROUNDTRIP" "$OUT/undone.mvd" | grep -q "element"
# Cancelled: unchecked, nothing recorded.
grep "^Stimme_Echtzeit_Actn.checked" "$OUT/out.txt" | sed -n 3p | grep -q "=0$"
states 3 | grep -q "	undo=	"
# The metronome: a click every 500 ms (to the player's step) on channel 10,
# key 35 (sound 0), velocity 99 (volume 100); the key played is not written.
awk '/^midilog/{n++} n==2 && /^midi\t/ && !t0 {t0 = $2}
     n==2 && /^midi\t/ && $3 == 153 && $5 > 0 {print int(($2 - t0 + 5) / 10) * 10, $4, $5}' \
    "$OUT/out.txt" | head -5 > "$OUT/clicks.txt"
printf '%s\n' "0 35 99" "500 35 99" "1000 35 99" "1500 35 99" "2000 35 99" | diff - "$OUT/clicks.txt"
states 4 | grep -q "	undo=Rückgängig: In Echtzeit einspielen	"
