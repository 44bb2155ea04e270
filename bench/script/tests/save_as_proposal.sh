# "Speichern als..." of an imported score proposes its name with ".mvd"
# beside the score; a new work proposes "ANONYMUS" in the folder for works
# (the documents folder by default); a saved work its own path.
mkdir -p "$OUT/scores"
cp "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/scores/"
cat > "$OUT/saveas.mvs" <<SCRIPT
file Abbrechen
action WerkSpeichernAlsAction
file $OUT/home/Dokumente/two-staves.mvd
menu "Datei/Speichern als..."
file Abbrechen
action WerkSpeichernAlsAction
action WerkNeu_Actn
$(cat "$FIXTURES/new-work-pages.mvs")
file Abbrechen
action WerkSpeichernAlsAction
SCRIPT
"$MVD_SCRIPT" "$OUT/scores/two-staves.xml" "$OUT/saveas.mvs" --settings "$OUT/home" > "$OUT/out.txt"
grep "^message	file" "$OUT/out.txt" > "$OUT/choosers.txt"
test "$(sed -n 1p "$OUT/choosers.txt")" = "message	file	Werk speichern unter	$OUT/scores/	two-staves.mvd"
test "$(sed -n 2p "$OUT/choosers.txt")" = "message	file	Werk speichern unter	$OUT/scores/	two-staves.mvd"
test "$(sed -n 3p "$OUT/choosers.txt")" = "message	file	Werk speichern unter	$OUT/home/Dokumente/	two-staves.mvd"
test "$(sed -n 4p "$OUT/choosers.txt")" = "message	file	Werk speichern unter	$OUT/home/Dokumente/	ANONYMUS"
test -s "$OUT/home/Dokumente/two-staves.mvd"
