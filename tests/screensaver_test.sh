#!/usr/bin/env bash
# The real screensaver daemon, under a private virtual X server, with a
# home of its own whose settings run fracshow --root as their one module:
#   blank    xscreensaver-command -activate: within a few seconds fracshow
#            runs under the daemon and draws a framed picture (blue and red
#            borders) into the daemon's window
#   cycle    -cycle: the daemon stops it with SIGTERM and logs that it
#            exited normally, then starts it again
#   unblank  -deactivate: it is gone within 2 seconds, having said nothing
# The daemon launches no module as root: as root the test runs it as nobody.
# Usage: screensaver_test.sh PATH_TO_FRACSHOW
set -u

name=screensaver_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"
for tool in xscreensaver xscreensaver-command setpriv; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps test)"
done
xvfb 1024x768

# What the daemon's user must reach: the program and a home with the settings.
chmod 755 "$tmp"
mkdir -p "$tmp/bin" "$tmp/home"
cp "$bin" "$tmp/bin/fracshow"
chmod 755 "$tmp/bin" "$tmp/bin/fracshow"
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
programs: $tmp/bin/fracshow --root \\n
EOF
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody "$tmp/home"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
daemon() { env HOME="$tmp/home" "${as_user[@]}" "$@"; }
command_() { daemon xscreensaver-command "$@" >>"$tmp/command.log" 2>&1; }

daemon xscreensaver --no-splash --verbose >"$tmp/daemon.log" 2>&1 &
xss=$!
track "$xss"
for _ in $(seq 50); do
    command_ -time && break
    kill -0 "$xss" 2>/dev/null || fail "the daemon did not start"
    sleep 0.2
done

# module: the pid of fracshow running under the daemon, or nothing.
module() {
    ps -eo pid=,ppid=,comm= | awk -v top="$xss" '
        { parent[$1] = $2; name[$1] = $3 }
        END { for (p in name) if (name[p] == "fracshow") { for (q = p; q in parent; q = parent[q]) if (q == top) { print p; exit } } }'
}
# wait_module [OLD]: waits for a module other than OLD, its pid in $fp.
wait_module() {
    fp=""
    for _ in $(seq 50); do
        fp=$(module)
        [ -n "$fp" ] && [ "$fp" != "${1:-}" ] && return 0
        sleep 0.1
    done
    fail "fracshow does not run under the daemon"
}

# --- blank: a framed picture on the screen
command_ -activate || fail "xscreensaver-command -activate"
wait_module
cat >"$tmp/framed.py" <<'PY'
import sys
from PIL import Image
counts = {c: n for n, c in Image.open(sys.argv[1]).convert("RGB").getcolors(1 << 20)}
blue, red = counts.get((0, 0, 0xAA), 0), counts.get((0xAA, 0, 0), 0)
sys.exit(0 if blue > 1000 and red > 1000 else f"blue border pixels {blue}, red {red}")
PY
framed=""
for _ in $(seq 40); do
    sleep 0.25
    grab root "$tmp/root.png" || continue
    verdict=$("$py" "$tmp/framed.py" "$tmp/root.png" 2>&1) && { framed=yes; break; }
done
[ -n "$framed" ] || fail "blank: no framed picture: ${verdict:-not grabbed}"

# --- cycle: stopped by SIGTERM, which the daemon calls a normal exit
first=$fp
command_ -cycle || fail "xscreensaver-command -cycle"
for _ in $(seq 30); do
    grep -q "child pid $first (.*) exited normally" "$tmp/daemon.log" && break
    sleep 0.1
done
grep -q "child pid $first (.*) exited normally" "$tmp/daemon.log" ||
    fail "cycle: the daemon does not say fracshow exited normally: $(grep "child pid $first" "$tmp/daemon.log")"
wait_module "$first"

# --- unblank: gone within 2 s
command_ -deactivate || fail "xscreensaver-command -deactivate"
for _ in $(seq 20); do
    kill -0 "$fp" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$fp" 2>/dev/null && fail "unblank: fracshow still runs 2 s after -deactivate"
grep -q "fracshow: " "$tmp/daemon.log" && fail "unblank: fracshow complained: $(grep "fracshow: " "$tmp/daemon.log")"
command_ -exit

echo "screensaver_test: ok"
