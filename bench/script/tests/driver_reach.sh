# What the driver reaches in the real program: the bar choosers behind the
# bar frames by their controls' names, captions with a "/" in them, keys
# sent to a dialog without waiting for it first, the check marks of the
# selection filter, the manual as an "open" line, the capella import's
# dialog by its name, and the window of missing fonts that the start file
# brings along.
cat > "$OUT/reach.mvs" <<SCRIPT
action Transposition_Actn
expect TranspositionForm
press QuelltakteAuswaehlen
expect TaktBerAuswaehlenForm
set RZaehlungsartBis1.checked 1
set FbisNrEWert.text 1
press FbisNrUp
dump LKurzschrift
press OKbtn
dump QuelltakteETaktbereich
key Escape
menu "Takt/Gehe zu..."
press Auswaehlen
expect TaktAuswaehlenForm
set SVonNr.text 2
dump Kurzschrift
press OKbtn
dump ETaktbereich
key Escape
action EditauswahlstimmeActn
key F7
dump CheckListBox1
key Escape
menu "Bearbeiten/Kopieren\/Ausschneiden..."
key Escape
menu "Hilfe/Handbuch öffnen..."
file $FIXTURES/../../fixtures/two-staves.cap
menu "Stimme/Importieren..."
expect capImportDlg
key Escape
state
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/reach.mvs" > "$OUT/reach.txt"
grep -q "^LKurzschrift.caption=1-S1,2$" "$OUT/reach.txt"
grep -q "^QuelltakteETaktbereich.text=1-S1,2$" "$OUT/reach.txt"
grep -q "^Kurzschrift.caption=2$" "$OUT/reach.txt"
grep -q "^ETaktbereich.text=2$" "$OUT/reach.txt"
grep -q "^CheckListBox1.checked=1,1,1,1$" "$OUT/reach.txt"
grep -q "^message	open	.*/handbuch.html$" "$OUT/reach.txt"
# The capella import cancelled in its dialog brought nothing in: no step.
grep -q "^state	voice=0	.*	changed=0	undo=	redo=	" "$OUT/reach.txt"

python3 "$FIXTURES/../../../model/tests/older_work_writer.py" --show "$OUT/alt.mvd"
printf 'dump Memo1\n' > "$OUT/fonts.mvs"
"$MVD_SCRIPT" "$OUT/alt.mvd" "$OUT/fonts.mvs" > "$OUT/fonts.txt"
grep -q "^Memo1.text=Nichtvorhanden Grotesk" "$OUT/fonts.txt"
