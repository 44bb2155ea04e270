# The layout-sheet editor on the first layout of a work with layouts, its
# tool bar and the bar-number dialog in every interval and frame, and the
# concept display: a density beyond a byte is kept at 255 and OK records
# one undo entry; Cancel leaves the work as it was. The sheet's edit is an
# undo step of its own.
work="$FIXTURES/../../fixtures/layout-work.mvd"
cat > "$OUT/sheet.mvs" <<SCRIPT
set LOtabset.currentIndex 1
click 0 0 0
action Layoutbogen_Aendern_Actn
expect LayoutbogenForm
png $OUT/sheet.png
set stimmengrid.selected 0,1
press schweifbutton
png $OUT/sheet-brace.png
dump Taktzahlenbtn
popup Taktzahlenbtn "Jeder 3. Takt"
dump Taktzahlenbtn
press Taktzahlenbtn
expect LOBTaktzahlenForm
set XTaktzEinbl.checked 1
set CIntervall.currentIndex 0
png $OUT/barnumbers-0.png
set CIntervall.currentIndex 1
set CGestaltung.currentIndex 1
png $OUT/barnumbers-1.png
set CIntervall.currentIndex 2
set CGestaltung.currentIndex 2
png $OUT/barnumbers-2.png
set CIntervall.currentIndex 3
set CGestaltung.currentIndex 3
png $OUT/barnumbers-3.png
set CIntervall.currentIndex 4
set Rausrichtung1.checked 1
png $OUT/barnumbers-4.png
set CIntervall.currentIndex 5
set SPosUebNotZeile.text 99999
png $OUT/barnumbers-5.png
dump SPosUebNotZeile
set CIntervall.currentIndex 2
press OKbtn
expect LayoutbogenForm
dump Taktzahlenbtn
press gliederungsbtn
expect LOBGliederungszeichenForm
set EinblendenCheck.checked 1
set CArt.currentIndex 0
set CRahmen.currentIndex 2
png $OUT/outline.png
press OKbtn
expect LayoutbogenForm
press pausenbtn
expect LOBPausenForm
png $OUT/rests.png
press OKbtn
expect LayoutbogenForm
press instrumentenbtn
expect LOBInstrBeschrForm
png $OUT/labels.png
press OKbtn
expect LayoutbogenForm
press Taktstrichbutton1
expect LOBTaktstricheForm
png $OUT/barlines.png
press OKbtn
expect LayoutbogenForm
dump gliederungsbtn
png $OUT/sheet-after.png
press OKbtn
state
set LOtabset.currentIndex 0
action Konzeptdarstellung_Aendern_Actn
expect LayoutbogenForm
press cancelbtn
state
action Konzeptdarstellung_Aendern_Actn
expect LayoutbogenForm
set Enotendichte.text 300
png $OUT/concept.png
press OKbtn
state
action Konzeptdarstellung_Aendern_Actn
expect LayoutbogenForm
dump Enotendichte
press cancelbtn
SCRIPT
"$MVD_SCRIPT" "$work" "$OUT/sheet.mvs" > "$OUT/sheet.txt"
grep -q "^Taktzahlenbtn.caption=Jeder 3. Takt" "$OUT/sheet.txt"
grep -q "^SPosUebNotZeile.text=32767" "$OUT/sheet.txt"
grep -q "^gliederungsbtn.caption=Buchstaben" "$OUT/sheet.txt"
# The sheet's edit is one undo step, a cancelled concept display adds
# none, the concept display confirmed one of its own.
grep "^state" "$OUT/sheet.txt" | sed -n 1p | grep -q "undo=Rückgängig: Layoutbogen bearbeiten	"
grep "^state" "$OUT/sheet.txt" | sed -n 2p | grep -q "undo=Rückgängig: Layoutbogen bearbeiten	"
grep "^state" "$OUT/sheet.txt" | sed -n 3p | grep -q "undo=Rückgängig: Konzeptdarstellung ändern	"
grep -q "^Enotendichte.text=255" "$OUT/sheet.txt"
