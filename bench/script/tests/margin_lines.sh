# Margin lines on the first layout of a work with layouts: a new line made
# in the text-block editor with formatted text and both parities, kept by
# OK with one undo entry and drawn on every page; a second one made and
# cancelled leaves the list and the undo history as they were. Pictures of
# the list, the editor and the paragraph dialog.
work="$FIXTURES/../../fixtures/layout-work.mvd"
cat > "$OUT/margin.mvs" <<SCRIPT
set LOtabset.currentIndex 1
action Randzeilen_Actn
expect RandzeilenForm
dump ListView1
press BitBtn2
expect richeditform
dump OKbtn
dump RBfortlaufend
type "Seite <SEITE>"
key ctrl+a
press FettActn
press ZentriertActn
set cmbFontSize.currentText 14
set CSeiteU.checked 1
set CSeiteG.checked 1
set LBmakro.currentIndex 3
png $OUT/editor.png
press AbsatzformatActn
expect textformatForm
png $OUT/paragraph.png
press OKbtn
expect richeditform
dump StatusStyle
press OKbtn
expect RandzeilenForm
dump ListView1
png $OUT/list.png
press OKbtn
state
save $OUT/margin.mvd
action Randzeilen_Actn
expect RandzeilenForm
press BitBtn2
expect richeditform
type "weg"
press OKbtn
expect RandzeilenForm
dump ListView1
press BitBtn1
state
SCRIPT
"$MVD_SCRIPT" "$work" "$OUT/margin.mvs" --settings "$OUT" > "$OUT/out.txt"
out="$OUT/out.txt"
grep -q "^OKbtn.enabled=1" "$out"
grep -q "^RBfortlaufend.enabled=0" "$out"
grep -q "^StatusStyle.caption=Style : [0-9]" "$out"
grep -q "immer.*Seite <SEITE>" "$out"
grep -q "inaktiv.*weg" "$out"
grep -q "undo=Rückgängig: Randzeilen ändern	redo=	" "$out"
# The cancelled dialog leaves the one entry of the first.
tail -n 1 "$out" | grep -q "undo=Rückgängig: Randzeilen ändern	redo=	"
# The line is on every page of the layout.
render="$(dirname "$MVD_SCRIPT")/mvd_render"
"$render" "$OUT/margin.mvd" --layout 0 --pdf "$OUT/margin.pdf" > "$OUT/render.txt"
pages=$(pdfinfo "$OUT/margin.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" -ge 1 ]
page=1
while [ "$page" -le "$pages" ]; do
    pdftotext -f $page -l $page "$OUT/margin.pdf" - | grep -q "Seite $page"
    page=$((page + 1))
done
