#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the work-file reader
# fuzzer and then the bar-formatting fuzzer, each for a while:
# scripts/fuzz.sh [SECONDS] [CORPUS_DIR]
# The seed corpus of the reader is written by the work-file tests
# (build-test/fuzz-seeds) when present; the formatting fuzzer keeps its own
# corpus beside it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-60}"
corpus="${2:-$build/corpus}"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
    -DMVD_BUILD_TESTS=OFF
cmake --build "$build" --target fuzz_loadwork fuzz_formatbar

mkdir -p "$corpus"
if [ -d "$root/build-test/fuzz-seeds" ]; then
    cp -n "$root/build-test/fuzz-seeds"/* "$corpus"/ 2>/dev/null || true
fi
"$build/bench/fuzz_loadwork" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus"

mkdir -p "$corpus-formatbar"
"$build/bench/fuzz_formatbar" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus-formatbar"
