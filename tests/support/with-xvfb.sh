#!/usr/bin/env bash
# Runs a command on an X display of its own, for tests that need the real xcb
# platform (its fonts, its placing of text, a window manager's frame):
#   with-xvfb.sh WIDTHxHEIGHT [--wm] -- COMMAND [ARGS...]
# Xvfb picks a free display itself (-displayfd), so runs side by side never
# meet; --wm starts openbox on it, which frames the window and sets the
# screen's available area. Both end with the command; its exit code is kept.
#
# A server ending on the same display number just as this one starts can take
# the new one's socket away with it (seen a few times in 300 starts, eight at
# once): openbox then cannot open the display. So a display counts as up once
# it answers (and openbox has claimed it), and one that does not come up is
# made again, three times at most.
set -euo pipefail
size=$1
shift
wm=false
if [[ "${1:-}" == "--wm" ]]; then
    wm=true
    shift
fi
[[ "${1:-}" == "--" ]] && shift
if $wm; then
    command -v openbox >/dev/null || { echo "with-xvfb.sh: openbox is not installed" >&2; exit 1; }
fi

pids=()
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

# Starts Xvfb (and openbox) and waits until they are up; false, with the
# reason in $why, when they did not come up.
startDisplay()
{
    local displayfd number
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    pids=("$!")
    if ! read -r -t 30 -u "$displayfd" number; then
        exec {displayfd}>&-
        why="Xvfb did not start"
        return 1
    fi
    exec {displayfd}>&-
    export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
    local up=false
    for _ in $(seq 100); do
        if xprop -root >/dev/null 2>&1; then
            up=true
            break
        fi
        sleep 0.1
    done
    $up || { why="display $DISPLAY did not answer in 10 s"; return 1; }
    $wm || return 0
    openbox >/dev/null 2>&1 &
    pids+=("$!")
    # The window manager is running once it has claimed the screen.
    for _ in $(seq 300); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then return 0; fi
        kill -0 "${pids[1]}" 2>/dev/null || break
        sleep 0.1
    done
    why="openbox did not claim the screen of $DISPLAY"
    return 1
}

for attempt in 1 2 3; do
    why=
    startDisplay && break
    echo "with-xvfb.sh: $why (attempt $attempt)" >&2
    cleanup
    pids=()
    (( attempt < 3 )) || exit 1
done

status=0
"$@" || status=$?
exit "$status"
