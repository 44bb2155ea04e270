#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them for a while:
# scripts/fuzz.sh [SECONDS] [CORPUS_DIR] [TARGET]
# TARGET is fuzz_loadwork (the work-file reader, the default), fuzz_controls
# (the text rules of the number edit and the bar frames), fuzz_formatbar
# (bar formatting of random bars) or fuzz_render (loaded works laid out and
# painted as the concept view, seeded with the work files the tests write);
# "all" runs each in turn with its own corpus. The work-file reader's seed corpus is written by the work-file
# tests (build-test/fuzz-seeds) when present.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-60}"
target="${3:-fuzz_loadwork}"
targets=(fuzz_loadwork fuzz_controls fuzz_formatbar fuzz_render)

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
    -DMVD_BUILD_TESTS=OFF
cmake --build "$build" --target "${targets[@]}"

run() {
    local name="$1" corpus="$2"
    mkdir -p "$corpus"
    if { [ "$name" = fuzz_loadwork ] || [ "$name" = fuzz_render ]; } && [ -d "$root/build-test/fuzz-seeds" ]; then
        cp -n "$root/build-test/fuzz-seeds"/* "$corpus"/ 2>/dev/null || true
    fi
    if [ "$name" = fuzz_render ]; then
        cp -n "$root"/bench/fixtures/*.mvd "$root"/build-test/*.mvd "$corpus"/ 2>/dev/null || true
        export QT_QPA_PLATFORM=offscreen
    fi
    "$build/bench/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus"
}

if [ "$target" = all ]; then
    for name in "${targets[@]}"; do
        run "$name" "$build/corpus-$name"
    done
else
    default_corpus="$build/corpus"
    [ "$target" = fuzz_loadwork ] || default_corpus="$build/corpus-$target"
    run "$target" "${2:-$default_corpus}"
fi
