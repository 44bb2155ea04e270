# Looking at a work is no change: opening, painting the concept view,
# showing a layout and paging through it, and going back leave it unchanged
# and closing asks nothing (an unanswered question fails the run). Paging
# puts the cursor on a note, so the keyboard layout stays.
for work in rich-work.mvd layout-work.mvd; do
    cat > "$OUT/look.mvs" <<SCRIPT
state
png $OUT/concept.png
state
set LOtabset.currentIndex 1
png $OUT/layout.png
action LayoutNaechsteSeite
action LayoutErsteSeite
state
set LOtabset.currentIndex 0
png $OUT/back.png
state
SCRIPT
    "$MVD_SCRIPT" "$FIXTURES/../../fixtures/$work" "$OUT/look.mvs" > "$OUT/$work.txt"
    test "$(grep -c "^state.*	changed=0	" "$OUT/$work.txt")" -eq 4
    ! grep "^state" "$OUT/$work.txt" | grep -qv "keylayout=2	"
done
printf 'state\npng %s\nstate\n' "$OUT/xml.png" > "$OUT/xml.mvs"
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/xml.mvs" > "$OUT/xml.txt"
test "$(grep -c "^state.*	changed=0	" "$OUT/xml.txt")" -eq 2
