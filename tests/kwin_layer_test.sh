#!/usr/bin/env bash
# The layer shell's surfaces (--layer) under a second compositor: KWin's
# virtual backend (kwin_wayland --virtual, drawing into memory) with two
# outputs of 1280 x 1024.  KWin offers no screen copy to clients, so the
# surfaces are seen through the program's own files: a turn on each output
# recorded at the size the compositor gave its surface.
#   background  a copy per output, each surface the output's size, each
#               output's picture its own; the program ends after its turns
#   overlay     the same above the windows; SIGTERM ends a running one and
#               both its copies
# Usage: kwin_layer_test.sh PATH_TO_FRACSHOW
set -u

name=kwin_layer_test
bin=$(realpath "$1")
source "$(dirname "$0")/script_lib.sh"
command -v kwin_wayland >/dev/null || { echo "$name: kwin_wayland is missing (scripts/install-deps test)" >&2; exit 1; }
chmod 755 "$tmp"
logs=("$tmp/work/err" "$tmp/kwin.log")
# The installed kwin_wayland carries a file capability (to raise its own
# priority) that a container's bounding set may refuse to grant at exec: a
# copy of it has none.
session_user kwin_wayland

(cd "$tmp/home" && exec env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=offscreen env -u WAYLAND_DISPLAY \
    HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" "${as_user[@]}" "$tmp/bin/kwin_wayland" --virtual --output-count 2 \
    --width 1280 --height 1024 --socket kwin-test --no-lockscreen --no-global-shortcuts --no-kactivities) \
    >"$tmp/kwin.log" 2>&1 &
kwin=$!
track $kwin
kwin_up() { [ -S "$tmp/run/kwin-test" ] || ! kill -0 $kwin 2>/dev/null; }
wait_until 15 kwin_up
if [ ! -S "$tmp/run/kwin-test" ]; then
    [ "${CI:-}" = true ] && fail "KWin did not start"
    echo "$name: SKIP: KWin cannot start here: $(tail -n 3 "$tmp/kwin.log" | tr '\n' ' ')" >&2
    exit 77
fi

# start ARGS...: the program in the session, in $tmp/work, its pid in $pid.
start() {
    (cd "$tmp/work" && exec env -u DISPLAY HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" WAYLAND_DISPLAY=kwin-test \
        "${as_user[@]}" "$tmp/bin/fracshow" "$@") >"$tmp/work/out" 2>"$tmp/work/err" &
    pid=$!
    track $pid
}
# recorded LAYER: a turn on each output, recorded, at the output's size and
# of pictures of its own.
recorded() {
    rm -rf "$tmp/work/rec-$1"
    start --layer "$1" --rate max --turns 1 --record "rec-$1"
    ends_with 0 300 "$1: a turn on each output"
    mapfile -t files < <(cd "$tmp/work/rec-$1" 2>/dev/null && ls)
    [ ${#files[@]} -eq 2 ] || fail "$1: expected a picture from each of 2 outputs, got: ${files[*]}"
    [ "${files[0]#*-}" != "${files[1]#*-}" ] || fail "$1: the outputs drew the same picture: ${files[*]}"
    for f in "${files[@]}"; do
        size=$("$py" -c 'import sys; from PIL import Image; print("%dx%d" % Image.open(sys.argv[1]).size)' "$tmp/work/rec-$1/$f")
        [ "$size" = 1280x1024 ] || fail "$1: $f is $size, not the output's 1280x1024"
    done
    [ -s "$tmp/work/err" ] && fail "$1: the program complained: $(head -n 3 "$tmp/work/err")"
}

# --- background and overlay: their surfaces, and each output's pictures
recorded background
recorded overlay

# --- overlay: running on both outputs until SIGTERM
start --layer overlay
two_copies() {
    [ "$(pgrep -c -P "$pid" fracshow)" -eq 2 ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "overlay: the program ended: $(head -n 3 "$tmp/work/err")"
    return 1
}
wait_until 10 two_copies || fail "overlay: no copy on each output"
kill -TERM "$pid"
ends_with 143 100 "overlay: SIGTERM"
[ -z "$(pgrep -f "$tmp/bin/fracshow")" ] || fail "overlay: copies still run after SIGTERM"

echo "kwin_layer_test: ok"
