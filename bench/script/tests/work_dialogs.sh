# The new-work sequence through its four real pages (back from the voice
# page to the work page, the composer carried on, a 3/8 bar), then the work,
# font, word-list and settings dialogs on the new work; each pictured.
PIC="${PICTURES:-$OUT}"
cat > "$OUT/dialogs.mvs" <<SCRIPT
action WerkNeu_Actn
expect WerkNeuForm
png $PIC/01-werkneu.png
press OKbtn
expect werkparamform
set Ewerkname.text "Sonatine"
set Ekomponist.text "Anna Amsel"
png $PIC/02-werkparam.png
press OKbtn
expect stimmenparamform
dump Ekomponist
png $PIC/03-stimmenparam.png
press Zurueckbtn
expect werkparamform
press OKbtn
expect stimmenparamform
set Ename.text "Flöte"
press OKbtn
expect taktparamform
png $PIC/04-taktparam.png
set EMetrumZaehler.text 64
set EMetrumNenner.text 4
answer OK
press OKbtn
expect taktparamform
set EMetrumZaehler.text 3
set EMetrumNenner.text 8
press OKbtn
state
save $OUT/new.mvd
action werkparamactn
expect werkparamform
dump Ewerkname
set PageControl1.currentIndex 2
png $PIC/05-schlagwerk.png
press cancelbtn
action PS_Worteliste_Actn
expect PSWortelisteForm
set EWortHinzufuegAend.text "Forte"
press BWortHinzufuegAend
set EWortHinzufuegAend.text "Forte"
answer OK
press BWortHinzufuegAend
png $PIC/06-worteliste.png
press OKbtn
action Schriften_Actn
expect SchriftenForm
set ListView_vorgabe.selected 3
choose font "Courier,14,bold"
answer Nein
press BMarkSchriftAend
dump ListView_vorgabe
png $PIC/07-schriften.png
press OKbtn
action einstellungenactn
expect EinstellungenForm
set PageControl1.currentIndex 4
choose colour 00AA00
press SpeedButton1
png $PIC/08-einstellungen.png
set PageControl1.currentIndex 3
answer OK
press Button1
set Pfadliste.selected 6
file $OUT/temp
press Button1
press OKbtn
SCRIPT
mkdir -p "$OUT/temp"
"$MVD_SCRIPT" new "$OUT/dialogs.mvs" --settings "$OUT/home" > "$OUT/out.txt"
grep -q "^Ekomponist.text=Anna Amsel$" "$OUT/out.txt"
grep -q "^message	info	Metrum zu groß! Takte werden zu lang!" "$OUT/out.txt"
grep -q "^Ewerkname.text=Sonatine$" "$OUT/out.txt"
grep -q "^message	info	Es gibt bereits dieses Wort in der Liste." "$OUT/out.txt"
grep -q "^message	question	Diese Schrift ist eine Standardschrift!" "$OUT/out.txt"
grep -q "^message	info	Bitte zunächst Zeile in Pfadliste auswählen!" "$OUT/out.txt"
grep -q "^message	file	Pfad wählen	" "$OUT/out.txt"
"$ROUNDTRIP" "$OUT/new.mvd" > "$OUT/new.dump"
grep -q "Sonatine" "$OUT/new.dump"
# The word list and the settings reach their files at shut-down.
words="$(find "$OUT/home" -name worte.orv | head -1)"
test -n "$words"
python3 - "$words" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
assert len(data) == 242, len(data)
word = data[121:242].split(b"\0")[0]
assert word == b"Forte", word
assert data[:5] == b"\0" * 5 and data[117:121] == b"\0" * 4
PY
ini="$(find "$OUT/home" -name melvard.ini | head -1)"
grep -q "^V6=$OUT/temp/$" "$ini"
grep -qi "^WORTEDATEI=.*worte.orv$" "$ini"
