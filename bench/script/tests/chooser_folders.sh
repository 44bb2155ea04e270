# Where the file choosers start for a user whose works folder does not
# exist (a fresh home has no ~/Dokumente): "Öffnen...", "Speichern als..."
# of a work never saved (proposing "ANONYMUS") and the voice import and
# export start in the home folder; no chooser ever offers the folder the
# program was started from. Once a score is opened, "Öffnen..." starts in
# its folder; once a voice is exported, the voice import starts in that
# one. A work opened from MusicXML proposes its work file beside the score.
# After a restart "Öffnen..." starts in the folder of the work saved last,
# also when the new run starts with an empty work.
home="$OUT/home"
start="$OUT/start"
mkdir -p "$home" "$start" "$OUT/scores" "$OUT/voices"
cp "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/scores/"
cat > "$OUT/choosers.mvs" <<SCRIPT
action einstellungenactn
expect EinstellungenForm
set PageControl1.currentIndex 3
set Pfadliste.selected 0
file $home/Dokumente
press Button1
press OKbtn
file Abbrechen
menu "Datei/Öffnen..."
file Abbrechen
action WerkSpeichernAlsAction
file Abbrechen
action StmImportOpen
file Abbrechen
action Stimme_exportieren_Actn
file $OUT/scores/two-staves.xml
menu "Datei/Öffnen..."
file Abbrechen
menu "Datei/Öffnen..."
file $OUT/voices/stimme.mvs
action Stimme_exportieren_Actn
file Abbrechen
action StmImportOpen
SCRIPT
cat > "$OUT/imported.mvs" <<SCRIPT
file Abbrechen
action WerkSpeichernAlsAction
SCRIPT
# Started from a folder of its own, in the fresh home.
(cd "$start" && HOME="$home" "$MVD_SCRIPT" new "$OUT/choosers.mvs" --settings "$OUT/settings") > "$OUT/out.txt"
(cd "$start" && HOME="$home" "$MVD_SCRIPT" "$OUT/scores/two-staves.xml" "$OUT/imported.mvs" \
    --settings "$OUT/settings") > "$OUT/imported.txt"
grep "^message	file" "$OUT/out.txt" > "$OUT/files.txt"
test ! -d "$home/Dokumente"
grep -qx "message	file	Pfad wählen	$OUT/settings/Dokumente/	" "$OUT/files.txt"
grep -qx "message	file	Öffnen	$home/	" "$OUT/files.txt"
grep -qx "message	file	Werk speichern unter	$home/	ANONYMUS" "$OUT/files.txt"
grep -qx "message	file	Stimme importieren	$home/	" "$OUT/files.txt"
grep -qx "message	file	Speichern unter	$home/	" "$OUT/files.txt"
test "$(sed -n 7p "$OUT/files.txt")" = "message	file	Öffnen	$OUT/scores/	"
test "$(sed -n 9p "$OUT/files.txt")" = "message	file	Stimme importieren	$OUT/voices/	"
test "$(wc -l < "$OUT/files.txt")" -eq 9
! grep "^message	file" "$OUT/out.txt" "$OUT/imported.txt" | grep -q "	$start/"
grep -qx "message	file	Werk speichern unter	$OUT/scores/	two-staves.mvd" "$OUT/imported.txt"

mkdir -p "$OUT/works"
cat > "$OUT/save.mvs" <<SCRIPT
save $OUT/works/lied.mvd
SCRIPT
cat > "$OUT/reopen.mvs" <<SCRIPT
file Abbrechen
menu "Datei/Öffnen..."
SCRIPT
(cd "$start" && HOME="$home" "$MVD_SCRIPT" new "$OUT/save.mvs" --settings "$OUT/restart") > /dev/null
(cd "$start" && HOME="$home" "$MVD_SCRIPT" new "$OUT/reopen.mvs" --settings "$OUT/restart") > "$OUT/reopen.txt"
grep -qx "message	file	Öffnen	$OUT/works/	" "$OUT/reopen.txt"
