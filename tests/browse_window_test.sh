#!/usr/bin/env bash
# The viewer (--browse) in the SDL window under a private virtual X server,
# with real key presses:
#   pictures  the title names the picture and its place; s saves NAME.png,
#             the picture as drawn headless, with one line naming the file;
#             -> the next picture, <- the one before, pixel for pixel; f and
#             other keys leave the viewer going; Esc ends it with status 0
#   pause     space holds the picture (the window does not change), space
#             again draws on to the very picture drawn whole, counted once
#             on its -v line; q ends with status 0
#   rotation  the rotation's pictures are catalogue pictures: <- draws the
#             first again as --picture draws it by name (saved with s)
#   stay      --stay: a finished picture stays that long, the next follows,
#             and after the last the program ends with status 0
# Usage: browse_window_test.sh PATH_TO_FRACSHOW
set -u

name=browse_window_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"

xvfb 1400x1100

A=ofrac-56529
B=zap_auto-01000
L=leafauto-00017
for p in $A $B $L; do
    (cd "$tmp" && "$bin" --headless --picture $p --screenshot "$p-whole.png") || fail "cannot draw $p headless"
done

# showing PICTURE WHAT: the 640 x 480 window shows the picture drawn whole.
showing() {
    cp "$tmp/$1-whole.png" "$tmp/mem.png"
    shows "$win" 640 480 "$2"
}

# --- pictures ----------------------------------------------------------------
start --browse --picture $A,$B --scale 1 --rate 1000000 --stay 600 -v
own_window
title_matches "^$A \(1 of 2\) - fracshow$"
showing $A "the first picture"
keys s
file_appears "$tmp/$A.png" || fail "s saved no $A.png"
"$py" - "$tmp/$A.png" "$tmp/$A-whole.png" <<'PY' || fail "$A.png is not the picture"
import sys
from PIL import Image
saved, whole = Image.open(sys.argv[1]), Image.open(sys.argv[2])
assert saved.mode == "P" and saved.size == (640, 480), (saved.mode, saved.size)
assert saved.tobytes() == whole.tobytes(), "other pixels"
assert saved.info.get("Title") == "ofrac-56529", saved.info
PY
grep -qx "fracshow: saved $A.png" "$tmp/err" || fail "no line names the saved file"
keys Right
title_matches "^$B \(2 of 2\) - fracshow$"
showing $B "-> the next picture"
# x does nothing: the s after it saves the same picture.
keys x s
wait_until 20 in_log "^fracshow: saved $B.png$" "$tmp/err" || fail "x left no viewer to save $B.png"
title_matches "^$B \(2 of 2\) - fracshow$"
keys Left
title_matches "^$A \(1 of 2\) - fracshow$"
showing $A "<- the first picture again"
keys Prior # nothing before the first
keys Next
title_matches "^$B \(2 of 2\) - fracshow$"
keys Prior
title_matches "^$A \(1 of 2\) - fracshow$"
# Full screen is the window manager's to give: f asks for it, f again gives
# it back.  (There is no window manager here to grant it, so the window's
# pixels are not compared after this; browse_fullscreen_test.sh has one.)
"$py" "$tmp/xwin.py" fullscreen-requests "$win" >"$tmp/wm.log" &
wm=$!
track $wm
file_appears "$tmp/wm.log" 50 || fail "the window manager's stand-in did not start"
keys f
wait_until 20 in_log add "$tmp/wm.log" || fail "f asked for no full screen"
keys f
wait_until 20 in_log remove "$tmp/wm.log" || fail "f again did not give full screen back"
kill $wm
title_matches "^$A \(1 of 2\) - fracshow$"
keys Escape
ends_with 0 20 "Esc"

