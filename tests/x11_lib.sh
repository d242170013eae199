# Shared by the tests under a private virtual X server; sourced, with $name
# (the test's name) and $bin (the program) set.  Besides script_lib.sh's
# $tmp and waits, it starts Xvfb (xvfb WxH), makes windows of the test's own
# (make_window) and offers the checks the tests have in common.

source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/script_lib.sh"
for tool in Xvfb xdotool xwd xwininfo convert "$py"; do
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
    wait_until 20 in_log '^[0-9]' "$tmp/display" || fail "Xvfb did not start"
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

# own_window: waits for the program's own visible window, its id in $win.
mapped() {
    win=$(xdotool search --onlyvisible --pid "$pid" --name 'fracshow' 2>/dev/null | head -n 1)
    [ -n "$win" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "the program ended before its window appeared"
    return 1
}
own_window() { win=""; wait_until 20 mapped || fail "no window titled fracshow"; }

# title_matches REGEX: within 20 s the title of $win matches; it is left
# in $title (BASH_REMATCH holds the groups).
titled() { title=$(xdotool getwindowname "$win" 2>/dev/null) && [[ "$title" =~ $1 ]]; }
title_matches() { wait_until 20 titled "$1" || fail "the title is '$title', expected /$1/"; }

# picture_title: waits for the title to name a picture: its show has begun
# (it has taken its seed and polls the keyboard).
picture_title() { title_matches '^fracshow: [a-z_]+-[0-9]{5}$'; }

# geometry WINDOW: its place and size on the screen, as WxH+X+Y.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                             /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h "+" x "+" y }'
}

# keys KEY...: typed into $win, as a user would (XTEST, with focus).
keys() {
    xdotool windowfocus --sync "$win" || fail "cannot focus the window"
    xdotool key --delay 20 "$@" || fail "xdotool key $*"
}

# grab WINDOW PNG: the window's pixels (WINDOW root: the whole screen).
grab() {
    local what=(-id "$1")
    [ "$1" = root ] && what=(-root)
    xwd -silent "${what[@]}" >"$tmp/grab.xwd" && convert "xwd:$tmp/grab.xwd" "png:$2"
}

# shows WINDOW W H WHAT [fps]: within 20 s the W x H window shows
# $tmp/mem.png (with fps, and the frame rate's box).
showing_now() {
    grab "$1" "$tmp/win.png" || return 1
    verdict=$("$py" "$here/window_compare.py" "$tmp/mem.png" "$tmp/win.png" "$2" "$3" "${4:-}") || fail "$5: $verdict"
    [ "$verdict" = ok ]
}
shows() {
    verdict="not grabbed"
    wait_until 20 showing_now "$1" "$2" "$3" "${5:-}" "$4" || fail "$4: $verdict"
}

# lit PNG: how many pixels of the picture are not black.
lit() { "$py" -c 'import sys; from PIL import Image; print(sum(1 for p in Image.open(sys.argv[1]).convert("L").getdata() if p))' "$1"; }

# lit_beyond WINDOW N: a grab of WINDOW (in $tmp/lit.png) has more than N
# pixels lit.
lit_beyond() { grab "$1" "$tmp/lit.png" && [ "$(lit "$tmp/lit.png")" -gt "$2" ]; }

# Windows of the test's own: make_window W H [backing|inputonly] creates
# one at the screen's top left (with a backing store kept always, or one
# that takes input only) and keeps it until its helper ends, the helper's
# pid in $helper, the window's id in $wid; children prints how many windows
# the root has.  What a window manager says and hears: close_request asks
# $win to close (WM_DELETE_WINDOW), and returns once the server has taken
# the request ("xwin.py close WINDOW wait" first prints "ready", connected,
# and sends on a line from stdin); "xwin.py fullscreen-requests WINDOW"
# prints, a line each, the full-screen requests WINDOW sends the window
# manager (add, remove), after a line "ready".
cat >"$tmp/xwin.py" <<'PY'
import ctypes, signal, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
root = x.XDefaultRootWindow(d)
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
# Each call names its arguments' types: ctypes passes an untyped display
# pointer as a C int, cut to 32 bits.
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
if sys.argv[1] == "close":
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    e = Event()
    e.xclient.type = 33  # ClientMessage
    e.xclient.window = int(sys.argv[2])
    e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
    e.xclient.format = 32
    e.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    if sys.argv[3:] == ["wait"]:
        print("ready", flush=True)
        sys.stdin.readline()
    x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
    # Not only written: taken.  The server drops what it has not yet read
    # of a client that is gone (a hang-up closes the connection at once),
    # which on a busy machine may be the whole request.
    x.XSync(d, 0)
    sys.exit(0)
