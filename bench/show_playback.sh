#!/bin/sh
# Playback as a new user meets it, in pictures: F12 on a work of four
# voices, the cursor following in two pictures four seconds apart, Pause,
# Pause again, Stop, count time, the play order, the tool bar's drop-downs
# open; the notes sent as a piano roll beside the score's picture.
# Usage: bench/show_playback.sh [BUILD] [OUT]
set -eu
build="${1:-build-test}"
out="${2:-/tmp/mvd-show-playback}"
mkdir -p "$out"
"$build/bench/mvd_make_large_work" "$out/work.mvd" 4 12 --play
cat > "$out/show.mvs" <<SCRIPT
key F12
wait 4100
state
png $out/01-following.png
wait 4000
state
png $out/02-following.png
action Pause_Actn
state
png $out/03-paused.png
wait 2000
action Pause_Actn
wait 1000
state
key F12
wait 8
state
png $out/04-stopped.png
key Right Right
action Wiedergabe_Zaez3_actn
wait 2500
press wiedergabeVONtoolbtn
png $out/05-von-menu.png
action vonSatzanfang1
press wiedergabeBIStoolbtn
png $out/06-bis-menu.png
action bis1
set bisEdit.text 7
press BMithoeren
png $out/07-mithoeren-menu.png
action mitspielen_taktgong
png $out/08-toolbar.png
answer OK
action AbspielreihenfolgeTakte1
midilog
SCRIPT
"$build/bench/mvd_script" "$out/work.mvd" "$out/show.mvs" --midi-log --size 1400x800 > "$out/show.txt"
grep -v "^midi	" "$out/show.txt"
/usr/bin/python3 "$(dirname "$0")/playback_pianoroll.py" "$out/show.txt" "$out/09-pianoroll.png" 20
"$build/bench/mvd_render" "$out/work.mvd" --png "$out/10-score.png"
ls "$out"/*.png
