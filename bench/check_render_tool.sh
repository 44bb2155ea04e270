#!/bin/sh
# The render tool's exit codes and files: TOOL FIXTURE SCRATCHDIR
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
    [ "$got" -eq "$want" ] || fail "exit $got, not $want: $*"
}
cp "$fixture" "$dir/in.mvd"
rm -f "$dir/line.png" "$dir/none.png"
expect 2
grep -q "Aufruf" "$dir/err.txt" || fail "usage text missing"
expect 2 "$dir/in.mvd" --zoom abc --png "$dir/none.png"
expect 2 "$dir/in.mvd"
expect 1 "$dir/missing.mvd" --png "$dir/none.png"
expect 1 "$dir/in.txt" --png "$dir/none.png"
expect 3 "$dir/in.mvd" --png "$dir/no/such/folder/none.png"
[ ! -e "$dir/none.png" ] || fail "a failed run left an image"
expect 0 "$dir/in.mvd" --zoom 900 --png "$dir/line.png"
[ -s "$dir/line.png" ] || fail "no image written"
cmp -s "$fixture" "$dir/in.mvd" || fail "the input changed"
echo ok
