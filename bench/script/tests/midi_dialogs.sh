# The MIDI set-up, the playback dialog and the playback-option dialog in
# the real window: the set-up's choices kept in section MIDI over a restart
# and the echo switched off at once; the playback dialog's panorama spread
# and MIDI file read back strictly (type 1, 1000 ticks, a track per checked
# voice, the pans as controller 10); a playing style attached to a
# staccato through the symbol dialog's MIDI page.
MAKE="$(dirname "$MVD_SCRIPT")/mvd_make_large_work"
"$MAKE" "$OUT/work.mvd" 3 4 --play
cat > "$OUT/setup.mvs" <<SCRIPT
action MIDIEinrichtenActn
expect MidiEinrichtenForm
dump midiOutDevList
dump XEcho
png $OUT/setup-allgemein.png
set Seiten.currentIndex 1
png $OUT/setup-echtzeit.png
set CMetronomklang1.currentIndex 2
set Seiten.currentIndex 2
png $OUT/setup-schritt.png
set CKlangfarbeSchritt.currentIndex 5
set XEcho.checked 0
press OKbtn
action WiedergabeOptionen_Actn
expect WiedergabeForm
dump stimmenlisteview
png $OUT/playback.png
press BAlleAusw
press BPanorama
dump stimmenlisteview
file $OUT/export.mid
press Button1
press OKbtn
SCRIPT
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/setup.mvs" --midi-log --settings "$OUT/home" > "$OUT/setup.txt"
cat "$OUT/setup.txt"
grep -q "^XEcho.checked=1$" "$OUT/setup.txt"
grep -q "^midiOutDevList.items=" "$OUT/setup.txt"
ini="$OUT/home/melvard2/melvard.ini"
grep -qi "^InEchoPort=-2" "$ini"
grep -qi "^MetronomKlang1=2" "$ini"
grep -qi "^KlangfarbeSchritt=5" "$ini"
/usr/bin/python3 - "$OUT/export.mid" <<'PY'
import sys
import mido
f = mido.MidiFile(sys.argv[1])
assert f.type == 1, f.type
assert f.ticks_per_beat == 1000, f.ticks_per_beat
assert len(f.tracks) == 4, len(f.tracks)
pans = []
for track in f.tracks[1:]:
    pans.append([m.value for m in track if m.type == "control_change" and m.control == 10][0])
# -100, 0, 100 spread: Round((pan + 100) / 200 * 127), halves to even.
assert pans == [0, 64, 127], pans
PY
# A second start finds the same choices.
cat > "$OUT/again.mvs" <<SCRIPT
action MIDIEinrichtenActn
expect MidiEinrichtenForm
dump XEcho
dump CMetronomklang1
press cancelbtn
SCRIPT
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/again.mvs" --midi-log --settings "$OUT/home" > "$OUT/again.txt"
grep -q "^XEcho.checked=0$" "$OUT/again.txt"
grep -q "^CMetronomklang1.currentIndex=2$" "$OUT/again.txt"
# A playing style on a staccato through the symbol dialog's MIDI page,
# played by the export into a file that reads strictly.
cat > "$OUT/directive.mvs" <<SCRIPT
key c d e f
key Left Left Left
key shift+a
action parameter_Action
expect StaccatoYKeil
set PageControl1.currentText MIDI
press Neubtn
expect WiedergabeOptForm
dump Ctypbox
png $OUT/directive-spielweise.png
press BLegato
set ESpielweise_Position.text 10
set RSpaeter.checked 1
press OKbtn
dump MIDIListView
press OKbtn
save $OUT/styled.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/directive.mvs" --midi-log > "$OUT/directive.txt"
cat "$OUT/directive.txt"
grep -q "^Ctypbox.items=Spielweise$" "$OUT/directive.txt"
grep -q "^MIDIListView.items=.*Spielweise" "$OUT/directive.txt"
"$(dirname "$MVD_SCRIPT")/mvd_midi" "$OUT/styled.mvd" "$OUT/styled.mid"
/usr/bin/python3 - "$OUT/styled.mid" <<'PY'
import sys
import mido
f = mido.MidiFile(sys.argv[1], clip=False)
notes = [m for t in f.tracks for m in t if m.type == "note_on" and m.velocity > 0]
assert len(notes) == 4, notes
PY
