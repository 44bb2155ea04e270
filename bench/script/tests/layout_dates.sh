# The layout parameters and the layout list write their dates the German
# way under any locale of the system.
cat > "$OUT/dates.mvs" <<SCRIPT
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
action Layoutparameter_Actn
expect LayoutparameterForm
dump Erstellung
dump Aenderung
press cancelbtn
action Layout_gehe_zu_Actn
expect GeheZuLayoutForm
dump layoutliste
press cancelbtn
SCRIPT
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 "$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/dates.mvs" \
    --frozen-clock > "$OUT/dates.txt"
grep -q "^Erstellung.caption=01.01.2026 12:00$" "$OUT/dates.txt"
grep -q "^Aenderung.caption=01.01.2026 12:00$" "$OUT/dates.txt"
grep -q "^layoutliste.items=|\[LAYOUT 1\]| 2 |1|01.01.2026 12:00|$" "$OUT/dates.txt"
