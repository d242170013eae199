#!/usr/bin/env bash
# The viewer's f (--browse) as a user sees it: under a real window manager
# (openbox) on a private virtual X server of 1400 x 1100, with real key
# presses, while a picture is being drawn:
#   f         the window covers the whole screen, the picture scaled by 2 and
#             centred on black, as drawn so far, and drawing on
#   f again   the window has its size and place back, the picture at 1:1 as
#             drawn so far, and drawing on
#   whole     f once more: the picture drawn whole fills the screen as above;
#             f, and the window shows it at 1:1
#   answers   -> the next picture, q ends with status 0
# Without openbox the test is skipped (status 77), except under CI, where
# it fails.
# Usage: browse_fullscreen_test.sh PATH_TO_FRACSHOW
set -u

name=browse_fullscreen_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"
need_openbox

xvfb 1400x1100
screen=1400x1100+0+0
window_manager

L=leafauto-00017
A=ofrac-56529
(cd "$tmp" && "$bin" --headless --picture $L --screenshot "$L-whole.png") || fail "cannot draw $L headless"

# The picture in a grab of the window or the screen: drawn.py OLD NEW checks
# that both show the 640 x 480 picture scaled by the largest whole factor
# that fits, nearest neighbour, centred on black, and that NEW is OLD drawn
# on: every pixel lit in OLD still lit, and more of them.  Prints "ok" or
# what is wrong.
cat >"$tmp/drawn.py" <<'PY'
import sys
from PIL import Image

def picture(path):
    win = Image.open(path).convert("RGB")
    w, h = win.size
    f = max(1, min(w // 640, h // 480))
    ox, oy = (w - 640 * f) // 2, (h - 480 * f) // 2
    shown = win.crop((ox, oy, ox + 640 * f, oy + 480 * f))
    small = shown.resize((640, 480), Image.NEAREST)
    if small.resize(shown.size, Image.NEAREST).tobytes() != shown.tobytes():
        sys.exit(print(f"{path}: not the picture scaled by {f}"))
    border = win.copy()
    border.paste((0, 0, 0), (ox, oy, ox + 640 * f, oy + 480 * f))
    if border.getbbox() is not None:
        sys.exit(print(f"{path}: not black around the picture scaled by {f} at ({ox}, {oy})"))
    return small.convert("L").tobytes()

old, new = picture(sys.argv[1]), picture(sys.argv[2])
lost = sum(1 for o, n in zip(old, new) if o and not n)
lit_old, lit_new = sum(1 for o in old if o), sum(1 for n in new if n)
if lost:
    print(f"{lost} of the {lit_old} pixels lit went dark")
elif lit_new <= lit_old:
    print(f"nothing drawn on: {lit_old} pixels lit, then {lit_new}")
else:
    print("ok")
PY

# placed GEOMETRY WHAT: within 20 s the window is at GEOMETRY (WxH+X+Y).
at_geometry() { [ "$(geometry "$win")" = "$1" ]; }
placed() { wait_until 20 at_geometry "$1" || fail "$2: the window is at $(geometry "$win"), expected $1"; }

# drawn_on OLD WINDOW NEW WHAT: within 20 s a grab of WINDOW (into NEW)
# shows the picture of the grab OLD drawn on.
drawn_now() { grab "$2" "$3" && verdict=$("$py" "$tmp/drawn.py" "$1" "$3") && [ "$verdict" = ok ]; }
drawn_on() {
    verdict="not grabbed"
    wait_until 20 drawn_now "$1" "$2" "$3" || fail "$4: $verdict"
}

# 200000 iterations at 40000 a second: 5 s to draw, while f, f again and
# their checks take a second or two.
start --browse --picture $L,$A --scale 1 --rate 40000 --stay 600 -v
own_window
title_matches "^$L \(1 of 2\) - fracshow$"
window=$(geometry "$win")
[[ $window == 640x480+* ]] || fail "the window is at $window, expected 640 x 480"
[ "$window" != $screen ] || fail "the window covers the screen before f"
# Some of the picture shows (the frame alone lights some 4500 pixels).
wait_until 20 lit_beyond "$win" 8000 || fail "the picture does not show"
cp "$tmp/lit.png" "$tmp/window1.png"

# --- f -----------------------------------------------------------------------
keys f
placed $screen "f"
drawn_on "$tmp/window1.png" root "$tmp/full1.png" "f: the screen"
drawn_on "$tmp/full1.png" root "$tmp/full2.png" "f: the screen, drawing on"

# --- f again -----------------------------------------------------------------
keys f
placed "$window" "f again"
drawn_on "$tmp/full2.png" "$win" "$tmp/window2.png" "f again: the window"
drawn_on "$tmp/window2.png" "$win" "$tmp/window3.png" "f again: the window, drawing on"

# --- whole -------------------------------------------------------------------
keys f
placed $screen "f once more"
wait_until 20 in_log "^turn 1 " "$tmp/err"
grep -q "^turn 1 .* iterations 199999$" "$tmp/err" || fail "the picture was not drawn whole, counted once"
cp "$tmp/$L-whole.png" "$tmp/mem.png"
shows root 1400 1100 "full screen: the picture drawn whole"
keys f
placed "$window" "f after the whole picture"
shows "$win" 640 480 "the window again: the picture drawn whole"

# --- answers -----------------------------------------------------------------
keys Right
title_matches "^$A \(2 of 2\) - fracshow$"
keys q
ends_with 0 20 "q"
echo "ok"
