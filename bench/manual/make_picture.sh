#!/bin/sh
# One picture of the manual: runs the script NAME.mvs of this folder on
# INPUT (a work, a score, or "new") and leaves NAME.png in OUTDIR.
#   make_picture.sh MVD_SCRIPT INPUT NAME OUTDIR
set -eu
script="$(cd "$(dirname "$0")" && pwd)/$3.mvs"
mkdir -p "$4"
cd "$4"
# The run's output goes to NAME.txt, shown only when the picture fails.
if ! QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:intercept_tls_get_addr=0" \
    "$1" "$2" "$script" --frozen-clock --size 1200x800 > "$3.txt" 2>&1 || ! test -s "$3.png"; then
    cat "$3.txt" >&2
    exit 1
fi
