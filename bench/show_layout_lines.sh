#!/bin/sh
# The page and line commands of a layout, in pictures: on the first layout of
# the layout fixture a text block inserted after the current line, a picture
# and a space of 12,5 pt before it, paging to the second page and back,
# the line cursor moved down and up, a bar of the first line pushed into the
# next line with Ctrl+Return.
# Usage: bench/show_layout_lines.sh [BUILD] [OUT]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-test}"
out="${2:-/tmp/mvd-show-layout-lines}"
mkdir -p "$out/settings"
cat > "$out/show.mvs" <<SCRIPT
set LOtabset.currentIndex 1
state
png $out/01-layout.png
action Textblock_Einfuegen_Actn
expect richeditform
type "Vorwort: gesungen wird im Stehen."
png $out/02-text-block-editor.png
press EinfuegenNACHbtn
state
png $out/03-text-block.png
action Bild_Einfuegen_Actn
expect BildForm
file $root/bench/script/tests/page-picture.jpg
press AfilenameButton
png $out/04-picture-dialog.png
press Vorzeilebtn
state
png $out/05-picture.png
action Leerraum_Einfuegen_Actn
expect LeerraumForm
set EVertAbst.text 12,5
press OKbtn
state
png $out/06-space.png
action LayoutNaechsteSeite
state
png $out/07-page-2.png
action LayoutErsteSeite
action Layout_naechste_zeile_Actn
state
png $out/08-next-line.png
action Layout_vorige_zeile_Actn
state
key ctrl+Return
state
png $out/09-bar-pushed.png
SCRIPT
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/mvd_script" "$root/bench/fixtures/layout-work.mvd" \
    "$out/show.mvs" --settings "$out/settings" > "$out/show.txt"
grep "^state\|^message" "$out/show.txt" | sed 's/local=[^	]*	//'
