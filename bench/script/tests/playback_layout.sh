# F12 in a layout whose cursor stands on a page item (a new layout puts it
# on the indent): playback runs from the first line, as in the concept
# view on the same score, and the MIDI log holds the same notes; without a
# voice to play, F12 says why.
cat > "$OUT/concept.mvs" <<SCRIPT
click 0 0 2
key F12
wait 3000
midilog
SCRIPT
cat > "$OUT/layout.mvs" <<SCRIPT
click 0 0 2
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
state
key F12
wait 3000
midilog
state
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/concept.mvs" --midi-log > "$OUT/concept.txt"
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/layout.mvs" --midi-log > "$OUT/layout.txt"
grep -q "^state	voice=-1	.*	layout=0	.*	item=2	items=13,0,4,4,2	" "$OUT/layout.txt"
grep "^midi	" "$OUT/concept.txt" > "$OUT/concept-notes.txt"
grep "^midi	" "$OUT/layout.txt" > "$OUT/layout-notes.txt"
test "$(grep -c "	144	" "$OUT/layout-notes.txt")" -ge 2
diff "$OUT/concept-notes.txt" "$OUT/layout-notes.txt"
# The cursor stays on the page item.
grep "^state" "$OUT/layout.txt" | tail -1 | grep -q "	voice=-1	.*	item=2	"

# No voice marked and "immer aktive Stimme spielen" off: F12 asks for the
# playback options first; closed with Escape, it says why nothing plays.
cat > "$OUT/none.mvs" <<SCRIPT
action WiedergabeOptionen_Actn
expect WiedergabeForm
set Ximmeraktivestimme.checked 0
press OKbtn
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
key F12
expect WiedergabeForm
key Escape
midilog
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/none.mvs" --midi-log > "$OUT/none.txt"
grep -qx "message	status	Keine Wiedergabe: Keine Stimme ist zur Wiedergabe gewählt." "$OUT/none.txt"
grep -qx "midilog	0" "$OUT/none.txt"
