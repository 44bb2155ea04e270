# The dialog commands on a work of two voices: the second made to follow
# the first through "Stimmenparameter..." (the question answered "Ja"),
# the bar dialog on the first voice's first bar (2/4 reaches the follower,
# one undo step takes it back), the barline page by its own key, the menus'
# state of the go-to-bar command, and a form without code.
PIC="${PICTURES:-$OUT}"
cat > "$OUT/bars.mvs" <<SCRIPT
png $PIC/dc-01-before.png
action Stimme_Gehe_zu_Actn
expect GeheZuStimmeForm
set Stimmenliste.currentIndex 1
png $PIC/dc-02-gehezustimme.png
press OKbtn
action StimmenparameterActn
expect stimmenparamform
set vorlagenstimmebox.currentIndex 1
answer Ja
press OKbtn
state
action Stimme_Gehe_zu_Actn
expect GeheZuStimmeForm
set Stimmenliste.currentIndex 0
press OKbtn
key F6
expect taktparamform
png $PIC/dc-03-taktparam.png
set EMetrumZaehler.text 2
set EMetrumNenner.text 4
press OKbtn
state
png $PIC/dc-04-followers.png
save $OUT/two-four.mvd
key ctrl+z
state
key ctrl+t
expect taktparamform
dump PageControl1
png $PIC/dc-05-taktstriche.png
press cancelbtn
state
dump Takt_Gehe_Zu_Actn
dump Taktparameter_Actn
action Takt_Kopieren_Actn
expect TaktKopierenForm
png $PIC/dc-06-taktkopieren.png
press OKbtn
save $OUT/undone.mvd
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/bars.mvs" > "$OUT/out.txt"
grep -q "undo=Rückgängig: Stimmenparameter 2" "$OUT/out.txt"
grep -q "undo=Rückgängig: Taktparameter 1/§1" "$OUT/out.txt"
grep -q "^PageControl1.currentText= Taktstriche " "$OUT/out.txt"
grep -q "^Takt_Gehe_Zu_Actn.enabled=1" "$OUT/out.txt"
grep -q "^Taktparameter_Actn.enabled=1" "$OUT/out.txt"
# Both voices in 2/4 after OK; back in 3/4 after the undo.
"$ROUNDTRIP" "$OUT/two-four.mvd" > "$OUT/two-four.txt"
"$ROUNDTRIP" "$OUT/undone.mvd" > "$OUT/undone.txt"
test "$(grep -c "  bar 0 .* time 2/4 length 65" "$OUT/two-four.txt")" -eq 2
test "$(grep -c "  bar 1 .* time 2/4 length 65" "$OUT/two-four.txt")" -eq 2
test "$(grep -c "time 2/4" "$OUT/undone.txt")" -eq 0
test "$(grep -c "  bar 0 .* time 3/4 length 97" "$OUT/undone.txt")" -eq 2
for picture in dc-01-before dc-03-taktparam dc-04-followers dc-05-taktstriche dc-06-taktkopieren; do
    test -s "$PIC/$picture.png"
done
