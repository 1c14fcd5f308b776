#!/usr/bin/env bash
# Installs what is missing, builds Lexivox with its benchmarks, writes the big
# benchmark library once into the build folder, runs every benchmark and prints
# each figure as a ratio to its floor. The results go to build/bench/results.json.
# Extra arguments go to lexivox-bench (e.g. --steps 2000, --runs 21,
# --benchmark_filter=StartUp).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LEXIVOX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

big="$build/bench/big-library"
mkdir -p "$build/bench"
if [[ ! -f "$big/dbEnglishword.mdb" ]]; then
    "$build/bin/lexivox-bench-library" "$big"
fi
# Building a library with 1,000 PNG pictures and 1,000 MP3 recordings beside
# decoding and encoding those media alone (the source is made once).
"$build/bin/lexivox-bench-build" --source "$build/bench/build-source" --benchmark_color=false
# The window is measured offscreen and no recording is heard.
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
exec "$build/bin/lexivox-bench" --library "$big" --demo "$build/bin" \
    --json "$build/bench/results.json" --benchmark_color=false "$@"
