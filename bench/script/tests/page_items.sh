# Page items and page settings on the first layout of a work with layouts:
# a space inserted with a comma, a picture chosen through the chooser and
# inserted after the current line, the page set-up changed to "A4 quer" in
# millimetres, a text that is no number refused with the dialog open, the
# layout saved as a template and listed in the template management with a
# foreign file beside it. Pictures of the three dialogs.
work="$FIXTURES/../../fixtures/layout-work.mvd"
# The template folder of a first run is "param" in the data folder.
mkdir -p "$OUT/melvard2/param"
printf 'MZ-fremd' > "$OUT/melvard2/param/fremd.ovl"
cat > "$OUT/items.mvs" <<SCRIPT
set LOtabset.currentIndex 1
action Leerraum_Einfuegen_Actn
expect LeerraumForm
set EVertAbst.text 12,5
set RNachAktZeile.checked 1
png $OUT/space.png
press OKbtn
state
action Bild_Einfuegen_Actn
expect BildForm
file $FIXTURES/page-picture.jpg
press AfilenameButton
set Eplatzoben.text 5
set Eplatzoben_einheit.currentIndex 2
png $OUT/picture.png
press NachzeileBtn
state
action Seiteneinstellungen_Actn
expect SeiteneinstellungenForm
set CSeitenformat.currentIndex 4
set einheit_formatbox.currentIndex 1
dump ELaenge
dump EBreite
set EZaehlgBeginnBeiSeit.text zwei
answer OK
press OKbtn
expect SeiteneinstellungenForm
set EZaehlgBeginnBeiSeit.text 3
png $OUT/page.png
press OKbtn
state
save $OUT/items.mvd
action Layout_Als_Schablone_Speichern_Actn
expect LayoutAlsSchabloneSpeichernForm
set EName.text Chorsatz
set Ekommentar.text "vier Stimmen"
press OKbtn
action LOBschablonenverwaltungactn
expect LOBschablonenverwaltungsform
dump vorlagelistview
png $OUT/templates.png
press OKbtn
SCRIPT
"$MVD_SCRIPT" "$work" "$OUT/items.mvs" --settings "$OUT" > "$OUT/out.txt"
out="$OUT/out.txt"
grep -q "undo=Rückgängig: Abstand verändern" "$out"
grep -q "undo=Rückgängig: Bild einfügen" "$out"
grep -q "undo=Rückgängig: Seiteneinstellungen bearbeiten" "$out"
grep -q "^ELaenge.text=210" "$out"
grep -q "^EBreite.text=297" "$out"
grep -q "Bitte eine Seitenzahl von 0 bis 65535 eingeben!" "$out"
grep -q "Chorsatz" "$out"
grep -q "????" "$out"
[ -f "$OUT/melvard2/param/schablone000.ovl" ]
