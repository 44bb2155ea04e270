#!/bin/sh
# Every page of every layout of the works drawn by the render tool, plain
# and with guides; each run must succeed.
# TOOL MAKER SCRATCHDIR WORK... (MAKER writes one more work to draw).
tool="$1"
maker="$2"
dir="$3"
shift 3
mkdir -p "$dir"
fail() { echo "FAIL: $*"; exit 1; }
"$maker" "$dir/written.mvd" || fail "the layout work was not written"
for work in "$@" "$dir/written.mvd"; do
    layout=0
    while "$tool" "$work" --layout $layout --png "$dir/page.png" > "$dir/out.txt" 2> "$dir/err.txt"; do
        range=$(sed -n 's/^Seiten \([0-9]*\)-\([0-9]*\)$/\1 \2/p' "$dir/out.txt")
        [ -n "$range" ] || fail "$work layout $layout: no page line"
        set -- $range
        page=$1
        while [ "$page" -le "$2" ]; do
            for guides in "" --guides; do
                "$tool" "$work" --layout $layout --page $page $guides --png "$dir/page.png" > /dev/null 2> "$dir/err.txt" \
                    || fail "$work layout $layout page $page $guides: $(cat "$dir/err.txt")"
                [ -s "$dir/page.png" ] || fail "$work layout $layout page $page: no image"
            done
            page=$((page + 1))
        done
        echo "$work: layout $layout, pages $1-$2"
        layout=$((layout + 1))
    done
    grep -q "existiert nicht\|ist leer" "$dir/err.txt" || fail "$work layout $layout: $(cat "$dir/err.txt")"
    [ "$layout" -gt 0 ] || fail "$work has no layout"
done
echo ok
