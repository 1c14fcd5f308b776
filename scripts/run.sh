#!/usr/bin/env bash
# Installs what is missing, builds the program (no tests, no benchmarks) and
# starts it on the demo library beside it, or on the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LEXIVOX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" --program
exec "$build/bin/lexivox" "$@"
