# The voice menu as a user meets it: the two steps of "Neu...", a duplicate
# with its voice dialog and the go-to-voice chooser, an export imported
# again with the adoption question, the metre doubled and taken back, and
# the pictures of each step.
cat > "$OUT/voices.mvs" <<SCRIPT
png $OUT/before.png
menu "Stimme/Neu..."
expect stimmenparamform
set Ename.text Oboe
png $OUT/new-step1.png
press OKbtn
expect taktparamform
png $OUT/new-step2.png
press OKbtn
state
png $OUT/new-voice.png
action StimmeDupActn
expect stimmenparamform
press OKbtn
expect GeheZuStimmeForm
set Stimmenliste.currentIndex 3
png $OUT/duplicate-chooser.png
press OKbtn
state
png $OUT/duplicate.png
action Stimme_Gehe_zu_Actn
expect GeheZuStimmeForm
set Stimmenliste.currentIndex 0
press OKbtn
file $OUT/klavier.mvs
menu "Stimme/Exportieren..."
file $OUT/klavier.mvs
answer Ja
menu "Stimme/Importieren..."
state
png $OUT/imported.png
action Stimme_Gehe_zu_Actn
expect GeheZuStimmeForm
set Stimmenliste.currentIndex 0
press OKbtn
answer Ja
menu "Stimme/Metrum von Stimme verdoppeln"
state
png $OUT/doubled.png
save $OUT/doubled.mvd
key ctrl+z
state
file $OUT/gibtsnicht.xyz
menu "Stimme/Importieren..."
state
save $OUT/voices.mvd
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/voices.mvs" > "$OUT/out.txt"
cat "$OUT/out.txt"
grep -q "undo=Rückgängig: Stimme anlegen" "$OUT/out.txt"
grep -q "undo=Rückgängig: Stimme duplizieren" "$OUT/out.txt"
grep -q "^message	question	Importierte Stimme(n) in Konzeptanzeige aufnehmen?" "$OUT/out.txt"
grep -q "undo=Rückgängig: Metrum verdoppeln" "$OUT/out.txt"
grep -q "^message	.*Datei-Endung konnte nicht zugeordnet werden!" "$OUT/out.txt"
for picture in before new-step1 new-step2 new-voice duplicate-chooser duplicate imported doubled; do
    test -s "$OUT/$picture.png"
done
test -s "$OUT/klavier.mvs"
# Two voices of the file, the new one, its duplicate and the import.
"$ROUNDTRIP" "$OUT/voices.mvd" | grep -q "voices 5 "
