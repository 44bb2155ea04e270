# The start and end modes with their bar numbers survive a restart: the
# second script starts from the settings the first wrote back, with the
# captions of the chosen modes and the end field shown.
MAKE="$(dirname "$MVD_SCRIPT")/mvd_make_large_work"
"$MAKE" "$OUT/work.mvd" 2 6 --play
cat > "$OUT/first.mvs" <<SCRIPT
dump wiedergabeVONtoolbtn
dump bisEdit
action vonSatzanfang1
action bis1
set bisEdit.text 3
action Wiedergabe_Zaez2_actn
SCRIPT
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/first.mvs" --midi-log --settings "$OUT/home" > "$OUT/first.txt"
grep -q "^wiedergabeVONtoolbtn.caption=Von Stimmenanfang$" "$OUT/first.txt"
grep -q "^bisEdit.visible=0$" "$OUT/first.txt"
grep -qi "^PlayVonTyp=2" "$OUT/home/melvard2/melvard.ini"
grep -qi "^PlayBisTyp=3" "$OUT/home/melvard2/melvard.ini"
grep -qi "^PlayBisTakt=3" "$OUT/home/melvard2/melvard.ini"
grep -qi "^PlayZ=1" "$OUT/home/melvard2/melvard.ini"
cat > "$OUT/second.mvs" <<SCRIPT
dump wiedergabeVONtoolbtn
dump wiedergabeBIStoolbtn
dump bisEdit
dump vonEdit
dump Wiedergabe_Zaez2_actn
dump ToolbarWiederagbeZaez
SCRIPT
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/second.mvs" --midi-log --settings "$OUT/home" > "$OUT/second.txt"
cat "$OUT/second.txt"
grep -q "^wiedergabeVONtoolbtn.caption=Von Satzanfang$" "$OUT/second.txt"
grep -q "^wiedergabeBIStoolbtn.caption=bis$" "$OUT/second.txt"
grep -q "^bisEdit.text=3$" "$OUT/second.txt"
grep -q "^bisEdit.visible=1$" "$OUT/second.txt"
grep -q "^vonEdit.visible=0$" "$OUT/second.txt"
grep -q "^Wiedergabe_Zaez2_actn.shortcut=Umschalt+F12$" "$OUT/second.txt"
