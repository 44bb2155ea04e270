# The on-screen piano shown and played by clicks in a treble and a bass
# bar and by a MIDI key, the key overlay with Shift held and key names;
# the notes saved stand where the keys say.
cat > "$OUT/piano.mvs" <<SCRIPT
action anzeige_klaviatur_actn
state
piano 60
piano 64 hold
piano 61
midi "90 43 40"
midi "80 43 00"
state
png $OUT/piano.png
action onlinetastactn
expect Tonlinetastform
hold shift
set tastennamenbtn.checked 1
dump TastenBtn0
png $OUT/overlay.png
hold none
action onlinetastactn
png $OUT/overlay-large.png
action onlinetastactn
state
save $OUT/work.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/piano.mvs" --frozen-clock > "$OUT/out.txt"
grep "^state" "$OUT/out.txt" | head -1 | grep -q "piano=36-95"
grep "^state" "$OUT/out.txt" | sed -n 2p | grep -q "selection=1 0:0:3"
grep -q "^TastenBtn0.enabled=1" "$OUT/out.txt"
grep -q "^TastenBtn0.geometry=5,5,30,30" "$OUT/out.txt"
test -s "$OUT/overlay.png"
test -s "$OUT/overlay-large.png"
test "$("$ROUNDTRIP" "$OUT/work.mvd" | grep -c "element kind")" -eq 4
# Piano hidden, a key outside the range: the steps say why they fail.
printf 'piano 60\n' > "$OUT/hidden.mvs"
if "$MVD_SCRIPT" new "$OUT/hidden.mvs" 2> "$OUT/hidden.txt"; then exit 1; fi
grep -q "the piano is hidden" "$OUT/hidden.txt"
printf 'action anzeige_klaviatur_actn\npiano 12\n' > "$OUT/outside.mvs"
if "$MVD_SCRIPT" new "$OUT/outside.mvs" 2> "$OUT/outside.txt"; then exit 1; fi
grep -q "the piano shows no key 12 (36-95)" "$OUT/outside.txt"
