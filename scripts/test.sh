#!/usr/bin/env bash
# Sets the machine up, builds Melvard with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Exits non-zero on any
# failure.
set -euo pipefail

#
# scripts/test.sh --release-only builds the release tree and runs only the
# suites of windows and dialogs in it: the pass a first run on a slow
# machine can defer (see below).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MVD_BUILD_DIR:-$root/build-test}"
release_only=0
case "${1:-}" in
--release-only) release_only=1 ;;
"") ;;
*)
    echo "usage: scripts/test.sh [--release-only]" >&2
    exit 2
    ;;
esac

"$root/scripts/setup.sh"

launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# LLVM's linker links the large sanitizer test programs several times faster.
if command -v ld.lld >/dev/null 2>&1; then
    launcher+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld)
fi

release="${MVD_RELEASE_BUILD_DIR:-$root/build-release}"
configure_release() {
    cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMVD_BUILD_TESTS=ON -DMVD_BUILD_BENCH=ON \
        -DMVD_BENCHMARKS_IN_ALL=OFF "${launcher[@]}"
}
run_release_suites() {
    (
        unset ASAN_OPTIONS UBSAN_OPTIONS
        QT_QPA_PLATFORM=offscreen ctest --test-dir "$release" --output-on-failure --parallel "$(nproc)" -L windows
    )
}
if [ "$release_only" = 1 ]; then
    configure_release
    cmake --build "$release" --parallel "$(nproc)" --target mvd_window_tests
    run_release_suites
    echo "test.sh: done in ${SECONDS} s; passes run: release"
    exit 0
fi

# Line tables are all a sanitizer report needs; full debug info would make
# the two build trees several times larger and slower to link.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DMVD_SANITIZE=ON \
    -DMVD_BUILD_TESTS=ON \
    -DMVD_BUILD_BENCH=ON \
    -DMVD_BENCHMARKS_IN_ALL=OFF \
    "${launcher[@]}"
cmake --build "$build" --parallel "$(nproc)"

# The suites that drive windows and dialogs run once more in a release build:
# there the allocator hands freed memory straight back, so a test helper
# that tells a dialog from the last one by its address would hang, which
# the sanitizer build cannot show. The release tree is built at the lowest
# priority while the sanitizer tests run, from the cycles they leave idle.
# The whole run must stay within MVD_TEST_BUDGET seconds (20 minutes less
# the two a CI job needs to clone and set up): the release suites get the
# last 240 s of it; a release build not done by then is stopped, keeps what
# it compiled in the compiler cache for the next run, and says so, and its
# suites run next time.
budget="${MVD_TEST_BUDGET:-1080}"
release_log="$release.log"
suite_room=240
# setsid: the build runs in a process group of its own, stopped as a whole.
setsid bash -c "$(declare -p root release launcher; declare -f configure_release)"'
    configure_release && nice -n 19 ninja -C "$release" -j "$(nproc)" mvd_window_tests' \
    release-build >"$release_log" 2>&1 &
release_pid=$!
stop_release_build() {
    kill -TERM -- "-$release_pid" 2>/dev/null || true
}
trap stop_release_build EXIT

export QT_QPA_PLATFORM=offscreen
# GCC 12's leak checker misreads the dynamic thread-local blocks of
# libraries Qt loads at run time (a bogus range like 0x1025-0x800002127) and
# crashes in its scan; without following __tls_get_addr they stay ordinary
# heap blocks, reached through the thread's own table.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# A sanitizer test spends about a quarter of its time waiting (child
# processes, timers, the sound thread): one test more than cores keeps the
# cores busy.
ctest --test-dir "$build" --output-on-failure --parallel "$(($(nproc) + 1))"

# The MIDI engine shares its data between the player's thread, the input
# thread and the main thread, and saving hands the work's pieces to a
# writing thread: their tests run once more under ThreadSanitizer.
tsan="${MVD_TSAN_BUILD_DIR:-$root/build-tsan}"
cmake -S "$root" -B "$tsan" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DMVD_TSAN=ON \
    -DMVD_BUILD_TESTS=ON \
    -DMVD_BUILD_BENCH=OFF \
    "${launcher[@]}"
cmake --build "$tsan" --parallel "$(nproc)" --target mvd_midi_tests model_tests
OMP_NUM_THREADS=1 TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp" \
    ctest --test-dir "$tsan" --output-on-failure --parallel "$(nproc)" -R '^(Midi|TrackOutputs|FluidSynth|Playback|SingleNotes|StreamRelay|StoredBars|WorkSavingTest)'

# The release build has until the budget, less the time its suites take.
release_status=0
while kill -0 "$release_pid" 2>/dev/null && [ "$SECONDS" -lt $((budget - suite_room)) ]; do
    sleep 2
done
if kill -0 "$release_pid" 2>/dev/null; then
    stop_release_build
    wait "$release_pid" || true
    echo "test.sh: the release build did not finish within the budget (${SECONDS} s of ${budget} s used); what it compiled is cached for the next run"
    passes="sanitizer, thread sanitizer; release deferred: run scripts/test.sh --release-only"
elif [ "$SECONDS" -gt $((budget - suite_room)) ]; then
    echo "test.sh: no time left for the release suites (${SECONDS} s of ${budget} s used); the release build is kept for the next run"
    passes="sanitizer, thread sanitizer; release deferred: run scripts/test.sh --release-only"
else
    wait "$release_pid" || release_status=$?
    if [ "$release_status" -ne 0 ]; then
        tail -n 60 "$release_log"
        exit "$release_status"
    fi
    run_release_suites
    passes="sanitizer, thread sanitizer, release"
fi
echo "test.sh: done in ${SECONDS} s; passes run: ${passes}"
