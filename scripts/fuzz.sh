#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while:
#   scripts/fuzz.sh [SECONDS] [CORPUS_DIR] [TARGET...]
# Targets: fuzz_loadwork (work files, the older versions among them; seeded
# from build-test/fuzz-seeds, which the work-file tests write), fuzz_controls (the text rules of the
# number edit and the bar frames), fuzz_formatbar (bar formatting of random
# bars), fuzz_inifile (the settings-file reader and writer; seeded with the
# shipped settings file), fuzz_wordlist (word-list records decoded and
# written back) and fuzz_smf (MIDI files; seeded from the MIDI test
# files in ../shared/testdata/midi), fuzz_render (loaded works laid out and
# painted as the concept view, seeded like fuzz_loadwork), fuzz_musicxml
# (MusicXML import and formatting; seeded with the MusicXML test suite),
# fuzz_capella (the capella reader and import; seeded from build-test/fuzz-seeds-capella,
# which the capella tests write) and fuzz_transcription (accordion, guitar
# and lute tablature and back-transcription of a fixed work with a random
# instrument record; seeded with the shipped instruments), fuzz_rtf (the RTF
# reader and writer of rich-text blocks; seeded from build-test/fuzz-seeds-rtf,
# which the RTF tests write), fuzz_editing (symbol entry, spans, removal,
# bars kept in step in the layouts and voice deletion on loaded works;
# seeded like fuzz_loadwork), fuzz_script (the grammar of mvd_script;
# seeded with the driver's test scripts), fuzz_paste (buffer-entry streams
# pasted with every direct code into a two-voice work of twelve bars with
# slurs and a layout, span numbers searched over the whole voice;
# seeded from build-test/fuzz-seeds-paste, which the paste tests write),
# fuzz_chorddiagrams (chord-diagram files cut into records, each loaded into
# the diagram editor's grid and stored back), fuzz_voiceimport (bytes as a
# single-voice file through the whole voice import into a small work;
# seeded from build-test/fuzz-seeds-voiceimport, which the import tests
# write) and fuzz_midiimport (Standard
# MIDI Files examined, analysed and every track imported into a small work;
# seeded from the MIDI test files and build-test/fuzz-seeds-midi, which the
# MIDI import tests write). Without TARGET every bench/fuzz_*.cpp runs, each
# for SECONDS, each with its own corpus folder under CORPUS_DIR; findings go
# to build-fuzz/artifacts. A target that fails does not stop the others: each
# one's output is kept in build-fuzz/logs, a table of the executions and
# results closes the run, and the script fails if any target did.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-60}"
corpus="${2:-$build/corpus}"
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
if [ ${#targets[@]} -eq 0 ] || [ "${targets[0]}" = all ]; then
    targets=()
    for source in "$root"/bench/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
    -DMVD_BUILD_TESTS=OFF
cmake --build "$build" --target "${targets[@]}"

failed=0
summary=()
for target in "${targets[@]}"; do
    dir="$corpus/$target"
    mkdir -p "$dir"
    case "$target" in
    fuzz_loadwork | fuzz_render | fuzz_editing) seeds="$root/build-test/fuzz-seeds" ;;
    fuzz_inifile) seeds="$root/resources/melvard.ini" ;;
    fuzz_smf) seeds="${MVD_TESTDATA_DIR:-$root/../shared/testdata}/midi" ;;
    fuzz_capella) seeds="$root/build-test/fuzz-seeds-capella" ;;
    fuzz_musicxml) seeds="${MVD_TESTDATA_DIR:-$root/../shared/testdata}/musicxml/suite" ;;
    fuzz_transcription) seeds="$root/resources/instruments" ;;
    fuzz_rtf) seeds="$root/build-test/fuzz-seeds-rtf" ;;
    fuzz_script) seeds="$root/bench/script/tests" ;;
    fuzz_paste) seeds="$root/build-test/fuzz-seeds-paste" ;;
    fuzz_voiceimport) seeds="$root/build-test/fuzz-seeds-voiceimport" ;;
    fuzz_midiimport)
        seeds="$root/build-test/fuzz-seeds-midi"
        cp -n "${MVD_TESTDATA_DIR:-$root/../shared/testdata}"/midi/*.mid "$dir"/ 2>/dev/null || true ;;
    *) seeds="" ;;
    esac
    # The signs a score holds around its notes, in one small score.
    if [ "$target" = fuzz_musicxml ]; then
        cp -n "$root"/bench/fixtures/*.xml "$dir"/ 2>/dev/null || true
    fi
    if [ -d "$seeds" ]; then
        cp -n "$seeds"/* "$dir"/ 2>/dev/null || true
    elif [ -f "$seeds" ]; then
        cp -n "$seeds" "$dir"/ 2>/dev/null || true
    fi
    mkdir -p "$build/artifacts" "$build/logs"
    log="$build/logs/$target.log"
    if "$build/bench/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/artifacts/$target-" "$dir" 2>&1 | tee "$log"; then
        result=clean
    else
        result="FAILED (see $log)"
        failed=1
    fi
    runs="$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)"
    rate="$(sed -n 's/^#[0-9]*[[:space:]]*DONE .*exec\/s: \([0-9]*\).*/\1/p' "$log" | tail -n 1)"
    summary+=("$(printf '%-22s %12s %8s  %s' "$target" "${runs:--}" "${rate:--}" "$result")")
done

printf '\n%-22s %12s %8s  %s\n' target executions exec/s result
printf '%s\n' "${summary[@]}"
exit "$failed"
