# Playback equals export: the note-ons a work sends while it plays to its
# end from the voice's start are, as (time, channel, key), those of the
# MIDI file the export writes for it.
BIN="$(dirname "$MVD_SCRIPT")"
"$BIN/mvd_make_large_work" "$OUT/work.mvd" 3 6 --play
"$BIN/mvd_midi" "$OUT/work.mvd" "$OUT/work.mid" --marked
cat > "$OUT/play.mvs" <<SCRIPT
key F12
wait 30000
state
midilog
SCRIPT
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/play.mvs" --midi-log > "$OUT/out.txt"
grep "^state" "$OUT/out.txt" | grep -q "	playing=0	player=stopped$"
/usr/bin/python3 "$FIXTURES/../midilog_matches_smf.py" "$OUT/work.mid" "$OUT/out.txt"
