# Shared by the tests under a private virtual X server; sourced, with $name
# (the test's name) and $bin (the program) set.  Besides script_lib.sh's
# $tmp and waits, it starts Xvfb (xvfb WxH), makes windows of the test's own
# (make_window) and offers the checks the tests have in common.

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

# shows WINDOW W H WHAT [fps]: within a few seconds the W x H window shows
# $tmp/mem.png (with fps, and the frame rate's box).
shows() {
    local verdict="not grabbed"
    for _ in $(seq 20); do
        sleep 0.2
        grab "$1" "$tmp/win.png" || continue
        verdict=$("$py" "$here/window_compare.py" "$tmp/mem.png" "$tmp/win.png" "$2" "$3" "${5:-}") || fail "$4: $verdict"
        [ "$verdict" = ok ] && return 0
    done
    fail "$4: $verdict"
}

# Windows of the test's own: make_window W H [backing|inputonly] creates
# one at the screen's top left (with a backing store kept always, or one
# that takes input only) and keeps it until its helper ends, the helper's
# pid in $helper, the window's id in $wid; children prints how many windows
# the root has.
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
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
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
    file_appears "$tmp/wid" 50 || true
    wid=$(cat "$tmp/wid")
    [ -n "$wid" ] || fail "cannot make a window"
}
children() { "$py" "$tmp/xwin.py" children; }
