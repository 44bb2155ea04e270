#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the work-file reader
# and settings-file fuzzers for a while each: scripts/fuzz.sh [SECONDS] [CORPUS_DIR]
# The seed corpus is written by the work-file tests (build-test/fuzz-seeds)
# when present.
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
cmake --build "$build" --target fuzz_loadwork fuzz_inifile

mkdir -p "$corpus"
if [ -d "$root/build-test/fuzz-seeds" ]; then
    cp -n "$root/build-test/fuzz-seeds"/* "$corpus"/ 2>/dev/null || true
fi
"$build/bench/fuzz_loadwork" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$corpus"

# The settings file reader starts from the shipped settings file.
ini_corpus="$build/corpus-ini"
mkdir -p "$ini_corpus"
cp -n "$root/resources/melvard.ini" "$ini_corpus"/ 2>/dev/null || true
"$build/bench/fuzz_inifile" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "$ini_corpus"
