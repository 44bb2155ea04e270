# Forty notes typed at 100 % in a new work: the concept line follows the
# cursor to the right (the last note can be clicked where it is drawn) and
# the bar scroll bar appears with the new bars.
cat > "$OUT/follow.mvs" <<SCRIPT
key c d e f g a h c d e f g a h c d e f g a h c d e f g a h c d e f g a h c d e f g
state
dump TaktScrollBar1
png $OUT/follow.png
click 0 9 3
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/follow.mvs" --size 1100x760 > "$OUT/out.txt"
grep "^state" "$OUT/out.txt" | head -1 | grep -q "bar=9	element=3	"
grep -q "^TaktScrollBar1.visible=1$" "$OUT/out.txt"
grep -q "^TaktScrollBar1.value=9$" "$OUT/out.txt"
grep "^state" "$OUT/out.txt" | tail -1 | grep -q "bar=9	element=3	.*selection=1 0:9:3	"
test -s "$OUT/follow.png"
