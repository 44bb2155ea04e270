# Playback from the keyboard and the tool bar on a work of three voices of
# eight bars at 60 to the minute (a bar lasts 4 s; bar 5 starts the second
# movement): F12 plays and hands F12 to Stop, the cursor follows the played
# notes of its voice with the bar and movement panels, Pause holds the
# music and Pause again goes on, F12 stops; a playback that ends by itself
# gives F12 back; count time plays one beat and takes Shift+F12.
MAKE="$(dirname "$MVD_SCRIPT")/mvd_make_large_work"
"$MAKE" "$OUT/work.mvd" 3 8 --play
cat > "$OUT/play.mvs" <<SCRIPT
dump Wiedergabe_Actn
dump Pause_Actn
key F12
wait 8
state
dump Wiedergabe_Actn
dump MidiStop_Actn
dump Pause_Actn
wait 4100
state
png $OUT/follow1.png
wait 12000
state
png $OUT/follow2.png
action Pause_Actn
state
midilog
wait 2000
midilog
action Pause_Actn
state
wait 500
midilog
key F12
wait 8
state
dump Wiedergabe_Actn
dump MidiStop_Actn
dump Pause_Actn
midilog
key F12
wait 40000
state
dump Wiedergabe_Actn
dump MidiStop_Actn
midilog
action Wiedergabe_Zaez3_actn
wait 3000
state
midilog
dump Wiedergabe_Zaez_actn
dump Wiedergabe_Zaez3_actn
dump ToolbarWiederagbeZaez
answer OK
action AbspielreihenfolgeTakte1
SCRIPT
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/play.mvs" --midi-log > "$OUT/out.txt"
# Before: F12 plays, Pause waits for a playback.
grep -q "^Wiedergabe_Actn.shortcut=F12$" "$OUT/out.txt"
grep -q "^Pause_Actn.enabled=0$" "$OUT/out.txt"
# Started: the play command hands F12 to Stop and waits.
grep "^state" "$OUT/out.txt" | sed -n 1p | grep -q "	playing=1	player=playing$"
grep "^Wiedergabe_Actn.enabled" "$OUT/out.txt" | sed -n 2p | grep -q "=0$"
grep -m1 "^MidiStop_Actn.shortcut" "$OUT/out.txt" | grep -q "=F12$"
grep -m1 "^MidiStop_Actn.enabled" "$OUT/out.txt" | grep -q "=1$"
grep "^Pause_Actn.enabled" "$OUT/out.txt" | sed -n 2p | grep -q "=1$"
# Following: bar 2 of the first movement, then bar 5 (number 5), the
# second movement; one element selected each time.
grep "^state" "$OUT/out.txt" | sed -n 2p | grep -q "	bar=1	.*selection=1 0:1:.*status=[^|]*|[^|]*|§2  #2|1. Satz|"
grep "^state" "$OUT/out.txt" | sed -n 3p | grep -q "	bar=4	.*selection=1 0:4:.*status=[^|]*|[^|]*|§5  #5|2. Satz|"
# Paused: nothing sounds; Pause again plays on.
grep "^state" "$OUT/out.txt" | sed -n 4p | grep -q "	playing=1	player=paused$"
grep "^midilog" "$OUT/out.txt" | sed -n 2p | grep -q "^midilog	0$"
grep "^state" "$OUT/out.txt" | sed -n 5p | grep -q "	playing=1	player=playing$"
test "$(grep "^midilog" "$OUT/out.txt" | sed -n 3p | cut -f2)" -gt 0
# F12 stopped it and is the play key again.
grep "^state" "$OUT/out.txt" | sed -n 6p | grep -q "	playing=0	player=stopped$"
grep "^Wiedergabe_Actn.shortcut" "$OUT/out.txt" | sed -n 3p | grep -q "=F12$"
grep "^MidiStop_Actn.enabled" "$OUT/out.txt" | sed -n 2p | grep -q "=0$"
grep "^MidiStop_Actn.shortcut" "$OUT/out.txt" | sed -n 2p | grep -q "=$"
# Played to its end by itself: F12 plays again, Stop rests.
grep "^state" "$OUT/out.txt" | sed -n 7p | grep -q "	playing=0	player=stopped$"
grep "^Wiedergabe_Actn.shortcut" "$OUT/out.txt" | sed -n 4p | grep -q "=F12$"
grep "^Wiedergabe_Actn.enabled" "$OUT/out.txt" | sed -n 4p | grep -q "=1$"
grep "^MidiStop_Actn.enabled" "$OUT/out.txt" | sed -n 3p | grep -q "=0$"
# Every note-on of the playbacks has its note-off.
awk -F'\t' '$1 == "midi" && $3 >= 144 && $3 < 160 && $5 > 0 { on[$3 " " $4]++ }
    $1 == "midi" && (($3 >= 128 && $3 < 144) || ($3 >= 144 && $3 < 160 && $5 == 0)) { on[($3 >= 144 ? $3 : $3 + 16) " " $4]-- }
    END { for (k in on) if (on[k] > 0) { print "hanging " k; bad = 1 } exit bad }' "$OUT/out.txt"
# Count time: the ascending chord leaves playback off and takes Shift+F12.
grep "^state" "$OUT/out.txt" | sed -n 8p | grep -q "	playing=0	player=stopped$"
test "$(grep "^midilog" "$OUT/out.txt" | sed -n 6p | cut -f2)" -gt 0
grep -q "^Wiedergabe_Zaez3_actn.shortcut=Umschalt+F12$" "$OUT/out.txt"
grep -q "^Wiedergabe_Zaez_actn.shortcut=$" "$OUT/out.txt"
# The play order of the voice.
grep -q "^message	info	Taktfolge (in §):" "$OUT/out.txt"
