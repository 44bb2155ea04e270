# "MIDI-File-Analyse" in the hidden menu: the analysis window lists a
# karaoke file's structure and events with their counts; a file that is no
# MIDI file says so and leaves the counts of the file before.
data="$FIXTURES/../../../../shared/testdata/midi"
[ -d "$data" ] || data="${MVD_TESTDATA_DIR:-/nonexistent}/midi"
[ -f "$data/test-karaoke-kar.mid" ] || { echo "test data missing; skipped"; exit 0; }
cat > "$OUT/analysis.mvs" <<SCRIPT
action MIDIanalyseitem
expect TMIDIAnalyseForm
file $data/test-karaoke-kar.mid
press SpeedButton1
press BitBtn2
dump Ltyp
dump Leventzahl
dump Ltrackzahl
dump MIDIgrid
png $OUT/analysis.png
file $data/test-not-a-midi-file.mid
press SpeedButton1
press BitBtn2
dump Leventzahl
press OKbtn
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/analysis.mvs" > "$OUT/out.txt"
counts=$(/usr/bin/python3 - "$data/test-karaoke-kar.mid" <<'PY'
import sys, mido
f = mido.MidiFile(sys.argv[1])
print(sum(len(t) for t in f.tracks), len(f.tracks))
PY
)
events=${counts% *}
tracks=${counts#* }
grep -q "^Ltyp.caption=File-Typ: 1$" "$OUT/out.txt"
grep -q "^Leventzahl.caption=Eventzahl: $events$" "$OUT/out.txt"
grep -q "^Ltrackzahl.caption=Trackzahl: $tracks$" "$OUT/out.txt"
grep -q "^MIDIgrid.items=Chunk-Type" "$OUT/out.txt"
grep -q "^MIDIgrid.items=Track Header" "$OUT/out.txt"
grep -q "Meta Event (Type: 47)" "$OUT/out.txt"
grep -q "^message	info	Kein MIDI-File!" "$OUT/out.txt"
# The faulty file leaves the counts of the one before.
[ "$(grep -c "^Leventzahl.caption=Eventzahl: $events$" "$OUT/out.txt")" = 2 ]
grep -q "^state	.*changed=0" "$OUT/out.txt"
