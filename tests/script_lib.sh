# What the scripted tests of a running program have in common; sourced by
# x11_lib.sh and sway_lib.sh, with $name (the test's name) set.  It makes
# $tmp (removed at exit, with every process started through track) and
# offers the waits on the program ($pid) and its files.  fail prints the
# ends of the logs named in $logs.

py=/usr/bin/python3 # Debian's python, the one with PIL
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

tmp=$(mktemp -d)
pids=()
logs=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null && kill -CONT "$p" 2>/dev/null; done # a stopped server too
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

# track PID: killed at exit if still running.
track() { pids+=("$1"); }

fail() {
    echo "$name: FAIL: $*" >&2
    for f in "${logs[@]}"; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
    done
    exit 1
}

# Sanitizer builds: what SDL's and Xlib's libraries keep until exit is
# excused (lsan.supp).
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

source "$here/wait_lib.sh"

# session_user [TOOL...]: what a session of another user needs (nobody,
# when the tests run as root: compositors refuse root): the program and its
# display modules, found beside it, and copies of the TOOLs in $tmp/bin, a
# runtime folder, a home, and $tmp/work, the folder the program runs in (its
# files and its output), all theirs to reach; in $as_user the words that run
# a command as that user.
session_user() {
    mkdir -p "$tmp/bin" "$tmp/run" "$tmp/home" "$tmp/work"
    cp "$bin" "$tmp/bin/fracshow"
    cp "$(dirname "$bin")"/fracshow-display-*.so "$tmp/bin/"
    chmod 755 "$tmp/bin" "$tmp/bin/fracshow"
    chmod 644 "$tmp/bin"/fracshow-display-*.so
    local tool
    for tool in "$@"; do
        cp "$(command -v "$tool")" "$tmp/bin/$tool"
        chmod 755 "$tmp/bin/$tool"
    done
    chmod 700 "$tmp/run"
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody "$tmp/run" "$tmp/home" "$tmp/work"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
}

# gone PID...: none of the processes runs any more.
gone() {
    local p
    for p in "$@"; do kill -0 "$p" 2>/dev/null && return 1; done
    return 0
}

# ends_with STATUS SECONDS WHAT: the program ($pid) must end within SECONDS
# with STATUS.
ends_with() {
    local want=$1 seconds=$2 what=$3 status
    if ! wait_until "$seconds" gone "$pid"; then
        kill -9 "$pid"
        fail "$what: still running after $seconds s"
    fi
    wait "$pid"
    status=$?
    [ "$status" -eq "$want" ] || fail "$what: exit status $status, expected $want"
}

# written FILE: FILE is there and not empty.
written() { [ -s "$1" ]; }

# file_appears FILE [SECONDS]: true once FILE is written (not empty), within
# SECONDS (20 unless given); false after that.
file_appears() { wait_until "${2:-20}" written "$1"; }

# in_log REGEX FILE: a line of FILE matches REGEX (grep's basic syntax).
in_log() { grep -q -- "$1" "$2" 2>/dev/null; }

# screenshot_of FILE: waits for the program's screenshot to be written.
screenshot_of() { file_appears "$1" || fail "no screenshot $1"; }
