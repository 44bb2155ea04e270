# "Eingabeparameter..." through Ctrl+F2's action: every note-layout page
# looked at, the default note value changed, the set saved under its name
# and elsewhere, loaded back after a change; "Abbrechen" keeps a page left
# before it. "Notenwert aktuell" sets a triplet eighth for the next notes.
cat > "$OUT/params.mvs" <<SCRIPT
dump EingabeparamActn
action EingabeparamActn
expect eingabeparamForm
png $OUT/tree.png
set TreeView1.currentText "Noten>Notenwert"
dump RZuletzt
set RAchtel.checked 1
png $OUT/notenwert.png
set TreeView1.currentText "Noten>Halslänge"
png $OUT/halslaenge.png
set TreeView1.currentText "Noten>Halsrichtung"
png $OUT/halsrichtung.png
set TreeView1.currentText "Noten>Balkentrennung"
png $OUT/balkentrennung.png
set TreeView1.currentText "Noten>Abstände"
png $OUT/abstaende.png
set TreeView1.currentText "Pausen"
png $OUT/pausen.png
set TreeView1.currentText "Infos"
set Ebezeichnung.text "Probe"
png $OUT/infos.png
press BitBtn1
file $OUT/unter.ovp
press BitBtn2
press OKBtn
action EingabeparamActn
expect eingabeparamForm
set TreeView1.currentText "Noten>Notenwert"
dump RAchtel
set RViertel.checked 1
set TreeView1.currentText "Noten>Halslänge"
press cancelbtn
action EingabeparamActn
expect eingabeparamForm
set TreeView1.currentText "Noten>Notenwert"
dump RViertel
file $OUT/unter.ovp
answer Ja
press BitBtn3
dump Ebezeichnung
set TreeView1.currentText "Noten>Notenwert"
dump RAchtel
file $OUT/nichts.txt
answer Ja
press BitBtn3
press OKBtn
key c
action eingabe_notenwertaktuellactn
expect notenwertkatuellForm
set CNotenwert.currentText Achtel
set CXole.currentText "Triole (3 statt 2)"
png $OUT/notenwert-aktuell.png
press OKbtn
key d e f
state
SCRIPT
echo x > "$OUT/nichts.txt"
"$MVD_SCRIPT" --settings "$OUT/settings" new "$OUT/params.mvs" > "$OUT/out.txt"
grep -q "^EingabeparamActn.shortcut=Strg+F2$" "$OUT/out.txt"
# A new work's set keeps the value entered last, and the page says so.
grep -q "^RZuletzt.checked=1$" "$OUT/out.txt"
# Saved under its name in the parameter folder and where chosen.
find "$OUT/settings" -name Probe.ovp | grep -q .
test -s "$OUT/unter.ovp"
# Stored on OK; the page left before "Abbrechen" stays stored.
grep -q "^RAchtel.checked=1$" "$OUT/out.txt"
grep -q "^RViertel.checked=1$" "$OUT/out.txt"
# Loading the file saved with the eighth brings it and the name back.
grep -q "^Ebezeichnung.text=Probe$" "$OUT/out.txt"
test "$(grep -c "^RAchtel.checked=1$" "$OUT/out.txt")" = 2
grep -q "^message	info	Dateiformat kann nicht geladen werden!$" "$OUT/out.txt"
