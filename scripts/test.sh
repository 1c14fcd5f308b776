#!/usr/bin/env bash
# Installs what is missing, builds Lexivox with its tests and runs them all with CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LEXIVOX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --test

# The independent JavaScript reader that checks our Jet writer, installed into
# the build folder (never at run time, never into the source tree).
npmdir="$build/npm"
if [[ ! -f "$npmdir/node_modules/mdb-reader/package.json" ]]; then
    mkdir -p "$npmdir"
    cp "$root/tests/jet/js/package.json" "$npmdir/package.json"
    npm install --prefix "$npmdir" --no-package-lock --no-audit --no-fund --loglevel=error
fi

"$root/scripts/build.sh" -DLEXIVOX_NPM_DIR="$npmdir"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
