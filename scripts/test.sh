#!/usr/bin/env bash
# Installs what is missing, builds Lexivox with its tests and runs them all with CTest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LEXIVOX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --test

# The independent JavaScript reader that checks our Jet writer is installed into
# the build folder by a CTest fixture (mdb_reader_installed) before its tests.
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
