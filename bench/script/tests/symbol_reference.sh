# A staccato pasted as a reference and opened with the parameters command:
# the reference question comes first; "Referenz bearbeiten" opens the
# symbol dialog with the appearance greyed and the placement and colour
# left editable.
cat > "$OUT/reference.mvs" <<SCRIPT
key c d e f
key Left Left Left
key shift+a
key ctrl+c
expect CopySepzialForm
press OKbtn
key Right Right
key ctrl+v
expect PasteSepzialForm
press referenzOKbtn
answer "Referenz bearbeiten"
action parameter_Action
expect StaccatoYKeil
dump CTypAnsicht
dump Cfarbbox
png $OUT/reference.png
press cancelbtn
SCRIPT
"$MVD_SCRIPT" new "$OUT/reference.mvs" > "$OUT/reference.txt"
grep -q "^message	question	Das ausgewählte Element ist eine Referenz auf ein anderes Symbol. Wie soll verfahren werden?" "$OUT/reference.txt"
grep -q "^CTypAnsicht.enabled=0$" "$OUT/reference.txt"
grep -q "^Cfarbbox.enabled=1$" "$OUT/reference.txt"
