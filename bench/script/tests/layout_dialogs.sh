# The layout menu's dialogs on a real work: creating a layout, its
# parameters, copying, going to, adding bars, the line spacing, the sheet
# chooser, the sheet templates and deleting a layout with its undo; with
# pictures of each dialog.
cat > "$OUT/layouts.mvs" <<SCRIPT
menu "Layout/Layout erstellen..."
expect LayoutErstellenForm
set EName.text Partitur
png $OUT/create-general.png
set PageControl1.currentIndex 1
dump layoutlistview
png $OUT/create-sheets.png
press BLayoutbogenAnz
expect LayoutbogenForm
png $OUT/create-show-sheet.png
press cancelbtn
expect LayoutErstellenForm
press BitBtn3
expect Layoutbogenauswahlform
dump OKbtn
png $OUT/chooser-empty.png
press cancelbtn
set PageControl1.currentIndex 2
png $OUT/create-breaks.png
set ENotendichte.text 19
dump Lhinweis
dump OKbtn
set ENotendichte.text 120
set PageControl1.currentIndex 3
set CSeitenformat.currentIndex 3
png $OUT/create-page.png
press OKbtn
state
png $OUT/layout.png
action Layoutparameter_Actn
expect LayoutparameterForm
dump LNotenZeilenanzahl
dump Ltaktanzahl
png $OUT/parameters.png
press OKbtn
action Layout_kopieren_actn
expect LayoutparameterForm
set Layoutname.text Kopie
press OKbtn
state
action Takte_Einfuegen_Actn
expect LayoutErstellenForm
dump layoutlistview
png $OUT/add-bars.png
press cancelbtn
click 0 0 0
action Systemzeilenabstaende_Aendern_Actn
expect systemzeilenabstandForm
set Eabstand.text -3
png $OUT/spacing.png
press OKbtn
state
action Layout_Erstellen_Actn
expect LayoutErstellenForm
set PageControl1.currentIndex 1
press BitBtn3
expect Layoutbogenauswahlform
set TreeView1.currentText "Werk>Layout: Partitur"
dump Lkommentar
png $OUT/chooser.png
press OKbtn
dump layoutlistview
press cancelbtn
state
action LOBvorlagenActn
expect LOBvorlagenform
png $OUT/templates.png
press OKbtn
action Layout_gehe_zu_Actn
expect GeheZuLayoutForm
dump layoutliste
png $OUT/goto.png
press OKbtn
state
action Layout_Loeschen_Actn
expect GeheZuLayoutForm
set layoutliste.selected 1
press OKbtn
state
action undoAction
state
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/layouts.mvs" --settings "$OUT" > "$OUT/out.txt"
out="$OUT/out.txt"
# No layout and no template file: nothing to choose in the chooser.
grep -q "^OKbtn.enabled=0" "$out"
grep -q "^Lhinweis.caption=Angabe zur Notendichte nicht korrekt (muss größer als 20% sein)!" "$out"
grep -q "undo=Rückgängig: Layout anlegen	.*layouts=Partitur	" "$out"
grep -q "^LNotenZeilenanzahl.caption=1$" "$out"
grep -q "undo=Rückgängig: Layout kopieren	.*layouts=Partitur|Kopie	" "$out"
grep -q "undo=Rückgängig: Systemzeilenabstand ändern	redo=	" "$out"
grep -q "^Lkommentar.caption=Systemzeilen: 2" "$out"
grep -q "^layoutliste.items=|Kopie| 2 |1|" "$out"
grep -q "layout=-1	.*undo=Rückgängig: Layout löschen	.*layouts=Partitur	" "$out"
tail -n 3 "$out" | grep -q "redo=Wiederherstellen: Layout löschen	.*layouts=Partitur|Kopie	"
for picture in create-general create-sheets create-show-sheet chooser-empty create-breaks create-page layout parameters add-bars \
    spacing chooser templates goto; do
    test -s "$OUT/$picture.png"
done
