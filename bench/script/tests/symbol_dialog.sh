# The parameters command on symbols entered by key: the dialog under the
# kind's component name, a colour and a type written with the undo step
# "Symbol", the colour and font choosers answered from the choose queue,
# the metre refused while too long, typed values limited to their field.
cat > "$OUT/symbols.mvs" <<SCRIPT
key c d e f
key Left Left Left
key shift+a
action parameter_Action
expect StaccatoYKeil
dump CTypAnsicht
set Cfarbbox.currentIndex 2
set CTypAnsicht.currentIndex 2
press OKbtn
state
key Right
key shift+6
action parameter_Action
expect Schraffur
choose colour 00FF00
press BFarbe
press OKbtn
key Right
key shift+o
action parameter_Action
expect Buchstabe
choose font "Arial,14,bold"
press BuchstabeSchriftAendern
dump BuchstabeSchrift1
choose font cancel
press BuchstabeSchriftAendern
press OKbtn
key Right
key shift+comma
action parameter_Action
expect Metrumwechsel
set EMetrumZaehler.text 64
set EMetrumNenner.text 4
answer OK
press OKbtn
expect Metrumwechsel
set EMetrumZaehler.text 300
dump EMetrumZaehler
press cancelbtn
save $OUT/symbols.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/symbols.mvs" > "$OUT/symbols.txt"
grep -q "^CTypAnsicht.count=5" "$OUT/symbols.txt"
grep "^state" "$OUT/symbols.txt" | grep -q "undo=Rückgängig: Symbol	"
grep -q "^message	colour	Farbe" "$OUT/symbols.txt"
test "$(grep -c "^message	font	Schriftart" "$OUT/symbols.txt")" -eq 2
grep -q "^BuchstabeSchrift1.caption=Arial 14 fett" "$OUT/symbols.txt"
grep -q "^message	info	Metrum zu groß! Takte werden zu lang!" "$OUT/symbols.txt"
grep -q "^EMetrumZaehler.text=255" "$OUT/symbols.txt"
# Four notes and four symbols read back from the saved work.
test "$("$ROUNDTRIP" "$OUT/symbols.mvd" | grep -c "element kind")" -eq 8

# A chooser nothing was queued for fails the script with its caption.
printf 'key c d\nkey Left\nkey shift+6\naction parameter_Action\npress BFarbe\n' > "$OUT/unanswered.mvs"
set +e
"$MVD_SCRIPT" new "$OUT/unanswered.mvs" > /dev/null 2> "$OUT/unanswered.err"
status=$?
set -e
test $status -eq 1
grep -q 'no colour queued for the chooser "Farbe"' "$OUT/unanswered.err"

# The undo command takes a dialog's change back whole: the work after undo
# reads back as it did before the dialog.
cat > "$OUT/undo.mvs" <<SCRIPT
key c d e f
key Left Left Left
key shift+a
save $OUT/before.mvd
action parameter_Action
expect StaccatoYKeil
set Cfarbbox.currentIndex 2
set CTypAnsicht.currentIndex 2
press OKbtn
save $OUT/changed.mvd
action undoAction
state
save $OUT/undone.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/undo.mvs" > "$OUT/undo.txt"
grep "^state" "$OUT/undo.txt" | grep -q "redo=Wiederherstellen: Symbol"
"$ROUNDTRIP" "$OUT/before.mvd" | grep "element kind" > "$OUT/before.dump"
"$ROUNDTRIP" "$OUT/changed.mvd" | grep "element kind" > "$OUT/changed.dump"
"$ROUNDTRIP" "$OUT/undone.mvd" | grep "element kind" > "$OUT/undone.dump"
if cmp -s "$OUT/before.dump" "$OUT/changed.dump"; then exit 1; fi
cmp "$OUT/before.dump" "$OUT/undone.dump"
