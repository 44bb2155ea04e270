# The parameters command on notes, rests and chord symbols: every page of
# the note, rest and chord-symbol dialogs, the tuplet dialog inside both,
# the diagram editor with its name dialog and the two display dialogs,
# pictured; a tuplet chosen acts at once and survives "Abbrechen"; a guitar
# diagram made in the editor lands in the chord-diagram file of the data
# folder and is drawn in the score once diagrams are turned on.
cat > "$OUT/notes.mvs" <<SCRIPT
key c d e f 0
action parameter_Action
expect PausenparamForm
png $OUT/rest-pause.png
set PageControl1.currentText Position
png $OUT/rest-position.png
set PageControl1.currentText Referenz
png $OUT/rest-referenz.png
set PageControl1.currentText Pause
set Chilfslinien.checked 0
press OKbtn
key Left Left Left
action parameter_Action
expect NotenparamForm
set CvorzeichenBox.currentIndex 2
png $OUT/note-ton.png
set PageControl1.currentText Position
png $OUT/note-position.png
set PageControl1.currentText Hals/Balken
png $OUT/note-hals.png
set PageControl1.currentText Einstellungen
png $OUT/note-einstellungen.png
set PageControl1.currentText Referenz
png $OUT/note-referenz.png
set PageControl1.currentText MIDI
png $OUT/note-midi.png
set PageControl1.currentText Ton
set CXole.currentText "Triole (3 statt 2)"
press cancelbtn
action parameter_Action
expect NotenparamForm
dump CXole
press XOlebtn
expect XoleForm
set Notenzahl.text 5
png $OUT/xole.png
press Teil4
press OKbtn
expect NotenparamForm
dump CXole
press OKbtn
save $OUT/notes.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/notes.mvs" > "$OUT/notes.txt"
grep -q "^CXole.currentText=Triole (3 statt 2)" "$OUT/notes.txt"
grep -q "^CXole.currentText=spezial" "$OUT/notes.txt"
"$ROUNDTRIP" "$OUT/notes.mvd" > "$OUT/notes-dump.txt"
# The rest without short extra lines (head type 1), and five notes in the
# time of six.
grep "element kind 5 " "$OUT/notes-dump.txt"
