# Text typed into the text modes as the keyboard gives it: letters of no
# German key cap come from the input method, a dead key composes with the
# next letter in the window, Escape cancels an accent half-way, characters
# the work cannot hold are refused in the status bar. Lyrics keep the text;
# chord symbols take the characters that mean something there and refuse
# the others. What is saved is read back.
cat > "$OUT/typed.mvs" <<SCRIPT
key c d e f g a h c
key ctrl+Home
action Modus_Liedtext_actn
type "café"
key space
type "Häns"
key space
type "Ñu"
key space
key dead_acute e dead_acute shift+e dead_acute space dead_grave x
key space
key t dead_acute Escape
state
key o
type "日本"
png $OUT/lyrics.png
key End dead_acute
action Modus_Schreiben_Actn
key e
state
action Modus_aendern_actn
key ctrl+Home
action Modus_akkordsymbole_actn
type "café"
key Tab
type "Häns"
key Tab
type "Ñ"
state
action Modus_aendern_actn
key ctrl+Home
action modus_zahlen_actn
type "3日"
action Modus_aendern_actn
key ctrl+Home Right
action Modus_generalbass_actn
type "6ü"
action Modus_aendern_actn
save $OUT/work.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/typed.mvs" --frozen-clock > "$OUT/out.txt"
# Escape took only the accent: still lyrics. An accent left when note
# entry begins is dropped: E is a note there.
grep "^state" "$OUT/out.txt" | sed -n 1p | grep -q "	mode=3	keylayout=7	"
grep "^state" "$OUT/out.txt" | sed -n 2p | grep -q "	mode=0	.*	undo=Rückgängig: Noteneingabe	"
grep -q "^message	status	„本“ kann nicht in den Liedtext" "$OUT/out.txt"
grep -q "^message	status	„é“ hat bei der Akkordsymboleingabe keine Bedeutung." "$OUT/out.txt"
grep -q "^message	status	„Ñ“ hat bei der Akkordsymboleingabe keine Bedeutung." "$OUT/out.txt"
grep -q "^message	status	„日“ hat bei der Zifferneingabe keine Bedeutung." "$OUT/out.txt"
grep -q "^message	status	„ü“ hat bei der Generalbasseingabe keine Bedeutung." "$OUT/out.txt"
"$ROUNDTRIP" "$OUT/work.mvd" > "$OUT/dump.txt"
# E after the dropped accent wrote one note, the ninth.
test "$(grep -c "element kind .* value " "$OUT/dump.txt")" -eq 9
for syllable in café Häns Ñu "éÉ´\`x" to; do
    grep -q "text [0-9]* \"$syllable\"$" "$OUT/dump.txt"
done
test "$(grep -c "element kind 100 " "$OUT/dump.txt")" -eq 5
# "caf": the root F; "Häns": bass H, a natural, suspended (root still open).
grep -q "element kind 75 position 1 attached bytes 0 5 0 0 0 0 0 " "$OUT/dump.txt"
grep -q "element kind 75 position 33 attached bytes 0 56 2 6 0 0 0 " "$OUT/dump.txt"
test "$(grep -c "element kind 75 " "$OUT/dump.txt")" -eq 2
# The number 3 and the figure 6 kept what the keys gave them.
grep -q "element kind 81 position 1 attached bytes 0 3 " "$OUT/dump.txt"
grep -q "element kind 106 position 33 attached bytes 0 0 6 " "$OUT/dump.txt"
