#!/usr/bin/env bash
# In a window under a private X server: with --capture, the key s, a typed
# name (the extended keys Alt+A and Shift+Tab left out of it) and Enter save
# the picture, and the rotation goes on until another key;
# the window's title names the running picture; SIGTERM while a name is
# typed (which the window takes as a close request) saves nothing.
# Usage: capture_window_test.sh PATH/TO/fracshow
# Needs Xvfb and xdotool (scripts/install-deps test); a missing tool fails.
set -euo pipefail
prog=$(realpath "$1")
py=/usr/bin/python3
source "$(dirname "$0")/wait_lib.sh"
fail() {
    echo "FAIL: $*" >&2
    [ -s "${work:-/nonexistent}/run.err" ] && { echo "--- fracshow stderr:" >&2; cat "$work/run.err" >&2; }
    exit 1
}
for tool in Xvfb xdotool; do
    command -v "$tool" > /dev/null || fail "$tool is missing: run scripts/install-deps test"
done
"$py" -c 'from PIL import Image' || fail "Pillow is missing: run scripts/install-deps test"

work=$(mktemp -d)
xvfb_pid=
prog_pid=
cleanup() {
    [ -n "$prog_pid" ] && kill "$prog_pid" 2> /dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
    wait 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A command that fails where set -e ends the test says which.
trap 'fail "line $LINENO: $BASH_COMMAND: status $?"' ERR

# The server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
display_given() {
    [ -s "$work/display" ] && return 0
    kill -0 "$xvfb_pid" 2> /dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    return 1
}
wait_until 10 display_given || fail "Xvfb gave no display number"
export DISPLAY=":$(head -n 1 "$work/display")"
export SDL_AUDIODRIVER=dummy
# Sanitizer builds: what SDL's libraries keep until exit is excused (lsan.supp).
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

alive() { kill -0 "$prog_pid" 2> /dev/null; }
ended() { ! alive; }
# named: the window's title names a picture, as it does once its show has begun.
named() { [[ "$(xdotool getwindowname "$wid")" =~ ^fracshow:\ (ofrac|leafauto|zap_auto)-[0-9]{5}$ ]]; }
# Each show sets the title as it begins (the same name too): spy FILE
# writes a line there for every change of the window's WM_NAME, after one
# for the title it finds; sets FILE counts them.
spy() { stdbuf -oL xprop -spy -id "$wid" WM_NAME > "$1" 2> /dev/null & spy_pid=$!; }
sets() { grep -c '^WM_NAME' "$1"; }
sets_beyond() { [ "$(sets "$1")" -gt "$2" ]; }
# window_pixels FILE: the window's pixels, as raw RGB; drawn_on FILE: they
# are no longer those.
window_pixels() { xwd -silent -id "$wid" | convert xwd:- rgb:"$1"; }
drawn_on() { window_pixels "$work/now.rgb" && ! cmp -s "$1" "$work/now.rgb"; }
# typed N: the window (at scale 1, 640 x 480 pixels of the screen) shows a
# capture's line input with N characters typed: the strip at the bottom
# cleared, where the frame's inner (red) line runs, and after the prompt of
# 17 characters of the 8 x 8 font at the strip's top left, 1 pixel in, the
# N-th character typed.
typed() {
    xwd -silent -id "$wid" > "$work/grab.xwd" && convert xwd:"$work/grab.xwd" png:"$work/grab.png" &&
        "$py" - "$work/grab.png" "$1" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
x = 1 + (17 + int(sys.argv[2]) - 1) * 8
sys.exit(0 if im.crop((x, 451, x + 8, 459)).getbbox() and im.crop((4, 476, 636, 477)).getbbox() is None else 1)
PY
}

cd "$work"
"$prog" --capture --scale 1 -v 2> run.err &
prog_pid=$!
wid=$(timeout 20 xdotool search --sync --name '^fracshow' | head -n 1) || fail "no window titled fracshow"
# No window manager here: give the window the input focus ourselves.
xdotool windowfocus --sync "$wid" || xdotool windowfocus "$wid" || true
# The title names the running picture once its show has begun.
wait_until 20 named || fail "the title names no picture: $(xdotool getwindowname "$wid")"
alive || fail "fracshow ended before any key"
spy "$work/titles"
wait_until 20 sets_beyond "$work/titles" 0 || fail "xprop -spy does not spy"
before=$(sets "$work/titles")

# The keys wait in the program's queue: the name may follow s at once.
xdotool key s
# Alt+A and Shift+Tab are extended keys, as on a PC (0, 30 and 0, 15), which
# the name leaves out: not an "a", nor a Tab that would end the name.
xdotool type --delay 30 sh
xdotool key --delay 30 alt+a shift+Tab
xdotool type --delay 30 ot
xdotool key Return
wait_until 20 test -s shot.pcx || fail "no shot.pcx after s, a name with Alt+A and Shift+Tab in it, and Enter: $(ls)"
# The rotation goes on: the next show sets the title, and then draws.  A
# show shows nothing before its framing (iteration 100), and the window is
# updated once a slice (800 iterations at the default pace): once the window
# changes, the show has drawn past where a key still seen as waiting after
# the save would have ended it (its iterations are counted below too).
wait_until 20 sets_beyond "$work/titles" "$before" || fail "the rotation did not go on after the save: $(cat run.err)"
window_pixels "$work/entered.rgb" || fail "cannot grab the window"
wait_until 20 drawn_on "$work/entered.rgb" || fail "the show after the save draws nothing: $(cat run.err)"
alive || fail "the rotation ended after the save"
grep -q '^turn 2 ' run.err && fail "the show after the save ended without a key: $(cat run.err)"
kill "$spy_pid"

xdotool key q
wait_until 20 ended || fail "fracshow did not end on the key q"
status=0
wait "$prog_pid" || status=$?
prog_pid=
[ "$status" = 0 ] || fail "fracshow exited with $status"
# Turn 1 ended by the key s; the turn after it ran and ended by q.
grep -q '^turn 1 .*-> 27' run.err || fail "turn 1 did not end by a key"
# It drew: past the 100 iterations of its warm-up (a key still seen as
# waiting after the save would end it at once).
iterations=$(sed -n 's/^turn 2 .* iterations \([0-9]*\).*/\1/p' run.err)
[ -n "$iterations" ] || fail "no turn after the save"
[ "$iterations" -gt 100 ] || fail "the turn after the save ended at iteration $iterations"

"$py" - shot.pcx <<'PY' || fail "shot.pcx is not the picture with an empty strip"
import sys
from PIL import Image
im = Image.open(sys.argv[1])
assert im.format == 'PCX' and im.mode == 'P' and im.size == (640, 480), (im.format, im.mode, im.size)
px = im.load()
assert all(px[x, y] == 0 for y in range(451, 480) for x in range(1, 639)), 'the strip is not empty'
PY

mkdir cancel && cd cancel
"$prog" --capture --scale 1 -v 2> ../run.err &
prog_pid=$!
wid=$(timeout 20 xdotool search --sync --name '^fracshow' | head -n 1) || fail "no second window"
xdotool windowfocus --sync "$wid" || xdotool windowfocus "$wid" || true
wait_until 20 named || fail "the second title names no picture: $(xdotool getwindowname "$wid")"
xdotool key s
xdotool type --delay 30 half
wait_until 20 typed 4 || fail "the window does not show the name half typed"
kill -TERM "$prog_pid"
wait_until 20 ended || fail "fracshow did not end on SIGTERM while a name was typed"
status=0
wait "$prog_pid" || status=$?
prog_pid=
[ "$status" = 0 ] || fail "fracshow exited with $status after SIGTERM"
[ -z "$(ls -A)" ] || fail "SIGTERM while typing saved: $(ls -A)"
echo "ok"
