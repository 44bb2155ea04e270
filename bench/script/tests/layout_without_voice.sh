# A layout shown right after "Layout erstellen...": the cursor stands on a
# page item and has no voice. Enter edits the item, F8 reaches "Textblock
# einfügen...", the captions are those of a page item, "Sonderformatierungen
# entfernen..." and the commands at the cursor bar are greyed, and deleting
# a voice cancelled, refused or answered "Nein" leaves the program going.
cat > "$OUT/page.mvs" <<SCRIPT
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
state
dump parameter_Action
dump edit_deleteactn
dump layout_sonderformat_loeschenActn
dump Textblock_Einfuegen_Actn
dump DupLastTaktActn
dump Transposition_Actn
png $OUT/page.png
key Return
expect ZeileEinrueckenForm
press cancelbtn
key F8
expect richeditform
press cancelbtn
menu "Stimme/Löschen..."
expect GeheZuStimmeForm
press cancelbtn
menu "Stimme/Löschen..."
expect GeheZuStimmeForm
set Stimmenliste.currentIndex 1
press OKbtn
state
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/page.mvs" > "$OUT/page.txt"
grep -q "^state	voice=-1	.*	layout=0	.*	status=||||	" "$OUT/page.txt"
grep -q "^parameter_Action.caption=Layoutelement bearbeiten...$" "$OUT/page.txt"
grep -q "^edit_deleteactn.caption=Layoutelement löschen...$" "$OUT/page.txt"
grep -q "^layout_sonderformat_loeschenActn.enabled=0$" "$OUT/page.txt"
grep -q "^Textblock_Einfuegen_Actn.shortcut=F8$" "$OUT/page.txt"
grep -q "^DupLastTaktActn.enabled=0$" "$OUT/page.txt"
grep -q "^Transposition_Actn.enabled=0$" "$OUT/page.txt"
grep -q "^message	info	Stimme wird noch in Layout \"\[LAYOUT 1\]\" (Nr.0) verwendet!" "$OUT/page.txt"
test "$(grep -c "^state	voice=-1	.*	layout=0	" "$OUT/page.txt")" -eq 2
test -s "$OUT/page.png"

# The only voice, the question answered "Nein".
cat > "$OUT/one.mvs" <<SCRIPT
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
answer Nein
menu "Stimme/Löschen..."
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/one.mvs" > "$OUT/one.txt"
grep -q "^message	question	Diese Stimme wirklich löschen?" "$OUT/one.txt"
grep -q "^state	voice=-1	.*	layout=0	" "$OUT/one.txt"

# A bar pulled up to the only line (Shift+Enter) finds nothing to take: the
# step is taken back, and the view lets go of the lines it drew before.
cat > "$OUT/pull.mvs" <<SCRIPT
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
click 0 0 2
key shift+Return
state
png $OUT/pull.png
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/pull.mvs" > "$OUT/pull.txt"
grep -q "^state	voice=0	bar=0	element=2	.*	layout=0	.*	undo=Rückgängig: Layout anlegen	" "$OUT/pull.txt"
