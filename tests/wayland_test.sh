#!/usr/bin/env bash
# The SDL window under Wayland: a private headless sway (sway_lib.sh), the
# program its client, with no X server to fall back on:
#   picture     the held window shows the screen pixel for pixel, scaled by
#               the largest whole factor that fits the output (1280 x 1024:
#               by 2), nearest neighbour; a key ends it with status 0, a
#               Shift alone does not (the idle test's activity)
#   scale 2     on an output of scale 2 the window has the output's logical
#               size and shows each of the screen's pixels as a sharp block
#               of the drawable's pixels, also with SDL_RENDER_SCALE_QUALITY
#               asking for a blur
#   full screen --fullscreen --size window draws at the output's own pixels,
#               one for one at scale 1; at scale 2 at its logical ones, each
#               a sharp 2 x 2 block
# Usage: wayland_test.sh PATH_TO_FRACSHOW
set -u

name=wayland_test
bin=$(realpath "$1")
source "$(dirname "$0")/sway_lib.sh"
sway_start

png_size() { "$py" -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' "$1"; }

# held [VAR=VALUE...] [ARGS...]: the program holding a deterministic picture,
# its screenshot in $tmp/work/mem.png, and its window on the output.
held() {
    rm -f "$tmp/work/mem.png"
    start "$@" --clock 1000:100 --turns 1 --hold --screenshot mem.png
    screenshot_of "$tmp/work/mem.png"
    window_of
}

# --- picture: 1280 x 960 on the 1280 x 1024 output; a key ends it
held
shows 1280 960 1 "picture"
kill -0 "$pid" 2>/dev/null || fail "picture: --hold did not hold"
key -k Shift_L
# That a Shift does not end it is seen once it has taken the key in: the
# program wakes for it at once, and has been round its loop three times
# since.
went_round_from "$pid"
wait_until 10 went_round "$pid" 3 || fail "picture: a Shift alone ended the program"
key q
ends_with 0 20 "picture: a key after --hold"
[ -s "$tmp/work/err" ] && fail "picture: the program complained: $(head -n 3 "$tmp/work/err")"

# --- scale 2: the output is 640 x 512 logical pixels, where the factor that
# fits is 1; the 640 x 480 window is 1280 x 960 of the output's pixels
output_scale 2
for quality in "" linear; do
    what="scale 2${quality:+, SDL_RENDER_SCALE_QUALITY=$quality}"
    held ${quality:+SDL_RENDER_SCALE_QUALITY=$quality}
    shows 640 480 2 "$what"
    key q
    ends_with 0 20 "$what: a key"
done

# --- full screen: the screen takes the output's size
for scale in 1 2; do
    output_scale $scale
    size=$((1280 / scale))x$((1024 / scale))
    held --fullscreen --size window
    [ "$(png_size "$tmp/work/mem.png")" = "$size" ] ||
        fail "full screen at scale $scale: --size window gave a screen of $(png_size "$tmp/work/mem.png"), expected $size"
    shows $((1280 / scale)) $((1024 / scale)) $scale "full screen at scale $scale"
    key q
    ends_with 0 20 "full screen at scale $scale: a key"
done

echo "wayland_test: ok"
