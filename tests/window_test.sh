#!/usr/bin/env bash
# The SDL window under a private virtual X server:
#   picture  the window shows the screen pixel for pixel: the largest whole
#            factor that fits the desktop (after a resize, the window),
#            nearest neighbour, centred, the palette's colours; held (--hold)
#            until a key, which ends the program with status 0, after
#            --turns or after the key that ended the rotation
#   keys     codes as a PC keyboard gives them: text with Shift, Backspace,
#            Enter, extended keys as two codes, Ctrl+letter as 1..26, Escape
#            giving no text, each key once (seen through the file names typed
#            for --capture)
#   ending   a key, a close request from the window manager (one the server
#            reads late too), or the window destroyed (xdotool windowclose),
#            ends an endless rotation with status 0, quietly; --scale sets
#            the window size; with its standard error closed it ends as it
#            would with it open
#   fps      -fps: the frame rate's box in the window's corner, over the
#            picture, and not in the screenshot
#   size     --size WxH and --size window (the desktop at full screen)
#   pictures --picture: the title names the picture; a key during the
#            5 seconds a picture stays goes on to the next; a close ends them
#   nowhere  without a display the program says so and exits with status 1
# Usage: window_test.sh PATH_TO_FRACSHOW
set -u

name=window_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"

# A key or a close that is seen ends the program within milliseconds; one
# that is missed leaves it running for ever.  The checks allow 20 s, as
# the machine may be busy with other tests (3 s were once not enough, with
# fourteen other windows and their servers drawing at once).  Keys and
# closes are sent once the title names a picture: its show has begun and
# polls the keyboard.

# 1400 x 1100 fits 1280 x 960 but not 1920 x 1440: the fitting factor is 2.
xvfb 1400x1100

# --- picture: the held window equals the screenshot, scaled by 2 to fit the
# desktop; resized, by 1 in the middle of the window
start --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png"
own_window
screenshot_of "$tmp/mem.png"
shows "$win" 1280 960 "picture"
xdotool windowsize "$win" 1000 900 || fail "cannot resize the window"
shows "$win" 1000 900 "picture, resized"
kill -0 "$pid" 2>/dev/null || fail "picture: --hold did not hold"
keys space
ends_with 0 20 "picture: a key after --hold"

# --- fps: -fps draws the frame rate's box over the picture on the window,
# in the bottom left corner, and the screenshot, the screen's own pixels,
# is the same as without it
cp "$tmp/mem.png" "$tmp/plain.png"
rm -f "$tmp/mem.png"
start -fps --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png"
own_window
screenshot_of "$tmp/mem.png"
cmp -s "$tmp/mem.png" "$tmp/plain.png" || fail "fps: the screenshot differs from the one without -fps"
shows "$win" 1280 960 "fps" fps
keys space
ends_with 0 20 "fps: a key"

# --- picture: the key that ends an endless rotation leaves its last picture
# held too, until the next key
rm -f "$tmp/mem.png"
start --clock 1000:100 --hold --screenshot "$tmp/mem.png"
own_window
picture_title
keys x
screenshot_of "$tmp/mem.png"
shows "$win" 1280 960 "picture, held after the key that ended the rotation"
kill -0 "$pid" 2>/dev/null || fail "picture: --hold did not hold after the key that ended the rotation"
keys space
ends_with 0 20 "picture: a key after the key that ended the rotation"

