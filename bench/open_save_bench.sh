#!/bin/sh
# Opening and saving a work file as a whole process against a plain copy of
# the same file: for works of 20 x 200, 50 x 500, 100 x 500 and 200 x 500
# voices x bars (1.4 to 35 MB, written by mvd_scale_bench), RUNS times each
# and in turns,
#   mvd_convert IN.mvd OUT.mvd          (open as the program does, save)
#   dd if=IN.mvd of=COPY bs=64M conv=fsync
# and prints min/median/max of both wall times, of their ratio per turn and
# of the peak memory of mvd_convert as a multiple of the file size.
#   bench/open_save_bench.sh [BUILD_DIR] [RUNS] [SIZES]
# SIZES: "VOICESxBARS ..." (default all four). Use an optimised build.
set -eu

build="${1:-build-release}"
runs="${2:-5}"
sizes="${3:-20x200 50x500 100x500 200x500}"
convert="$build/bench/mvd_convert"
scale="$build/bench/mvd_scale_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# min median max of the numbers on stdin
summary() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

printf '%-8s %8s  %-22s %-22s %-16s %s\n' work MB "open+save s min/med/max" "copy s min/med/max" "ratio min/med/max" "peak/file min/med/max"
for size in $sizes; do
    voices="${size%x*}"
    bars="${size#*x}"
    in="$work/in-$size.mvd"
    "$scale" --write-work "$voices" "$bars" "$in"
    bytes=$(stat -c %s "$in")
    : > "$work/convert" && : > "$work/copy" && : > "$work/ratio" && : > "$work/peak"
    i=0
    while [ "$i" -lt "$runs" ]; do
        t0=$(now)
        /usr/bin/time -f %M -o "$work/rss" "$convert" "$in" "$work/out.mvd"
        t1=$(now)
        dd if="$in" of="$work/copy.mvd" bs=64M conv=fsync 2> /dev/null
        t2=$(now)
        awk -v a="$t0" -v b="$t1" -v c="$t2" -v rss="$(cat "$work/rss")" -v f="$bytes" \
            -v cv="$work/convert" -v cp="$work/copy" -v r="$work/ratio" -v p="$work/peak" 'BEGIN {
                printf "%.3f\n", (b - a) / 1e9 >> cv
                printf "%.3f\n", (c - b) / 1e9 >> cp
                printf "%.2f\n", (b - a) / (c - b) >> r
                printf "%.2f\n", rss * 1024 / f >> p
            }'
        rm -f "$work/out.mvd" "$work/copy.mvd"
        i=$((i + 1))
    done
    printf '%-8s %8.1f  %-22s %-22s %-16s %s\n' "$size" "$(echo "$bytes" | awk '{ print $1 / 1e6 }')" \
        "$(summary < "$work/convert")" "$(summary < "$work/copy")" "$(summary < "$work/ratio")" \
        "$(summary < "$work/peak")"
done
