#!/usr/bin/env bash
# Installs what is missing, builds Lexivox and starts it on the demo library.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LEXIVOX_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [[ -x "$build/bin/lexivox" ]]; then
    exec "$build/bin/lexivox" "$@"
fi
echo "Built everything; the lexivox program itself is not part of this build yet."
