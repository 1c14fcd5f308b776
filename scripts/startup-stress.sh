#!/usr/bin/env bash
# Starts the real program again and again and ends it at a random moment of its
# start-up or of its run, then checks the library. Not part of the tests.
#
#   bash scripts/startup-stress.sh [RUNS] [JOBS]     (default 100 runs, 4 at once)
#
# Each run copies a library built from demo/ (every other run one with a media
# folder of many thousands of files, whose write check runs after the first
# paint), starts one program on it (every third run two at once), and after a
# random wait of 0 to 2.5 s sends SIGTERM or SIGHUP (the window is closed as
# by its close box). Not SIGINT: a shell without job control starts its
# background commands with SIGINT ignored, so one that comes before the
# program has set its own handler is lost, which a terminal's Ctrl+C never is. A run is good when every program ended with
# exit status 0 (the one refused as a second copy with 1), or by the signal
# before any file of the library was touched, and every file of the library is
# in its scrambled form afterwards. A program that has not ended
# LEXIVOX_STRESS_TIMEOUT seconds (default 20) after the signal is killed and
# the run counted as a hang. The program runs offscreen, silent.
#
# LEXIVOX_BUILD_DIR: the build to run (default build/); LEXIVOX_STRESS_SEED:
# the first seed (default 1), so that any run can be repeated.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-100}
jobs=${2:-4}
build=${LEXIVOX_BUILD_DIR:-$root/build}
timeout=${LEXIVOX_STRESS_TIMEOUT:-20}
firstSeed=${LEXIVOX_STRESS_SEED:-1}
program=$build/bin/lexivox
tool=$build/bin/lexivox-library
for binary in "$program" "$tool"; do
    [[ -x $binary ]] || { echo "no $binary: build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lexivox-stress.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! "$tool" build "$root/demo" "$work/small" >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    exit 1
fi
[[ -f $work/small/lexivox.ini ]] || cp "$build/bin/lexivox.ini" "$work/small/"
# The slow start: thousands of files beside the pictures (no word takes them).
cp -a "$work/small" "$work/large"
for i in $(seq 1 20000); do : >"$work/large/Pics/extra-$i.jpg"; done
mkdir -p "$work/results"

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# The files of folder $1 whose first bytes are a clear database, JPEG or RIFF
# (empty files have no form).
clearFiles() {
    local file head
    while IFS= read -r -d '' file; do
        [[ $file == *.ini ]] && continue
        head=$(od -An -tx1 -N4 "$file" | tr -d ' \n')
        case $head in
            00010000* | ffd8ff* | 52494646*) echo "${file#"$1"/}" ;;
        esac
    done < <(find "$1" -type f -size +0 -print0)
}

one() { # seed
    local seed=$1
    RANDOM=$seed
    local source=small copies=1
    (( seed % 2 == 0 )) && source=large
    (( seed % 3 == 0 )) && copies=2
    local signals=(TERM HUP) signal delay
    signal=${signals[RANDOM % 2]}
    delay=$(printf '0.%03d' $(( RANDOM % 1000 )))
    (( RANDOM % 2 )) && delay=$(printf '%d.%03d' $(( RANDOM % 2 + 1 )) $(( RANDOM % 1000 )))
    local dir=$work/run-$seed
    cp -a "$work/$source" "$dir/"
    local pids=() statuses=() i
    for (( i = 0; i < copies; ++i )); do
        "$program" "$dir" >"$dir.out$i" 2>&1 &
        pids+=($!)
    done
    sleep "$delay"
    for pid in "${pids[@]}"; do kill -"$signal" "$pid" 2>/dev/null || true; done
    local verdict=ok why=
    for (( i = 0; i < copies; ++i )); do
        local waited=0 status
        while kill -0 "${pids[i]}" 2>/dev/null && (( waited < timeout * 10 )); do
            sleep 0.1
            waited=$(( waited + 1 ))
        done
        if kill -0 "${pids[i]}" 2>/dev/null; then
            kill -KILL "${pids[i]}" 2>/dev/null || true
            verdict=bad why+="hang "
        fi
        status=0
        wait "${pids[i]}" || status=$?
        statuses+=("$status")
    done
    local untouched=yes
    diff -r "$work/$source" "$dir" >/dev/null 2>&1 || untouched=no
    local clear
    clear=$(clearFiles "$dir" | tr '\n' ' ')
    [[ -n $clear ]] && verdict=bad why+="clear:$clear "
    for status in "${statuses[@]}"; do
        case $status in
            0) ;;
            1) (( copies == 2 )) || { verdict=bad; why+="status1 "; } ;;
            129 | 143) [[ $untouched == yes ]] || { verdict=bad; why+="signal-after-flip "; } ;;
            *) verdict=bad why+="status$status " ;;
        esac
    done
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$seed" "$verdict" "$source" "$copies" "$signal" "$delay" \
        "${statuses[*]} $why" >"$work/results/$seed"
    rm -rf "$dir" "$dir".out*
}
export -f one clearFiles
export work program timeout

seq "$firstSeed" $(( firstSeed + runs - 1 )) | xargs -P "$jobs" -I{} bash -c 'one {}'

report=$build/startup-stress.tsv
cat "$work"/results/* | sort -n >"$report"
good=$(awk -F'\t' '$2 == "ok"' "$report" | wc -l)
bad=$(awk -F'\t' '$2 != "ok"' "$report" | wc -l)
echo "runs: $runs (seeds $firstSeed..$(( firstSeed + runs - 1 ))), $jobs at once"
echo "good: $good"
echo "bad:  $bad"
awk -F'\t' '$2 != "ok"' "$report" | head -20
echo "every run: $report"
(( bad == 0 ))
