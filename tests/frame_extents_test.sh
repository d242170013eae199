#!/usr/bin/env bash
# The window and its window manager's frame (openbox, Debian's own
# configuration) on private virtual X servers: the window sized to the
# desktop, or scaled by the largest factor that fits it, fits with its frame
# (_NET_FRAME_EXTENTS, asked before the window is made), the frame inside
# the screen.  Cases: SCREEN ARGS -> the window's size.
#   1600x1200 --size window   the screen less the frame, the frame filling it
#   1280x980  (none)          640x480 at 1: at 2 the frame would not fit
#   1400x1100 (none)          1280x960, at 2
#   1024x768  --size 800x600  800x600, centred with its frame
# Without openbox the test is skipped (status 77), except under CI, where
# it fails.
# Usage: frame_extents_test.sh PATH_TO_FRACSHOW
set -u

name=frame_extents_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"
command -v xprop >/dev/null || fail "xprop is missing (scripts/install-deps test)"
if ! command -v openbox >/dev/null; then
    [ "${CI:-}" = true ] && fail "openbox is missing (scripts/install-deps test)"
    echo "$name: SKIP: openbox is not installed (scripts/install-deps test)" >&2
    exit 77
fi
logs+=("$tmp/wm.log")
mkdir "$tmp/home"

# window_manager: openbox on $DISPLAY, once it names itself on the root's
# _NET_SUPPORTING_WM_CHECK window.
window_manager() {
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" openbox >"$tmp/wm.log" 2>&1 &
    wm=$!
    track $wm
    for _ in $(seq 100); do
        check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
        [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"' && return 0
        sleep 0.1
    done
    fail "openbox did not start"
}

while IFS='|' read -r screen args want; do
    what="$screen ${args:-(default)}"
    xvfb "$screen"
    window_manager
    # shellcheck disable=SC2086
    start $args
    own_window
    # The frame, once the window manager has put it around the window.
    for _ in $(seq 100); do
        frame=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
        [ -n "$frame" ] && break
        sleep 0.1
    done
    [ -n "$frame" ] || fail "$what: no frame around the window"
    read -r l r t b <<<"$frame"
    [ "$t" -gt 0 ] || fail "$what: the frame has no title bar: $frame"
    # Its place, once the window manager has placed it.
    for _ in $(seq 50); do
        g=$(geometry "$win")
        [[ $g == "$want"+* ]] && break
        sleep 0.1
    done
    [[ $g =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || fail "$what: geometry $g"
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    [ "${w}x$h" = "$want" ] || fail "$what: the window is ${w}x$h, expected $want (frame $frame)"
    sw=${screen%x*} sh=${screen#*x}
    fw=$((w + l + r)) fh=$((h + t + b)) fx=$((x - l)) fy=$((y - t))
    ((fx >= 0 && fy >= 0 && fx + fw <= sw && fy + fh <= sh)) ||
        fail "$what: the frame ${fw}x$fh+$fx+$fy is not inside the screen $screen"
    if [ "$args" = "--size window" ]; then
        [ "${fw}x$fh" = "$screen" ] || fail "$what: the frame ${fw}x$fh does not fill the screen"
    fi
    kill "$pid"
    ends_with 0 50 "$what: closed"
    kill "$wm" "$xvfb_pid"
    wait "$wm" "$xvfb_pid" 2>/dev/null
done <<'CASES'
1600x1200|--size window|1598x1175
1280x980||640x480
1400x1100||1280x960
1024x768|--size 800x600|800x600
CASES

echo "frame_extents_test: ok"
