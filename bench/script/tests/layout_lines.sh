# The page and line commands on the first layout of a work with layouts: a
# space of "12,5" before the current item, a text block after it, paging,
# a bar pushed to the next line with Ctrl+Return and taken back with
# Shift+Return, the line cursor moved down and up, the delete question
# answered No and then Yes, a staff hidden and the line's own settings
# removed again, and the two switches of the layout tool bar.
work="$FIXTURES/../../fixtures/layout-work.mvd"
cat > "$OUT/lines.mvs" <<SCRIPT
set LOtabset.currentIndex 1
action Leerraum_Einfuegen_Actn
expect LeerraumForm
set EVertAbst.text 12,5
press OKbtn
state
action Textblock_Einfuegen_Actn
expect richeditform
type "Vorwort"
press EinfuegenNACHbtn
state
action LayoutNaechsteSeite
state
action LayoutErsteSeite
state
key ctrl+Return
state
png $OUT/pushed.png
key shift+Return
state
action Layout_naechste_zeile_Actn
state
action Layout_vorige_zeile_Actn
state
answer Nein
action Layout_zeile_loeschenactn
state
action layout_systemzeile_ausblendenActn
state
png $OUT/hidden.png
answer Ja
action layout_sonderformat_loeschenActn
state
action Layout_symboleNURlayout
dump Layout_symboleNURlayout
action layout_anzlinienactn
dump layout_anzlinienactn
png $OUT/guides.png
answer Ja
action Layout_zeile_loeschenactn
state
SCRIPT
"$MVD_SCRIPT" "$work" "$OUT/lines.mvs" > "$OUT/out.txt"
out="$OUT/out.txt"
# The state lines in order, each reduced to its undo caption, current item
# and item kinds.
grep "^state" "$out" | tr '\t' '\n' | grep "^undo=\|^item=\|^items=\|^page=" | paste -d' ' - - - - > "$OUT/steps.txt"
cat "$OUT/steps.txt"
first="0,13,12,15,15,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16"
cat > "$OUT/expected.txt" <<EXPECTED
page=1 undo=Rückgängig: Abstand verändern item=2 items=0,13,12,15,15,15,4,2,2,12,4,2,16,9,2,9,2,2,2,9,9,16
page=1 undo=Rückgängig: Textblock einfügen item=2 items=$first
page=2 undo=Rückgängig: Textblock einfügen item=15 items=$first
page=1 undo=Rückgängig: Textblock einfügen item=8 items=$first
page=1 undo=Rückgängig: Takt in nächste Zeile item=8 items=$first
page=1 undo=Rückgängig: Takt von nächster Zeile item=8 items=$first
page=1 undo=Rückgängig: Takt von nächster Zeile item=9 items=$first
page=1 undo=Rückgängig: Takt von nächster Zeile item=8 items=$first
page=1 undo=Rückgängig: Takt von nächster Zeile item=8 items=$first
page=1 undo=Rückgängig: Systemzeile ausblenden item=8 items=$first
page=1 undo=Rückgängig: Sonderformatierung entfernen item=8 items=$first
page=1 undo=Rückgängig: Umbruch item=8 items=0,13,12,15,15,15,15,4,2,12,4,2,16,2,9,2,2,2,9,9,16
EXPECTED
diff "$OUT/expected.txt" "$OUT/steps.txt"
grep -q "^message	question	Diese Zeile wirklich löschen?" "$out"
grep -q "^message	question	Alle überlagerten Sondereinstellungen" "$out"
grep -q "^Layout_symboleNURlayout.checked=1" "$out"
grep -q "^layout_anzlinienactn.checked=1" "$out"
