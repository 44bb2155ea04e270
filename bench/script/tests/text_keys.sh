# The keys of the text modes: chord symbols ("C", "Moll", "oben 7", Tab to
# the next place), numbers, figured bass and lyrics with "-", each mode
# entered from its command (numbers by Shift+I, the key the menu shows);
# Space widens a selection step by step.
cat > "$OUT/text.mvs" <<SCRIPT
key c d e f g a h c
key ctrl+Home
action Modus_akkordsymbole_actn
state
key c m 7 Tab
state
key g shift+h Tab f
action Modus_aendern_actn
key ctrl+Home
dump modus_zahlen_actn
key shift+i
key 2 5 Tab 3
state
action Modus_aendern_actn
key ctrl+Home Right
action Modus_generalbass_actn
key 6 shift+4 Tab 7 Tab shift+5 numbersign
state
action Modus_aendern_actn
key ctrl+Home
action Modus_Liedtext_actn
key shift+h a l minus l o minus shift+w e l t
state
png $OUT/text-modes.png
save $OUT/work.mvd
action Modus_aendern_actn
key End
key space
state
key space
state
key space
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/text.mvs" --frozen-clock > "$OUT/out.txt"
grep "^state" "$OUT/out.txt" | sed -n 1p | grep -q "mode=2	keylayout=5	local=	.*undo=Rückgängig: Akkordsymbol einfügen	"
grep "^state" "$OUT/out.txt" | sed -n 2p | grep -q "keylayout=5	.*undo=Rückgängig: Pilgerschritt	"
grep "^state" "$OUT/out.txt" | sed -n 3p | grep -q "mode=4	keylayout=8	.*undo=Rückgängig: Fingersatzeingabe	"
grep "^state" "$OUT/out.txt" | sed -n 4p | grep -q "mode=7	keylayout=6	.*undo=Rückgängig: Generalbasseingabe	"
grep "^state" "$OUT/out.txt" | sed -n 5p | grep -q "mode=3	keylayout=7	.*undo=Rückgängig: Liedtexteingabe	"
grep -q "^modus_zahlen_actn.shortcut=Umschalt+I$" "$OUT/out.txt"
"$ROUNDTRIP" "$OUT/work.mvd" > "$OUT/dump.txt"
# C minor with 7 above, G with bass H, F; every placeholder left behind went.
grep -q "element kind 75 position 1 attached bytes 0 2 0 1 0 0 8 " "$OUT/dump.txt"
grep -q "element kind 75 position 33 attached bytes 0 6 2 0 0 0 0 " "$OUT/dump.txt"
grep -q "element kind 75 position 65 attached bytes 0 5 0 0 0 0 0 " "$OUT/dump.txt"
test "$(grep -c "element kind 75 " "$OUT/dump.txt")" -eq 3
grep -q "element kind 81 position 1 attached bytes 0 25 " "$OUT/dump.txt"
grep -q "element kind 81 position 33 attached bytes 0 3 " "$OUT/dump.txt"
# Figured bass 6 over 4, then 7, then a sharp over 5.
grep -q "element kind 106 position 33 attached bytes 0 0 6 0 0 0 4 " "$OUT/dump.txt"
grep -q "element kind 106 position 65 attached bytes 0 0 7 0 0 0 0 " "$OUT/dump.txt"
grep -q "element kind 106 position 97 attached bytes 0 0 17 0 0 0 5 " "$OUT/dump.txt"
grep -q 'text 0 "Hal-"' "$OUT/dump.txt"
grep -q 'text 1 "lo-"' "$OUT/dump.txt"
grep -q 'text 2 "Welt"' "$OUT/dump.txt"
# Space from the last note (a figured-bass sign beside it): the bar of 15
# elements, then the voice, which it keeps.
grep "^state" "$OUT/out.txt" | sed -n 6p | grep -q "	selection=15 0:0:14 "
grep "^state" "$OUT/out.txt" | sed -n 7p | grep -q "	selection=19 "
grep "^state" "$OUT/out.txt" | sed -n 8p | grep -q "	selection=19 "
