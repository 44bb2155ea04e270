# Commands that once did nothing or the wrong thing: the memory-slot
# commands of the edit menu act on the first slot until one is chosen and
# are greyed while they have nothing to store; "Symbolparameter..." opens the
# dialog of the cursor element when nothing is selected, and says why it
# does nothing without one; paste waits for something to paste; the work
# menu holds one "Gliederungszeichen..."; the accordion chart stands in the
# developer menu; a mode picked from the mode button's drop-down brings its
# commands along at once.
cat > "$OUT/states.mvs" <<SCRIPT
dump BearbeitenSpeicherDef
dump BearbeitenSpeicherClipbrdDef
dump EditPaste1
action parameter_Action
expect TSymbolForm
press cancelbtn
click 0 0 1
menu "Bearbeiten/Ausgewählte Symbole in Speicher..."
expect SpeicherPropForm
set Ebeschreibung.text "Zwei Noten"
press OKbtn
action BearbeitenSpeicher1Abruf
expect PasteSepzialForm
key Escape
click 0 0 1
action EditCopy1
dump EditPaste1
dump BearbeitenSpeicherClipbrdDef
menu "Bearbeiten/Zwischenablage in Speicher kopieren..."
expect SpeicherPropForm
press cancelbtn
dump Werk1
dump Takt1
dump Instrumentendefinition1
dump SUPER1
click 0 0 1
dump DupLastTaktActn
popup modusbtn "Noteneingabe"
dump DupLastTaktActn
key shift+ctrl+s
state
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/states.mvs" > "$OUT/states.txt"
grep -A1 "^BearbeitenSpeicherDef.caption" "$OUT/states.txt" | head -2 | grep -q "^BearbeitenSpeicherDef.enabled=0$"
# Greyed first, with nothing on the clipboard; ready after the copy.
grep "^BearbeitenSpeicherClipbrdDef.enabled=" "$OUT/states.txt" | head -2 | tr '\n' ' ' | grep -q "=0 .*=1 $"
grep "^EditPaste1.enabled=" "$OUT/states.txt" | tr '\n' ' ' | grep -q "^EditPaste1.enabled=0 EditPaste1.enabled=1 $"
test "$(grep -c "^Werk1.items=Gliederungszeichen...$" "$OUT/states.txt")" -eq 1
grep -q "^Takt1.items=Gliederungszeichen...$" "$OUT/states.txt"
grep -q "^SUPER1.entries=Instrumentenbelegungzeigen1$" "$OUT/states.txt"
! grep -q "^Instrumentendefinition1.entries=Instrumentenbelegungzeigen1$" "$OUT/states.txt"
grep "^DupLastTaktActn.enabled=" "$OUT/states.txt" | tail -2 | tr '\n' ' ' | grep -q "^DupLastTaktActn.enabled=0 DupLastTaktActn.enabled=1 $"
grep -q "^state	.*	mode=0	.*	undo=Rückgängig: Takt 1/§1 duplizieren	" "$OUT/states.txt"

# Without an element at the cursor the parameter command says so.
printf 'action parameter_Action\nstate\n' > "$OUT/none.mvs"
"$MVD_SCRIPT" new "$OUT/none.mvs" > "$OUT/none.txt"
grep -q "^message	status	Kein Element an der Eingabemarke: bitte ein Element auswählen$" "$OUT/none.txt"
