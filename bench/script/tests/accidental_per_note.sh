# A work whose accidentals do not hold for the rest of the bar: C sharp
# entered twice from the on-screen piano is written with a sharp both times,
# sounds 61 twice when entered and when played, and reads back so.
cat > "$OUT/sharps.mvs" <<SCRIPT
action WiedergabeOptionen_Actn
expect WiedergabeForm
set XVorzeichenGueltigFuerTaktrest.checked 0
press OKbtn
action anzeige_klaviatur_actn
midilog
piano 61
piano 61
piano 60
wait 1000
midilog
save $OUT/work.mvd
key ctrl+Home
key F12
wait 5000
state
midilog
SCRIPT
"$MVD_SCRIPT" new "$OUT/sharps.mvs" --frozen-clock --midi-log > "$OUT/out.txt"
# The notes sounded while entered, then as played: keys of the note-ons.
keys() { awk -F'\t' '$1 == "midilog" { n++ } $1 == "midi" && n == '"$1"' && $3 >= 144 && $3 < 160 && $5 > 0 { printf "%s ", $4 }' "$OUT/out.txt"; }
test "$(keys 2)" = "61 61 60 "
test "$(keys 3)" = "61 61 60 "
"$ROUNDTRIP" "$OUT/work.mvd" > "$OUT/dump.txt"
# The same step three times: sharp, sharp, no sign.
test "$(grep "element kind" "$OUT/dump.txt" | sed 's/.* pitch //')" = "$(printf '14 accidental 2\n14 accidental 2\n14 accidental 0')"
