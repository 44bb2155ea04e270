# The direct editing commands from the menus and keys: the last bar
# duplicated with Shift+Ctrl+S and undone, a bar closed as incomplete from
# the input menu and refilled with the period key, the input note moved by
# an eighth, an F sharp respelled with Ctrl+B and undone, a bar split after
# its second note and undone, "Notenwert aktuell" reachable on the input
# note now that its form is there; pictures after each step.
cat > "$OUT/direct_edits.mvs" <<SCRIPT
key c d e f KP_9
key g a
png $OUT/before.png
key shift+ctrl+s
state
png $OUT/duplicated.png
key ctrl+z
state
menu "Eingabe/Takt unvollständig abschließen"
state
png $OUT/closed.png
key period
state
action Eingabe_Achtel_Actn
dump Eingabe_Achtel_Actn
action EingabenoteNachVornActn
state
png $OUT/moved.png
dump eingabe_notenwertaktuellactn
click 0 0 3
key ctrl+b
state
png $OUT/respelled.png
key ctrl+z
state
click 0 0 1
action TakttrennenActn
state
png $OUT/split.png
key ctrl+z
state
dump EnharmonischActn
save $OUT/edited.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/direct_edits.mvs" --frozen-clock > "$OUT/out.txt"
states() { grep "^state" "$OUT/out.txt" | sed -n "$1p"; }
states 1 | grep -q "bar=2	.*undo=Rückgängig: Takt 1/§2 duplizieren	"
states 2 | grep -q "redo=Wiederherstellen: Takt 1/§2 duplizieren	"
states 3 | grep -q "undo=Rückgängig: Takt unvollständig abschließen	.*status=[^	]*Takt unvollständig abschließen (Auftakt/Schlußtakt)"
states 4 | grep -q "status=[^	]*Takt wieder normal füllen"
states 5 | grep -q "undo=Rückgängig: Eingabenote nach vorne verschieben	"
states 6 | grep -q "undo=Rückgängig: Enharmonische Verwechslung	"
states 7 | grep -q "redo=Wiederherstellen: Enharmonische Verwechslung	"
states 8 | grep -q "undo=Rückgängig: Takt 1/§1 trennen	"
states 9 | grep -q "redo=Wiederherstellen: Takt 1/§1 trennen	"
grep -q "^Eingabe_Achtel_Actn.checked=1" "$OUT/out.txt"
grep -q "^eingabe_notenwertaktuellactn.enabled=1" "$OUT/out.txt"
grep -q "^EnharmonischActn.shortcut=Strg+B" "$OUT/out.txt"

for picture in before duplicated closed moved respelled split; do test -s "$OUT/$picture.png"; done
"$ROUNDTRIP" "$OUT/edited.mvd" | grep -q "voices 1 "

# Entf on the second note of bar 1 in view mode: a quarter rest takes its
# place, the notes after it keep theirs and the bar its four quarters.
cat > "$OUT/view_delete.mvs" <<SCRIPT
key a s d f g h j k
key Escape
key ctrl+Home
key Right
key Delete
state
save $OUT/view_delete.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/view_delete.mvs" > "$OUT/view_delete.txt"
grep "^state" "$OUT/view_delete.txt" | grep -q "	bar=0	element=1	.*undo=Rückgängig: Elemente entfernen	"
"$ROUNDTRIP" "$OUT/view_delete.mvd" | sed -n '/^  bar 0 /,/^  bar 1 /p' | grep "element kind" > "$OUT/bar1.txt"
test "$(wc -l < "$OUT/bar1.txt")" -eq 4
grep -q "^    element kind 5 position 33 value 4 dots 0 " "$OUT/bar1.txt"
test "$(grep -c "position \(1\|65\|97\) value 4 dots 0 " "$OUT/bar1.txt")" -eq 3
