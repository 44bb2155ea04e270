#!/bin/sh
# One layout, every output: a new layout of a score whose staves rest at
# the start is put out as PDF and as one PNG per page; both must have the
# same pages with the same staves on each (counted by their staff lines),
# the first page must show all twelve instruments, and a song of twelve
# bars must stand on one page. A stored layout whose systems are taller
# than the page (written by MAKE_WORK) is fitted alike in PDF and PNG.
# Skips (status 77) without pdftoppm.
# TOOL MAKE_WORK SCRATCHDIR
tool="$1"
make_work="$2"
dir="$3"
here="$(dirname "$0")"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
command -v pdftoppm > /dev/null && command -v pdfinfo > /dev/null || skip "no poppler tools"
mkdir -p "$dir"
rm -rf "$dir"/*
python3 "$here/make_resting_score.py" orchestra "$dir/orchestra.musicxml" || fail "no orchestra score"
python3 "$here/make_resting_score.py" song "$dir/song.musicxml" || fail "no song"

# Pages of IN with the layout choice as PDF and as PNG: the same count, and
# the first LIMIT pages compared; the staves per page go to $dir/staves.
compare() {
    in="$1"
    limit="$2"
    shift 2
    choice="$*"
    rm -f "$dir"/pdf-*.pgm "$dir"/png-*.png "$dir/staves"
    "$tool" "$in" $choice --pdf "$dir/out.pdf" 2> "$dir/err.txt" || fail "PDF of $in: $(cat "$dir/err.txt")"
    pages="$(pdfinfo "$dir/out.pdf" | sed -n 's/^Pages: *//p')"
    "$tool" "$in" $choice --png "$dir/page.png" > "$dir/out.txt" 2> "$dir/err.txt" || fail "PNG of $in: $(cat "$dir/err.txt")"
    [ "$(cat "$dir/out.txt")" = "Seiten 1-$pages" ] \
        || fail "$in: the PDF has $pages pages, the PNG output says $(cat "$dir/out.txt")"
    pdftoppm -r 115 -gray "$dir/out.pdf" "$dir/pdf"
    page=1
    while [ "$page" -le "$pages" ] && [ "$page" -le "$limit" ]; do
        "$tool" "$in" $choice --page $page --png "$dir/png-$page.png" > /dev/null 2> "$dir/err.txt" \
            || fail "PNG page $page of $in: $(cat "$dir/err.txt")"
        pdf="$(ls "$dir"/pdf-*.pgm | sed -n "${page}p")"
        set -- $(python3 "$here/staff_rows.py" "$pdf" "$dir/png-$page.png")
        [ "$1" = "$2" ] || fail "$in page $page: $1 staves in the PDF, $2 in the PNG"
        echo "$1" >> "$dir/staves"
        page=$((page + 1))
    done
    echo "$in: $(tr '\n' ' ' < "$dir/staves")"
}

compare "$dir/orchestra.musicxml" 99 --new-layout
first="$(head -1 "$dir/staves")"
[ "$first" -ge 12 ] || fail "the first page shows $first staves, not every instrument"

"$make_work" "$dir/tall.mvd" > /dev/null || fail "no work with tall systems"
compare "$dir/tall.mvd" 2 --layout 0

"$tool" "$dir/song.musicxml" --new-layout --png "$dir/song.png" > "$dir/out.txt" 2> "$dir/err.txt" \
    || fail "song: $(cat "$dir/err.txt")"
[ "$(cat "$dir/out.txt")" = "Seiten 1-1" ] || fail "the song of twelve bars takes $(cat "$dir/out.txt")"
echo ok
