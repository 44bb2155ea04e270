#!/bin/sh
# The tools that open and save works, given a folder named like an input and
# a write-protected target: a folder is refused by name with status 1, and a
# write-protected file is refused as the program refuses it and keeps its
# bytes. mvd_smf refuses a pipe and a device.
# check_tool_refusals.sh BIN_DIR FIXTURES OUT_DIR
set -u
bin=$1
fixtures=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
fail() {
    echo "FAIL: $*"
    exit 1
}

for ext in mvd xml cap; do
    mkdir -p "$out/ordner.$ext"
    message=$("$bin/mvd_convert" "$out/ordner.$ext" "$out/nie.mvd" 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "mvd_convert ordner.$ext: status $status: $message"
    echo "$message" | grep -q "ordner.$ext“ ist ein Ordner, keine Datei." || fail "mvd_convert ordner.$ext: $message"
    [ ! -e "$out/nie.mvd" ] || fail "mvd_convert ordner.$ext wrote a file"
    message=$("$bin/mvd_render" "$out/ordner.$ext" --png "$out/nie.png" 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "mvd_render ordner.$ext: status $status: $message"
    echo "$message" | grep -q "ist ein Ordner, keine Datei." || fail "mvd_render ordner.$ext: $message"
done

# A pipe or a device given as a MIDI file is refused before anything is
# read: no wait for a writer, no reading /dev/zero until memory runs out.
mkfifo "$out/rohr.mid"
for input in "$out/rohr.mid" /dev/zero; do
    message=$(timeout 20 "$bin/mvd_smf" "$input" 2>&1)
    status=$?
    [ "$status" -eq 1 ] || fail "mvd_smf $input: status $status: $message"
    echo "$message" | grep -q "ist keine gewöhnliche Datei." || fail "mvd_smf $input: $message"
done

printf 'alt' > "$out/geschuetzt.mvd"
chmod 444 "$out/geschuetzt.mvd"
refused() {
    name=$1
    shift
    message=$("$@" 2>&1)
    [ $? -ne 0 ] || fail "$name replaced a write-protected file"
    echo "$message" | grep -q "schreibgeschützt" || fail "$name: $message"
    [ "$(cat "$out/geschuetzt.mvd")" = alt ] || fail "$name changed a write-protected file"
}
refused mvd_convert "$bin/mvd_convert" "$fixtures/two-staves.xml" "$out/geschuetzt.mvd"
refused mvd_enter "$bin/mvd_enter" "$out/geschuetzt.mvd" 14
refused mvd_format "$bin/mvd_format" "$fixtures/rich-work.mvd" "$out/geschuetzt.mvd"
refused mvd_transform "$bin/mvd_transform" "$fixtures/rich-work.mvd" "$out/geschuetzt.mvd" --interval 2 1
refused mvd_roundtrip "$bin/mvd_roundtrip" "$fixtures/rich-work.mvd" --write "$out/geschuetzt.mvd"
chmod 644 "$out/geschuetzt.mvd"
rm -rf "$out"
