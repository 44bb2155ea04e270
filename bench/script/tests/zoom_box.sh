# The zoom box by keys: a zoom typed that is no entry of its list applies
# on Return and on leaving the box; "abc", "0" and "99999" are refused with
# the box showing the zoom again and a word in the status bar; the score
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
 zoom=60 changed=0
 zoom=60 changed=0
 zoom=20 changed=0"
test "$(cat "$OUT/shown.txt")" = "ZoomBox.currentText=60%
ZoomBox.currentText=60%
ZoomBox.currentText=60%
ZoomBox.currentText=20%"
grep -q "^message	status	Bitte einen Zoom von 20 bis 700 % eingeben!" "$OUT/out.txt"
