# The print dialog on a work with two layouts: what it shows, a print file
# of both layouts, a PDF of the other layout's row, the overwrite question
# answered "Nein" (the old file stays byte for byte) and "Ja"; a PDF written
# is opened with the desktop.
printf 'alter Inhalt' > "$OUT/old.pdf"
cat > "$OUT/print.mvs" <<SCRIPT
menu "Layout/Layout erstellen..."
expect LayoutErstellenForm
set EName.text Partitur
press OKbtn
action Layout_kopieren_actn
expect LayoutparameterForm
set Layoutname.text Kopie
press OKbtn
action PrintActn
expect DruckenDlg
dump
png $OUT/print.png
set check_ausgabePDF.checked 1
dump LVLayouts
dump SKopienanzahl
png $OUT/print-pdf.png
press cancelbtn
action PrintActn
expect DruckenDlg
set check_AusgabeInDatei.checked 1
press BAlleLayoutsAusw
dump EVonSeitenzahl
file $OUT/both.prn
press OKbtn
action PDFexportactn
expect DruckenDlg
dump check_ausgabePDF
set LVLayouts.selected 0
file $OUT/first.pdf
press OKbtn
action PDFexportactn
expect DruckenDlg
file $OUT/old.pdf
answer Nein
press OKbtn
save $OUT/work.mvd
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/print.mvs" > "$OUT/out.txt"
out="$OUT/out.txt"
test "$(cat "$OUT/old.pdf")" = "alter Inhalt"
cat > "$OUT/replace.mvs" <<SCRIPT
action PDFexportactn
expect DruckenDlg
file $OUT/old.pdf
answer Ja
press OKbtn
SCRIPT
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/replace.mvs" >> "$out"
grep -q "^LVLayouts.items=Partitur|1$" "$out"
grep -q "^LVLayouts.items=Kopie|1$" "$out"
grep -q "^EVonSeitenzahl.text=1$" "$out"
grep -q "^EBisSeitenzahl.text=999$" "$out"
grep -q "^check_ausgabePDF.checked=0$" "$out"
grep -q "^check_ausgabePDF.checked=1$" "$out"
grep -q "^SKopienanzahl.enabled=0$" "$out"
grep -q "^EVonSeitenzahl.enabled=0$" "$out"
grep -q "message	file	Ausdruck in Datei" "$out"
grep -q "message	file	Speichern als PDF" "$out"
grep -q "message	question	Datei existiert bereits! Überschreiben?" "$out"
# Each PDF written opens in the desktop's viewer, and nothing else does.
test "$(grep "^message	open	" "$out")" = "message	open	$OUT/first.pdf
message	open	$OUT/old.pdf"
# Both layouts went into the print file, one of them into the PDF.
both=$(pdfinfo "$OUT/both.prn" | sed -n 's/^Pages: *//p')
first=$(pdfinfo "$OUT/first.pdf" | sed -n 's/^Pages: *//p')
test "$both" -gt "$first"
test "$first" -ge 1
# "Ja" put the PDF in place of the old file, nothing else is left.
pdfinfo "$OUT/old.pdf" > /dev/null
test "$(ls "$OUT" | grep -c '\.pdf$')" -eq 2
for picture in print print-pdf; do
    test -s "$OUT/$picture.png"
done
