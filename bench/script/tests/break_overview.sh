# The break overview on a layout with every kind of row: its elements,
# a fixed line end, a multi-bar rest set in the single-bar dialog, a bar
# pushed and pulled with the buttons and with Ctrl+Enter and Shift+Enter,
# a page break inserted and a line deleted after its question; OK keeps the
# changes as one undo step "Umbruch", Cancel leaves the layout as it was.
# Pictures of the overview and its dialogs.
work="$FIXTURES/../../fixtures/layout-work.mvd"
cat > "$OUT/overview.mvs" <<SCRIPT
set LOtabset.currentIndex 1
click 0 0 0
state
action Umbruchuebersicht_Actn
expect UmbruchuebersichtForm
dump Lzeilen
dump Lseiten
dump LOC_umbruchuebertragen
png $OUT/overview.png
# A fixed end after the first line of bars (item 6), then a multi-bar rest
# on bar 5 through the single-bar dialog opened by a double click.
clickin uebersichtPaintBox 170 50
clickin uebersichtPaintBox 215 70 double
expect einzeltaktform
dump LLOBname
set Cpausen.checked 1
set Spausentakte.text 8
png $OUT/single-bar.png
press OKbtn
expect UmbruchuebersichtForm
clickin uebersichtPaintBox 260 70
dump uebersichtPaintBox
png $OUT/overview-changed.png
# Ctrl+Enter pushes the last bar of the clicked line on; Ctrl+Shift+Enter
# does nothing; Shift+Enter pulls it back.
key ctrl+Return
dump uebersichtPaintBox
key ctrl+shift+Return
key shift+Return
action LOC_umbrechen
expect UmbrechenNeuForm
png $OUT/rebreak.png
press cancelbtn
expect UmbruchuebersichtForm
press OKbtn
state
action Umbruchuebersicht_Actn
expect UmbruchuebersichtForm
# A page break before the line of bar 9, then that line deleted.
clickin uebersichtPaintBox 30 110
answer Ja
clickin uebersichtPaintBox 50 130
dump Lzeilen
dump Lseiten
press cancelbtn
state
# Cancel gave the line back.
action Umbruchuebersicht_Actn
expect UmbruchuebersichtForm
dump Lzeilen
press cancelbtn
SCRIPT
"$MVD_SCRIPT" "$work" "$OUT/overview.mvs" --settings "$OUT" > "$OUT/out.txt"
out="$OUT/out.txt"
tab=$(printf '\t')
grep -q "^Lzeilen.caption=Notenzeilen: 7$" "$out"
grep -q "^Lseiten.caption=Seitenzahl: 5$" "$out"
grep -q "^LOC_umbruchuebertragen.enabled=1$" "$out"
grep -q "^LLOBname.caption=Layoutbogen 1$" "$out"
# The fixed end's button behind the last cell, the rest bar and the
# selected cell; the bar Ctrl+Enter pushed over the space to the next line.
grep -q "^uebersichtPaintBox.items=2${tab}8${tab}6${tab}398,40,417,59${tab}0${tab}0${tab}$" "$out"
grep -q "^uebersichtPaintBox.items=0${tab}0${tab}7${tab}190,60,241,79${tab}0${tab}8${tab}8x$" "$out"
grep -q "^uebersichtPaintBox.items=0${tab}0${tab}7${tab}242,60,293,79${tab}1${tab}0${tab}A 6$" "$out"
grep -q "^uebersichtPaintBox.items=0${tab}0${tab}10${tab}190,100,241,119${tab}0${tab}0${tab}A 8$" "$out"
# OK kept one step "Umbruch"; the deletion asked first, Cancel undid it
# and left no further step.
test "$(grep -c "undo=Rückgängig: Umbruch${tab}" "$out")" = 2
grep -q "^message${tab}question${tab}Diese Zeile wirklich löschen?$" "$out"
grep -q "^Lzeilen.caption=Notenzeilen: 6$" "$out"
test "$(grep "^Lzeilen.caption" "$out" | tail -n 1)" = "Lzeilen.caption=Notenzeilen: 7"
for picture in overview single-bar overview-changed rebreak; do
    test -s "$OUT/$picture.png"
done
