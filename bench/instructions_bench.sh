#!/bin/sh
# Instructions, counted by callgrind (repeatable where times are not), of
# what building fonts and drawing bands cost a user:
#   - a new layout's PDF of each score, the whole mvd_render process
#     (start-up, opening, layout, every page);
#   - a zoom typed into the zoom box of a song's concept view, with its
#     paint, and a key in the last bar of a line of the song's layout, with
#     its paint (mvd_edit_keys_window_bench's BM_SongZoomChange and
#     BM_SongLayoutLastBarKeys, collected inside ChangeZoom and
#     TypeEditKey), per zoom and per key.
# Prints one line per figure, in millions of instructions.
#
#   bench/instructions_bench.sh [BUILD_DIR] [SCORE...]
#
# The scores default to the song (MahlFaGe4Sample) of the test data beside
# the repository. Use a release build with the benchmarks built.
set -eu
build="${1:-build-release}"
[ "$#" -gt 0 ] && shift
here="$(cd "$(dirname "$0")/.." && pwd)"
song="${MVD_TESTDATA_DIR:-$here/../shared/testdata}/musicxml/scores/MahlFaGe4Sample.musicxml"
[ "$#" -gt 0 ] || set -- "$song"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export QT_QPA_PLATFORM=offscreen

# Millions of instructions callgrind collected in the run of "$@", with
# the callgrind options in $only.
only=""
collected() {
    valgrind --tool=callgrind --callgrind-out-file="$dir/callgrind.out" $only "$@" > "$dir/out.txt" 2> "$dir/err.txt" \
        || { cat "$dir/err.txt" >&2; return 1; }
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$dir/err.txt" | awk '{ printf "%.1f", $1 / 1e6 }'
}

for score in "$@"; do
    printf 'new layout PDF %s: %s M\n' "$(basename "$score")" \
        "$(collected "$build/bench/mvd_render" "$score" --new-layout --pdf "$dir/out.pdf")"
done

bench="$build/bench/mvd_edit_keys_window_bench"
for case in "SongZoomChange ChangeZoom zooms" "SongLayoutLastBarKeys TypeEditKey keys"; do
    set -- $case
    only="--collect-atstart=no --toggle-collect=*$2*"
    total="$(collected "$bench" --benchmark_filter="$1")"
    grep -q "$3=" "$dir/out.txt" || { echo "$1: skipped ($(grep -o 'ERROR.*' "$dir/out.txt" || true))"; continue; }
    count="$(sed -n "s/.* $3=\([0-9.]*\).*/\1/p" "$dir/out.txt")"
    printf '%s: %s M per %s (%s M over %s)\n' "$1" "$(echo "$total $count" | awk '{ printf "%.2f", $1 / $2 }')" \
        "$(echo "$3" | sed 's/s$//')" "$total" "$count"
done
