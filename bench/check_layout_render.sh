#!/bin/sh
# The render tool's layout pages: exit codes, the page line and the image
# size. TOOL FIXTURE SCRATCHDIR (the fixture's layout 0 has two pages and
# zoom 80; A4 paper).
tool="$1"
fixture="$2"
dir="$3"
mkdir -p "$dir"
fail() { echo "FAIL: $*"; exit 1; }
expect() {
    want=$1
    shift
    "$tool" "$@" > "$dir/out.txt" 2> "$dir/err.txt"
    got=$?
    [ "$got" -eq "$want" ] || fail "exit $got, not $want: $* ($(cat "$dir/err.txt"))"
}
size() { python3 -c "import struct,sys; d=open(sys.argv[1],'rb').read(24); print(*struct.unpack('>II', d[16:24]))" "$1"; }
cp "$fixture" "$dir/in.mvd"
rm -f "$dir"/*.png
expect 2 "$dir/in.mvd" --layout 1 --png "$dir/none.png"
grep -q "existiert nicht" "$dir/err.txt" || fail "no message for a missing layout"
expect 2 "$dir/in.mvd" --layout 0 --page 3 --png "$dir/none.png"
expect 2 "$dir/in.mvd" --layout 0 --page 0 --png "$dir/none.png"
expect 2 "$dir/in.mvd" --layout x --png "$dir/none.png"
expect 2 "$dir/in.mvd" --layout 0 --new-layout --png "$dir/none.png"
expect 2 "$dir/in.mvd" --page 1 --png "$dir/none.png"
expect 1 "$dir/missing.mvd" --layout 0 --png "$dir/none.png"
expect 3 "$dir/in.mvd" --layout 0 --png "$dir/no/such/folder/none.png"
[ ! -e "$dir/none.png" ] || fail "a failed run left an image"
expect 0 "$dir/in.mvd" --layout 0 --png "$dir/page1.png"
[ "$(cat "$dir/out.txt")" = "Seiten 1-2" ] || fail "page line: $(cat "$dir/out.txt")"
# 595 x 842 points at the layout's 80 %: ZoomNum 40 over 250.
[ "$(size "$dir/page1.png")" = "761 1077" ] || fail "page size $(size "$dir/page1.png")"
expect 0 "$dir/in.mvd" --layout 0 --page 2 --zoom 100 --png "$dir/page2.png"
[ "$(size "$dir/page2.png")" = "952 1347" ] || fail "page size at 100 %: $(size "$dir/page2.png")"
expect 0 "$dir/in.mvd" --layout 0 --page 2 --guides --png "$dir/guides.png"
# With the view margins of 100 model units on both sides.
[ "$(size "$dir/guides.png")" = "794 1110" ] || fail "guides size $(size "$dir/guides.png")"
expect 0 "$dir/in.mvd" --new-layout --png "$dir/new.png"
grep -q "^Seiten 1-" "$dir/out.txt" || fail "no page line for a new layout"
cmp -s "$fixture" "$dir/in.mvd" || fail "the input changed"
echo ok
