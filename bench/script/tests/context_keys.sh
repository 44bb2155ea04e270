# The keyboard follows the selection: a slur selected takes the slur keys
# (Q the line above, G dashed, Num 2 the end two notes on, the letters
# enter no notes), an arrow turns, a clef change steps and carries into
# the following bars; a note gives the note keys back. The state line
# shows the keyboard layout and the Tags of the context action list.
cat > "$OUT/context.mvs" <<SCRIPT
key c d e f g a h c
key c d e f
key ctrl+Home
key shift+q
state
png $OUT/slur-selected.png
key q g c KP_2
state
png $OUT/slur-keys.png
key ctrl+Home Right
key shift+dead_circumflex
state
key j j j j j j
key Right Right
key shift+3 Tab Tab
state
png $OUT/clef-change.png
key Left
state
save $OUT/work.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/context.mvs" --frozen-clock > "$OUT/out.txt"
general="76001,76002,76003,76004,76005,76006,76007,76008,103,102,105,106,160,161,141,140,142,143,10,11,76102"
nummer="72000,72001,72002,72003,72004,72005,72006,72007,72008,72009"
slur="$general,$nummer,70001,70002,70003,70004,70005,70006,70007,70008,70009,70011,70012,70013,70014,70015,70016,70019,76100"
grep "^state" "$OUT/out.txt" | sed -n 1p | grep -q "mode=1	keylayout=12	local=$slur	"
# After the slur keys the new end is selected, with the same list.
grep "^state" "$OUT/out.txt" | sed -n 2p | grep -q "selection=1 0:0:3	mode=1	keylayout=12	local=$slur	.*undo=Rückgängig: Symbol	"
grep "^state" "$OUT/out.txt" | sed -n 3p | grep -q "keylayout=12	local=$general,76100,86001,86002,86003,86004,86005,86006	"
grep "^state" "$OUT/out.txt" | sed -n 4p | grep -q "keylayout=12	local=$general,76100,103000,76101	"
grep "^state" "$OUT/out.txt" | sed -n 5p | grep -q "keylayout=2	local=	"
# Every key took its command: none was refused in the status bar's
# message panel.
! grep "^state" "$OUT/out.txt" | grep -qv "	status=[^|	]*|[^|	]*|[^|	]*|[^|	]*|	"
"$ROUNDTRIP" "$OUT/work.mvd" > "$OUT/dump.txt"
# The slur: dashed, in the line above, ended on the third note; the letter
# C entered no note.
grep -q "element kind 70 position 1 attached bytes 0 128 .* shift -1$" "$OUT/dump.txt"
grep -q "element kind 71 position 65 attached bytes 0 128 " "$OUT/dump.txt"
test "$(grep -c "element kind [0-9] \|element kind [1-5][0-9] " "$OUT/dump.txt")" -eq 12
# The arrow turned six times by five degrees; the clef stepped treble, bass,
# alto and the bars after it took the alto clef.
grep -q "element kind 86 position 33 attached bytes 0 0 0 30 0 0 0 " "$OUT/dump.txt"
grep -q "element kind 103 position 97 attached bytes 0 2 " "$OUT/dump.txt"
grep -q "bar 1 number 2 clef 2 " "$OUT/dump.txt"
grep -q "bar 2 number 3 clef 2 " "$OUT/dump.txt"
