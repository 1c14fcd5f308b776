#!/usr/bin/env bash
# Runs a command on an X display of its own, for tests that need the real xcb
# platform (its fonts, its placing of text, a window manager's frame):
#   with-xvfb.sh WIDTHxHEIGHT [--wm] -- COMMAND [ARGS...]
# Xvfb picks a free display itself (-displayfd), so runs side by side never
# meet; --wm starts openbox on it, which frames the window and sets the
# screen's available area. Both end with the command; its exit code is kept.
set -euo pipefail
size=$1
shift
wm=false
if [[ "${1:-}" == "--wm" ]]; then
    wm=true
    shift
fi
[[ "${1:-}" == "--" ]] && shift

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
pids=("$xvfb")
cleanup()
{
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT
read -r -t 30 -u "$displayfd" number || { echo "with-xvfb.sh: Xvfb did not start" >&2; exit 1; }
exec {displayfd}>&-
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb

if $wm; then
    command -v openbox >/dev/null || { echo "with-xvfb.sh: openbox is not installed" >&2; exit 1; }
    openbox >/dev/null 2>&1 &
    pids+=("$!")
    # The window manager is running once it has claimed the screen.
    wm_up=false
    for _ in $(seq 300); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then wm_up=true; break; fi
        sleep 0.1
    done
    $wm_up || { echo "with-xvfb.sh: openbox did not claim the screen in 30 s" >&2; exit 1; }
fi

status=0
"$@" || status=$?
exit "$status"
