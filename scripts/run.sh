#!/usr/bin/env bash
# Starts Melvard: scripts/run.sh [FILE]
# Installs the Debian packages it needs, configures and builds a release
# build in build/ when needed (no tests, no benchmarks) and runs the program,
# opening FILE when one is given.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"

"$root/scripts/setup.sh" >/dev/null

if [ ! -f "$build/build.ninja" ]; then
    launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=Release \
        -DMVD_BUILD_TESTS=OFF \
        -DMVD_BUILD_BENCH=OFF \
        "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target melvard melvard_share >/dev/null

exec "$build/bin/melvard" "$@"