if sys.argv[1] == "fullscreen-requests":
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    state = x.XInternAtom(d, b"_NET_WM_STATE", 0)
    full = x.XInternAtom(d, b"_NET_WM_STATE_FULLSCREEN", 0)
    x.XSelectInput(d, root, 1 << 19)  # SubstructureNotifyMask: what a window manager hears
    x.XSync(d, 0)
    print("ready", flush=True)
    e = Event()
    while True:
        x.XNextEvent(d, ctypes.byref(e))
        c = e.xclient
        if c.type == 33 and c.window == int(sys.argv[2]) and c.message_type == state and full in (c.l[1], c.l[2]):
            print({0: "remove", 1: "add"}.get(c.l[0], "toggle"), flush=True)
if sys.argv[1] == "children":
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
    r, p, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
    kids = ctypes.POINTER(ctypes.c_ulong)()
    x.XQueryTree(d, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids), ctypes.byref(n))
    print(n.value)
    sys.exit(0)
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
if sys.argv[4:] == ["inputonly"]:  # takes events only: nothing can be drawn in it
    x.XCreateWindow.restype = ctypes.c_ulong
    x.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_int, ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
    w = x.XCreateWindow(d, root, 0, 0, int(sys.argv[2]), int(sys.argv[3]), 0, 0, 2, None, 0, None)  # InputOnly
else:
    w = x.XCreateSimpleWindow(d, root, 0, 0, int(sys.argv[2]), int(sys.argv[3]), 0, 0, 0x808080)
if sys.argv[4:] == ["backing"]:
    class Attributes(ctypes.Structure):  # XSetWindowAttributes
        _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                    ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong), ("bit_gravity", ctypes.c_int),
                    ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                    ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]
    a = Attributes(backing_store=2)  # Always
    x.XChangeWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.POINTER(Attributes)]
    x.XChangeWindowAttributes(d, w, 1 << 6, ctypes.byref(a))  # CWBackingStore
x.XMapWindow(d, w)
x.XSync(d, 0)
print(w, flush=True)
signal.pause()  # until the test ends the helper; the window goes with the connection
PY
make_window() {
    rm -f "$tmp/wid"
    "$py" "$tmp/xwin.py" make "$1" "$2" "${3:-}" >"$tmp/wid" &
    helper=$!
    track "$helper"
    file_appears "$tmp/wid" || true
    wid=$(cat "$tmp/wid")
    [ -n "$wid" ] || fail "cannot make a window"
}
children() { "$py" "$tmp/xwin.py" children; }
close_request() { "$py" "$tmp/xwin.py" close "$win" || fail "cannot send WM_DELETE_WINDOW"; }

# need_openbox: openbox and xprop are here, or the test is skipped (status
# 77), except under CI, where it fails.
need_openbox() {
    command -v xprop >/dev/null || fail "xprop is missing (scripts/install-deps test)"
    if ! command -v openbox >/dev/null; then
        [ "${CI:-}" = true ] && fail "openbox is missing (scripts/install-deps test)"
        echo "$name: SKIP: openbox is not installed (scripts/install-deps test)" >&2
        exit 77
    fi
    logs+=("$tmp/wm.log")
}

# window_manager: openbox on $DISPLAY with Debian's own configuration, none
# of a user's, its pid in $wm, once it runs: a window manager that runs
# names itself on a window of its own, which the root's
# _NET_SUPPORTING_WM_CHECK points to.
wm_named() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}
window_manager() {
    mkdir -p "$tmp/home"
    HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" openbox >"$tmp/wm.log" 2>&1 &
    wm=$!
    track $wm
    wait_until 20 wm_named || fail "openbox did not start"
}
