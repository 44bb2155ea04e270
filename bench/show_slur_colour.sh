#!/usr/bin/env bash
# The symbol dialog in the real program under Xvfb, driven by the mouse as
# a user would: a work with two slurs (written by mvd_script), both slur
# starts selected (click, shift+click), Enter, the colour box of
# "Position / Farbe" set to 3, OK; then the undo drop-down, which names the
# step "Symbol". Screenshots of each step go to OUT (default: a fresh folder
# under /tmp). The program runs with a fresh HOME, so that no autosave
# question appears; without a window manager the dialog has no frame.
# The click positions are those of the default window at 1600x1000.
#   bench/show_slur_colour.sh [BUILD] [OUT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-test}"
out="${2:-$(mktemp -d /tmp/mvd-slur-colour.XXXXXX)}"
mkdir -p "$out/home"

cat > "$out/slurs.mvs" <<SCRIPT
key c d e f g a h c
click 0 0 0
key shift+q
click 0 0 3
key shift+w
click 0 1 0
key shift+q
click 0 1 3
key shift+w
save $out/slurs.mvd
SCRIPT
QT_QPA_PLATFORM=offscreen "$build/bench/mvd_script" new "$out/slurs.mvs" --frozen-clock > "$out/script.txt"

display=":$((70 + RANDOM % 20))"
Xvfb "$display" -screen 0 1600x1000x24 > "$out/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY="$display"
sleep 2
HOME="$out/home" "$build/bin/melvard" "$out/slurs.mvd" > "$out/melvard.log" 2>&1 &
program=$!
trap 'kill $program $xvfb 2>/dev/null || true' EXIT
sleep 15

shot() { import -window root "$out/$1.png"; }
shot 01-opened
xdotool mousemove 398 239 click 1            # the second slur's start
sleep 1
xdotool keydown shift mousemove 111 277 click 1 keyup shift   # the first slur's start
sleep 1
shot 02-two-slurs
xdotool key Return
sleep 3
shot 03-dialog
xdotool mousemove 499 51 click 1             # "Position / Farbe"
sleep 1
xdotool mousemove 573 258 click 1            # the colour box
sleep 1
shot 04-colours
xdotool mousemove 573 283 click 1            # colour 3
sleep 1
shot 05-colour-3
xdotool mousemove 656 631 click 1            # OK
sleep 2
shot 06-after
xdotool mousemove 900 123 click 1            # the undo drop-down
sleep 1
shot 07-undo
xdotool key Escape
echo "pictures in $out"
