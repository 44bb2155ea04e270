# The first minutes of a new user in a new work. Each line of notes.txt is
# "bar value dots step" of one note or rest, read back from the saved work.
notes() {
    "$ROUNDTRIP" "$1" | awk '/^  bar / { bar = $2 } /element kind/ && / value / { print bar, $7, $9, $11 }'
}

# "Hänschen klein" typed with each digit after the note it is for: the
# digit sets that note and the notes after it; a bar full of it opens the
# next. Eighths stay eighths, and a half after a dotted quarter is plain.
cat > "$OUT/song.mvs" <<SCRIPT
key g d d 2 f 3 s s 2 a 3 s d f g g g 2
key a 4 s d f g h j k l 3 3 k 2
save $OUT/song.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/song.mvs" > "$OUT/song.txt"
notes "$OUT/song.mvd" > "$OUT/song-notes.txt"
cat > "$OUT/song-expected.txt" <<NOTES
0 4 0 18
0 4 0 16
0 3 0 16
1 4 0 17
1 4 0 15
1 3 0 15
2 4 0 14
2 4 0 15
2 4 0 16
2 4 0 17
3 4 0 18
3 4 0 18
3 3 0 18
4 5 0 14
4 5 0 15
4 5 0 16
4 5 0 17
4 5 0 18
4 5 0 19
4 5 0 20
4 5 0 21
5 4 5 22
5 3 0 21
NOTES
diff "$OUT/song-expected.txt" "$OUT/song-notes.txt"

# A digit in the new work's empty bar chooses the value of the notes typed
# after it: "4" and eight notes give a bar of eighths.
cat > "$OUT/first.mvs" <<SCRIPT
key 4 a s d f g h j k
save $OUT/first.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/first.mvs" > "$OUT/first.txt"
notes "$OUT/first.mvd" > "$OUT/first-notes.txt"
cat > "$OUT/first-expected.txt" <<NOTES
0 5 0 14
0 5 0 15
0 5 0 16
0 5 0 17
0 5 0 18
0 5 0 19
0 5 0 20
0 5 0 21
NOTES
diff "$OUT/first-expected.txt" "$OUT/first-notes.txt"

# A note cut at the bar line is cut alone; the notes after it take the value
# of the last digit. "3 a 3 s 2 d f": a dotted quarter, a half, d cut to the
# eighth left in the bar, f a half in the next bar. "3 a s d f 2 g h": the
# half does not fit the last quarter, which stays, and g and h are halves.
cut() {
    printf 'key %s\nsave %s\n' "$1" "$OUT/cut.mvd" > "$OUT/cut.mvs"
    rm -f "$OUT/cut.mvd"
    "$MVD_SCRIPT" new "$OUT/cut.mvs" > "$OUT/cut.txt"
    printf "$2" > "$OUT/cut-expected.txt"
    notes "$OUT/cut.mvd" | diff "$OUT/cut-expected.txt" -
}
cut "3 a 3 s 2 d f" '0 4 5 14\n0 3 0 15\n0 5 0 16\n1 3 0 17\n'
cut "3 a s d f 2 g h" '0 4 0 14\n0 4 0 15\n0 4 0 16\n0 4 0 17\n1 3 0 18\n1 3 0 19\n'

# Choosing a text mode is one undo step; undoing it at once ends the mode
# with it (no redo brings back its empty element), and the notes keep what
# the keys typed afterwards give them. Chosen again, "g 7" writes G7.
cat > "$OUT/modes.mvs" <<SCRIPT
key g d d 2
key Escape ctrl+Home
action Modus_akkordsymbole_actn
state
key ctrl+z
state
action Modus_akkordsymbole_actn
key g 7
action Modus_aendern_actn
state
save $OUT/modes.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/modes.mvs" > "$OUT/modes.txt"
grep "^state" "$OUT/modes.txt" | sed -n 1p | grep -q "	mode=2	keylayout=5	.*	undo=Rückgängig: Akkordsymbol einfügen	redo=	"
grep "^state" "$OUT/modes.txt" | sed -n 2p | grep -q "	mode=1	keylayout=2	.*	undo=Rückgängig: Notenwerteingabe	redo=	"
grep "^state" "$OUT/modes.txt" | sed -n 3p | grep -q "	mode=1	keylayout=5	"
printf '0 4 0 18\n0 4 0 16\n0 3 0 16\n' > "$OUT/modes-expected.txt"
notes "$OUT/modes.mvd" | diff "$OUT/modes-expected.txt" -
test "$("$ROUNDTRIP" "$OUT/modes.mvd" | grep -c "element kind 75 ")" -eq 1

# Looking into each text mode and leaving it with Esc, or with Ctrl+Z at
# once, leaves the work and its history as they were: no element, no text
# line, nothing to save, and the note taken back waits to be redone.
modes="Modus_Liedtext_actn Modus_akkordsymbole_actn modus_zahlen_actn Modus_generalbass_actn"
{
    printf 'key g d e\nkey ctrl+z\nsave %s\nkey Escape ctrl+Home\n' "$OUT/before.mvd"
    for mode in $modes; do
        for leave in Escape ctrl+z; do
            printf 'action %s\nkey %s\nstate\nsave %s\n' "$mode" "$leave" "$OUT/after-$mode-$leave.mvd"
        done
    done
    printf 'key ctrl+y\nstate\n'
} > "$OUT/look.mvs"
"$MVD_SCRIPT" new "$OUT/look.mvs" --frozen-clock > "$OUT/look.txt"
test "$(grep -c "^state" "$OUT/look.txt")" -eq 9
grep "^state" "$OUT/look.txt" | sed -n 1,8p | grep -v \
    "	mode=1	keylayout=2	.*	changed=0	undo=Rückgängig: Noteneingabe	redo=Wiederherstellen: Noteneingabe	" \
    | { ! grep .; }
grep "^state" "$OUT/look.txt" | sed -n 9p | grep -q "	changed=1	undo=Rückgängig: Noteneingabe	redo=	"
"$ROUNDTRIP" "$OUT/before.mvd" | grep -v "saves" > "$OUT/before.txt"
for mode in $modes; do
    for leave in Escape ctrl+z; do
        "$ROUNDTRIP" "$OUT/after-$mode-$leave.mvd" | grep -v "saves" | diff "$OUT/before.txt" -
    done
done

# Shift+U ("Wort/Silben") outside the lyrics mode attaches a word without a
# verse and switches the keys to lyrics, the mode kept; in the lyrics mode
# it types a capital U into the verse syllable.
cat > "$OUT/word.mvs" <<SCRIPT
key g d
key Escape ctrl+Home
key shift+u
state
key h a l
key Escape Right
action Modus_Liedtext_actn
key shift+u n d
save $OUT/word.mvd
SCRIPT
"$MVD_SCRIPT" new "$OUT/word.mvs" > "$OUT/word.txt"
grep "^state" "$OUT/word.txt" | grep -q "	mode=1	keylayout=7	.*	undo=Rückgängig: Symboleingabe	"
"$ROUNDTRIP" "$OUT/word.mvd" > "$OUT/word-dump.txt"
# The fifth byte shown (byte 9) is the verse: none for the word, the first for the syllable.
grep -q "element kind 100 position 1 attached bytes [0-9]* [0-9]* [0-9]* [0-9]* 0 " "$OUT/word-dump.txt"
grep -q "element kind 100 position 33 attached bytes [0-9]* [0-9]* [0-9]* [0-9]* 1 " "$OUT/word-dump.txt"
grep -q 'text 0 "hal"' "$OUT/word-dump.txt"
grep -q 'text 1 "Und"' "$OUT/word-dump.txt"
