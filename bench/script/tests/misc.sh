# The steps that look and wait: an action's properties, the clipboard, a
# drag and clicks in the score, a wait.
cat > "$OUT/misc.mvs" <<SCRIPT
dump Stimme_Entfernen_Actn
clipboard
key c d
clickxy 5 5
drag 200 150 260 180
wait 20
click 0 0 1
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/misc.mvs" > "$OUT/out.txt"
grep -q "^Stimme_Entfernen_Actn.caption=Löschen...$" "$OUT/out.txt"
grep -q "^Stimme_Entfernen_Actn.enabled=1$" "$OUT/out.txt"
grep -q "^clipboard	" "$OUT/out.txt"
grep -q "^clipboard-end$" "$OUT/out.txt"
grep -q "^state	voice=0	bar=0	element=1	.*selection=1 0:0:1	" "$OUT/out.txt"
