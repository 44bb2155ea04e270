#!/bin/sh
# The PDF job per page as a user meets it, on real scores: the render tool
# opens each score, lays it out on a new layout and writes every page into a
# PDF, start-up included. For each score it prints the pages, the median
# wall time and the median processor time (user + system, which a loaded
# machine inflates far less) of RUNS runs, and the processor time per page;
# then the median and range of the per-page times over all scores. With LARGE (VOICESxBARS, e.g.
# 200x500) it also times a work of that size written by
# mvd_make_large_work, laid out on a new layout the same way.
#
#   bench/pdf_pages_bench.sh [BUILD_DIR] [RUNS] [SCORES_DIR] [LARGE]
#
# SCORES_DIR defaults to ../shared/testdata/musicxml/samples beside the
# repository; a missing folder skips the scores. Use a release build.
set -eu
build="${1:-build-release}"
runs="${2:-5}"
here="$(cd "$(dirname "$0")/.." && pwd)"
scores="${3:-$here/../../shared/testdata/musicxml/samples}"
[ -d "$scores" ] || scores="/work/shared/testdata/musicxml/samples"
large="${4:-}"
tool="$build/bench/mvd_render"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
export QT_QPA_PLATFORM=offscreen

# The median of the numbers on stdin.
median() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }'
}

# Prints "PAGES WALL_MS CPU_MS" (medians of RUNS jobs on $1), nothing when
# the job fails.
job() {
    : > "$dir/times"
    i=0
    while [ "$i" -lt "$runs" ]; do
        if ! /usr/bin/time -f "%e %U %S" -o "$dir/time" "$tool" "$1" --new-layout --pdf "$dir/out.pdf" > /dev/null 2>&1; then
            return 0
        fi
        tail -n 1 "$dir/time" >> "$dir/times"
        i=$((i + 1))
    done
    pages="$(pdfinfo "$dir/out.pdf" 2> /dev/null | sed -n 's/^Pages: *//p')"
    wall="$(awk '{ print $1 * 1000 }' "$dir/times" | median)"
    cpu="$(awk '{ print ($2 + $3) * 1000 }' "$dir/times" | median)"
    echo "$pages $wall $cpu"
}

# One result line: NAME PAGES WALL_MS CPU_MS; the CPU time per page goes to
# the summary.
report() {
    perpage="$(awk -v t="$4" -v p="$2" 'BEGIN { printf "%.1f", t / p }')"
    printf '%-40s %5d %8s %8s %9s\n' "$1" "$2" "$3" "$4" "$perpage"
}

printf '%-40s %5s %8s %8s %9s\n' score pages "wall ms" "cpu ms" "cpu/page"
: > "$dir/perpage"
if [ -d "$scores" ]; then
    for score in "$scores"/*.xml "$scores"/*.musicxml; do
        [ -f "$score" ] || continue
        result="$(job "$score")"
        [ -n "$result" ] || continue
        set -- $result
        report "$(basename "$score")" "$1" "$2" "$3"
        echo "$perpage" >> "$dir/perpage"
    done
fi
if [ -s "$dir/perpage" ]; then
    sort -g "$dir/perpage" | awk '{ v[NR] = $1 } END {
        printf "processor ms per page over %d scores: min %s, median %s, max %s\n", NR, v[1], v[int((NR + 1) / 2)], v[NR] }'
fi
if [ -n "$large" ]; then
    "$build/bench/mvd_make_large_work" "$dir/large.mvd" "${large%x*}" "${large#*x}" > /dev/null
    result="$(job "$dir/large.mvd")"
    if [ -n "$result" ]; then
        set -- $result
        report "large work $large" "$1" "$2" "$3"
    else
        echo "large work $large: the render tool failed"
    fi
fi
