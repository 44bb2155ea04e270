# "&Symbol einfügen...": a staccato with its third glyph at the cursor note
# (one undo step), a kind with glyphs and no glyph clicked inserts nothing,
# a kind without glyphs goes in at once.
PIC="${PICTURES:-$OUT}"
cat > "$OUT/insert.mvs" <<SCRIPT
key c d e
key Left Left
action Symbol_einfuegen_actn
expect Symboleinfuegenform2
set Symbol76.selected 1
png $PIC/is-01-staccato.png
clickin symbolgrid 105 21
png $PIC/is-02-third-glyph.png
press OKbtn
state
action Symbol_einfuegen_actn
expect Symboleinfuegenform2
set Symbol77.selected 1
press OKbtn
state
action Symbol_einfuegen_actn
expect Symboleinfuegenform2
set Symbol86.selected 1
dump symbolgrid
press OKbtn
state
png $PIC/is-03-score.png
save $OUT/inserted.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/insert.mvs" > "$OUT/out.txt"
grep "^state" "$OUT/out.txt" | sed -n 1p | grep -q "undo=Rückgängig: "
# The accent without a glyph left the undo list as the staccato left it.
test "$(grep "^state" "$OUT/out.txt" | sed -n 1p | sed 's/.*undo=\([^	]*\).*/\1/')" \
    = "$(grep "^state" "$OUT/out.txt" | sed -n 2p | sed 's/.*undo=\([^	]*\).*/\1/')"
grep -q "^symbolgrid.visible=0" "$OUT/out.txt"
"$ROUNDTRIP" "$OUT/inserted.mvd" > "$OUT/dump.txt"
test "$(grep -c "element kind 76 " "$OUT/dump.txt")" -eq 1
test "$(grep -c "element kind 77 " "$OUT/dump.txt")" -eq 0
test "$(grep -c "element kind 86 " "$OUT/dump.txt")" -eq 1
