# A memory slot set to paste its notes as references, used once in the
# session that filled it (references), then saved with the work, the work
# opened again and the slot used once more: the slot is back with its
# caption, and its reference code pastes copies with the status note,
# since the element ids of the reopened work are new.
cat > "$OUT/slots.mvs" <<SCRIPT
key c d e f g a h c
click 0 0 0
key shift+Right shift+Right shift+Right
key ctrl+c
expect CopySepzialForm
press OKbtn
popup AdvToolBarButton35 "Zwischenablage in Speicher kopieren..."
expect SpeicherPropForm
set Ebeschreibung.text "Vier Noten"
set PageControl1.currentIndex 1
set Ropt1.checked 1
set Creferenz.checked 1
press OKbtn
click 0 1 3
key shift+ctrl+F3
state
save $OUT/before.mvd
key ctrl+z
save $OUT/slots.mvd
open $OUT/slots.mvd
click 0 1 3
key shift+ctrl+F3
state
png $OUT/reopened.png
save $OUT/after.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/slots.mvs" --frozen-clock > "$OUT/out.txt"
states() { grep "^state" "$OUT/out.txt" | sed -n "$1p"; }
note="Einfügen als Referenz nicht möglich: als eigenständige Kopie eingefügt"
# In the session that filled it the slot pastes references, without the note.
states 1 | grep -q "undo=Rückgängig: Elemente einfügen	"
test "$(states 1 | grep -c "$note")" -eq 0
# After reopening: the slot is back and pastes its four notes as copies,
# with the note.
states 2 | grep -q "selection=4 0:2:0 0:2:1 0:2:2 0:2:3	"
states 2 | grep -q "undo=Rückgängig: Elemente einfügen	.*status=[^	]*$note"
test -s "$OUT/reopened.png"
# The four notes of bar 2: references the first time, copies the second.
"$ROUNDTRIP" "$OUT/before.mvd" > "$OUT/before.txt"
"$ROUNDTRIP" "$OUT/after.mvd" > "$OUT/after.txt"
test "$(sed -n '/^  bar 2 /,$p' "$OUT/before.txt" | grep -c "element kind .* reference$")" -eq 4
test "$(sed -n '/^  bar 2 /,$p' "$OUT/after.txt" | grep -c "element kind")" -eq 4
test "$(sed -n '/^  bar 2 /,$p' "$OUT/after.txt" | grep -c "reference")" -eq 0
grep -q '^slot 2 "Vier Noten"' "$OUT/after.txt"
