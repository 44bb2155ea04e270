#!/bin/sh
# The whole PDF job as a user meets it: the render tool opens the benchmark
# score (22 staves, 44 bars, eleven pages), lays out every page and writes the
# PDF, start-up included. Prints the median wall time and the largest peak
# resident memory of several runs (/usr/bin/time). Use a release build.
# A LAYOUT of "new" lays the work out on a new layout first, as a MusicXML
# file opened afresh needs.
#
#   bench/print_bench.sh [BUILD_DIR] [RUNS] [WORK LAYOUT]
set -eu
build="${1:-build-release}"
runs="${2:-7}"
tool="$build/bench/mvd_render"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
if [ $# -ge 4 ]; then
    work="$3"
    layout="$4"
else
    "$build/bench/mvd_make_print_work" "$dir/orchester.mvd" > /dev/null
    work="$dir/orchester.mvd"
    layout=0
fi
if [ "$layout" = new ]; then
    choice=--new-layout
else
    choice="--layout $layout"
fi
export QT_QPA_PLATFORM=offscreen
i=0
while [ "$i" -lt "$runs" ]; do
    /usr/bin/time -f "%e %M" -a -o "$dir/times" "$tool" "$work" $choice --pdf "$dir/out.pdf" 2> /dev/null
    i=$((i + 1))
done
pages="$(pdfinfo "$dir/out.pdf" 2> /dev/null | sed -n 's/^Pages: *//p')"
sort -n "$dir/times" | awk -v runs="$runs" -v pages="$pages" '
    { wall[NR] = $1; if ($2 > rss) rss = $2 }
    END {
        median = wall[int((NR + 1) / 2)]
        printf "PDF job: %d pages, median %.0f ms of %d runs, peak resident %.1f MiB\n", pages, median * 1000, runs, rss / 1024
    }'
