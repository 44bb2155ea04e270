#!/bin/sh
# Converts every MusicXML file of a folder (by default the shared test data)
# with two builds of mvd_convert and reports every file whose exit status or
# written bytes differ: the guard for changes that are meant to make the
# import faster and nothing else.
#   bench/compare_musicxml_convert.sh BEFORE_CONVERT AFTER_CONVERT [FOLDER]
# BEFORE_CONVERT: a copy of mvd_convert built before the change. Exits 1 when
# any file differs, 0 when all agree.
set -u

before="$1"
after="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${3:-$root/../shared/testdata}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# exit status and digest of the file written ("-" for none)
convert() {
    rm -f "$work/out.mvd"
    "$1" "$2" "$work/out.mvd" > /dev/null 2>&1
    status=$?
    if [ -f "$work/out.mvd" ]; then
        echo "$status $(sha256sum < "$work/out.mvd" | cut -d' ' -f1)"
    else
        echo "$status -"
    fi
}

files=0
differ=0
find "$folder" -type f \( -iname '*.xml' -o -iname '*.musicxml' \) | sort > "$work/list"
while IFS= read -r file; do
    files=$((files + 1))
    a="$(convert "$before" "$file")"
    b="$(convert "$after" "$file")"
    if [ "$a" != "$b" ]; then
        differ=$((differ + 1))
        echo "differs: $file (before $a, after $b)"
    fi
done < "$work/list"
echo "$files files, $differ differ"
[ "$differ" -eq 0 ]
