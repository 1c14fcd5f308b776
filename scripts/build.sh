#!/usr/bin/env bash
# Configures (once) and builds Lexivox into build/.
#   scripts/build.sh [CMAKE_ARGS...]             everything: the program, its tests, benchmarks
#   scripts/build.sh --program [CMAKE_ARGS...]   only what running the program needs: the
#                                                executables and the demo library beside them
# Extra arguments go to CMake's configure step. The number of compilers run at
# once is bounded by the cores and by the memory free now (about 1.5 GB each),
# so a machine busy with something else is not driven out of memory;
# LEXIVOX_BUILD_JOBS sets it outright.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LEXIVOX_BUILD_DIR:-$root/build}
targets=()
if [[ "${1:-}" == "--program" ]]; then
    targets=(--target lexivox lexivox-library lexivox-editor demo_library)
    shift
fi
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
    cmake -S "$root" -B "$build" "$@"
fi
jobs=${LEXIVOX_BUILD_JOBS:-}
if [[ -z "$jobs" ]]; then
    jobs=$(nproc)
    availableKb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || true)
    if [[ -n "$availableKb" ]]; then
        byMemory=$((availableKb / (1536 * 1024)))
        if ((byMemory < jobs)); then jobs=$byMemory; fi
    fi
    if ((jobs < 1)); then jobs=1; fi
fi
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
