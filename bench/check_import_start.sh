#!/bin/sh
# A MusicXML file opened in the program and converted by mvd_convert gives
# works alike up to their voices: the same fonts and the same concept sheet,
# which new layouts copy.
# TOOLDIR FILE SCRATCHDIR
tools="$1"
file="$2"
dir="$3"
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$dir"
rm -f "$dir/program.mvd" "$dir/converted.mvd"
"$tools/mvd_convert" "$file" "$dir/converted.mvd" > /dev/null 2>&1 || fail "mvd_convert failed"
printf 'save %s\n' "$dir/program.mvd" | QT_QPA_PLATFORM=offscreen "$tools/mvd_script" "$file" - --frozen-clock \
    > "$dir/script.txt" 2>&1 || fail "$(cat "$dir/script.txt")"
for w in program converted; do
    "$tools/mvd_roundtrip" "$dir/$w.mvd" | sed '/^voice/,$d' > "$dir/$w.txt" || fail "$w.mvd unreadable"
done
grep -q "^concept sheet" "$dir/program.txt" || fail "no concept sheet: $(cat "$dir/program.txt")"
diff "$dir/program.txt" "$dir/converted.txt" || fail "the converted work starts otherwise than the opened one"
