#!/usr/bin/env bash
# Installs the Debian packages Lexivox needs that this machine lacks.
#   scripts/install-deps.sh          what building and running the program needs
#   scripts/install-deps.sh --test   that, plus what the test suite needs
#   scripts/install-deps.sh --fuzz   that, plus clang and libFuzzer for scripts/fuzz.sh
#   scripts/install-deps.sh --bench  that, plus what scripts/bench.sh needs
# Fast and silent when everything is there already.
set -euo pipefail

packages=(
    cmake ninja-build pkg-config g++
    qt6-base-dev libsdl2-dev mdbtools-dev libbenchmark-dev libxcb1-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qt6-image-formats-plugins
    libsndfile1-dev libespeak-ng-dev
    fonts-arphic-gkai00mp fonts-baekmuk fonts-liberation fonts-wqy-zenhei fonts-dejavu-core
)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(mdbtools time xvfb xauth imagemagick espeak-ng sox fonts-noto-color-emoji
        poppler-utils lame flac vorbis-tools
        desktop-file-utils appstream lintian dpkg-dev fakeroot x11-utils xdg-utils libfile-mimeinfo-perl openbox
        bindfs xdotool)
fi
# What scripts/bench.sh needs besides: an X server, mdb-export and callgrind
# (the instruction counts); bench/compare-builds.sh reads the results with
# python3 and adds times with bc.
if [[ "${1:-}" == "--bench" ]]; then
    packages+=(xvfb xauth mdbtools valgrind python3 bc time)
fi
if [[ "${1:-}" == "--fuzz" ]]; then
    packages+=(clang libfuzzer-14-dev libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
# Node.js (with npm) only runs the independent reader of the test suite. A
# machine that has node and npm from elsewhere keeps them.
if [[ "${1:-}" == "--test" ]] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
    missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
    sudo=()
    if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
