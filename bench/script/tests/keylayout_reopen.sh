# The note-entry layout chosen with the layout button is the work's: saved
# with it, it is there again when the work is opened in the same run and
# after a restart.
cat > "$OUT/choose.mvs" <<SCRIPT
action tast_schluesselrichtig_actn
key c d e f
save $OUT/work.mvd
action WerkNeu_Actn
action tast_posrichtig_actn
open $OUT/work.mvd
state
dump tastaturlayoutbtn
SCRIPT
"$MVD_SCRIPT" new "$OUT/choose.mvs" --settings "$OUT/home" > "$OUT/out.txt"
grep "^state" "$OUT/out.txt" | grep -q "keylayout=1	.*changed=0	"
grep -q "^tastaturlayoutbtn.caption=schlüsselrichtig$" "$OUT/out.txt"
printf 'state\n' > "$OUT/again.mvs"
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/again.mvs" --settings "$OUT/home" > "$OUT/again.txt"
grep "^state" "$OUT/again.txt" | grep -q "keylayout=1	.*changed=0	"