# --- size: a screen of another size frames its picture to it and is scaled
# the same way (700 x 500 by 2); --size window at full screen draws at the
# desktop's own size, pixel for pixel
png_size() { "$py" -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' "$1"; }
rm -f "$tmp/mem.png"
start --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png" --size 700x500
own_window
screenshot_of "$tmp/mem.png"
[ "$(png_size "$tmp/mem.png")" = 700x500 ] || fail "size: --size 700x500 gave a screen of $(png_size "$tmp/mem.png")"
shows "$win" 1400 1000 "size 700x500"
keys space
ends_with 0 20 "size: a key"
rm -f "$tmp/mem.png"
start --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png" --size window --fullscreen
own_window
screenshot_of "$tmp/mem.png"
[ "$(png_size "$tmp/mem.png")" = 1400x1100 ] || fail "size: --size window gave a screen of $(png_size "$tmp/mem.png")"
shows "$win" 1400 1100 "size window, full screen"
keys space
ends_with 0 20 "size window: a key"

# --- keys: "s" saves, and the file names typed are exactly aBc and ef
#   a Left(0,75) B x Backspace Esc F12(0,134) c Enter
#   d ^H(8) e ^A f ^M(13)
start --clock 1000:100 --capture --scale 1
own_window
picture_title
pcx_files() { (cd "$tmp" && shopt -s nullglob && f=(*.pcx) && echo "${f[*]}"); }
saved() { file_appears "$tmp/$1" 50 || fail "keys: expected $1, found: $(pcx_files)"; }
keys s a Left shift+b x BackSpace Escape F12 c Return
saved aBc.pcx
keys s d ctrl+h e ctrl+a f ctrl+m
saved ef.pcx
kill -0 "$pid" 2>/dev/null || fail "keys: the rotation did not go on after saving"
keys q
ends_with 0 20 "keys: a key after saving"
[ "$(pcx_files)" = "aBc.pcx ef.pcx" ] || fail "keys: expected aBc.pcx ef.pcx, found: $(pcx_files)"

# --- ending: a key ends an endless rotation; --scale 1 makes a 640 x 480 window
start --clock 1000:100 --scale 1 -v
own_window
size=$(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: *//p')
[ "$size" = 640x480 ] || fail "ending: --scale 1 gave a window of $size"
wait_until 20 in_log '^turn 2 ' "$tmp/err" || fail "ending: no second turn"
kill -0 "$pid" 2>/dev/null || fail "ending: the rotation ended by itself"
keys Escape
ends_with 0 20 "ending: a key"

# --- ending: a close request ends it
start --clock 1000:100
own_window
picture_title
close_request
ends_with 0 20 "ending: a close request"

# --- ending: a close request the server reads late (a busy machine; here
# the server is stopped while it is sent) ends it too.  The server drops
# what it has not read of a client already gone, so close_request must not
# end before the server has the request: it waits for the server, stopped
# or not.
start --clock 1000:100
own_window
picture_title
coproc sender { exec "$py" "$tmp/xwin.py" close "$win" wait; }
sender_pid=$sender_PID
track "$sender_pid"
read -r -t 20 -u "${sender[0]}" line && [ "$line" = ready ] || fail "ending: no close request to send"
kill -STOP "$xvfb_pid"
echo go >&"${sender[1]}"
# The sender then waits for the server's answer (in poll), or has ended.
sender_state() { awk '{ print $3 }' "/proc/$sender_pid/stat" 2>/dev/null || echo gone; }
sender_settled() { grep -q poll "/proc/$sender_pid/wchan" 2>/dev/null || [[ $(sender_state) =~ ^(Z|gone)$ ]]; }
wait_until 20 sender_settled
state=$(sender_state)
kill -CONT "$xvfb_pid"
[[ ! $state =~ ^(Z|gone)$ ]] || fail "ending: the close request's sender ended before the server read the request"
wait "$sender_pid" || fail "cannot send WM_DELETE_WINDOW"
ends_with 0 20 "ending: a close request read late"

# --- ending: the window destroyed under it ends it as a close does, without
# Xlib's error report; while drawing, and while holding the last picture
# (which begins as the screenshot is written)
for when in drawing holding; do
    rm -f "$tmp/mem.png"
    if [ $when = drawing ]; then
        start --clock 1000:100
        own_window
        picture_title
    else
        start --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png"
        own_window
        screenshot_of "$tmp/mem.png"
    fi
    xdotool windowclose "$win" || fail "cannot destroy the window"
    ends_with 0 20 "ending: the window destroyed while $when"
    [ -s "$tmp/err" ] && fail "ending: the window destroyed while $when: $(head -n 3 "$tmp/err")"
done

# --- ending: with standard error closed, the -v lines go nowhere, not into the X
# connection that would otherwise take descriptor 2 (the program then stalled
# for good, deaf to SIGTERM)
(cd "$tmp" && exec "$bin" --clock 1000:100 --turns 2 -v 2>&-) &
pid=$!
track "$pid"
ends_with 0 20 "ending: standard error closed"

# --- pictures: the title follows the pictures; a key cuts the first one's stay
# of 5 seconds short, a close request ends them during the second one's
start --picture ofrac-00001,zap_auto-00002,leafauto-00003 --rate max --scale 1 -v
own_window
# Each picture is drawn at once (--rate max); its -v line says it is complete
# and its stay begun.
title_matches '^fracshow: ofrac-00001$'
wait_until 20 in_log '^turn 1 ' "$tmp/err" || fail "pictures: the first picture was not drawn"
keys space
title_matches '^fracshow: zap_auto-00002$'
wait_until 20 in_log '^turn 2 ' "$tmp/err" || fail "pictures: the second picture was not drawn"
close_request
ends_with 0 20 "pictures: a close request"
[ "$(grep -c '^turn' "$tmp/err")" = 2 ] || fail "pictures: expected two turns: $(cat "$tmp/err")"
grep -q '^turn 2 which 3 zap_auto -> 0 ' "$tmp/err" || fail "pictures: the second picture was not drawn whole"

# --- nowhere: no display at all (XDG_RUNTIME_DIR too, or Wayland would find its socket)
timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "$bin" --clock 1000:100 >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -eq 1 ] || fail "nowhere: exit status $status, expected 1"
grep -q "cannot open the graphics screen" "$tmp/err" || fail "nowhere: no message on standard error"

echo "window_test: ok"
