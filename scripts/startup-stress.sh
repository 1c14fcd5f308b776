#!/usr/bin/env bash
# Starts the real program again and again and ends it at a random moment of its
# start-up or of its run, then checks the library. CTest runs 20 of them
# (app_startup_stress); the long runs are for a machine under load by hand.
#
#   bash scripts/startup-stress.sh [RUNS] [JOBS]     (default 100 runs, 4 at once)
#
# Each run copies a library built from demo/ (every other run one with a media
# folder of many thousands of files, whose write check runs after the first
# paint) and starts one program on it (every third run two at once). A third
# of the runs are offscreen: after a random wait of 0 to 2.5 s they are sent
# SIGTERM or SIGHUP (the window is closed as by its close box). The others run
# on an X display of their own with a window manager (Xvfb and openbox): half
# are sent a signal the same way, half wait for each program's window (the
# study window, or the box of a copy refused), press a key in it 0 to 1 s
# after it came, and close it through the window manager (Alt+F4) 0 to 1.5 s
# later. Not SIGINT: a shell without job control starts its background
# commands with SIGINT ignored, so one that comes before the program has set
# its own handler is lost, which a terminal's Ctrl+C never is.
#
# A run is good when every program ended with exit status 0 (the one refused
# as a second copy with 1), or by the signal before any file of the library
# was touched, and every file of the library is in its scrambled form
# afterwards. A program that has not ended LEXIVOX_STRESS_TIMEOUT seconds
# (default 20) after it was asked to is killed and the run counted as a hang.
# Slowness alone is never bad: a window that has not come
# LEXIVOX_STRESS_WINDOW_WAIT seconds (default 30) after the start is sent
# SIGTERM instead of its close. Without Xvfb, openbox or xdotool every run is
# offscreen (the script says so). The program is silent (SDL's dummy driver).
#
# LEXIVOX_BUILD_DIR: the build to run (default build/); LEXIVOX_STRESS_SEED:
# the first seed (default 1), so that any run can be repeated;
# LEXIVOX_STRESS_BUDGET: seconds (from the end of the setup) after which no
# further run is started (the runs left are said as not run, and are not bad;
# default none).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-100}
jobs=${2:-4}
build=${LEXIVOX_BUILD_DIR:-$root/build}
timeout=${LEXIVOX_STRESS_TIMEOUT:-20}
windowWait=${LEXIVOX_STRESS_WINDOW_WAIT:-30}
firstSeed=${LEXIVOX_STRESS_SEED:-1}
withX="$root/tests/support/with-xvfb.sh"
onX=yes
for command in Xvfb openbox xdotool xprop; do
    command -v "$command" >/dev/null || onX=no
done
[[ $onX == yes ]] || echo "no Xvfb, openbox, xdotool or xprop: every run offscreen" >&2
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
# The time given counts from here: the first runs start whatever the setup took.
deadline=0
[[ -n ${LEXIVOX_STRESS_BUDGET:-} ]] && deadline=$(( $(date +%s) + LEXIVOX_STRESS_BUDGET ))

export SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8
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

# Waits until program $1 shows a window; prints its id, nothing when the
# program ended or LEXIVOX_STRESS_WINDOW_WAIT passed first.
windowOf() {
    local pid=$1 window limit=$(( $(date +%s) + windowWait ))
    while kill -0 "$pid" 2>/dev/null && (( $(date +%s) < limit )); do
        window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
        [[ -n $window ]] && { echo "$window"; return; }
        sleep 0.05
    done
}

# Closes the window of every program $@ through the window manager, after a
# key press in it; a program without a window is sent SIGTERM. Says what
# happened to each, for the record.
closeWindows() {
    local pid window press close said=
    for pid in "$@"; do
        window=$(windowOf "$pid")
        if [[ -z $window ]]; then
            kill -0 "$pid" 2>/dev/null && { kill -TERM "$pid" 2>/dev/null || true; said+="nowindow "; } || said+="gone "
            continue
        fi
        press=$(printf '0.%03d' $(( RANDOM % 1000 )))
        close=$(printf '%d.%03d' $(( RANDOM % 2 )) $(( RANDOM % 1000 )))
        sleep "$press"
        timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
        xdotool key space >/dev/null 2>&1 || true
        sleep "$close"
        # The key may have closed a box already; the close goes to what is active.
        if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
            window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
            timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
            xdotool key alt+F4 >/dev/null 2>&1 || true
        fi
        said+="key+$press,close+$close "
    done
    echo "$said"
}

