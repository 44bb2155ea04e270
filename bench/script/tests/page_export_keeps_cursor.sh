# "Seite in Zwischenablage" puts the page on the clipboard and leaves the
# cursor and the selection where they were: on a page item, and on the
# second element of the layout's second bar, selected.
cat > "$OUT/export.mvs" <<SCRIPT
set LOtabset.currentIndex 1
state
action ClipboardExportActn
state
click 0 1 1
state
action ClipboardExportActn
state
clipboard
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/layout-work.mvd" "$OUT/export.mvs" > "$OUT/out.txt"
# Cursor, selection and current item of each state line.
grep "^state" "$OUT/out.txt" | cut -f2-7,18 > "$OUT/states.txt"
cat "$OUT/states.txt"
test "$(sed -n 1p "$OUT/states.txt")" = "$(sed -n 2p "$OUT/states.txt")"
test "$(sed -n 3p "$OUT/states.txt")" = "$(sed -n 4p "$OUT/states.txt")"
sed -n 3p "$OUT/states.txt" | grep -q "^voice=0	bar=1	element=1	.*	selection=1 0:1:1	"
grep -q "^clipboard	.*image/png" "$OUT/out.txt"
