#!/usr/bin/env bash
# run.sh's build filter over logs of `cmake --build` as ninja writes them:
# a start with everything built says nothing (ninja's check of the globbed
# folders builds nothing), a build announces itself once and shows its
# progress, and every line reaches the log either way.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
. "$here/../build-progress.sh"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

fail() {
    echo "build_progress_test: $1" >&2
    [ -z "${2:-}" ] || sed 's/^/    /' "$2" >&2
    exit 1
}

melvard_build_progress "$out/idle.log" 0 < "$here/ninja-no-work.log" 2> "$out/idle.err"
[ ! -s "$out/idle.err" ] || fail "a start with nothing to build printed:" "$out/idle.err"
cmp -s "$here/ninja-no-work.log" "$out/idle.log" || fail "the log lost lines of an idle build"

melvard_build_progress "$out/build.log" 0 < "$here/ninja-build.log" 2> "$out/build.err"
[ "$(grep -c 'Melvard wird neu gebaut' "$out/build.err")" = 1 ] || fail "a build was not announced once:" "$out/build.err"
grep -qx '\[3/3\] 100 %' "$out/build.err" || fail "the build's end was not shown:" "$out/build.err"
cmp -s "$here/ninja-build.log" "$out/build.log" || fail "the log lost lines of a build"

# The first build: run.sh has said so already.
melvard_build_progress "$out/first.log" 1 < "$here/ninja-build.log" 2> "$out/first.err"
! grep -q 'neu gebaut' "$out/first.err" || fail "the first build was announced twice:" "$out/first.err"
echo "build_progress_test: ok"
