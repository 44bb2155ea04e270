# Delete on a page item of the first layout of a work with layouts: on the
# indent the caption reads "Layoutelement löschen...", Delete asks, "Nein"
# keeps it, "Ja" removes it as one undo step and undo brings it back; the
# text block that then stands at the cursor is removed and brought back
# alike under "Schriftblock löschen...".
work="$FIXTURES/../../fixtures/layout-work.mvd"
cat > "$OUT/delete.mvs" <<SCRIPT
set LOtabset.currentIndex 1
dump edit_deleteactn
state
answer Nein
key Delete
state
answer Ja
key Delete
state
dump edit_deleteactn
answer Nein
action edit_deleteactn
state
answer Ja
action edit_deleteactn
state
key ctrl+z
state
key ctrl+z
state
SCRIPT
"$MVD_SCRIPT" "$work" "$OUT/delete.mvs" > "$OUT/out.txt"
out="$OUT/out.txt"
grep "^state" "$out" | tr '\t' '\n' | grep "^undo=\|^item=\|^items=" | paste -d' ' - - - > "$OUT/steps.txt"
cat "$OUT/steps.txt"
all="0,13,12,15,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16"
cat > "$OUT/expected.txt" <<EXPECTED
undo= item=2 items=$all
undo= item=2 items=$all
undo=Rückgängig: Umbruch item=2 items=0,13,15,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16
undo=Rückgängig: Umbruch item=2 items=0,13,15,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16
undo=Rückgängig: Umbruch item=2 items=0,13,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16
undo=Rückgängig: Umbruch item=2 items=0,13,15,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16
undo= item=2 items=$all
EXPECTED
diff "$OUT/expected.txt" "$OUT/steps.txt"
test "$(grep -c "^message	question	Diese Zeile wirklich löschen?" "$out")" -eq 4
grep -qx "edit_deleteactn.caption=Layoutelement löschen..." "$out"
grep -qx "edit_deleteactn.caption=Schriftblock löschen..." "$out"
