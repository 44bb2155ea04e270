#!/usr/bin/env bash
# The voice menu in pictures, as the script test drives it: the new-voice
# wizard's two steps, a duplicate with its chooser, an exported voice
# imported again, the doubled metre. Pictures and the driver's output go to
# OUT (default: a fresh folder under /tmp).
#   bench/show_voice_commands.sh [BUILD] [OUT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-test}"
out="${2:-$(mktemp -d /tmp/mvd-voice-commands.XXXXXX)}"
mkdir -p "$out"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
MVD_SCRIPT="$build/bench/mvd_script" FIXTURES="$root/bench/script/tests" OUT="$out" \
    ROUNDTRIP="$build/bench/mvd_roundtrip" bash "$root/bench/script/tests/voice_commands.sh"
echo "pictures in $out"
