# The choice "Importieren..." makes for a MIDI file: the format-1 dialog
# lists the tracks from 1 and takes a split and polyphony per track; the
# format-0 dialog offers the channels that hold notes; a file of format 2
# is refused with its message before any dialog.
data="$FIXTURES/../../../../shared/testdata/midi"
[ -d "$data" ] || data="${MVD_TESTDATA_DIR:-/nonexistent}/midi"
[ -f "$data/test-karaoke-kar.mid" ] || { echo "test data missing; skipped"; exit 0; }
cat > "$OUT/import.mvs" <<SCRIPT
dialog MidiImport $data/test-karaoke-kar.mid
expect Tmidiimportform1
dump Lhinweis
dump trackview
dump Lmetrum
dump Lvorzeichen
dump Cvorzeichen
set trackview.selected 1
set Csplit.currentText c1
set Cmehrstimmig.checked 1
set RMetrumC.checked 1
set ZVorzeichen.value 2
dump Lhinweis
png $OUT/format1.png
dump TrackGroup
press OKbtn
dialog MidiImport $data/test-multichannel-chords-0.mid
expect Tmidiimportform0
dump Kanal1
dump Kanal4
dump Schluessel1
set Kanal1.checked 1
set Kanal3.checked 1
set Split1.currentText c1
png $OUT/format0.png
press OKbtn
dialog MidiImport $data/test-multichannel-chords-0.mid
expect Tmidiimportform0
dump OKbtn
dump Lhinweis
press cancelbtn
dialog MidiImport $data/test-2-tracks-type-2.mid
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/import.mvs" > "$OUT/out.txt"
grep -q "^trackview.count=2$" "$OUT/out.txt"
grep -qF "trackview.items=1|Lyrics|||kein Split|Violinschl." "$OUT/out.txt"
grep -q "^Lmetrum.caption=keine Info$" "$OUT/out.txt"
grep -q "^Cvorzeichen.enabled=0$" "$OUT/out.txt"
grep -q "^TrackGroup.caption= Einstellungen für Track 2 $" "$OUT/out.txt"
grep -q "^dialog	MidiImport	result=Chosen	format=1	formatset=0$" "$OUT/out.txt"
grep -q "^part	track=2	channel=-1	parts=2	name=$" "$OUT/out.txt"
grep -q "^Kanal1.enabled=1$" "$OUT/out.txt"
grep -q "^Kanal4.enabled=0$" "$OUT/out.txt"
grep -q "^dialog	MidiImport	result=Chosen	format=0	" "$OUT/out.txt"
grep -q "^part	track=0	channel=0	parts=2	name=Multi-channel chords Test 0$" "$OUT/out.txt"
grep -q "^part	track=0	channel=2	parts=1	" "$OUT/out.txt"
grep -q "^OKbtn.enabled=0$" "$OUT/out.txt"
# While nothing is chosen, OK is grey and the hint line says what to choose.
grep -qx 'Lhinweis.caption=Bitte die zu importierenden Tracks in der Liste auswählen oder "Alle Stimmen auswählen" drücken.' "$OUT/out.txt"
grep -qx 'Lhinweis.caption=Bitte die zu importierenden Kanäle ankreuzen oder "Alle Kanäle auswählen" drücken.' "$OUT/out.txt"
test "$(grep "^Lhinweis.visible=" "$OUT/out.txt" | tr '\n' ' ')" = "Lhinweis.visible=1 Lhinweis.visible=0 Lhinweis.visible=1 "
grep -q "^dialog	MidiImport	result=Cancelled	format=0	" "$OUT/out.txt"
grep -q "^dialog	MidiImport	result=Rejected	" "$OUT/out.txt"
grep -q "^message	error	MIDI File Format 2 wird nicht unterstützt!	MIDI-Importfehler!$" "$OUT/out.txt"
grep -q "^state	.*changed=0" "$OUT/out.txt"

# The same file through "Importieren..." into a new work: the dialog's two
# channels become the work's voices "… Kanal 0" and "… Kanal 2" (no
# adoption question for an empty work), one undo step. The choice stays
# open past the half second after which a progress window shows: none
# comes over it, since nothing is imported yet.
cat > "$OUT/menu.mvs" <<SCRIPT
file $data/test-multichannel-chords-0.mid
menu "Stimme/Importieren..."
expect Tmidiimportform0
wait 700
set Kanal1.checked 1
set Kanal3.checked 1
press OKbtn
state
png $OUT/menu-import.png
save $OUT/menu-import.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/menu.mvs" > "$OUT/menu.txt"
cat "$OUT/menu.txt"
grep -q "undo=Rückgängig: Stimme importieren" "$OUT/menu.txt"
test "$(grep -c ImportProgress "$OUT/menu.txt")" = 0
! grep -q "^message	question" "$OUT/menu.txt"
grep -aq "Multi-channel chords Test 0 Kanal 0" "$OUT/menu-import.mvd"
grep -aq "Multi-channel chords Test 0 Kanal 2" "$OUT/menu-import.mvd"

# A format-1 track holding a bass on channel 2 and drums on channel 10:
# "Importieren..." gives its drums a percussion voice of their own.
/usr/bin/python3 - "$OUT/band.mid" <<'PY'
import struct, sys
def track(events):
    body = b"".join(events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body
band = [b"\x00\xff\x03\x04Band"]
for i in range(4):
    drum = 36 if i % 2 == 0 else 38
    band += [b"\x00" + bytes([0x91, 40 + i, 80]), b"\x00" + bytes([0x99, drum, 90]),
             b"\x83\x60" + bytes([0x81, 40 + i, 0]), b"\x00" + bytes([0x89, drum, 0])]
with open(sys.argv[1], "wb") as f:
    f.write(b"MThd" + struct.pack(">IHHH", 6, 1, 2, 480) + track([]) + track(band))
PY
cat > "$OUT/band.mvs" <<SCRIPT
file $OUT/band.mid
menu "Stimme/Importieren..."
expect Tmidiimportform1
dump trackview
set trackview.selected 0
press OKbtn
save $OUT/band.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/band.mvs" > "$OUT/band.txt"
cat "$OUT/band.txt"
grep -qF "trackview.items=1|Band|Akustischer Flügel||kein Split|Bassschl." "$OUT/band.txt"
"$ROUNDTRIP" "$OUT/band.mvd" > "$OUT/band-dump.txt"
grep -q '^voice 0 "Band IMPORT" ' "$OUT/band-dump.txt"
grep -q '^voice 1 "Band Kanal 9" ' "$OUT/band-dump.txt"
! grep -q '^voice 2 ' "$OUT/band-dump.txt"
