# Four notes entered, two more selected with shift+Right from the second,
# the state, a save; with the clock stopped, two runs write the same bytes
# and print the same lines.
cat > "$OUT/entry.mvs" <<SCRIPT
key c d e f
key Left Left
key shift+Right shift+Right
state
save $OUT/work.mvd
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/entry.mvs" --frozen-clock > "$OUT/first.txt"
mv "$OUT/work.mvd" "$OUT/first.mvd"
"$MVD_SCRIPT" new "$OUT/entry.mvs" --frozen-clock > "$OUT/second.txt"
cmp "$OUT/first.mvd" "$OUT/work.mvd"
cmp "$OUT/first.txt" "$OUT/second.txt"
grep -q "selection=3 0:0:1 0:0:2 0:0:3" "$OUT/first.txt"
grep "^state" "$OUT/first.txt" | head -1 | grep -q "changed=1	undo=Rückgängig: Noteneingabe"
grep "^state" "$OUT/first.txt" | tail -1 | grep -q "changed=0"
grep -q "^message	status	Speichern von Werk $OUT/work.mvd" "$OUT/first.txt"
test "$("$ROUNDTRIP" "$OUT/work.mvd" | grep -c "element kind")" -eq 4
