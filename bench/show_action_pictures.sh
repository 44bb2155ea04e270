#!/usr/bin/env bash
# The window's pictures as the script test drives them: the window with its
# tool bars, a menu, the undo drop-down, the key overlay at both sizes and
# with Ctrl held. Pictures and the driver's output go to OUT (default: a
# fresh folder under /tmp).
#   bench/show_action_pictures.sh [BUILD] [OUT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-test}"
out="${2:-$(mktemp -d /tmp/mvd-action-pictures.XXXXXX)}"
mkdir -p "$out"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
MVD_SCRIPT="$build/bench/mvd_script" FIXTURES="$root/bench/script/tests" OUT="$out" \
    ROUNDTRIP="$build/bench/mvd_roundtrip" bash -e "$root/bench/script/tests/action_pictures.sh"
echo "pictures in $out"
