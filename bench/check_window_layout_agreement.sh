#!/bin/sh
# A layout made in the window through "Layout erstellen..." and saved,
# printed later by mvd_render, shows every word where mvd_render's own new
# layout of the same file shows it: what the window painted before the
# layout was made (its head widths, which the staff names' room before a
# brace reads) must not move the names and what follows them. A piano's
# named brace, and a song for voice and piano of the test data when it is
# there. Skips (status 77) without pdftotext.
# TOOLDIR SCRATCHDIR FIXTURE [SCORE...]
tools="$1"
dir="$2"
shift 2
fail() { echo "FAIL: $*"; exit 1; }
command -v pdftotext > /dev/null || { echo "SKIP: no pdftotext"; exit 77; }
mkdir -p "$dir"
# Every word of a PDF with its box, without the file's date.
words() {
    pdftotext -bbox "$1" - | grep '<word' || fail "no words in $1"
}
n=0
for score in "$@"; do
    [ -f "$score" ] || continue
    n=$((n + 1))
    rm -f "$dir/window-$n.mvd" "$dir/window-$n.pdf" "$dir/tool-$n.pdf"
    printf 'action Layout_Erstellen_Actn\nexpect LayoutErstellenForm\npress OKbtn\nsave %s\n' "$dir/window-$n.mvd" \
        | QT_QPA_PLATFORM=offscreen "$tools/mvd_script" "$score" - > "$dir/script-$n.txt" 2>&1 \
        || fail "$score: $(cat "$dir/script-$n.txt")"
    "$tools/mvd_render" "$dir/window-$n.mvd" --layout 0 --pdf "$dir/window-$n.pdf" > /dev/null 2>&1 \
        || fail "$score: the saved layout is not put out"
    "$tools/mvd_render" "$score" --new-layout --pdf "$dir/tool-$n.pdf" > /dev/null 2>&1 \
        || fail "$score: no new layout"
    words "$dir/window-$n.pdf" > "$dir/window-$n.txt"
    words "$dir/tool-$n.pdf" > "$dir/tool-$n.txt"
    diff "$dir/window-$n.txt" "$dir/tool-$n.txt" > "$dir/diff-$n.txt" \
        || fail "$score: $(grep -c '^<' "$dir/diff-$n.txt") words stand elsewhere in the window's layout:
$(head -6 "$dir/diff-$n.txt")"
done
[ "$n" -gt 0 ] || fail "no score"
echo "ok: $n scores"
