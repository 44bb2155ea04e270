#!/usr/bin/env bash
# Starts Melvard: scripts/run.sh [FILE]
# Installs the Debian packages it needs, builds a release build in build/
# when needed (no tests, no benchmarks) and runs the program, opening FILE
# when one is given. The first build takes minutes: it says so, shows
# ninja's progress and, when it fails, the last lines of its log. Later
# starts check the packages in one query, build only what changed and say
# nothing unless something is built.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
log="$build/melvard-build.log"

say() { printf '%s\n' "$*" >&2; }

fail() {
    say ""
    say "$1"
    if [ -s "$2" ]; then
        say "Die letzten Zeilen des Protokolls ($2):"
        tail -n 30 "$2" | sed 's/^/    /' >&2
    fi
    exit 1
}

mkdir -p "$build"
: >"$log"

if ! "$root/scripts/setup.sh" --check >/dev/null 2>&1; then
    say "Melvard installiert die Debian-Pakete, die es braucht (apt-get; das dauert einige Minuten) …"
    "$root/scripts/setup.sh" >"$build/melvard-setup.log" 2>&1 \
        || fail "Die Pakete konnten nicht installiert werden (als root oder mit sudo starten)." \
            "$build/melvard-setup.log"
fi

start=$SECONDS
first=0
[ -x "$build/bin/melvard" ] || first=1
if [ ! -f "$build/build.ninja" ]; then
    say "Melvard wird zum ersten Mal gebaut (Release-Build in build/; das dauert einige Minuten) …"
    launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DMVD_BUILD_TESTS=OFF \
        -DMVD_BUILD_BENCH=OFF \
        "${launcher[@]}" >>"$log" 2>&1 \
        || fail "Der Bau konnte nicht eingerichtet werden (cmake)." "$log"
elif [ "$first" = 1 ]; then
    say "Melvard wird gebaut (das dauert einige Minuten) …"
fi

. "$root/scripts/build-progress.sh"

set +e
cmake --build "$build" --parallel "$(nproc)" --target melvard melvard_share 2>&1 | melvard_build_progress "$log" "$first"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail "Der Bau von Melvard ist fehlgeschlagen." "$log"

if [ "$first" = 1 ]; then
    elapsed=$((SECONDS - start))
    say "Melvard ist gebaut (nach $((elapsed / 60)) min $((elapsed % 60)) s). Das Handbuch öffnet \"Hilfe\" > \"Handbuch öffnen...\"."
fi

exec "$build/bin/melvard" "$@"
