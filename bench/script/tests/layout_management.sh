# Switching, creating from another layout, deleting, going to a layout and
# page output on a real work: Ctrl+W without layouts stays in the concept
# view, a layout made "wie Layout" and a second deleted with the switch
# following the layout shown last, a page exported as EMF under a name
# that names no folder and the page the page button shows, the clipboard's
# flavours, printing and page output greyed as the view asks.
cat > "$OUT/none.mvs" <<SCRIPT
key ctrl+w
state
dump PrintActn
dump PDFexportactn
dump LayoutKonzeptWechsel
SCRIPT
"$MVD_SCRIPT" new "$OUT/none.mvs" --settings "$OUT" > "$OUT/none.txt"
grep -q "^state	.*	layout=-1	" "$OUT/none.txt"
grep -q "^PrintActn.enabled=0$" "$OUT/none.txt"
grep -q "^PDFexportactn.enabled=0$" "$OUT/none.txt"
grep -q "^LayoutKonzeptWechsel.shortcut=Strg+W$" "$OUT/none.txt"

cat > "$OUT/layouts.mvs" <<SCRIPT
dump WMFexportActn
dump PrintActn
dump Layoutbogen_Aendern_Actn
dump Konzeptdarstellung_Aendern_Actn
dump Layout_Erstellen_Actn
dump Layout_gehe_zu_Actn
dump Umbruchuebersicht_Actn
key ctrl+w
state
dump Layoutbogen_Aendern_Actn
dump Konzeptdarstellung_Aendern_Actn
click 0 0 0
key F9
expect LayoutbogenForm
press cancelbtn
state
action LayoutNaechsteSeite
state
file $OUT/page2.emf
action WMFexportActn
action Layout_Erstellen_Actn
expect LayoutErstellenForm
set EName.text "Chor/Orchester"
set Rlayout.checked 1
press OKbtn
state
png $OUT/from-layout.png
action Layout_Erstellen_Actn
expect LayoutErstellenForm
set EName.text Dritte
press OKbtn
state
action ClipboardExportActn
clipboard
key ctrl+w
state
action Layout_Loeschen_Actn
expect GeheZuLayoutForm
set layoutliste.selected 0
press OKbtn
state
key ctrl+w
state
png $OUT/after-delete.png
action Layout_gehe_zu_Actn
expect GeheZuLayoutForm
set layoutliste.selected 0
press OKbtn
state
file Abbrechen
action WMFexportActn
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/layout-work.mvd" "$OUT/layouts.mvs" --settings "$OUT" > "$OUT/out.txt"
out="$OUT/out.txt"
# F9 edits the concept display in the concept view and the line's sheet in
# a layout view; the sheet cancelled leaves no undo step.
shortcuts() { grep "^$1.shortcut=" "$out" | tr '\n' ' '; }
test "$(shortcuts Konzeptdarstellung_Aendern_Actn)" = "Konzeptdarstellung_Aendern_Actn.shortcut=F9 Konzeptdarstellung_Aendern_Actn.shortcut= "
test "$(shortcuts Layoutbogen_Aendern_Actn)" = "Layoutbogen_Aendern_Actn.shortcut= Layoutbogen_Aendern_Actn.shortcut=F9 "
grep -q "^Layout_Erstellen_Actn.shortcut=Strg+F5$" "$out"
grep -q "^Layout_gehe_zu_Actn.shortcut=Umschalt+F3$" "$out"
grep -q "^Umbruchuebersicht_Actn.shortcut=F11$" "$out"
grep "^state" "$out" | sed -n 2p | grep -q "	layout=0	.*	undo=	redo=	"
# In the concept view the page commands are greyed; printing needs a layout.
grep -q "^WMFexportActn.enabled=0$" "$out"
grep -q "^PrintActn.enabled=1$" "$out"
grep -q "layout=1	.*undo=Rückgängig: Layout anlegen	.*layouts=Liederheft|Chor/Orchester	" "$out"
# The page the page button shows is the page exported.
grep -q "^state	.*	layout=0	page=2	" "$out"
grep -q "^message	file	Seite als EMF speichern	$OUT/Dokumente/	Liederheft$" "$out"
"$(dirname "$MVD_SCRIPT")/mvd_render" "$FIXTURES/../../fixtures/layout-work.mvd" --layout 0 --page 2 --emf "$OUT/rendered2.emf" > /dev/null
cmp "$OUT/page2.emf" "$OUT/rendered2.emf"
# The switch follows the layout shown last through the deletion of another.
grep -q "undo=Rückgängig: Layout löschen	.*layouts=Chor/Orchester|Dritte	" "$out"
grep -q "^state	.*	layout=1	.*undo=Rückgängig: Layout löschen	.*layouts=Chor/Orchester|Dritte	" "$out"
# The proposal is the layout's name made safe, in the folder for works:
# the metafile folder of a first start does not exist.
grep -q "^message	file	Seite als EMF speichern	$OUT/Dokumente/	Chor_Orchester$" "$out"
grep -q "^clipboard	application/x-openoffice-emf;windows_formatname=\"Image EMF\",image/emf,image/x-emf,image/svg+xml,image/png$" "$out"
