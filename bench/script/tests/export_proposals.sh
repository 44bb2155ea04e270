# Choosers of printed and exported files for a new work with a title: the
# PDF, the print file and the MIDI file propose the title in the folder for
# works (the print and MIDI folders of a first start do not exist); the new
# layout is A4 upright; the MIDI file's first track carries the title and
# saving it says so in the status bar.
cat > "$OUT/export.mvs" <<SCRIPT
action werkparamactn
expect werkparamform
set Ewerkname.text "Ständchen"
press OKbtn
key c d e f
menu "Layout/Layout erstellen..."
expect LayoutErstellenForm
dump CSeitenformat
press OKbtn
action PDFexportactn
expect DruckenDlg
file Abbrechen
press OKbtn
action PrintActn
expect DruckenDlg
set check_AusgabeInDatei.checked 1
file Abbrechen
press OKbtn
action WiedergabeOptionen_Actn
expect WiedergabeForm
file $OUT/export.mid
press Button1
press OKbtn
SCRIPT
"$MVD_SCRIPT" new "$OUT/export.mvs" --midi-log --settings "$OUT/home" > "$OUT/out.txt"
out="$OUT/out.txt"
grep -q "^CSeitenformat.currentText=A4 hoch$" "$out"
documents="$OUT/home/Dokumente/"
grep -q "^message	file	Speichern als PDF	$documents	Ständchen.pdf$" "$out"
grep -q "^message	file	Ausdruck in Datei	$documents	Ständchen.prn$" "$out"
grep -q "^message	file	Midi-Datei speichern unter	$documents	Ständchen.mid$" "$out"
grep -q "^message	status	MIDI-Datei gespeichert: $OUT/export.mid$" "$out"
! grep -q "ANONYMUS" "$out"
/usr/bin/python3 - "$OUT/export.mid" <<'PY'
import sys
import mido
f = mido.MidiFile(sys.argv[1])
names = [m.name for m in f.tracks[0] if m.type == "track_name"]
assert names == ["Ständchen"], names
PY
