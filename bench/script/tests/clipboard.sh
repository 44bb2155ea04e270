# Two bars of notes copied with Ctrl+C and pasted with Ctrl+V (each
# through its dialog), the clipboard stored in memory slot 3 from its
# drop-down (through the slot's dialog) and recalled with Shift+Ctrl+F3, three steps undone from the undo drop-down, two redone
# from the redo drop-down, the undo list in its information window;
# pictures after each step.
cat > "$OUT/clipboard.mvs" <<SCRIPT
key c d e f g a h c
key c d e f
click 0 0 0
key shift+Right shift+Right shift+Right shift+Right shift+Right shift+Right shift+Right
key ctrl+c
expect CopySepzialForm
press OKbtn
state
png $OUT/copied.png
click 0 2 0
key ctrl+v
expect PasteSepzialForm
press OKbtn
state
png $OUT/pasted.png
popup AdvToolBarButton35 "Zwischenablage in Speicher kopieren..."
expect SpeicherPropForm
press OKbtn
click 0 4 0
key shift+ctrl+F3
expect PasteSepzialForm
press OKbtn
state
png $OUT/recalled.png
popup AdvToolBarButton8 3
state
png $OUT/undone.png
popup AdvToolBarButton9 2
state
action INFOUNDOBuffer1
expect InternInfoForm
png $OUT/info.png
press BitBtn1
save $OUT/pasted.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/clipboard.mvs" --frozen-clock > "$OUT/out.txt"
states() { grep "^state" "$OUT/out.txt" | sed -n "$1p"; }
states 1 | grep -q "selection=8 "
states 2 | grep -q "bar=3	element=3	staff=0	layer=0	selection=8 0:2:0 0:2:1 0:2:2 0:2:3 0:3:0 0:3:1 0:3:2 0:3:3"
states 2 | grep -q "undo=Rückgängig: Elemente einfügen	redo=	"
states 3 | grep -q "bar=5	element=3	.*selection=8 0:4:0 "
states 4 | grep -q "undo=Rückgängig: Noteneingabe	redo=Wiederherstellen: Noteneingabe"
states 5 | grep -q "undo=Rückgängig: Elemente einfügen	redo=Wiederherstellen: Elemente einfügen"

for picture in copied pasted recalled undone info; do test -s "$OUT/$picture.png"; done
"$ROUNDTRIP" "$OUT/pasted.mvd" | grep -q "voices 1 "
