# The three instrument editors reached from their commands: a tone on push
# and on pull, a row shift, a new instrument saved under a new name, a key
# box; the shipped files move to the user's copies on the first save. Then
# "Formatieren" with its option tree. Each pictured.
PIC="${PICTURES:-$OUT}"
cat > "$OUT/instruments.mvs" <<SCRIPT
action InstrumentSteirActn
expect Tinstrumentenauswahlform
dump instrumentview
png $PIC/01-instrumentenliste.png
set instrumentview.selected 0
press BitBtn1
expect TSTEIRInstrumentForm
png $PIC/02-steirische.png
press Taste2_3 right
action Ton-1
press Taste1_1
action Ton14
action Reihe2nachoben
set Ename.text "Meine Steirische"
dump Neubtn
png $PIC/03-steirische-geaendert.png
press Neubtn
expect Tinstrumentenauswahlform
dump instrumentview
press OKbtn
action InstrumentClubActn
expect Tinstrumentenauswahlform
press BitBtn1
expect TCLUBInstrumentForm
png $PIC/04-club.png
press Taste1_2
menu "d0"
press Bass2_7 right
action Ton5
press OKbtn
expect Tinstrumentenauswahlform
press OKbtn
action InstrumentSchwyzActn
expect Tinstrumentenauswahlform
press BitBtn1
expect TSCHWYZInstrumentForm
png $PIC/05-schwyz.png
press Bass3 right
action Ton4.5
set Tonart1.currentIndex 0
press OKbtn
expect Tinstrumentenauswahlform
press OKbtn
action NachformatierenAction1
expect TFormatierenForm
press BitBtn1
set Option19.checked 1
set Option6.checked 1
set Option16.selected 1
dump Causwahl
dump GroupBox1
png $PIC/06-formatieren.png
press SpeedButton2
press OKbtn
SCRIPT
"$MVD_SCRIPT" new "$OUT/instruments.mvs" --settings "$OUT/home" > "$OUT/out.txt"
grep -q "^Neubtn.enabled=1$" "$OUT/out.txt"
grep -q "^Causwahl.visible=1$" "$OUT/out.txt"
grep -q "^GroupBox1.caption=Notenausrichtung Harmonika 2 (immer)$" "$OUT/out.txt"
grep -q "Meine Steirische" "$OUT/out.txt"
# Every model's list went to the user's copy, which the settings name now.
ini="$(find "$OUT/home" -name melvard.ini | head -1)"
test -n "$ini"
for file in steirische clubmodell schwyzeroergeli; do
    copy="$(find "$OUT/home" -path "*instruments/$file.ins" | head -1)"
    test -n "$copy"
    grep -q "=$copy$" "$ini"
done
shipped="$(dirname "$MVD_SCRIPT")/../share/melvard/instruments"
python3 - "$OUT/home" "$shipped" <<'PY'
import glob, os, struct, sys
home, shipped = sys.argv[1], sys.argv[2]
size = 2315
def records(path):
    data = open(path, "rb").read()
    assert len(data) % size == 0, (path, len(data))
    return [data[i:i + size] for i in range(0, len(data), size)]
def tone(record, offset):
    return struct.unpack_from("<d", record, offset)[0]
copy = lambda name: glob.glob(os.path.join(home, "**", "instruments", name), recursive=True)[0]
given = records(os.path.join(shipped, "steirische.ins"))
steir = records(copy("steirische.ins"))
assert len(steir) == len(given) + 1, (len(steir), len(given))
assert steir[:-1] == given
new = steir[-1]
assert new[1:1 + new[0]] == b"Meine Steirische", new[:20]
row2 = 82 + 320
# Pull is the first half: button 3 emptied, then row 2 moved one button up.
assert tone(new, row2 + 0) == -1 and tone(new, row2 + 160) == -1
assert tone(new, row2 + 3 * 8) == -1, tone(new, row2 + 24)
assert tone(new, row2 + 160 + 3 * 8) == tone(given[0], row2 + 160 + 2 * 8)
# Push of row 1 button 1 is the second half.
assert tone(new, 82 + 160) == 14
club = records(copy("clubmodell.ins"))
assert tone(club[0], 82 + 8) == 15, tone(club[0], 90)
assert tone(club[0], 1682 + 160 + 80 + 48) == 5
schwyz = records(copy("schwyzeroergeli.ins"))
assert tone(schwyz[0], 1682 + 16) == 4.5
assert struct.unpack_from("b", schwyz[0], 2002)[0] == -6
PY
