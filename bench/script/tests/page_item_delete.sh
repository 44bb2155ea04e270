# Delete on a page item: on the indent of a fresh layout the caption reads
# "Layoutelement löschen...", Delete asks, "Nein" keeps the item, "Ja"
# removes it as one undo step and undo brings it back; on a text block of a
# work with layouts the same under "Schriftblock löschen...", which the
# caption reads as soon as the layout's tab is chosen.
delete_steps() {
    cat <<SCRIPT
state
answer Nein
key Delete
state
answer Ja
key Delete
state
key ctrl+z
state
dump edit_deleteactn
SCRIPT
}
# The states reduced to undo caption, current item and item kinds.
steps() {
    grep "^state" "$1" | tr '\t' '\n' | grep "^undo=\|^item=\|^items=" | paste -d' ' - - -
}

{
    echo "action Layout_Erstellen_Actn"
    echo "expect LayoutErstellenForm"
    echo "press OKbtn"
    delete_steps
} > "$OUT/indent.mvs"
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/indent.mvs" > "$OUT/indent.txt"
steps "$OUT/indent.txt" > "$OUT/indent-steps.txt"
cat "$OUT/indent-steps.txt"
grep -qx "edit_deleteactn.caption=Layoutelement löschen..." "$OUT/indent.txt"
test "$(grep -c "^message	question	Diese Zeile wirklich löschen?" "$OUT/indent.txt")" -eq 2
# The indent is the fresh layout's current item.
cat > "$OUT/expected.txt" <<EXPECTED
undo=Rückgängig: Layout anlegen item=2 items=13,0,4,4,2
undo=Rückgängig: Layout anlegen item=2 items=13,0,4,4,2
undo=Rückgängig: Umbruch item=2 items=13,0,4,2
undo=Rückgängig: Layout anlegen item=2 items=13,0,4,4,2
EXPECTED
diff "$OUT/expected.txt" "$OUT/indent-steps.txt"

{
    echo "set LOtabset.currentIndex 1"
    echo "wait 50"
    echo "dump edit_deleteactn"
    delete_steps
} > "$OUT/text.mvs"
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/layout-work.mvd" "$OUT/text.mvs" > "$OUT/text.txt"
steps "$OUT/text.txt" > "$OUT/text-steps.txt"
cat "$OUT/text-steps.txt"
test "$(grep -c "^edit_deleteactn.caption=Schriftblock löschen...$" "$OUT/text.txt")" -eq 2
all="0,13,15,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16"
cat > "$OUT/expected.txt" <<EXPECTED
undo= item=2 items=$all
undo= item=2 items=$all
undo=Rückgängig: Umbruch item=2 items=0,13,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16
undo= item=2 items=$all
EXPECTED
diff "$OUT/expected.txt" "$OUT/text-steps.txt"
