#!/usr/bin/env bash
# Starts Melvard: scripts/run.sh [FILE]
# Installs the Debian packages it needs, builds a release build in build/
# when needed (no tests, no benchmarks) and runs the program, opening FILE
# when one is given. The first build takes minutes: it says so, shows
# ninja's progress and, when it fails, the last lines of its log. Later
# starts build only what changed and say nothing unless something is built.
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
        "${launcher[@]}" >"$log" 2>&1 \
        || fail "Der Bau konnte nicht eingerichtet werden (cmake)." "$log"
elif [ "$first" = 1 ]; then
    say "Melvard wird gebaut (das dauert einige Minuten) …"
fi

# Everything goes to the log; the terminal sees ninja's status line only,
# rewritten in place on a terminal, every tenth of the way otherwise.
tty=0
[ -t 2 ] && tty=1
width=$( (tput cols 2>/dev/null || echo 80) | tail -n 1)
set +e
cmake --build "$build" --parallel "$(nproc)" --target melvard melvard_share 2>&1 \
    | awk -v logfile="$log" -v tty="$tty" -v width="$width" -v quiet="$((1 - first))" '
        BEGIN { printf "" > logfile }
        { print >> logfile; fflush(logfile) }
        /^\[[0-9]+\/[0-9]+\] / {
            if (!shown && quiet)
                print "Melvard wird neu gebaut …" > "/dev/stderr"
            shown = 1
            split(substr($1, 2, length($1) - 2), n, "/")
            if (tty) {
                printf "\r\033[K%s", substr($0, 1, width - 1) > "/dev/stderr"
            } else if (n[2] > 0 && int(10 * n[1] / n[2]) > step) {
                step = int(10 * n[1] / n[2])
                printf "[%d/%d] %d %%\n", n[1], n[2], 100 * n[1] / n[2] > "/dev/stderr"
            }
            fflush("/dev/stderr")
        }
        END { if (shown && tty) printf "\n" > "/dev/stderr" }'
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail "Der Bau von Melvard ist fehlgeschlagen." "$log"

if [ "$first" = 1 ]; then
    elapsed=$((SECONDS - start))
    say "Melvard ist gebaut (nach $((elapsed / 60)) min $((elapsed % 60)) s). Das Handbuch öffnet \"Hilfe\" > \"Handbuch öffnen...\"."
fi

exec "$build/bin/melvard" "$@"
