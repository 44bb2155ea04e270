# The transposition and the Steirische transcription from the Extras menu
# into new voices "<name> trans" and "<name> trans(1)", the tablature edits
# of the tool bar on the new tablature with their undo steps, the display
# variant and the back-transcription; each step pictured.
PIC="${PICTURES:-$OUT}"
cat > "$OUT/commands.mvs" <<SCRIPT
menu "Extras/Transposition..."
expect TranspositionForm
dump RGanzeStimme
dump RNeueStimme
set ZTonart.value 7
png $PIC/tc-01-transposition.png
press OKbtn
state
png $PIC/tc-02-transposed.png
menu "Extras/Tabulaturtranskription/Steirische Harmonika..."
expect TranskriptionSteirischeForm
png $PIC/tc-03-steirische.png
press OKbtn
state
click 2 0 0
state
click 3 0 1
state
dump Cinstrudef
png $PIC/tc-04-transcribed.png
action Trans_zaez_durck_actn
state
png $PIC/tc-05-push.png
action Trans_takt_neuFIX_actn
state
key ctrl+z
state
key ctrl+z
state
action trans_alternative_actn
state
menu "Extras/Tabulaturtranskription/Darstellung ändern..."
expect TransWechselForm
set ComboBox2.currentIndex 3
press OKbtn
state
menu "Extras/Tabulaturtranskription/Rücktranskription..."
expect ruecktransform
press OKbtn
state
png $PIC/tc-06-back.png
save $OUT/transformed.mvd
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/commands.mvs" > "$OUT/out.txt"
out="$OUT/out.txt"
# The whole voice into a new voice: one element is selected.
grep -q "^RGanzeStimme.checked=1" "$out"
grep -q "^RNeueStimme.checked=1" "$out"
grep -q "undo=Rückgängig: Transposition	" "$out"
grep -q "undo=Rückgängig: Transkription	" "$out"
grep -q "status=|Klavier 1 trans|" "$out"
grep -q "status=|Klavier 1 trans(1)|" "$out"
# The tool bar's box lists the Steirische instruments.
grep -q "^Cinstrudef.currentText=G-C-F-B" "$out"
grep -q "undo=Rückgängig: Transkription Zählzeit Druck	" "$out"
grep -q "undo=Rückgängig: Transkription Takt wiederholen	" "$out"
# Two undo steps bring back the transcription's state.
grep -q "redo=Wiederherstellen: Transkription Zählzeit Druck	" "$out"
grep -q "undo=Rückgängig: Transkription alternativer Ton	" "$out"
grep -q "undo=Rückgängig: Formatwechsel Transkription	" "$out"
grep -q "undo=Rückgängig: Rücktranskription	" "$out"
"$ROUNDTRIP" "$OUT/transformed.mvd" | grep -q "voices 5 "
for picture in tc-01-transposition tc-02-transposed tc-03-steirische tc-04-transcribed tc-05-push tc-06-back; do
    test -s "$PIC/$picture.png"
done
