# A work saved before version 14 opens converted: its fonts the machine
# lacks are reported, its layout shows, a damaged copy leaves it open, and
# it saves and reopens in the current format.
python3 "$FIXTURES/../../../model/tests/older_work_writer.py" --show "$OUT/alt.mvd"
head -c 6000 "$OUT/alt.mvd" > "$OUT/kaputt.mvd"
cat > "$OUT/older.mvs" <<SCRIPT
expect schriften_fehlen_form
state
set LOtabset.currentIndex 1
state
png $OUT/layout.png
open $OUT/kaputt.mvd
state
save $OUT/neu.mvd
open $OUT/neu.mvd
state
SCRIPT
"$MVD_SCRIPT" "$OUT/alt.mvd" "$OUT/older.mvs" > "$OUT/out.txt"
grep -q "^state	voice=0	bar=0	.*layout=-1	.*layouts=Layout	" "$OUT/out.txt"
grep -q "^state	.*layout=0	.*items=4,0,15,15,15,13,2,2,15	" "$OUT/out.txt"
grep -q "^message	info	Datenübernahme von Werkdatei nicht erfolgreich! .*kaputt.mvd.* ist ab Byte [0-9]* beschädigt" "$OUT/out.txt"
test "$(grep -c "^state	.*layouts=Layout	" "$OUT/out.txt")" -eq 4
"$ROUNDTRIP" "$OUT/neu.mvd" > "$OUT/neu.txt"
grep -q '^work "Abendlied" composer "Johann A. P. Schulz" version 19 voices 3 layouts 1 ' "$OUT/neu.txt"
grep -q '^voice 2 "Bass" bars 8 ' "$OUT/neu.txt"
