#!/usr/bin/env bash
# The README's recipe for an idle Wayland desktop, run as it stands there
# (its timeout shortened to a second) by swayidle under a private headless
# sway (sway_lib.sh):
#   idle     the desktop idle, fracshow's overlay covers the output; the idleness goes
#            on under it (a later step of the idle daemon's still comes)
#   resume   a key pressed, swayidle's resume ends it (a Shift alone, which
#            is no key to the program itself)
#   again    idle once more, another fracshow runs
# Usage: swayidle_test.sh PATH_TO_FRACSHOW
set -u

name=swayidle_test
bin=$(realpath "$1")
source "$(dirname "$0")/sway_lib.sh"
command -v swayidle >/dev/null || fail "swayidle is missing (scripts/install-deps test)"

# The recipe: the README's block that starts "exec swayidle", its lines
# joined, without sway's exec.
recipe=$("$py" - "$here/../README.md" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
section = text.split("\n## On Wayland\n", 1)[1].split("\n## ", 1)[0]
block = re.search(r"^    exec (swayidle .*?)(?:\n\n|\n?\Z)", section, re.S | re.M)
sys.exit("no recipe in the README's On Wayland") if block is None else print(re.sub(r"\\\n\s*", "", block.group(1)))
PY
) || fail "$recipe"
[[ "$recipe" == *"timeout 300 "* ]] || fail "the recipe has no timeout 300: $recipe"
[[ "$recipe" == *"fracshow --layer overlay"* ]] || fail "the recipe runs no overlay: $recipe"
recipe="${recipe/timeout 300 /timeout 1 } timeout 3 'date >\"\$XDG_RUNTIME_DIR/later\"'"

sway_start
session_argv
(cd "$tmp/work" && exec "${argv[@]}" env PATH="$tmp/bin:$PATH" sh -c "exec $recipe") >"$tmp/idle.log" 2>&1 &
track $!

pid_file=$tmp/run/fracshow.pid
# running [OLD]: waits for a fracshow other than OLD named by the pid file, its pid in $pid.
named_running() {
    pid=$(cat "$pid_file" 2>/dev/null)
    [ -n "$pid" ] && [ "$pid" != "${1:-}" ] && [ "$(ps -o comm= -p "$pid")" = fracshow ]
}
running() {
    wait_until 20 named_running "$@" || fail "no fracshow runs after ${1:+another }idle time"
    track "$pid"
}

# --- idle: full screen, and the idle daemon's later step comes under it
running
covered HEADLESS-1 "idle: the overlay on the output"
file_appears "$tmp/run/later" || fail "idle: the later step did not come while fracshow ran"
kill -0 "$pid" 2>/dev/null || fail "idle: fracshow ended by itself"

# --- resume: activity ends it
first=$pid
key -k Shift_L
wait_until 20 gone "$first" || fail "resume: fracshow still runs 20 s after a key"

# --- again
running "$first"

echo "swayidle_test: ok"
