# The desktop's keys where the key table leaves them free: Ctrl+S saves
# (through "Speichern als..." the first time), Ctrl+O opens, Ctrl+Y and
# Shift+Ctrl+Z redo; where the table gives such a key a command it keeps it,
# also with something to redo, and the menu does not show it there:
# Shift+Ctrl+Z is the double-sharp head of the note layouts (in note entry
# and in view mode), Ctrl+Y "in Zeile darunter" in lyrics. The menus show
# the keys.
cat > "$OUT/keys.mvs" <<SCRIPT
dump WerkSpeichernAction
dump WerkLadenActn
dump WerkNeu_Actn
dump PrintActn
dump redoAction
dump undoAction
key c d
file $OUT/saved.mvd
key ctrl+s
state
key e
key ctrl+s
state
key ctrl+z
state
key ctrl+y
state
key ctrl+z
key shift+ctrl+z
state
key ctrl+z
action Modus_aendern_actn
key shift+ctrl+z
state
key ctrl+z ctrl+y
state
key ctrl+Home
action Modus_Liedtext_actn
type "la"
dump redoAction
key ctrl+z
key shift+ctrl+z
state
key ctrl+y
state
action Modus_aendern_actn
action tast_posrichtig_actn
dump redoAction
save $OUT/changed.mvd
file $OUT/saved.mvd
key ctrl+o
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/keys.mvs" --frozen-clock > "$OUT/out.txt"
grep -q "^WerkSpeichernAction.shortcut=Strg+S$" "$OUT/out.txt"
grep -q "^WerkLadenActn.shortcut=Strg+O$" "$OUT/out.txt"
grep -q "^WerkNeu_Actn.shortcut=Strg+N$" "$OUT/out.txt"
grep -q "^PrintActn.shortcut=Strg+D, Strg+P$" "$OUT/out.txt"
grep -q "^redoAction.shortcut=Strg+Y$" "$OUT/out.txt"
grep -q "^undoAction.shortcut=Strg+Z$" "$OUT/out.txt"
state() { grep "^state" "$OUT/out.txt" | sed -n "$1p"; }
# The first Ctrl+S asks where, the second saves there.
test "$(grep -c "^message	file	Werk speichern unter	" "$OUT/out.txt")" -eq 1
state 1 | grep -q "	changed=0	"
state 2 | grep -q "	changed=0	"
test "$("$ROUNDTRIP" "$OUT/saved.mvd" | grep -c "element kind")" -eq 3
# Undo, then redo by Ctrl+Y in note entry.
state 3 | grep -q "	redo=Wiederherstellen: Noteneingabe	"
state 4 | grep -q "	undo=Rückgängig: Noteneingabe	redo=	"
# With a step to redo, Shift+Ctrl+Z still gives the cursor note the
# double-sharp head, in note entry and in view mode, and ends the redo
# history as every edit does; Ctrl+Y redoes.
state 5 | grep -q "	mode=0	.*	undo=Rückgängig: Symbol	redo=	"
state 6 | grep -q "	mode=1	.*	undo=Rückgängig: Symbol	redo=	"
state 7 | grep -q "	mode=1	.*	undo=Rückgängig: Symbol	redo=	"
# In lyrics Shift+Ctrl+Z redoes the syllable typed; Ctrl+Y moves the
# syllable, and the menu shows Ctrl+Y for redo once the note keys are back.
state 8 | grep -q "	mode=3	.*	undo=Rückgängig: Liedtexteingabe	redo=	"
state 9 | grep -q "	mode=3	.*	undo=Rückgängig: Symbol	"
test "$(grep "^redoAction.shortcut=" "$OUT/out.txt" | sed -n 2,3p)" = "redoAction.shortcut=Umschalt+Strg+Z
redoAction.shortcut=Strg+Y"
"$ROUNDTRIP" "$OUT/changed.mvd" | grep -q 'text [0-9]* "la"$'
# Ctrl+O opened the saved work.
grep -q "^message	file	Öffnen	" "$OUT/out.txt"
state 10 | grep -q "	changed=0	undo=	redo=	"
# Ctrl+P opens the print dialog of a work with a layout, Ctrl+N the new-work
# sequence; cancelled, both leave the work as it was.
cp "$FIXTURES/../../fixtures/layout-work.mvd" "$OUT/layout-work.mvd"
cat > "$OUT/dialogs.mvs" <<SCRIPT
key ctrl+p
expect DruckenDlg
press cancelbtn
key ctrl+n
expect WerkNeuForm
press cancelbtn
state
SCRIPT
"$MVD_SCRIPT" "$OUT/layout-work.mvd" "$OUT/dialogs.mvs" --frozen-clock > "$OUT/dialogs.txt"
grep "^state" "$OUT/dialogs.txt" | grep -q "	changed=0	undo=	redo=	.*	layouts=Liederheft	"

# Command letters go by the letter the keymap gives, the note keys by their
# place: with a US and a French keymap (the driver's key names in those
# arrangements) under the German setting, Ctrl+Z undoes and Ctrl+Y redoes.
cat > "$OUT/keymaps.mvs" <<SCRIPT
key c d
key ctrl+z
state
key ctrl+y
state
SCRIPT
for keyboard in 1 2; do
    "$MVD_SCRIPT" new "$OUT/keymaps.mvs" --keyboard $keyboard > "$OUT/keymap$keyboard.txt"
    grep "^state" "$OUT/keymap$keyboard.txt" | sed -n 1p \
        | grep -q "	undo=Rückgängig: Noteneingabe	redo=Wiederherstellen: Noteneingabe	"
    grep "^state" "$OUT/keymap$keyboard.txt" | sed -n 2p | grep -q "	undo=Rückgängig: Noteneingabe	redo=	"
done
