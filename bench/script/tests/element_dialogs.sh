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

# A chord symbol G with 7 above: its dialog's pages, the chord display
# settings left with "Abbrechen", diagrams turned on for the guitar with
# both kinds of string marks, and a new variant made in the editor: strings
# 6 and 5 not struck (crosses), 4 to 2 open (circles), string 1 on the
# first fret with finger 1. The editor asks for the name once it stands on
# the screen, so the script lets that happen ("wait") before it answers.
# The editor writes the chord-diagram file into the data folder and the
# setting names it; the score draws the diagram.
cat > "$OUT/chord.mvs" <<SCRIPT
key c d e f
key ctrl+Home
action Modus_akkordsymbole_actn
key g 7
action parameter_Action
expect AkkordsymbolForm
png $OUT/chord-akkord.png
set PageControl1.currentText Position
png $OUT/chord-position.png
set PageControl1.currentText MIDI
png $OUT/chord-midi.png
set PageControl1.currentText Akkord
press BAkkorddarstellung
expect AkkordsymbolDarstellungForm
png $OUT/akkord-darstellung.png
press cancelbtn
expect AkkordsymbolForm
press Gitarrengriffdarstellungsbtn
expect GitgriffDarstellungForm
set Rinstr0.checked 1
set CLeersaiten.checked 1
set CNichtAnschlagen.checked 1
png $OUT/griff-darstellung.png
press OKbtn
expect AkkordsymbolForm
press BGittarrengriffbild
wait 200
expect gitarrengriffneuform
set Egriffbezeichnung.text "G7 ohne Grundton"
png $OUT/griff-neu.png
press OKbtn
expect GitarrengriffForm
press Saite6
press Saite5
press Saite4
press Saite4
press Saite3
press Saite3
press Saite2
press Saite2
press Bund1_1
set Finger1.text 1
png $OUT/griff-editor.png
dump Saite6
dump Saite4
dump CGriffvariante
press OKbtn
expect AkkordsymbolForm
press OKbtn
action Modus_aendern_actn
png $OUT/score-diagram.png
save $OUT/chord.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/chord.mvs" --settings "$OUT/home" > "$OUT/chord.txt"
grep -q "^Saite6.value=1" "$OUT/chord.txt"
grep -q "^Saite4.value=2" "$OUT/chord.txt"
grep -q "^CGriffvariante.currentText=G7 ohne Grundton" "$OUT/chord.txt"
# One record of 74 bytes, found again at the next start.
test "$(stat -c %s "$OUT/home/melvard2/gitgriffe.dat")" -eq 74
grep -q "^GITGRIFFDATEI=$OUT/home/melvard2/gitgriffe.dat" "$OUT/home/melvard2/melvard.ini"
# String codes: 1 on fret 1 with finger 1 (3 x 8 + 2), 2 to 4 open (16),
# 5 and 6 not struck (8).
test "$(od -An -tu1 -j21 -N6 "$OUT/home/melvard2/gitgriffe.dat" | tr -s ' ')" = " 26 16 16 16 8 8"
