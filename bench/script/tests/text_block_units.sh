# Lengths of a text block typed in cm and mm keep two decimals and the
# decimal comma: echoed so when typed and shown as typed when the block is
# opened anew (1 cm is kept as 28 points, 0,99 cm, and reads 1,00 again).
work="$FIXTURES/../../fixtures/layout-work.mvd"
cat > "$OUT/units.mvs" <<SCRIPT
set LOtabset.currentIndex 1
action Randzeilen_Actn
expect RandzeilenForm
press BitBtn2
expect richeditform
type "Kopf"
set EYposEinheit.currentIndex 1
set EYposWert.text "1"
dump EYposWert
set EplatzobenEinheit.currentIndex 1
set EplatzobenWert.text "0,42"
set EplatzhoeheEinheit.currentIndex 2
set EplatzhoeheWert.text "8,5"
press OKbtn
expect RandzeilenForm
set ListView1.currentIndex 1
press BitBtn4
expect richeditform
dump EYposWert
dump EplatzobenWert
dump EplatzhoeheWert
png $OUT/reopened.png
press OKbtn
expect RandzeilenForm
press OKbtn
SCRIPT
"$MVD_SCRIPT" "$work" "$OUT/units.mvs" --settings "$OUT" > "$OUT/out.txt"
out="$OUT/out.txt"
test "$(grep "^EYposWert.text=" "$out" | tr '\n' ' ')" = "EYposWert.text=1,00 EYposWert.text=1,00 "
grep -qx "EplatzobenWert.text=0,42" "$out"
grep -qx "EplatzhoeheWert.text=8,50" "$out"
