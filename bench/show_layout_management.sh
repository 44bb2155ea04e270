#!/bin/sh
# The layout menu's management commands in pictures: a layout made "wie
# Layout" from the work's layout (lines refilled, pages broken anew), the
# switch between layout and concept (Ctrl+W), a layout saved as a template,
# the layout shown last deleted and its undo.
# Usage: bench/show_layout_management.sh [BUILD] [OUT]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-test}"
out="${2:-/tmp/mvd-show-layout-management}"
mkdir -p "$out/settings"
cat > "$out/show.mvs" <<SCRIPT
key ctrl+w
png $out/01-layout.png
action Layout_Erstellen_Actn
expect LayoutErstellenForm
set EName.text "Chor/Orchester"
set Rlayout.checked 1
png $out/02-create.png
press OKbtn
state
png $out/03-from-layout.png
action Layout_Als_Schablone_Speichern_Actn
expect LayoutAlsSchabloneSpeichernForm
set EName.text Chorsatz
press OKbtn
key ctrl+w
state
png $out/04-concept.png
action Layout_Loeschen_Actn
expect GeheZuLayoutForm
set layoutliste.selected 1
png $out/05-delete.png
press OKbtn
state
key ctrl+z
state
key ctrl+w
state
png $out/06-after-undo.png
SCRIPT
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/mvd_script" "$root/bench/fixtures/layout-work.mvd" \
    "$out/show.mvs" --settings "$out/settings" > "$out/show.txt"
grep "^state" "$out/show.txt" | sed 's/local=[^	]*	//'
ls "$out/settings"/melvard2/*/schablone*.ovl 2>/dev/null || true
