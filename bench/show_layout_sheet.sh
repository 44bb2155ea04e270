#!/bin/sh
# The layout-sheet editor in pictures on a work of four voices: a layout
# made through "Layout erstellen...", its sheet filled with every voice of
# the work, a bracket over the first two staves and a brace over the last
# two, and the bar-number dialog for every interval and frame.
# Usage: bench/show_layout_sheet.sh [BUILD] [OUT]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-test}"
out="${2:-/tmp/mvd-show-layout-sheet}"
mkdir -p "$out/settings"
"$build/bench/mvd_make_large_work" "$out/work.mvd" 4 12 > /dev/null
{
    cat <<SCRIPT
menu "Layout/Layout erstellen..."
expect LayoutErstellenForm
set EName.text Partitur
press OKbtn
click 0 0 0
action Layoutbogen_Aendern_Actn
expect LayoutbogenForm
answer Ja
press BitBtn2
set stimmengrid.selected 0,1
press Hakenbutton
set stimmengrid.selected 2,3
press schweifbutton
png $out/sheet.png
press Taktzahlenbtn
expect LOBTaktzahlenForm
set XTaktzEinbl.checked 1
SCRIPT
    for interval in 0 1 2 3 4 5; do
        for frame in 0 1 2 3; do
            echo "set CIntervall.currentIndex $interval"
            echo "set CGestaltung.currentIndex $frame"
            echo "png $out/barnumbers-$interval-$frame.png"
        done
    done
    echo "set XTaktzEinbl.checked 0"
    echo "png $out/barnumbers-off.png"
    echo "press cancelbtn"
    echo "expect LayoutbogenForm"
    echo "press OKbtn"
    echo "png $out/layout.png"
} > "$out/show.mvs"
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bench/mvd_script" "$out/work.mvd" "$out/show.mvs" \
    --settings "$out/settings" > "$out/show.txt"
ls "$out"/*.png | wc -l
