#!/usr/bin/env bash
# Pictures of the new-work pages and of the work, font, word-list and
# settings dialogs, taken by the script test that drives them:
#   bench/show_work_dialogs.sh OUTDIR [BUILD]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:?OUTDIR}")"
build="${2:-$root/build-test}"
mkdir -p "$out/run"
export MVD_SCRIPT="$build/bench/mvd_script" ROUNDTRIP="$build/bench/mvd_roundtrip"
export FIXTURES="$root/bench/script/tests" OUT="$out/run" PICTURES="$out"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
bash -euo pipefail "$root/bench/script/tests/work_dialogs.sh"
ls "$out"/*.png
