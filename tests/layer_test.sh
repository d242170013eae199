#!/usr/bin/env bash
# The layer shell's surfaces (--layer) under a private headless sway
# (sway_lib.sh) with two outputs, HEADLESS-1 of 1280 x 1024 at scale 1 and
# HEADLESS-2 of 800 x 600 at scale 2 (400 x 300 logical pixels):
#   cover       a picture by name covers each output whole at its own pixels,
#               one for one (the scale-2 one sharp), as headless draws it
#   pictures    in the rotation each output's copy draws pictures of its own
#   overlay     above a window; any key ends it with status 0, a pointer
#               moved past a few pixels or a button too, a small move not
#   background  below a window (the window's pixels show on top), input
#               passes through; SIGTERM ends it, and every copy with it
#   outputs     an output added while it runs gets a surface, and a copy;
#               one disabled loses its copy; a scale changed is followed
#   no shell    a compositor without the layer shell: one line naming
#               --fullscreen, status 2; no compositor at all: status 1
# With FRACSHOW_LAYER_SHOTS=DIR the outputs are grabbed into DIR as it goes.
# Usage: layer_test.sh PATH_TO_FRACSHOW
set -u

name=layer_test
bin=$(realpath "$1")
source "$(dirname "$0")/sway_lib.sh"
for tool in virtual_pointer bare_compositor; do
    [ -x "$(dirname "$bin")/$tool" ] || fail "$tool is not built beside the program"
    cp "$(dirname "$bin")/$tool" "$tmp/bin/" && chmod 755 "$tmp/bin/$tool"
done

# --- no shell: before sway, a compositor of no shells
session_argv
"${argv[@]}" "$tmp/bin/bare_compositor" >"$tmp/bare" 2>"$tmp/bare.err" &
bare=$!
track "$bare"
file_appears "$tmp/bare" 50 || fail "no shell: the bare compositor did not start: $(cat "$tmp/bare.err")"
for layer in overlay background; do
    session_argv
    "${argv[@]}" env WAYLAND_DISPLAY="$(head -n 1 "$tmp/bare")" "$tmp/bin/fracshow" --layer $layer >/dev/null 2>"$tmp/err"
    status=$?
    [ $status -eq 2 ] || fail "no shell: --layer $layer exit status $status, expected 2"
    [ "$(wc -l <"$tmp/err")" -eq 1 ] && grep -q "no layer shell.*--fullscreen" "$tmp/err" ||
        fail "no shell: expected one line naming --fullscreen, got: $(cat "$tmp/err")"
done
kill "$bare"
session "$tmp/bin/fracshow" --layer overlay >/dev/null 2>"$tmp/err"
status=$?
[ $status -eq 1 ] && grep -q "WAYLAND_DISPLAY is not set" "$tmp/err" ||
    fail "no compositor: exit status $status, $(cat "$tmp/err")"

sway_start
session swaymsg create_output >/dev/null || fail "cannot create a second output"
session swaymsg output HEADLESS-2 resolution 800x600 scale 2 >/dev/null || fail "cannot set up HEADLESS-2"