# --- pause -------------------------------------------------------------------
# 200000 iterations at 80000 a second: 2.5 s to draw.  Space once some of it
# shows (the frame alone lights some 4500 pixels).
start --browse --picture $L --scale 1 --rate 80000 --stay 600 -v
own_window
title_matches "^$L \(1 of 1\) - fracshow$"
wait_until 20 lit_beyond "$win" 8000 || fail "the picture does not show"
keys space
# The viewer saw the key: its title says so.
title_matches "^$L \(1 of 1, paused\) - fracshow$"
# Then the window stays the same: drawing, it changes at every present
# (at least 5 a second), so two grabs the same with the program twice
# round its loop between them (holding, it waits half a second at a time)
# show it held.  The first pair may take in the one present of what was
# drawn before the hold, so pairs are tried until the deadline.  And it is
# not yet the picture drawn whole.
same_after() {
    grab "$win" "$tmp/held1.png" || fail "cannot grab the window"
    went_round_from "$pid"
    wait_until 10 went_round "$pid" 2 || fail "the program does not go round its loop"
    grab "$win" "$tmp/held2.png" || fail "cannot grab the window"
    cmp -s <(convert "$tmp/held1.png" rgb:-) <(convert "$tmp/held2.png" rgb:-)
}
wait_until 10 same_after || fail "the window changed while the picture was held"
"$py" - "$tmp/held2.png" "$tmp/$L-whole.png" <<'PY' || fail "the picture was finished before the hold: nothing to test"
import sys
from PIL import Image
a, whole = (Image.open(f).convert("RGB") for f in sys.argv[1:3])
assert a.tobytes() != whole.tobytes()
PY
keys space
# Drawing on first goes unseen through the picture up to where it was held:
# a moment, or more on a busy machine or under the sanitizers.
drawn_on_held() {
    grab "$win" "$tmp/resumed.png" || fail "cannot grab the window"
    "$py" - "$tmp/held2.png" "$tmp/resumed.png" <<'PY'
import sys
from PIL import Image
held, resumed = (Image.open(f).convert("L").tobytes() for f in sys.argv[1:3])
lost = sum(1 for h, r in zip(held, resumed) if h and not r)
sys.exit(f"{lost} pixels of the held picture went dark: it started again" if lost else 0 if held != resumed else 3)
PY
    status=$?
    [ $status = 3 ] && return 1
    [ $status = 0 ] || fail "space again did not draw on from the held picture"
}
wait_until 20 drawn_on_held || fail "space again did not draw on from the held picture: nothing was drawn after the hold in 20 s"
showing $L "space again: drawn on to the picture drawn whole"
grep -q "^turn 1 which 5 leafauto -> 0 runs 1 iterations 199999$" "$tmp/err" || fail "the -v line does not count the picture once"
keys q
ends_with 0 20 "q"

# --- rotation ----------------------------------------------------------------
# Its pictures may be plain ones: the saved file is compared, not the window.
start --browse --scale 1 --rate 1000000 --stay 600 -v
own_window
title_matches '^((ofrac|leafauto|zap_auto)-[0-9]{5}) \(1 of 1\) - fracshow$'
first=${BASH_REMATCH[1]}
keys Right
title_matches '\(2 of 2\) - fracshow$'
keys Left
title_matches "^$first \(1 of 2\) - fracshow$"
wait_until 20 in_log '^turn 3 .* -> 0 ' "$tmp/err" || fail "the first picture seen again was not finished"
keys s
file_appears "$tmp/$first.png" || fail "s saved no $first.png"
(cd "$tmp" && "$bin" --headless --picture $first --screenshot "$first-whole.png") || fail "cannot draw $first headless"
"$py" - "$tmp/$first.png" "$tmp/$first-whole.png" <<'PY' || fail "<- in the rotation: $first is not the picture drawn by name"
import sys
from PIL import Image
saved, whole = Image.open(sys.argv[1]), Image.open(sys.argv[2])
assert saved.size == whole.size and saved.tobytes() == whole.tobytes(), "other pixels"
PY
keys q
ends_with 0 20 "q in the rotation"

# --- stay --------------------------------------------------------------------
start --browse --picture $A,$B --scale 1 --rate 1000000 --stay 1
own_window
title_matches "^$A \(1 of 2\) - fracshow$"
title_matches "^$B \(2 of 2\) - fracshow$"
ends_with 0 20 "after the last picture's stay"
echo "ok"
