# The waits of the scripted tests, sourced by script_lib.sh, headless_lib.sh
# and the tests that set up their own: each waits for what it checks, with a
# deadline that a machine busy with other tests still meets.

# now_us: the time in microseconds (bash's clock, no process started).
now_us() { local t=${EPOCHREALTIME/[.,]/}; echo $((10#$t)); }

# wait_until SECONDS COMMAND...: true as soon as COMMAND succeeds, tried
# every 25 ms; false once SECONDS (a decimal number) have passed without it.
# An answer usually comes in a moment.
wait_until() {
    local s=$1 us
    shift
    if [[ $s == *.* ]]; then
        local f=${s#*.}000000
        us=$((10#${s%.*} * 1000000 + 10#${f:0:6}))
    else
        us=$((10#$s * 1000000))
    fi
    local end=$(($(now_us) + us))
    while :; do
        "$@" && return 0
        (($(now_us) < end)) || return 1
        sleep 0.025
    done
}

# waits PID: how many times the process's main thread has waited for
# something (a key, a timeout, the display, its pace): its voluntary
# context switches.  Empty once it is gone.
waits() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# went_round PID N: the process has waited N more times since went_round_from
# PID: it has been round its loop that often, with whatever it had to read
# taken in.  False once it is gone.
went_round_from() { round_start=$(waits "$1"); }
went_round() {
    local now
    now=$(waits "$1")
    [ -n "$now" ] || return 1
    [ "$now" -ge $((round_start + $2)) ]
}
