#!/usr/bin/env bash
# The real screensaver daemon, under a private virtual X server, with a
# home of its own whose settings run fracshow --root as their one module:
#   blank    xscreensaver-command -activate: within a few seconds fracshow
#            runs under the daemon and draws a framed picture (blue and red
#            borders) into the daemon's window
#   cycle    -cycle: the daemon stops it with SIGTERM and logs that it
#            exited normally, then starts it again
#   unblank  -deactivate: it is gone at once (a busy machine is allowed 20
#            seconds), having said nothing
# The daemon launches no module as root: as root the test runs it as nobody.
# Usage: screensaver_test.sh PATH_TO_FRACSHOW
set -u

name=screensaver_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"
source "$(dirname "$0")/daemon_lib.sh"
xvfb 1024x768
settings "$tmp/bin/fracshow --root"
start_daemon

# --- blank: a framed picture on the screen
command_ -activate || fail "xscreensaver-command -activate"
wait_modules "$xss" 1
shows_framed root 1000 "blank"

# --- cycle: stopped by SIGTERM, which the daemon calls a normal exit
first=$fp
command_ -cycle || fail "xscreensaver-command -cycle"
wait_until 20 in_log "child pid $first (.*) exited normally" "$tmp/daemon.log" ||
    fail "cycle: the daemon does not say fracshow exited normally: $(grep "child pid $first" "$tmp/daemon.log")"
wait_modules "$xss" 1 "$first"

# --- unblank: gone
command_ -deactivate || fail "xscreensaver-command -deactivate"
gone_within 20 "unblank: fracshow after -deactivate" "$fp"
grep -q "fracshow: " "$tmp/daemon.log" && fail "unblank: fracshow complained: $(grep "fracshow: " "$tmp/daemon.log")"
command_ -exit

echo "screensaver_test: ok"
