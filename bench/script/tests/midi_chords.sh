# Step entry from a MIDI keyboard: three chords, each played with its keys
# held and then let go, come out as three chords at three positions; a
# note-on of velocity 0 ends a key, a key-up of a key never pressed changes
# nothing, and a single key after the chords is a note of its own.
cat > "$OUT/chords.mvs" <<SCRIPT
midi "90 3C 40"
midi "90 40 40"
midi "90 43 40"
midi "80 3C 00"
midi "80 40 00"
midi "90 43 00"
midi "90 3E 40"
midi "90 41 40"
midi "90 45 40"
midi "80 45 00"
midi "80 41 00"
midi "80 3E 00"
midi "80 30 00"
midi "90 40 40"
midi "90 43 40"
midi "90 47 40"
midi "80 47 00"
midi "80 43 00"
midi "80 40 00"
midi "90 48 40"
midi "80 48 00"
state
save $OUT/chords.mvd
png $OUT/chords.png
SCRIPT
"$MVD_SCRIPT" new "$OUT/chords.mvs" > "$OUT/out.txt"
"$ROUNDTRIP" "$OUT/chords.mvd" > "$OUT/dump.txt"
# position and staff step of every note of the bar, in the bar's order
sed -n 's/^ *element kind [0-9]* position \([0-9.]*\) value 4 dots 0 pitch \([0-9]*\) .*/\1:\2/p' "$OUT/dump.txt" \
    | tr '\n' ' ' > "$OUT/notes.txt"
cat "$OUT/notes.txt"
test "$(cat "$OUT/notes.txt")" = "1:14 1:16 1:18 33:15 33:17 33:19 65:16 65:18 65:20 97:21 "
test "$(grep -c "element kind" "$OUT/dump.txt")" -eq 10
test -s "$OUT/chords.png"
