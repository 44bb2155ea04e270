#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Melvard
# needs. Safe to run again: only missing packages are installed.
# With --check it installs nothing and fails when a package is missing.
set -euo pipefail

packages=(
    build-essential
    cmake
    ninja-build
    lld
    ccache
    pkg-config
    python3
    qt6-base-dev
    libgtest-dev
    libgmock-dev
    libbenchmark-dev
    libjpeg-turbo-progs
    fonts-liberation2
    fonts-dejavu
    lilypond-fonts
    python3-fonttools
    python3-pil
    qt6-translations-l10n
    libqt6svg6
    desktop-file-utils
    libfluidsynth-dev
    timgm6mb-soundfont
    librtmidi-dev
    libasound2-dev
    python3-mido
    libpugixml-dev
    qt6-svg-dev
    poppler-utils
    emf2svg
    cups
    printer-driver-cups-pdf
    libcups2-dev
    cups-client
    mariadb-server-core
    mariadb-client-core
    libqt6sql6-mysql
)

# One query for every package (dpkg-query answers each on a line; one that
# dpkg does not know at all is left out of the answer, so it counts as
# missing too).
declare -A installed=()
while read -r name status; do
    [ "$status" = ii ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

if [ "${1:-}" = "--check" ]; then
    echo "setup: missing ${missing[*]}"
    exit 1
fi

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
echo "setup: installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
