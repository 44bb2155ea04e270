# "Notenwert aktuell" follows one rule: enabled with a work open, whatever
# mode, key or cursor place came before: right after opening, after a cursor
# key, in note entry, in a layout on a page item; and its dialog opens.
cat > "$OUT/value.mvs" <<SCRIPT
dump eingabe_notenwertaktuellactn
key Right
dump eingabe_notenwertaktuellactn
popup modusbtn Noteneingabe
key Right
dump eingabe_notenwertaktuellactn
key End
dump eingabe_notenwertaktuellactn
set LOtabset.currentIndex 1
dump eingabe_notenwertaktuellactn
action eingabe_notenwertaktuellactn
expect notenwertkatuellForm
press cancelbtn
state
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/layout-work.mvd" "$OUT/value.mvs" > "$OUT/out.txt"
test "$(grep -c "^eingabe_notenwertaktuellactn.enabled=1$" "$OUT/out.txt")" -eq 5
grep -q "^state.*	layout=0	" "$OUT/out.txt"
