# The window's pictures as a user meets them: a menu whose entries show
# their own pictures or none (never letters on a tile), the tool bars, the
# undo drop-down with each step's picture, the key overlay at both sizes
# with the menu commands on Escape, F2, Enter and
# (Ctrl held) V and B. Pictures go to PICTURES (default: OUT).
PIC="${PICTURES:-$OUT}"
cat > "$OUT/pictures.mvs" <<SCRIPT
key c d e f g
png $PIC/pictures-window.png
popup AdvToolBarButton8 3
action onlinetastactn
expect Tonlinetastform
set tastennamenbtn.checked 1
dump TastenBtn0
dump TastenBtn2
dump TastenBtn40
dump TastenBtn82
png $PIC/pictures-overlay.png
hold ctrl
dump TastenBtn59
dump TastenBtn60
png $PIC/pictures-overlay-ctrl.png
hold none
action onlinetastactn
png $PIC/pictures-overlay-large.png
action onlinetastactn
state
SCRIPT
MVD_SCRIPT_POPUP_PNG="$PIC/pictures-undo.png" "$MVD_SCRIPT" new "$OUT/pictures.mvs" --frozen-clock > "$OUT/out.txt"
grep -q "^TastenBtn0.hint=Sichten / Symboleingabe" "$OUT/out.txt"
grep -q "^TastenBtn2.hint=Tastaturübersicht" "$OUT/out.txt"
grep -q "^TastenBtn40.hint=Bearbeiten..." "$OUT/out.txt"
grep -q "^TastenBtn82.hint=Bearbeiten..." "$OUT/out.txt"
grep -q "^TastenBtn59.hint=Einfügen..." "$OUT/out.txt"
grep -q "^TastenBtn60.hint=Enharmonisch verwechseln" "$OUT/out.txt"
# The drop-down undid up to its third entry.
grep "^state" "$OUT/out.txt" | tail -1 | grep -q "redo=Wiederherstellen"
test -s "$PIC/pictures-undo.png"
# A menu as it opens, the entries with a picture of their own showing it.
printf 'menu "Bearbeiten/Auswahl Takt"\n' > "$OUT/menu.mvs"
MVD_SCRIPT_POPUP_PNG="$PIC/pictures-menu.png" "$MVD_SCRIPT" new "$OUT/menu.mvs" > /dev/null
test -s "$PIC/pictures-menu.png"
