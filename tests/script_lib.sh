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

# ends_with STATUS TENTHS WHAT: the program must end within TENTHS tenths
# of a second with STATUS.
ends_with() {
    local want=$1 tenths=$2 what=$3 status
    for ((i = 0; i < tenths; ++i)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -9 "$pid"
        fail "$what: still running after $tenths tenths of a second"
    fi
    wait "$pid"
    status=$?
    [ "$status" -eq "$want" ] || fail "$what: exit status $status, expected $want"
}

# file_appears FILE [TENTHS]: true once FILE is written (not empty), within
# TENTHS tenths of a second (100 unless given); false after that.
file_appears() {
    for _ in $(seq "${2:-100}"); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# screenshot_of FILE: waits for the program's screenshot to be written.
screenshot_of() { file_appears "$1" || fail "no screenshot $1"; }
