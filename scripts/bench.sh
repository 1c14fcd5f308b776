#!/usr/bin/env bash
# Installs what is missing, builds Lexivox with its benchmarks, writes the big
# benchmark library once into the build folder, runs every benchmark and prints
# each figure as a ratio to its floor. The results go to build/bench/results.json.
# Extra arguments go to lexivox-bench (e.g. --steps 2000, --runs 21,
# --benchmark_filter=StartUp, --no-instructions).
#
# Beside the times, the instructions of start-up to the first painted window
# (program and same-content floor, demo and big library), of a word step with
# its paint beside the painting floor and of a unit load beside one read of the
# table's pages are counted by callgrind (a few minutes) and compared in the
# same results; counts do not move with the load of the machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LEXIVOX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --bench
"$root/scripts/build.sh"

big="$build/bench/big-library"
full="$build/bench/big-library-full"
mkdir -p "$build/bench"
# Each library is made once, and again when the way it is made changes (its
# word tables got an index by unit): FOLDER.layout beside it says which way.
layout=indexed-by-unit
make_library() {
    local folder=${!#}
    if [[ ! -f "$folder/dbEnglishword.mdb" || "$(cat "$folder.layout" 2>/dev/null)" != "$layout" ]]; then
        rm -rf "$folder"
        "$build/bin/lexivox-bench-library" "$@"
        echo "$layout" >"$folder.layout"
    fi
}
make_library "$big"
# The same library with a picture and a recording for every word (200,000 files).
make_library --media-for-every-word "$full"
# Building a library with 1,000 PNG pictures and 1,000 MP3 recordings beside
# decoding and encoding those media alone (the source is made once).
"$build/bin/lexivox-bench-build" --source "$build/bench/build-source" --benchmark_color=false

# What the audio device adds to the end of a run, with and without a word
# being spoken (SDL's dummy driver).
SDL_AUDIODRIVER=dummy "$build/bin/lexivox-bench-audio-end" --benchmark_color=false

# A real display for the start-up and memory figures: Xvfb on a display it
# picks itself (-displayfd), ended with the script.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
read -r -t 30 -u "$displayfd" number || { echo "bench.sh: Xvfb did not start" >&2; exit 1; }
exec {displayfd}>&-

# The in-process figures are measured offscreen; no recording is heard.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
"$build/bin/lexivox-bench" --library "$big" --full "$full" --demo "$build/bin" --display ":$number" \
    --json "$build/bench/results.json" --benchmark_color=false "$@"

# The library tool at scale: check, export, sheet and build on libraries of
# 1,000 to 1,000,000 words (made once under build/bench/tools, several GB with
# the media), dump's peak memory beside mdb-export's; merged into results.json.
"$build/bin/lexivox-bench-tools" --work "$build/bench/tools" --json "$build/bench/results.json"
