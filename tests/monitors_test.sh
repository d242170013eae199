#!/usr/bin/env bash
# The real screensaver daemon on two monitors of one virtual X server (Xvfb
# 1824x768, split by xrandr --setmonitor into 1024x768 at the left and
# 800x768 at the right), with fracshow --root its one module:
#   two       the daemon believes Xinerama and starts two fracshow
#             processes, each in a window of its monitor's size and place
#   names     each window's title property names the picture it draws,
#             "fracshow: SHOW-SEED", a picture of the catalogue (--picture
#             takes it); the first pictures' seeds are 5 * 1024 apart (the
#             right monitor's clock is that far ahead), give or take the
#             second between the two starts
#   pictures  each window shows a framed picture, and the two differ
#   unblank   both end at once (a busy machine is allowed 20 seconds),
#             having said nothing
# Usage: monitors_test.sh PATH_TO_FRACSHOW
set -u

name=monitors_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"
source "$(dirname "$0")/daemon_lib.sh"
for tool in xrandr xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps test)"
done
xvfb 1824x768
# The output's own monitor becomes the left one; the right one has no output.
xrandr --setmonitor left 1024/271x768/203+0+0 screen >/dev/null && xrandr --setmonitor right 800/211x768/203+1024+0 none ||
    fail "xrandr --setmonitor"
[ "$(xrandr --listmonitors | head -n 1)" = "Monitors: 2" ] || fail "two monitors: $(xrandr --listmonitors)"
settings "$tmp/bin/fracshow --root"
start_daemon

# --- two: two processes, in windows of the monitors' sizes
command_ -activate || fail "xscreensaver-command -activate"
wait_modules "$xss" 2
grep -q "believing Xinerama" "$tmp/daemon.log" || fail "two: the daemon does not believe Xinerama"
declare -A at
for p in $fps; do
    w=$(window_of "$p")
    case $(geometry "$w") in
    1024x768+0+0) at[left]=$w ;;
    800x768+1024+0) at[right]=$w ;;
    *) fail "two: module $p draws in window $w of $(geometry "$w"), not one of a monitor" ;;
    esac
done
[ -n "${at[left]:-}" ] && [ -n "${at[right]:-}" ] || fail "two: the modules share a monitor"

# --- names: the first picture's name on each window, read as soon as it is there
title() { xprop -id "$1" WM_NAME 2>/dev/null | sed -n 's/^WM_NAME(STRING) = "fracshow: \(.*\)"$/\1/p'; }
declare -A first
both_named() {
    for m in left right; do
        [ -n "${first[$m]:-}" ] || first[$m]=$(title "${at[$m]}")
    done
    [ -n "${first[left]}" ] && [ -n "${first[right]}" ]
}
wait_until 20 both_named
for m in left right; do
    [[ ${first[$m]:-} =~ ^[a-z_]+-[0-9]{5}$ ]] || fail "names: the $m window's title names no picture: '$(xprop -id "${at[$m]}" WM_NAME)'"
    "$bin" --headless --picture "${first[$m]}" --screenshot "$tmp/$m-picture.png" 2>"$tmp/err" ||
        fail "names: --picture ${first[$m]} does not draw it"
done
seed() { echo $((10#${1##*-})); }
apart=$(( ($(seed "${first[right]}") - $(seed "${first[left]}") + 65536) % 65536 ))
[ "$apart" -ge 5119 ] && [ "$apart" -le 5121 ] ||
    fail "names: the seeds of ${first[left]} (left) and ${first[right]} (right) are $apart apart, not 5120 +- 1"

# --- pictures: both framed, and different; the picture of 640x480 is centred at factor 1
shows_framed "${at[left]}" 1000 "pictures, left"
cp "$tmp/framed.png" "$tmp/left.png"
shows_framed "${at[right]}" 1000 "pictures, right"
cp "$tmp/framed.png" "$tmp/right.png"
"$py" - "$tmp/left.png" "$tmp/right.png" <<'PY' || fail "pictures: the two monitors show the same picture"
import sys
from PIL import Image
def screen(path):
    im = Image.open(path).convert("RGB")
    x, y = (im.width - 640) // 2, (im.height - 480) // 2
    return im.crop((x, y, x + 640, y + 480)).tobytes()
a, b = screen(sys.argv[1]), screen(sys.argv[2])
differ = sum(a[i:i + 3] != b[i:i + 3] for i in range(0, len(a), 3))
sys.exit(0 if differ > 1000 else f"{differ} pixels differ")
PY

# --- unblank: both end
command_ -deactivate || fail "xscreensaver-command -deactivate"
# shellcheck disable=SC2086
gone_within 20 "unblank: fracshow after -deactivate" $fps
grep -q "fracshow: " "$tmp/daemon.log" && fail "unblank: fracshow complained: $(grep "fracshow: " "$tmp/daemon.log")"
command_ -exit

echo "monitors_test: ok"
