#!/usr/bin/env bash
# Rebuilds demo/pictures/ from demo/tools/pictures.tsv.
# Needs qt6-base-dev and fonts-noto-color-emoji; runs without a display.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -fPIC "$here/make_pictures.cpp" -o "$work/make_pictures" $(pkg-config --cflags --libs Qt6Gui)
rm -f "$here/../pictures/"*.jpg
QT_QPA_PLATFORM=offscreen "$work/make_pictures" "$here/pictures.tsv" "$here/../pictures"
