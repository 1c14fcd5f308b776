#!/usr/bin/env bash
# The CTest fixture that the cross-checks with mdb-reader need: installs the
# JavaScript reader into the build folder with npm unless it is there already.
# On failure it says in one line what is missing.
#   install-mdb-reader.sh NPM_DIR PACKAGE_JSON
set -uo pipefail
npmdir=$1
package=$2
if [[ -f "$npmdir/node_modules/mdb-reader/package.json" ]]; then
    echo "mdb-reader is installed in $npmdir"
    exit 0
fi
for tool in node npm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "mdb-reader is missing and cannot be installed: no $tool (bash scripts/install-deps.sh --test installs it)"
        exit 1
    fi
done
mkdir -p "$npmdir" && cp "$package" "$npmdir/package.json" || {
    echo "mdb-reader is missing: cannot write $npmdir"
    exit 1
}
if ! log=$(npm install --prefix "$npmdir" --no-package-lock --no-audit --no-fund --loglevel=error 2>&1) ||
    [[ ! -f "$npmdir/node_modules/mdb-reader/package.json" ]]; then
    echo "mdb-reader is missing: npm install into $npmdir failed: $(printf '%s' "$log" | tail -n 1)"
    exit 1
fi
echo "mdb-reader installed in $npmdir"
