# A new work after an opened one: everything the window shows is of the new
# work (status panels, layout tabs, zoom, keyboard layout with its octave
# buttons, no message of the work before).
cat > "$OUT/new.mvs" <<SCRIPT
save $OUT/copy.mvd
state
action WerkNeu_Actn
state
dump tastaturlayoutbtn
dump TastaturNormalActn
dump TaktScrollBar1
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/rich-work.mvd" "$OUT/new.mvs" > "$OUT/out.txt"
grep "^state" "$OUT/out.txt" | head -1 | grep -q "zoom=120	.*status=Sonate für Flöte|Flöte|§1  #1|1. Satz|Speichern von Werk .*layouts=Partitur	"
grep "^state" "$OUT/out.txt" | tail -1 > "$OUT/after.txt"
grep -q "mode=0	keylayout=2	" "$OUT/after.txt"
grep -q "zoom=100	changed=0	" "$OUT/after.txt"
grep -q "status=|\[Stimme Nr. 1\]|§1  #1|1. Satz|	" "$OUT/after.txt"
grep -q "layouts=	" "$OUT/after.txt"
grep -q "^tastaturlayoutbtn.caption=pos-richtig$" "$OUT/out.txt"
grep -q "^TastaturNormalActn.enabled=1$" "$OUT/out.txt"
grep -q "^TaktScrollBar1.visible=0$" "$OUT/out.txt"