# One run; $1 the seed. On X, runs inside the display that with-xvfb.sh made.
one() {
    local seed=$1
    RANDOM=$seed
    local source=small copies=1
    (( seed % 2 == 0 )) && source=large
    (( seed % 3 == 0 )) && copies=2
    local signals=(TERM HUP) signal delay
    signal=${signals[RANDOM % 2]}
    delay=$(printf '0.%03d' $(( RANDOM % 1000 )))
    (( RANDOM % 2 )) && delay=$(printf '%d.%03d' $(( RANDOM % 2 + 1 )) $(( RANDOM % 1000 )))
    local display=offscreen
    if [[ $onX == yes ]]; then
        case $(( RANDOM % 3 )) in
            1) display=x ;;
            2) display=x signal=close ;;
        esac
    fi
    if (( deadline > 0 && $(date +%s) >= deadline )); then
        printf '%s\tnot-run\t%s\t%s\t%s\t%s\t\n' "$seed" "$source" "$copies" "$display" "$signal" >"$work/results/$seed"
        return
    fi
    if [[ $display == x && -z ${LEXIVOX_STRESS_ON_X:-} ]]; then
        # A display that did not come up says nothing of the program.
        LEXIVOX_STRESS_ON_X=1 bash "$withX" 1024x768 --wm -- bash -c "one $seed" >"$work/x-$seed.log" 2>&1 || true
        [[ -f $work/results/$seed ]] ||
            printf '%s\tno-display\t%s\t%s\t%s\t%s\t%s\n' "$seed" "$source" "$copies" "$display" "$signal" \
                "$(tr '\n' ' ' <"$work/x-$seed.log" | cut -c1-200)" >"$work/results/$seed"
        rm -f "$work/x-$seed.log"
        return
    fi
    [[ $display == offscreen ]] && export QT_QPA_PLATFORM=offscreen
    local dir=$work/run-$seed
    cp -a "$work/$source" "$dir/"
    local pids=() statuses=() i ending
    for (( i = 0; i < copies; ++i )); do
        "$program" "$dir" >"$dir.out$i" 2>&1 &
        pids+=($!)
    done
    if [[ $signal == close ]]; then
        ending=$(closeWindows "${pids[@]}")
    else
        sleep "$delay"
        for pid in "${pids[@]}"; do kill -"$signal" "$pid" 2>/dev/null || true; done
        ending="after $delay"
    fi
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
    if [[ $verdict == bad ]]; then
        for (( i = 0; i < copies; ++i )); do why+="| $(tr '\n' ' ' <"$dir.out$i" | cut -c1-300) "; done
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$seed" "$verdict" "$source" "$copies" "$display" "$signal $ending" \
        "${statuses[*]} $why" >"$work/results/$seed"
    rm -rf "$dir" "$dir".out*
}
export -f one clearFiles windowOf closeWindows
export work program timeout windowWait deadline withX onX

seq "$firstSeed" $(( firstSeed + runs - 1 )) | xargs -P "$jobs" -I{} bash -c 'one {}'

report=$build/startup-stress.tsv
cat "$work"/results/* | sort -n >"$report"
good=$(awk -F'\t' '$2 == "ok"' "$report" | wc -l)
notRun=$(awk -F'\t' '$2 == "not-run"' "$report" | wc -l)
noDisplay=$(awk -F'\t' '$2 == "no-display"' "$report" | wc -l)
bad=$(awk -F'\t' '$2 == "bad"' "$report" | wc -l)
echo "runs: $runs (seeds $firstSeed..$(( firstSeed + runs - 1 ))), $jobs at once"
echo "good: $good"
echo "bad:  $bad"
(( notRun == 0 )) || echo "not run (out of time): $notRun"
(( noDisplay == 0 )) || echo "not run (no X display came up): $noDisplay"
awk -F'\t' '$2 == "bad" || $2 == "no-display"' "$report" | head -20
echo "every run: $report"
(( bad == 0 ))
