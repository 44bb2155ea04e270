# A half F tied over the barline to bar 2's F, typed as a new work gives
# them (accidentals hold for the rest of the bar): its sharp held from an
# earlier F, written on it, or written again on the continuation holds one
# F sharp over the barline, one note-on and one note-off, when played as
# typed, when played from the saved work and in the MIDI export; a natural
# written on the continuation makes the slur join two keys.
BIN="$(dirname "$MVD_SCRIPT")"
# The notes sent or written: +KEY a note-on, -KEY a note-off.
played() { awk -F'\t' '$1 == "midi" && $3 >= 128 && $3 < 160 { printf "%s%s ", ($3 >= 144 && $5 > 0) ? "+" : "-", $4 }' "$1"; }
exported() {
    /usr/bin/python3 - "$1" <<'PY'
import sys
import mido
events = []
for track in mido.MidiFile(sys.argv[1]).tracks:
    tick = 0
    for m in track:
        tick += m.time
        if m.type in ("note_on", "note_off"):
            events.append((tick, m.type == "note_on" and m.velocity > 0, m.note))
events.sort(key=lambda e: (e[0], e[1]))
print(" ".join(("+" if on else "-") + str(key) for _, on, key in events) + " ", end="")
PY
}
check() {
    name="$1"
    keys="$2"
    expected="$3"
    cat > "$OUT/$name.mvs" <<SCRIPT
key $keys
key Left Left shift+q Right shift+w
save $OUT/$name.mvd
key ctrl+Home F12
wait 9000
midilog
SCRIPT
    "$MVD_SCRIPT" new "$OUT/$name.mvs" --frozen-clock --midi-log > "$OUT/$name.txt"
    test "$(played "$OUT/$name.txt")" = "$expected"
    printf 'key ctrl+Home F12\nwait 9000\nmidilog\n' > "$OUT/replay.mvs"
    "$MVD_SCRIPT" "$OUT/$name.mvd" "$OUT/replay.mvs" --midi-log > "$OUT/$name-stored.txt"
    test "$(played "$OUT/$name-stored.txt")" = "$expected"
    "$BIN/mvd_midi" "$OUT/$name.mvd" "$OUT/$name.mid"
    test "$(exported "$OUT/$name.mid")" = "$expected"
}
check held "f KP_9 f f KP_2 f g" "+66 -66 +66 -66 +66 -66 +67 -67 "
check written "f KP_2 f KP_9 f g" "+65 -65 +66 -66 +67 -67 "
check repeated "f KP_2 f KP_9 f KP_9 g" "+65 -65 +66 -66 +67 -67 "
check natural "f KP_2 f KP_9 f KP_8 g" "+65 -65 +66 -66 +65 -65 +67 -67 "
