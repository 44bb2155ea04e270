# F12 with no sound output: the built-in synthesizer finds neither a sound
# server nor ALSA (both pointed at nothing), and no MIDI port opens. The
# first F12 says so in a box, the next ones in the status bar only; F12 and
# the play button stay ready for a later try. So does F12 in a new layout,
# whose cursor stands on a page item. Where the computer lists no
# output at all (no SoundFont, no port), start-up says so instead and
# there is nothing to try.
MAKE="$(dirname "$MVD_SCRIPT")/mvd_make_large_work"
"$MAKE" "$OUT/work.mvd" 1 2 --play
cat > "$OUT/play.mvs" <<SCRIPT
key F12
wait 8
state
dump Wiedergabe_Actn
key F12
wait 8
key F12
wait 8
state
dump Wiedergabe_Actn
SCRIPT
PULSE_SERVER=unix:/nonexistent/pulse ALSA_CONFIG_PATH=/nonexistent/alsa.conf \
    "$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/play.mvs" --frozen-clock > "$OUT/out.txt" 2> "$OUT/err.txt"
if grep -q "Keine Treiber f.r MIDI-out gefunden" "$OUT/out.txt" "$OUT/err.txt"; then
    echo "no output device listed: nothing to try"
    exit 0
fi

test "$(grep -c "^message	warning	Keine Klangausgabe möglich: " "$OUT/out.txt")" -eq 1
test "$(grep -c "^state	.*|Keine Klangausgabe möglich: [^	]*	" "$OUT/out.txt")" -eq 2
test "$(grep -c "^state	.*	playing=0	player=stopped$" "$OUT/out.txt")" -eq 2
test "$(grep -c "^Wiedergabe_Actn.enabled=1$" "$OUT/out.txt")" -eq 2
test "$(grep -c "^Wiedergabe_Actn.shortcut=F12$" "$OUT/out.txt")" -eq 2

cat > "$OUT/layout.mvs" <<SCRIPT
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
key F12
wait 8
SCRIPT
PULSE_SERVER=unix:/nonexistent/pulse ALSA_CONFIG_PATH=/nonexistent/alsa.conf \
    "$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/layout.mvs" > "$OUT/layout.txt" 2>&1
grep -q "^message	warning	Keine Klangausgabe möglich: " "$OUT/layout.txt"
