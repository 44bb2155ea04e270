#!/bin/sh
# A bar split inside a new layout and undone, in pictures: a layout made
# through "Layout erstellen...", the cursor put on a note of the first bar,
# "Takt trennen", undo.
# Usage: bench/show_layout_split.sh [BUILD] [OUT]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-test}"
out="${2:-/tmp/mvd-show-layout-split}"
mkdir -p "$out/settings"
cat > "$out/show.mvs" <<SCRIPT
menu "Layout/Layout erstellen..."
expect LayoutErstellenForm
set EName.text Partitur
press OKbtn
click 0 0 1
state
png $out/01-layout.png
action TakttrennenActn
state
png $out/02-split.png
key ctrl+z
state
png $out/03-split-undone.png
SCRIPT
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/mvd_script" "$root/bench/fixtures/two-staves.xml" \
    "$out/show.mvs" --settings "$out/settings" > "$out/show.txt"
grep "^state" "$out/show.txt" | sed 's/local=[^	]*	//'
