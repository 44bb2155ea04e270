# The zoom box by keys: a zoom typed that is no entry of its list applies
# on Return and on leaving the box; a number outside 20..700 takes the
# nearest end ("0" and "5" 20, "9999" and "99999" 700); "abc" keeps the zoom
# with the box showing it again and a word in the status bar; the score
# takes none of the keys.
cat > "$OUT/zoom.mvs" <<SCRIPT
clickin ZoomBox 10 10
key ctrl+a 6 0 Return
state
dump ZoomBox
clickin ZoomBox 10 10
key ctrl+a a b c Return
state
dump ZoomBox
clickin ZoomBox 10 10
key ctrl+a 0 Return
state
clickin ZoomBox 10 10
key ctrl+a 9 9 9 9 9 Return
state
dump ZoomBox
clickin ZoomBox 10 10
key ctrl+a 5 Return
state
clickin ZoomBox 10 10
key ctrl+a 9 9 9 9 Return
state
clickin ZoomBox 10 10
key ctrl+a 2 0
key Tab
state
dump ZoomBox
SCRIPT
"$MVD_SCRIPT" new "$OUT/zoom.mvs" > "$OUT/out.txt"
grep -o "	zoom=[0-9]*	changed=[0-9]" "$OUT/out.txt" | tr '\t' ' ' > "$OUT/states.txt"
grep "^ZoomBox.currentText=" "$OUT/out.txt" > "$OUT/shown.txt"
cat "$OUT/states.txt" "$OUT/shown.txt"
test "$(cat "$OUT/states.txt")" = " zoom=60 changed=0
 zoom=60 changed=0
 zoom=20 changed=0
 zoom=700 changed=0
 zoom=20 changed=0
 zoom=700 changed=0
 zoom=20 changed=0"
test "$(cat "$OUT/shown.txt")" = "ZoomBox.currentText=60%
ZoomBox.currentText=60%
ZoomBox.currentText=700%
ZoomBox.currentText=20%"
test "$(grep -c "^message	status	Bitte einen Zoom von 20 bis 700 % eingeben!" "$OUT/out.txt")" -eq 1

# Return in the zoom box of a layout applies the zoom and nothing else: no
# dialog of the page item at the cursor opens (a stray dialog would take the
# steps after it and fail the script), the layout stays as it was made, and
# only the closing question about saving is asked.
cat > "$OUT/layout.mvs" <<SCRIPT
key c d e f
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
state
clickin ZoomBox 10 10
key ctrl+a 1 5 0 Return
state
clickin ZoomBox 10 10
key ctrl+a 5 Return
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/layout.mvs" > "$OUT/layout.txt"
state() { grep "^state" "$OUT/layout.txt" | sed -n "$1p"; }
items="$(state 1 | grep -o "	item=[^	]*	items=[^	]*	")"
state 2 | grep -q "	zoom=150	.*$items"
state 3 | grep -q "	zoom=20	.*$items"
test "$(grep "^message	" "$OUT/layout.txt")" = "message	question	Aktuelles Werk wurde geändert. Speichern?"
