#!/bin/sh
# A work saved before version 14, rewritten by mvd_roundtrip: it is
# converted into the current format, and the converted file opened and
# written again comes back byte for byte. A damaged copy whose load fails
# exits with status 1 and leaves no output behind.
# check_older_roundtrip.sh MVD_ROUNDTRIP WRITER_PY OUT_DIR
set -u
roundtrip=$1
writer=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
fail() {
    echo "FAIL: $*"
    exit 1
}

/usr/bin/python3 "$writer" --show "$out/alt.mvd" || fail "the writer made no older work"
"$roundtrip" "$out/alt.mvd" --write "$out/neu.mvd" > "$out/alt.txt" || fail "the older work was not rewritten"
"$roundtrip" "$out/neu.mvd" --write "$out/wieder.mvd" > "$out/neu.txt" || fail "the converted work does not open"
grep -q '^work "Abendlied" .* version 19 voices 3 layouts 1 ' "$out/neu.txt" || fail "not converted: $(head -1 "$out/neu.txt")"
cmp "$out/neu.mvd" "$out/wieder.mvd" || fail "the converted work changes when it is written again"

head -c 6000 "$out/alt.mvd" > "$out/kaputt.mvd"
"$roundtrip" "$out/kaputt.mvd" --write "$out/nie.mvd" > "$out/kaputt.txt" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "a failed load exits with $status"
grep -q '^load failed$' "$out/kaputt.txt" || fail "a failed load is not named"
[ ! -e "$out/nie.mvd" ] || fail "a failed load wrote a file"
exit 0
