# The commands at the cursor in a fresh layout, where the cursor stands on a
# page item and on no voice: each says in the status line why it does
# nothing (or opens its dialog, or acts). So do Ctrl+W in a work without
# layouts and "Takt trennen" on the bar's last element (nothing to split).
cat > "$OUT/make.mvs" <<SCRIPT
state
key ctrl+w
state
click 0 0 0
key End
action TakttrennenActn
state
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
save $OUT/work.mvd
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/make.mvs" > "$OUT/make.txt"
grep "^state" "$OUT/make.txt" | sed -n 2p | grep -q "	layout=-1	.*status=[^	]*|Das Werk hat kein Layout: bitte zuerst ein Layout erstellen"
grep "^state" "$OUT/make.txt" | sed -n 3p | grep -q "status=[^	]*|Takt trennen: "

# name, then what it gives: "status" (the reason in the status line), or
# the object name of the dialog it opens.
cat > "$OUT/table.txt" <<TABLE
Taktparameter_Actn status
NachformatierenAction1 status
BearbeitenGliederungActn status
StimmeDupActn status
Systemzeilenabstaende_Aendern_Actn status
EditauswahltaktActn status
EditauswahlstimmeActn status
StimmePREVactn status
StimmeNEXTactn status
AbspielreihenfolgeTakte1 status
TABLE
echo "set LOtabset.currentIndex 1" > "$OUT/page.mvs"
while read -r name gives; do
    # The status line emptied first, so that each text is the command's own.
    echo "key shift+space"
    echo "action $name"
    [ "$gives" = status ] || { echo "expect $gives"; echo "press cancelbtn"; }
    echo "state"
done < "$OUT/table.txt" >> "$OUT/page.mvs"
"$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/page.mvs" > "$OUT/page.txt"
grep "^state" "$OUT/page.txt" > "$OUT/states.txt"
test "$(wc -l < "$OUT/states.txt")" -eq "$(wc -l < "$OUT/table.txt")"
paste "$OUT/table.txt" "$OUT/states.txt" | while IFS='	' read -r row state; do
    set -- $row
    printf '%s\n' "$state" | grep -q "^state	voice=-1	" || { echo "$1: $state"; exit 1; }
    if [ "$2" = status ]; then
        printf '%s\n' "$state" | grep -q "status=[^	]*|Keine Systemzeile an der Eingabemarke: bitte eine Systemzeile anwählen	" \
            || { echo "$1 says nothing: $state"; exit 1; }
    fi
done
