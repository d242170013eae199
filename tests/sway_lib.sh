# Shared by the tests under a private headless sway (a Wayland compositor
# drawing into memory); sourced, with $name (the test's name) and $bin (the
# program) set.  Besides script_lib.sh's $tmp and waits, it starts sway
# (sway_start) and offers the checks the tests have in common.
#
# sway refuses to run as root: as root, sway and everything that talks to it
# (the program, grim, wtype, swaymsg, swayidle) run as nobody, with a session
# of their own: XDG_RUNTIME_DIR a folder of that user's, mode 0700, and no
# DISPLAY, so that nothing reaches an X server.  When sway cannot start at
# all the test is skipped (status 77), except under CI, where it fails.

source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/script_lib.sh"
for tool in sway swaymsg grim wtype setpriv "$py"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/install-deps test)" >&2; exit 1; }
done
chmod 755 "$tmp"
logs=("$tmp"/work/err "$tmp"/sway.log "$tmp"/idle.log)

# Sanitizer builds: no leak check here.  SDL's Wayland driver draws through
# the GL libraries it loads, and unloads them before the check, which can no
# longer tell their allocations from the program's; the program's own code
# is the same as under X11, whose tests check it.
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

session_user
wayland="" swaysock=""

# session CMD...: runs CMD as the session's user, in the session.  The
# variables the program reads from its caller's environment are cleared.
# Before sway runs there is no session to name (sway takes even an empty
# SWAYSOCK for its socket's path).
session_argv() {
    argv=(env -u DISPLAY -u SDL_VIDEODRIVER -u XSCREENSAVER_WINDOW -u SDL_RENDER_SCALE_QUALITY
        -u WAYLAND_DISPLAY -u SWAYSOCK HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run")
    [ -n "$wayland" ] && argv+=(WAYLAND_DISPLAY="$wayland" SWAYSOCK="$swaysock")
    argv+=("${as_user[@]}")
}
session() {
    session_argv
    "${argv[@]}" "$@"
}

# sway_answers: sway's sockets are there and its IPC answers (then set in
# $wayland and $swaysock); gives up at once if sway ended.
sway_answers() {
    local socket ipc
    socket=$(cd "$tmp/run" && find . -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
    ipc=$(find "$tmp/run" -maxdepth 1 -type s -name 'sway-ipc.*' | head -n 1)
    if [ -n "$socket" ] && [ -n "$ipc" ]; then
        wayland=$socket swaysock=$ipc
        session swaymsg -t get_version >/dev/null 2>&1 && return 0
        wayland="" swaysock=""
    fi
    kill -0 "$sway_pid" 2>/dev/null || return 0 # the caller sees no $wayland
    return 1
}

# sway_start [CONFIG_LINE...]: starts sway on one headless output of
# 1280 x 1024 at scale 1, with no bar and no borders, the program's windows
# floating (at the size they ask for, centred), and the lines given; waits
# for its Wayland socket and its IPC, and sets $wayland and $swaysock.
sway_start() {
    {
        echo "xwayland disable"
        echo "output HEADLESS-1 resolution 1280x1024 scale 1"
        echo "default_border none"
        echo "default_floating_border none"
        echo 'for_window [app_id="^fracshow$"] floating enable'
        printf '%s\n' "$@"
    } >"$tmp/sway.config"
    chmod 644 "$tmp/sway.config"
    session_argv
    "${argv[@]}" env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$tmp/sway.config" >"$tmp/sway.log" 2>&1 &
    sway_pid=$!
    track "$sway_pid"
    wait_until 20 sway_answers && [ -n "$wayland" ] && return 0
    if [ "${CI:-}" = true ]; then
        fail "sway did not start"
    fi
    echo "$name: SKIP: sway cannot start here: $(tail -n 3 "$tmp/sway.log" | tr '\n' ' ')" >&2
    exit 77
}

# output_scale S: the output's scale becomes S.
output_scale() { session swaymsg output HEADLESS-1 scale "$1" >/dev/null || fail "cannot set the output's scale to $1"; }

# start [VAR=VALUE...] ARGS...: runs the program in the session, in
# $tmp/work, with those variables too, its pid in $pid.
start() {
    local vars=()
    while [[ "${1:-}" == [A-Z]*=* ]]; do vars+=("$1"); shift; done
    session_argv
    (cd "$tmp/work" && exec "${argv[@]}" env "${vars[@]}" "$tmp/bin/fracshow" "$@") >"$tmp/work/out" 2>"$tmp/work/err" &
    pid=$!
    track "$pid"
}

# window_of: waits for the program's window on the output: its rectangle
# there, in the output's logical pixels, in $wx $wy $ww $wh.
window_on_output() {
    local rect
    rect=$(session swaymsg -r -t get_tree | "$py" -c '
import json, sys
def walk(n):
    if n.get("pid") == int(sys.argv[1]) and n.get("visible"):
        r = n["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))' "$pid")
    [ -n "$rect" ] && { read -r wx wy ww wh <<<"$rect"; return 0; }
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
    return 1
}
window_of() { wait_until 20 window_on_output || fail "no window of the program on the output"; }

# grab PNG: the window's pixels ($wx $wy $ww $wh), at the output's scale.
grab() { session grim -g "$wx,$wy ${ww}x$wh" "$tmp/work/grab.png" && mv "$tmp/work/grab.png" "$1"; }

# shows W H S WHAT: within 20 seconds the program's window is W x H on
# the output and, grabbed at the output's scale S, shows $tmp/work/mem.png.
showing_now() {
    window_of
    [ "$ww $wh" = "$1 $2" ] || { verdict="window ${ww}x$wh on the output, expected $1x$2"; return 1; }
    grab "$tmp/win.png" || return 1
    verdict=$("$py" "$here/window_compare.py" "$tmp/work/mem.png" "$tmp/win.png" $(($1 * $3)) $(($2 * $3))) ||
        fail "$4: $verdict"
    [ "$verdict" = ok ]
}
shows() {
    verdict="not grabbed"
    wait_until 20 showing_now "$@" || fail "$4: $verdict"
}

# key KEY...: types the keys, through a virtual keyboard of the compositor's.
# With no other keyboard in the seat, wtype's is new to the program: wtype
# waits a second after making it, so that the program has taken the keyboard
# and its keymap before the key goes down.  (A keyboard that enters the
# window with one of wtype's keys already down crashes SDL 2.26's Wayland
# driver.)
key() { session wtype -s 1000 "$@" || fail "wtype $*"; }

# covered OUTPUT WHAT: within 10 seconds every pixel of the output but a
# cursor's is one of the 16 colours, and at least 3 of them show (sway's grey
# desktop is none).
covered_now() {
    session grim -o "$1" "$tmp/work/grab.png" 2>/dev/null || return 1
    verdict=$("$py" - "$tmp/work/grab.png" <<'PY'
import sys
from PIL import Image
ega = {(0,0,0),(0,0,170),(0,170,0),(0,170,170),(170,0,0),(170,0,170),(170,85,0),(170,170,170),
       (85,85,85),(85,85,255),(85,255,85),(85,255,255),(255,85,85),(255,85,255),(255,255,85),(255,255,255)}
counts = {c: n for n, c in Image.open(sys.argv[1]).convert("RGB").getcolors(1 << 24)}
other = sum(n for c, n in counts.items() if c not in ega)
# A pointer's cursor, drawn into the output, is no more than 64 x 64.
print("ok" if other <= 64 * 64 and len(set(counts) & ega) >= 3 else
      f"{other} pixels not of the picture's colours, {len(set(counts) & ega)} of them")
PY
)
    [ "$verdict" = ok ]
}
covered() {
    verdict="not grabbed"
    wait_until 10 covered_now "$1" || fail "$2: $verdict"
}
