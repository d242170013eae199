#!/usr/bin/env bash
# Someone else's window, under a private virtual X server (the preview of a
# settings dialog, the root window):
#   preview  -window-id draws into a window made here: it shows the screen
#            scaled by the largest whole factor that fits, centred on black,
#            and follows a resize; the program makes no window of its own;
#            so too in a window with a backing store (as a screensaver
#            daemon's), where the program sends its changes otherwise; it
#            loads the X11 window's module and Xlib, and no SDL
#   fps      -fps: the frame rate's box in the window's corner, over the
#            picture, and not in the screenshot
#   size     with --size window the screen is the window's size, drawn
#            pixel for pixel, and after a resize the next show takes the new one
#   root     --root without XSCREENSAVER_WINDOW draws on the root window
#   stopping keys never end it; SIGINT and SIGHUP end it at once with
#            status 0, SIGTERM by that signal, quietly, shared memory freed;
#            the window destroyed ends it with status 0, quietly; with its
#            standard error closed it ends as it would with it open
#   frozen   with the X server stopped, a stop signal still ends it within
#            2 seconds, by that signal and with one line, leaving no file
#            but whole ones; once the server goes on, no shared memory is left
#   errors   a window that does not exist, an input-only window,
#            XSCREENSAVER_WINDOW not a window id: one line, status 1; --root with --fullscreen or --headless,
#            two modes at once, a bad id: one line, status 2
# Usage: foreign_window_test.sh PATH_TO_FRACSHOW
set -u

name=foreign_window_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"
xvfb 1400x1100

# quiet WHAT: nothing on standard error.
quiet() { [ -s "$tmp/err" ] && fail "$1: $(head -n 3 "$tmp/err")"; true; }

# freed WHAT: no shared memory the program made is left.
none_left() { ! ipcs -m -p | awk -v p="$pid" '$3 == p { found = 1 } END { exit !found }'; }
freed() { none_left || fail "$1: shared memory left behind"; }

# unread_by_server: bytes the program sent wait unread in the X server's
# socket (which a stopped server leaves there).
unread_by_server() { ss -xHp 2>/dev/null | awk -v p="pid=$xvfb_pid," 'index($0, p) && $3 > 0 { f = 1 } END { exit !f }'; }

# drawing: waits for the program to name its picture in the window's title
# property: its show has begun.
named() { xprop -id "$wid" WM_NAME 2>/dev/null | grep -qE '^WM_NAME\(STRING\) = "fracshow: [a-z_]+-[0-9]{5}"$'; }
drawing() { wait_until 20 named || fail "no picture named in the title: $(xprop -id "$wid" WM_NAME 2>&1)"; }

# turns N: waits for N -v lines more than there were when turns_from was
# called: so many turns ended since.
turn_lines() { grep -c '^turn ' "$tmp/err"; }
turns_from() { turns0=$(turn_lines); }
turns_past() { [ "$(turn_lines)" -ge $((turns0 + $1)) ]; }
turns() { wait_until 20 turns_past "$1" || fail "$1 turns did not end: $(tail -n 3 "$tmp/err")"; }

# --- preview: the held picture, factor 1 and then 2; no window of its own
make_window 700 500
before=$(children)
start -window-id "$wid" --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png"
screenshot_of "$tmp/mem.png"
shows "$wid" 700 500 "preview"
xdotool windowsize "$wid" 1300 1000 || fail "cannot resize the window"
shows "$wid" 1300 1000 "preview, resized"
[ "$(children)" = "$before" ] || fail "preview: the program made a window of its own"
maps=$(grep -oE '[^/ ]+\.so[.0-9]*$' "/proc/$pid/maps" | sort -u | tr '\n' ' ')
[[ $maps == *fracshow-display-x11.so* && $maps == *libX11.so* ]] || fail "preview: the X11 module or Xlib is not loaded: $maps"
[[ $maps == *libSDL2* || $maps == *fracshow-display-sdl* ]] && fail "preview: SDL is loaded for someone else's window: $maps"

