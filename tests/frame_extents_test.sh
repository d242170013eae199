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
need_openbox

# framed: the window manager has put its frame around the window, $frame.
framed() {
    frame=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
    [ -n "$frame" ]
}
# placed_at SIZE: the window, its geometry in $g, has that size.
placed_at() {
    g=$(geometry "$win")
    [[ $g == "$1"+* ]]
}

while IFS='|' read -r screen args want; do
    what="$screen ${args:-(default)}"
    xvfb "$screen"
    window_manager
    # shellcheck disable=SC2086
    start $args
    own_window
    # The frame, once the window manager has put it around the window.
    wait_until 10 framed || fail "$what: no frame around the window"
    read -r l r t b <<<"$frame"
    [ "$t" -gt 0 ] || fail "$what: the frame has no title bar: $frame"
    # Its place, once the window manager has placed it.
    wait_until 5 placed_at "$want"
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
