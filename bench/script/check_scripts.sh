#!/bin/sh
# Runs one script test: NAME.sh, a small shell script run with MVD_SCRIPT
# (the driver), FIXTURES (the folder of the script tests), OUT (a fresh
# folder of its own) and ROUNDTRIP (the work-file dump tool). Prints the
# test's log when it fails.
set -u
driver="$1"
test="$2"
out="$3"
roundtrip="$4"
rm -rf "$out"
mkdir -p "$out"
if MVD_SCRIPT="$driver" FIXTURES="$(dirname "$test")" OUT="$out" ROUNDTRIP="$roundtrip" sh -eu "$test" \
    > "$out/log.txt" 2>&1; then
    exit 0
fi
tail -60 "$out/log.txt"
exit 1