# --- stopping: keys never end it; SIGHUP while it holds the picture.  That
# the keys end nothing is seen once it has taken them in: the program wakes
# for them at once, and has been round its loop three times since.
xdotool windowfocus --sync "$wid" && xdotool key --delay 20 space Escape q Return
went_round_from "$pid"
wait_until 10 went_round "$pid" 3 || fail "stopping: a key ended it"
kill -HUP "$pid"
ends_with 0 20 "stopping: SIGHUP while holding"
quiet "stopping: SIGHUP"
freed "stopping: SIGHUP"

# ... and while drawing: SIGINT with status 0, SIGTERM by the signal (143)
for sig in INT:0 TERM:143; do
    start --window-id "$wid" --clock 1000:100
    drawing
    kill -"${sig%:*}" "$pid"
    ends_with "${sig#*:}" 20 "stopping: SIG${sig%:*} while drawing"
    quiet "stopping: SIG${sig%:*}"
    freed "stopping: SIG${sig%:*}"
done

# ... and the window destroyed
start --window-id "$wid" --clock 1000:100
drawing
kill "$helper"
ends_with 0 20 "stopping: the window destroyed"
quiet "stopping: the window destroyed"

# --- preview in a window with a backing store: the changes sent in fewer, larger boxes
make_window 1300 1000 backing
rm -f "$tmp/mem.png"
start -window-id "$wid" --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png"
screenshot_of "$tmp/mem.png"
shows "$wid" 1300 1000 "preview with a backing store"
kill -INT "$pid"
ends_with 0 20 "preview with a backing store"
kill "$helper" # its window would cover the root's picture

# --- fps: the frame rate's box over the picture on the window, not in the screenshot
make_window 1300 1000
cp "$tmp/mem.png" "$tmp/plain.png"
rm -f "$tmp/mem.png"
start -window-id "$wid" -fps --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png"
screenshot_of "$tmp/mem.png"
cmp -s "$tmp/mem.png" "$tmp/plain.png" || fail "fps: the screenshot differs from the one without -fps"
shows "$wid" 1300 1000 "fps" fps
kill -INT "$pid"
ends_with 0 20 "fps: SIGINT"
kill "$helper"

# --- size: the screen is the window's, and follows it at the next show
make_window 300 200
rm -f "$tmp/mem.png"
start --window-id "$wid" --size window --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png"
screenshot_of "$tmp/mem.png"
"$py" -c "import sys; from PIL import Image; s = Image.open(sys.argv[1]).size; sys.exit(s != (300, 200) and f'screen {s}')" \
    "$tmp/mem.png" || fail "size: the screen is not the window's 300x200"
shows "$wid" 300 200 "size"
kill -INT "$pid"
ends_with 0 20 "size: SIGINT"
rm -f "$tmp/mem.png"
start --window-id "$wid" --size window --clock 1000:100 --screenshot "$tmp/mem.png" -v
drawing
xdotool windowsize --sync "$wid" 400 240 || fail "cannot resize the window"
# The turn under way when the resize came may keep the old size; the one
# after it began after the resize.  Two ended turns, and the screen drawn
# on at the stop is that one's or a later one's.
turns_from
turns 2
kill -INT "$pid"
ends_with 0 20 "size: SIGINT after a resize"
screenshot_of "$tmp/mem.png"
"$py" -c "import sys; from PIL import Image; s = Image.open(sys.argv[1]).size; sys.exit(s != (400, 240) and f'screen {s}')" \
    "$tmp/mem.png" || fail "size: after the resize the screen is not 400x240"
kill "$helper"

# --- root: the root window, 1400 x 1100, shows the screen scaled by 2
rm -f "$tmp/mem.png"
start --root --clock 1000:100 --turns 1 --hold --screenshot "$tmp/mem.png"
screenshot_of "$tmp/mem.png"
shows root 1400 1100 "root"
kill -INT "$pid"
ends_with 0 20 "root: SIGINT"

