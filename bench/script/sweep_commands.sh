#!/bin/sh
# Triggers every enabled command of the main window once, in one state of
# the window, on a small work of two staves and one layout:
#   concept  the concept view;
#   entry    the concept view in note entry, a note selected and copied
#            after a bar was duplicated (so that paste, undo, the memory
#            slots and the entry commands have something to work on);
#   layout   the layout with the cursor on a note;
#   page     the layout with the cursor on a page item, as right after
#            "Layout erstellen..." (no cursor voice).
# Each command starts from the same place: the work opened anew and the
# state made again; after it the screen is drawn anew. Questions, choosers and dialogs are answered carefully
# (--careful). Fails on an internal error, an abort or a run that does not
# end in time. Run by the script tests with MVD_SCRIPT, FIXTURES and OUT.
set -eu
state="$1"

# The work: the layout saved right after "Layout erstellen...".
cat > "$OUT/make.mvs" <<SCRIPT
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press OKbtn
save $OUT/work.mvd
SCRIPT
timeout 120 "$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/make.mvs" > "$OUT/make.txt"

case "$state" in
concept) steps="" wanted="voice=0	.*	layout=-1" ;;
entry) steps="click 0 0 2
action EditCopy1
popup modusbtn Noteneingabe
key shift+ctrl+s
click 0 0 2
popup modusbtn Noteneingabe" wanted="voice=0	bar=0	element=2	.*	mode=0	.*	layout=-1	.*	undo=R" ;;
layout) steps="set LOtabset.currentIndex 1
click 0 0 2" wanted="voice=0	bar=0	element=2	.*	layout=0" ;;
page) steps="set LOtabset.currentIndex 1" wanted="voice=-1	.*	layout=0" ;;
*) echo "unknown state $state"; exit 1 ;;
esac

# What the window offers in that state: the named entries of its menus and
# tool bars, the commands of buttons of their own, and which are enabled.
own="BearbeitenSpeicher1Abruf BearbeitenSpeicher2Abruf BearbeitenSpeicher3Abruf BearbeitenSpeicher4Abruf
BearbeitenSpeicher5Abruf BearbeitenSpeicher6Abruf Layout_element_edit_actn tast_akkordsymbole_actn
tast_fingersatz_actn tast_generalbass_actn tast_liedtext_actn"
{
    [ -z "$steps" ] || printf '%s\n' "$steps"
    echo state
    echo dump
    for name in $own; do echo "dump $name"; done
} > "$OUT/probe.mvs"
timeout 120 "$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/probe.mvs" > "$OUT/probe.txt"
grep -q "^state	$wanted" "$OUT/probe.txt" || { grep '^state' "$OUT/probe.txt"; echo "not in state $state"; exit 1; }
# A command prints its shortcut line; menus that hold others do not. The
# script's end closes the window as "Beenden" would.
{ sed -n 's/^[^.]*\.entries=//p' "$OUT/probe.txt"; printf '%s\n' $own; } | sort -u | while read -r name; do
    if grep -qx "$name.enabled=1" "$OUT/probe.txt" && grep -q "^$name\.shortcut=" "$OUT/probe.txt" \
        && [ "$name" != BeendenAction ]; then
        echo "$name"
    fi
done > "$OUT/commands.txt"
test -s "$OUT/commands.txt"

# Saved first, so that opening asks nothing; each under a name of its own,
# so that saving asks nothing either.
n=0
while read -r name; do
    n=$((n + 1))
    echo "save $OUT/scratch/$n.mvd"
    echo "open $OUT/work.mvd"
    [ -z "$steps" ] || printf '%s\n' "$steps"
    echo "action $name"
    # The screen drawn anew from what the command left (Shift+Space).
    echo "key shift+space"
done < "$OUT/commands.txt" > "$OUT/sweep.mvs"
echo state >> "$OUT/sweep.mvs"
mkdir -p "$OUT/scratch"

status=0
timeout 900 "$MVD_SCRIPT" "$OUT/work.mvd" "$OUT/sweep.mvs" --careful > "$OUT/sweep.txt" 2> "$OUT/sweep.err" \
    || status=$?
if [ "$status" -ne 0 ] || grep -E 'Listenindex|Zugriffsverletzung|basic_string|vector::|out_of_range' \
    "$OUT/sweep.txt" "$OUT/sweep.err"; then
    echo "the sweep in state $state ended with status $status after $(grep -c . "$OUT/sweep.txt") lines"
    tail -20 "$OUT/sweep.err"
    exit 1
fi
echo "$(wc -l < "$OUT/commands.txt") commands in state $state"
