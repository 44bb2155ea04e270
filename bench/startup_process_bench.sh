#!/bin/sh
# Start-up of a tool as a whole process: mvd_render opens a score of one bar,
# lays it out on a new layout and writes a PDF, RUNS times. Prints
# min/median/max of the wall time, of the processor time (user + system, which
# a loaded machine disturbs less), of the dynamic loader's start-up and of its
# relocating (LD_DEBUG=statistics, in million cycles), and the number of
# shared objects loaded.
#   bench/startup_process_bench.sh [BUILD_DIR] [RUNS]
# Use an optimised build.
set -eu

build="${1:-build-release}"
runs="${2:-20}"
render="$build/bench/mvd_render"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

cat > "$work/tiny.xml" << 'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1"><part-list><score-part id="P1"><part-name>Klavier</part-name></score-part></part-list>
<part id="P1"><measure number="1"><attributes><divisions>1</divisions><key><fifths>0</fifths></key>
<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration><type>whole</type></note>
</measure></part></score-partwise>
EOF

now() { date +%s%N; }

# min median max of the numbers on stdin
summary() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%s/%s/%s", v[1], v[int((NR + 1) / 2)], v[NR] }'
}

: > "$work/wall" && : > "$work/cpu" && : > "$work/loader" && : > "$work/reloc"
i=0
while [ "$i" -lt "$runs" ]; do
    t0=$(now)
    /usr/bin/time -f "%U %S" -o "$work/time" "$render" "$work/tiny.xml" --new-layout --pdf "$work/out.pdf" > /dev/null 2>&1
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f\n", (b - a) / 1e6 }' >> "$work/wall"
    awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$work/time" >> "$work/cpu"
    # The loader's own account of its start-up and of relocating.
    LD_DEBUG=statistics LD_DEBUG_OUTPUT="$work/ld" "$render" "$work/tiny.xml" --new-layout --pdf "$work/out.pdf" > /dev/null 2>&1
    awk '/total startup time in dynamic loader/ { sub(/.*: /, ""); print $1 / 1e6; exit }' "$work"/ld.* >> "$work/loader"
    awk '/time needed for relocation/ { sub(/.*: /, ""); print $1 / 1e6; exit }' "$work"/ld.* >> "$work/reloc"
    rm -f "$work"/ld.*
    i=$((i + 1))
done
objects=$(LD_TRACE_LOADED_OBJECTS=1 "$render" | grep -c '=>' || true)
printf '%-26s %s\n' "wall ms min/med/max" "$(summary < "$work/wall")"
printf '%-26s %s\n' "cpu ms min/med/max" "$(summary < "$work/cpu")"
printf '%-26s %s\n' "loader Mcycles" "$(summary < "$work/loader")"
printf '%-26s %s\n' "relocation Mcycles" "$(summary < "$work/reloc")"
printf '%-26s %s\n' "shared objects" "$objects"