# --- stopping: with standard error closed, the -v lines go nowhere, not into the X
# connection that would otherwise take descriptor 2 (the program then stalled
# for good, deaf to SIGTERM)
make_window 300 200
for mode in "-window-id $wid" --root; do
    # shellcheck disable=SC2086
    (cd "$tmp" && exec "$bin" $mode --clock 1000:100 --turns 2 -v 2>&-) &
    pid=$!
    track "$pid"
    ends_with 0 20 "stopping: $mode with standard error closed"
done
kill "$helper"

# --- frozen: the server stops (SIGSTOP) while the program draws and records
for sig in TERM:143 INT:130; do
    rm -rf "$tmp/rec"
    start --root --clock 1000:100 --record "$tmp/rec"
    wait_until 20 compgen -G "$tmp/rec/000002-*.png" >/dev/null
    kill -STOP "$xvfb_pid"
    # The program presents at least 5 times a second: soon a request of
    # its waits unread in the stopped server's socket.
    wait_until 5 unread_by_server || fail "frozen: the program sent the stopped server nothing"
    kill -"${sig%:*}" "$pid"
    ends_with "${sig#*:}" 2 "frozen: SIG${sig%:*} with the X server stopped"
    kill -CONT "$xvfb_pid"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] || fail "frozen: SIG${sig%:*}: expected one line: $(cat "$tmp/err")"
    compgen -G "$tmp/rec/000002-*.png" >/dev/null || fail "frozen: SIG${sig%:*}: nothing recorded before the stop"
    ls -A "$tmp/rec" | grep -qv '^[0-9]\{6\}-[a-z_]*-[0-9]\{5\}\.png$' && fail "frozen: left behind: $(ls -A "$tmp/rec")"
    "$py" -c "import sys; from PIL import Image; [Image.open(f).load() for f in sys.argv[1:]]" "$tmp/rec"/*.png ||
        fail "frozen: SIG${sig%:*}: a recorded file is not whole"
    wait_until 2 none_left
    freed "frozen: SIG${sig%:*}, once the server goes on"
done

# --- errors: one line each, with its status
# expect STATUS WHAT ARGS...: the program ends at once with STATUS and one line on stderr.
expect() {
    local want=$1 what=$2 status lines
    shift 2
    timeout 10 "$@" >"$tmp/out" 2>"$tmp/err"
    status=$?
    lines=$(wc -l <"$tmp/err")
    [ "$status" -eq "$want" ] || fail "errors: $what: exit status $status, expected $want"
    [ "$lines" -eq 1 ] || fail "errors: $what: $lines lines on stderr, expected 1: $(cat "$tmp/err")"
}
expect 1 "a window that does not exist" "$bin" --window-id 0x3ffffe --clock 1000:100
grep -q 0x3ffffe "$tmp/err" || fail "errors: the message does not name the window: $(cat "$tmp/err")"
make_window 200 100 inputonly
expect 1 "an input-only window" "$bin" --window-id "$wid" --clock 1000:100
grep -q "$(printf '0x%x' "$wid")" "$tmp/err" || fail "errors: the message does not name the window: $(cat "$tmp/err")"
kill "$helper"
expect 1 "XSCREENSAVER_WINDOW garbage" env XSCREENSAVER_WINDOW=0xnonsense "$bin" -root
grep -q XSCREENSAVER_WINDOW "$tmp/err" || fail "errors: the message does not name XSCREENSAVER_WINDOW: $(cat "$tmp/err")"
expect 2 "--root --fullscreen" "$bin" --root --fullscreen
expect 2 "-root --headless" "$bin" -root --headless --turns 1
expect 2 "--root --window" "$bin" --root -window
expect 2 "a window id that is no number" "$bin" --window-id 12ab
expect 2 "window id 0" "$bin" -window-id 0

echo "foreign_window_test: ok"
