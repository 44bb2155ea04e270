# The dialogs that pick places and choices, on a new work of three bars
# entered by keys (notes, a rest and a staccato): going to a bar, the
# outline marks (a refused letter pair, then "B" in bar 3), the same list
# from the bar dialog's overview button, bar numbers (a start without
# digits refused, then 5), going to a voice, the selection filter keeping
# the notes, copying bars and pasting them
# through the paste dialog, and a memory slot given a picture and a
# direct paste code that recalls it without the dialog. Pictures of
# every dialog.
PIC="${PICTURES:-$OUT}"
cat > "$OUT/nav.mvs" <<SCRIPT
key c d e f g a h c c d 0 f
click 0 0 1
key shift+a
key Escape
state
action Takt_Gehe_Zu_Actn
expect GeheZuTaktForm
set ETaktbereich.text 2
png $PIC/nav-01-gehezutakt.png
press OKbtn
state
action Gliederungszeichen_Actn
expect GliederungszeichenForm
set ETaktbereich.text 3
set GlBuchstabe.text ja
png $PIC/nav-02-gliederungszeichen-ja.png
dump GlNummer
dump GlBuchstabe
set GlBuchstabe.text b
press BNeuEinf
dump LVGliederungszeichen
png $PIC/nav-02-gliederungszeichen.png
press OKbtn
state
key F6
expect taktparamform
set PageControl1.currentIndex 1
press BGliederung
expect GliederungszeichenForm
dump LVGliederungszeichen
press cancelbtn
expect taktparamform
press cancelbtn
action Taktzahlen_Actn
expect TaktzahlenForm
set Etaktzahlstart.text abc
press OKbtn
expect TaktzahlenForm
set Etaktzahlstart.text 5
png $PIC/nav-03-taktzahlen.png
press OKbtn
state
action Stimme_Gehe_zu_Actn
expect GeheZuStimmeForm
dump Stimmenliste
png $PIC/nav-04-gehezustimme.png
press OKbtn
action EditauswahlstimmeActn
action Edit_auswahlfiltern_Action
expect editauswahlForm
dump CheckListBox1
png $PIC/nav-05-auswahlfilter.png
press nurnotenbtn
press OKbtn
state
action EditCopySpezial
expect CopySepzialForm
set rbTakte1.checked 1
png $PIC/nav-06-kopieren.png
press OKbtn
click 0 2 0
action EditPaste1
expect PasteSepzialForm
dump Lzwischenablage
png $PIC/nav-07-einfuegen.png
press OKbtn
state
popup AdvToolBarButton37 "Zwischenablage in Speicher kopieren..."
expect SpeicherPropForm
set Ebeschreibung.text "Zwei Takte"
set Bildauswahl.currentIndex 3
png $PIC/nav-08-speicher.png
set PageControl1.currentIndex 1
set Ropt1.checked 1
png $PIC/nav-09-speicher-abruf.png
press OKbtn
png $PIC/nav-10-speicherknopf.png
key shift+ctrl+F1
state
save $OUT/nav.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/nav.mvs" --frozen-clock > "$OUT/out.txt"
states() { grep "^state" "$OUT/out.txt" | sed -n "$1p"; }
states 2 | grep -q "	bar=1	element=0	"
# "ja" is past the largest mark: the number keeps what "j" gave.
grep -q "^GlNummer.value=10$" "$OUT/out.txt"
test "$(grep -c "^LVGliederungszeichen.items=B / 2|§3$" "$OUT/out.txt")" -eq 2
states 3 | grep -q "undo=Rückgängig: Gliederungszeichenänderung	"
grep -q "^message	info	Neuer Taktzahlenstart ist keine Zahl!" "$OUT/out.txt"
states 4 | grep -q "undo=Rückgängig: Taktzahlen ändern	"
grep -q "^Stimmenliste.items=|\[Stimme Nr. 1\]" "$OUT/out.txt"
test "$(grep -c "^CheckListBox1.items=" "$OUT/out.txt")" -eq 3
grep -q "^CheckListBox1.items=Pause auf Ebene 1" "$OUT/out.txt"
# Only the notes stay selected: 13 elements less the staccato and the rest.
states 5 | grep -q "	selection=11 "
grep -q "^Lzwischenablage.caption=3 Takte" "$OUT/out.txt"
states 6 | grep -q "undo=Rückgängig: Takte einfügen	"
# The slot's direct code 31 pastes at once: a second bar paste, no dialog.
states 7 | grep -q "undo=Rückgängig: Takte einfügen	"
for picture in nav-01-gehezutakt nav-02-gliederungszeichen-ja nav-02-gliederungszeichen nav-03-taktzahlen nav-04-gehezustimme \
    nav-05-auswahlfilter nav-06-kopieren nav-07-einfuegen nav-08-speicher nav-09-speicher-abruf nav-10-speicherknopf; do
    test -s "$PIC/$picture.png"
done
# 3 bars, 3 pasted after bar 3, 3 more from the slot; bar 3 marked "B".
"$ROUNDTRIP" "$OUT/nav.mvd" > "$OUT/nav.txt"
grep -q "^voice 0 .* bars 9 " "$OUT/nav.txt"