# copies: the program's copies (its children), one per output.
copies() { pgrep -c -P "$pid" fracshow; }
# copies_become N WHAT: within 10 seconds the program keeps N copies.
copies_are() {
    [ "$(copies)" -eq "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "$2: the program ended"
    return 1
}
copies_become() { wait_until 10 copies_are "$@" || fail "$2: $(copies) copies, expected $1"; }
# output_shows OUTPUT PNG W H WHAT: within 10 seconds the output, grabbed
# whole, is PNG scaled into W x H (window_compare.py).
output_shows_now() {
    session grim -o "$1" "$tmp/work/grab.png" 2>/dev/null || return 1
    verdict=$("$py" "$here/window_compare.py" "$2" "$tmp/work/grab.png" "$3" "$4") || fail "$5: $verdict"
    [ "$verdict" = ok ]
}
output_shows() {
    verdict="not grabbed"
    wait_until 10 output_shows_now "$@" && return 0
    cp "$tmp/work/grab.png" "$tmp/last-grab.png"
    fail "$5: $verdict"
}
# --- cover: the same picture on both outputs, held, at each output's pixels
picture=leafauto-00017
for size in 1280x1024 800x600; do
    "$bin" --headless --picture $picture --size $size --density auto --screenshot "$tmp/mem-$size.png" ||
        fail "cover: no headless picture at $size"
done
start --layer background --picture $picture --rate max --hold
copies_become 2 "cover"
output_shows HEADLESS-1 "$tmp/mem-1280x1024.png" 1280 1024 "cover: HEADLESS-1"
output_shows HEADLESS-2 "$tmp/mem-800x600.png" 800 600 "cover: HEADLESS-2 at scale 2"
# shots NAME...: with FRACSHOW_LAYER_SHOTS=DIR, the outputs grabbed into
# DIR/NAME-OUTPUT.png, for a person to look at.
shots() {
    [ -n "${FRACSHOW_LAYER_SHOTS:-}" ] || return 0
    for output in "$@"; do
        session grim -o "$output" "$tmp/work/shot.png" && cp "$tmp/work/shot.png" "$FRACSHOW_LAYER_SHOTS/$what-$output.png"
    done
}
what=cover shots HEADLESS-1 HEADLESS-2

# --- outputs: a third output gets a copy and a surface
session swaymsg create_output >/dev/null || fail "outputs: cannot create HEADLESS-3"
copies_become 3 "outputs: HEADLESS-3 added"
covered HEADLESS-3 "outputs: HEADLESS-3"
# HEADLESS-2 at scale 1: its surface becomes 800 x 600 logical pixels, its
# buffer the same pixels, the picture (800 x 600) one for one still.
session swaymsg output HEADLESS-2 scale 1 >/dev/null
output_shows HEADLESS-2 "$tmp/mem-800x600.png" 800 600 "outputs: HEADLESS-2 at scale 1"
session swaymsg output HEADLESS-2 scale 2 >/dev/null
output_shows HEADLESS-2 "$tmp/mem-800x600.png" 800 600 "outputs: HEADLESS-2 at scale 2 again"

# --- background: below a window, which shows on top of it
rm -f "$tmp/work/mem.png"
keeper=$pid
start --clock 1000:100 --turns 1 --hold --scale 1 --screenshot mem.png
screenshot_of "$tmp/work/mem.png"
window_of
shows 640 480 1 "background: the window on top"
what=under-window shots HEADLESS-1
key q
ends_with 0 100 "background: the window"
pid=$keeper
kill -TERM "$pid"
ends_with 143 100 "background: SIGTERM"
[ -z "$(pgrep -f "$tmp/bin/fracshow")" ] || fail "background: copies still run after SIGTERM"
[ -s "$tmp/work/err" ] && fail "background: the program complained: $(head -n 3 "$tmp/work/err")"

# --- outputs removed: sway's headless outputs cannot be disabled, but a
# sway nested in this one, on its Wayland backend, has an output per window
# there, which goes when its window is closed
session_argv
"${argv[@]}" env WLR_BACKENDS=wayland WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$tmp/sway.config" >"$tmp/inner.log" 2>&1 &
inner=$!
track $inner
logs+=("$tmp/inner.log")
outer=("$wayland" "$swaysock")
# inner_answers: the nested sway has its sockets, $wayland and $swaysock, and
# answers on them.
inner_answers() {
    wayland=$(cd "$tmp/run" && find . -maxdepth 1 -type s -name 'wayland-*' ! -name "${outer[0]}" -printf '%f\n' | head -n 1)
    swaysock=$tmp/run/sway-ipc.$(id -u nobody 2>/dev/null || id -u).$inner.sock
    [ -n "$wayland" ] && [ -S "$swaysock" ] && session swaymsg -t get_version >/dev/null 2>&1 && return 0
    kill -0 $inner 2>/dev/null || fail "outputs removed: the nested sway did not start"
    wayland="" swaysock=""
    return 1
}
wait_until 15 inner_answers || fail "outputs removed: the nested sway has no socket"
inner_session=("$wayland" "$swaysock")
start --layer background
copies_become 1 "outputs removed: the nested sway's WL-1"
session swaymsg create_output >/dev/null || fail "outputs removed: cannot create WL-2"
copies_become 2 "outputs removed: WL-2 added"
wayland=${outer[0]} swaysock=${outer[1]}
session swaymsg '[title="WL-2$"] kill' >/dev/null || fail "outputs removed: cannot close WL-2's window"
copies_become 1 "outputs removed: WL-2's window closed"
kill -TERM "$pid"
ends_with 143 100 "outputs removed: SIGTERM"
kill -TERM $inner
wayland=${outer[0]} swaysock=${outer[1]}

# --- pictures: in the rotation each copy draws its own (the three outputs
# of the outer sway)
wayland=${outer[0]} swaysock=${outer[1]}
start --layer background --rate max --turns 1 -v
ends_with 0 300 "pictures: a turn on each output"
mapfile -t names < <(grep -v '^turn ' "$tmp/work/err")
[ ${#names[@]} -eq 3 ] || fail "pictures: expected 3 picture names, got: $(cat "$tmp/work/err")"
[ "$(printf '%s\n' "${names[@]}" | sort -u | wc -l)" -eq 3 ] || fail "pictures: outputs drew the same: ${names[*]}"

# --- overlay: up on every output; a key, a pointer moved, a button end it.
# The pointer, the compositor's own, is there before the overlay (a client
# takes a pointer that comes later only once told of it); it waits for the
# test's lines on a pipe before each step.
rm -f "$tmp/go" && mkfifo "$tmp/go" && chmod 666 "$tmp/go"
for how in key pointer button; do
    case $how in
    pointer) session "$tmp/bin/virtual_pointer" line 2,2 line 30,0 <"$tmp/go" >"$tmp/moved" & ;;
    button) session "$tmp/bin/virtual_pointer" line 1,1 click <"$tmp/go" >"$tmp/moved" & ;;
    esac
    [ $how = key ] || track $!
    [ $how = key ] || exec 3>"$tmp/go"
    start --layer overlay
    copies_become 3 "overlay, $how"
    covered HEADLESS-1 "overlay, $how: HEADLESS-1"
    covered HEADLESS-2 "overlay, $how: HEADLESS-2"
    [ $how = key ] && what=overlay shots HEADLESS-1 HEADLESS-2
    case $how in
    key) key -k Shift_L ;;
    pointer)
        echo go >&3
        # A move it ignores is seen once the compositor has handled it (the
        # pointer says so) and the copies have taken it in: each has been
        # round its loop three times since.
        wait_until 10 in_log '^2,2$' "$tmp/moved" || fail "overlay: the pointer did not move"
        for copy in $(pgrep -P "$pid" fracshow); do
            went_round_from "$copy"
            wait_until 10 went_round "$copy" 3 || fail "overlay: a move of 2 pixels ended it"
        done
        kill -0 "$pid" 2>/dev/null || fail "overlay: a move of 2 pixels ended it"
        echo go >&3 ;;
    button) echo go >&3 ;;
    esac
    ends_with 0 100 "overlay, $how"
    [ $how = key ] || exec 3>&-
    [ -z "$(pgrep -f "$tmp/bin/fracshow")" ] || fail "overlay, $how: copies still run"
done

echo "layer_test: ok"
