#!/usr/bin/env bash
# Fuzzes the database reader: builds the fuzzing configuration (clang, libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) into build-fuzz/, writes the seed
# corpus, runs the target for SECONDS (default 600) on every core, and prints
# executions, coverage and findings. Not part of the tests or of CI.
#
#   bash scripts/fuzz.sh [SECONDS]
#
# LEXIVOX_FUZZ_JOBS sets the number of fuzzing processes (default: every core);
# LEXIVOX_FUZZ_BUILD_DIR the build folder. The corpus grows in
# build-fuzz/fuzz/corpus from run to run, from the seeds and the inputs of the
# regression table (tests/data/fuzz); inputs that crashed, hung or ran out of
# memory land in build-fuzz/fuzz/findings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
jobs=${LEXIVOX_FUZZ_JOBS:-$(nproc)}
build=${LEXIVOX_FUZZ_BUILD_DIR:-$root/build-fuzz}
work=$build/fuzz
buildJobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
"$root/scripts/install-deps.sh" --fuzz

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DLEXIVOX_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target fuzz_reader make_fuzz_seeds --parallel "$buildJobs" >/dev/null

mkdir -p "$work/corpus" "$work/findings" "$work/inputs"
rm -f "$work/inputs"/*  # left behind by inputs that crashed
rm -rf "$work/seeds"
"$build/bin/make_fuzz_seeds" "$work/seeds"
touch "$work/started"

# The reader is ours and built with the fuzzer's instrumentation; Qt and the
# system's libraries are not, but ASan still sees every bad access they make
# to memory it knows.
log=$work/last-run.log
echo "fuzzing the reader for ${seconds}s with $jobs processes ($(ls "$work/seeds" | wc -l) seeds, corpus $(ls "$work/corpus" | wc -l))"
LEXIVOX_FUZZ_DIR=$work/inputs \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:symbolize=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
"$build/bin/fuzz_reader" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=131072 \
    -dict="$root/tests/fuzz/jet.dict" -artifact_prefix="$work/findings/" \
    "$work/corpus" "$work/seeds" "$root/tests/data/fuzz" >"$log" 2>&1 || true

# The fork mode's status lines: "#EXECS: cov: EDGES ft: FEATURES corp: N exec/s: R
# oom/timeout/crash: O/T/C time: Ss job: J dft_time: D".
last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
if [[ -z "$last" ]]; then
    echo "the fuzzer printed no status; its output:" >&2
    tail -40 "$log" >&2
    exit 1
fi
read -r execs cov ft corp ooms timeouts crashes elapsed < <(echo "$last" | sed -E \
    's|^#([0-9]+): cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*oom/timeout/crash: ([0-9]+)/([0-9]+)/([0-9]+) time: ([0-9]+)s.*|\1 \2 \3 \4 \5 \6 \7 \8|')
echo "executions: $execs in ${elapsed}s ($(( execs / (elapsed > 0 ? elapsed : 1) ))/s)"
echo "coverage:   $cov edges, $ft features, corpus $corp inputs"
echo "findings:   $crashes crashes, $timeouts hangs, $ooms out of memory"
# Each new input with the line its sanitizer's report ends with.
find "$work/findings" -type f -newer "$work/started" -print | sort | while read -r input; do
    summary=$(LEXIVOX_FUZZ_DIR=$work/inputs ASAN_OPTIONS=detect_leaks=1 "$build/bin/fuzz_reader" -timeout=10 \
        "$input" 2>&1 | grep -m1 -E '^SUMMARY|timeout after|out-of-memory' || true)
    echo "  $input ($(stat -c %s "$input") bytes): ${summary:-no longer fails}"
done
(( crashes + timeouts + ooms == 0 ))
