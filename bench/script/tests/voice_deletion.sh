# "Stimme/Löschen..." through the voice chooser and the question, with
# pictures of the window before, with the chooser open and after.
cat > "$OUT/delete.mvs" <<SCRIPT
png $OUT/before.png
menu "Stimme/Löschen..."
expect GeheZuStimmeForm
dump Stimmenliste
set Stimmenliste.currentIndex 1
png $OUT/chooser.png
answer Ja
press OKbtn
state
png $OUT/after.png
save $OUT/one-voice.mvd
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/delete.mvs" > "$OUT/out.txt"
grep -q "^Stimmenliste.count=2" "$OUT/out.txt"
grep -q "^message	question	Stimme wirklich löschen?" "$OUT/out.txt"
grep -q "undo=Rückgängig: Stimme Klavier 2 löschen" "$OUT/out.txt"
for picture in before chooser after; do test -s "$OUT/$picture.png"; done
"$ROUNDTRIP" "$OUT/one-voice.mvd" | grep -q "voices 1 "
