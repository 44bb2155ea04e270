#!/bin/sh
# Page output from the layout shown: the second page exported as EMF
# ("Seite exportieren..."), the first copied to the clipboard (Ctrl+E),
# the print dialog as "PDF-Export..." opens it; the EMF turned into SVG
# with emf2svg-conv where it is installed.
# Usage: bench/show_page_output.sh [BUILD] [OUT]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-test}"
out="${2:-/tmp/mvd-show-page-output}"
mkdir -p "$out/settings"
cat > "$out/show.mvs" <<SCRIPT
key ctrl+w
action LayoutNaechsteSeite
state
png $out/01-page-2.png
file $out/page-2.emf
action WMFexportActn
action LayoutErsteSeite
key ctrl+e
clipboard
action PDFexportactn
expect DruckenDlg
png $out/02-pdf-dialog.png
press cancelbtn
SCRIPT
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/mvd_script" "$root/bench/fixtures/layout-work.mvd" \
    "$out/show.mvs" --settings "$out/settings" > "$out/show.txt"
grep "^state\|^message\|^clipboard" "$out/show.txt" | sed 's/local=[^	]*	//'
if command -v emf2svg-conv > /dev/null; then
    emf2svg-conv -i "$out/page-2.emf" -o "$out/page-2.svg" && echo "$out/page-2.svg"
fi
