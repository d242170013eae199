# Shared by the tests of the screensaver daemon and its settings dialog;
# sourced after x11_lib.sh.  Neither runs a module as root: as root, they
# run as nobody (as_user), with the program copied where nobody may run it
# ($tmp/bin/fracshow, first on their PATH, its display modules beside it) and a home of their own
# ($tmp/home) whose settings (settings COMMAND) have COMMAND as their one
# module.
for tool in xscreensaver xscreensaver-command setpriv; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps test)"
done

chmod 755 "$tmp"
mkdir -p "$tmp/bin" "$tmp/home"
cp "$bin" "$tmp/bin/fracshow"
cp "$(dirname "$bin")"/fracshow-display-*.so "$tmp/bin/" # its display modules, found beside it
chmod 755 "$tmp/bin" "$tmp/bin/fracshow"
chmod 644 "$tmp/bin"/fracshow-display-*.so
user=()
[ "$(id -u)" -eq 0 ] && user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

# as_user COMMAND...: runs COMMAND as the daemon's user, in its home.
as_user() { env HOME="$tmp/home" PATH="$tmp/bin:$PATH" "${user[@]}" "$@"; }

# settings COMMAND: the daemon's settings, with COMMAND its one module.
settings() {
    cat >"$tmp/home/.xscreensaver" <<EOF
mode: one
selected: 0
timeout: 0:30:00
cycle: 0:30:00
lock: False
fade: False
unfade: False
splash: False
verbose: True
programs: $1 \\n
EOF
    [ "$(id -u)" -eq 0 ] && chown -R nobody "$tmp/home"
    true
}

command_() { as_user xscreensaver-command "$@" >>"$tmp/command.log" 2>&1; }

# start_daemon: the daemon, answering commands; its pid in $xss, its log $tmp/daemon.log.
start_daemon() {
    as_user xscreensaver --no-splash --verbose >"$tmp/daemon.log" 2>&1 &
    xss=$!
    track "$xss"
    answers() { command_ -time && return 0; kill -0 "$xss" 2>/dev/null || fail "the daemon did not start"; return 1; }
    wait_until 20 answers || fail "the daemon does not answer"
}

# modules TOP: the pids of the fracshow processes running under TOP, one a line.
modules() {
    ps -eo pid=,ppid=,comm= | awk -v top="$1" '
        { parent[$1] = $2; name[$1] = $3 }
        END { for (p in name) if (name[p] == "fracshow") { for (q = p; q in parent; q = parent[q]) if (q == top) { print p; break } } }'
}

# wait_modules TOP N [OLD]: waits for N modules under TOP, none of them
# OLD; their pids in $fps (sorted), the first in $fp.
running_modules() {
    fps=$(modules "$1" | sort -n)
    fp=$(head -n 1 <<<"$fps")
    [ "$(grep -c . <<<"$fps")" -eq "$2" ] && ! grep -qx "${3:-none}" <<<"$fps"
}
wait_modules() { wait_until 20 running_modules "$@" || fail "$2 fracshow modules do not run under ${1}: '$fps'"; }

# gone_within SECONDS WHAT PID...: none of the processes runs any more
# within SECONDS.
gone_within() {
    local seconds=$1 what=$2 p left=""
    shift 2
    wait_until "$seconds" gone "$@" && return 0
    for p in "$@"; do kill -0 "$p" 2>/dev/null && left+=" $p"; done
    fail "$what: still running after $seconds s:$left"
}

# window_of PID: the window the module PID draws in, in hex, from its
# command line (--window-id) or its environment (XSCREENSAVER_WINDOW).
window_of() {
    local id
    id=$(tr '\0' '\n' <"/proc/$1/cmdline" | grep -A 1 -x -e '--window-id' -e '-window-id' | tail -n 1)
    [ -n "$id" ] || id=$(tr '\0' '\n' <"/proc/$1/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
    printf '0x%x\n' "$id"
}

# framed PNG MIN: the picture shows a frame, MIN pixels at least of each of
# its blue and red borders; else says what it found.
cat >"$tmp/framed.py" <<'PY'
import sys
from PIL import Image
counts = {c: n for n, c in Image.open(sys.argv[1]).convert("RGB").getcolors(1 << 24)}
blue, red = counts.get((0, 0, 0xAA), 0), counts.get((0xAA, 0, 0), 0)
least = int(sys.argv[2])
sys.exit(0 if blue >= least and red >= least else f"blue border pixels {blue}, red {red}")
PY
framed() { "$py" "$tmp/framed.py" "$1" "$2"; }

# shows_framed WINDOW MIN WHAT: within 20 seconds WINDOW (or root) shows a
# framed picture, then in $tmp/framed.png.
framed_now() { grab "$1" "$tmp/framed.png" && verdict=$(framed "$tmp/framed.png" "$2" 2>&1); }
shows_framed() {
    verdict="not grabbed"
    wait_until 20 framed_now "$1" "$2" || fail "$3: no framed picture: $verdict"
}
