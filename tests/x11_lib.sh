# Shared by the tests under a private virtual X server; sourced, with $name
# (the test's name) and $bin (the program) set.  Besides script_lib.sh's
# $tmp and waits, it starts Xvfb (xvfb WxH) and offers the checks the tests
# have in common.

source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/script_lib.sh"
for tool in Xvfb xdotool xwd convert "$py"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/install-deps test)" >&2; exit 1; }
done

logs=("$tmp"/err "$tmp"/xvfb.log "$tmp"/daemon.log)

# xvfb WxH: a private server of that size, which picks a free display and
# writes its number once it takes clients; exported as DISPLAY, the server's
# pid in $xvfb_pid.
xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    track $xvfb_pid
    for _ in $(seq 100); do
        grep -q '^[0-9]' "$tmp/display" 2>/dev/null && break
        sleep 0.1
    done
    grep -q '^[0-9]' "$tmp/display" || fail "Xvfb did not start"
    DISPLAY=":$(head -n 1 "$tmp/display")"
    export DISPLAY
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER XSCREENSAVER_WINDOW
}

# start ARGS...: runs the program in $tmp, its pid in $pid.
start() {
    (cd "$tmp" && exec "$bin" "$@") >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    track "$pid"
}

# grab WINDOW PNG: the window's pixels (WINDOW root: the whole screen).
grab() {
    local what=(-id "$1")
    [ "$1" = root ] && what=(-root)
    xwd -silent "${what[@]}" >"$tmp/grab.xwd" && convert "xwd:$tmp/grab.xwd" "png:$2"
}

# shows WINDOW W H WHAT: within a few seconds the W x H window shows $tmp/mem.png.
shows() {
    local verdict="not grabbed"
    for _ in $(seq 20); do
        sleep 0.2
        grab "$1" "$tmp/win.png" || continue
        verdict=$("$py" "$here/window_compare.py" "$tmp/mem.png" "$tmp/win.png" "$2" "$3") || fail "$4: $verdict"
        [ "$verdict" = ok ] && return 0
    done
    fail "$4: $verdict"
}
