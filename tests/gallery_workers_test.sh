#!/usr/bin/env bash
# A gallery's worker processes, stopped from outside:
#   without --jobs, there are as many workers as CPUs the gallery may run on
#   (taskset), not as the machine has;
#   killing the gallery (SIGKILL, no chance to stop its workers) kills its
#   workers too, within a second;
#   a worker that ends before its work, killed or stopped by a signal of its
#   own, ends the gallery with one line naming the pictures missing and
#   status 1, and the files that are there are complete;
#   without --jobs, in a control group whose memory is limited, no more
#   workers than fit in it (where this test may make such a group);
#   a stop gives up the pictures under way, however long they would take:
#   Ctrl-C (to the whole process group) or SIGTERM (to the gallery alone)
#   during a print of half a minute ends the gallery at once, by its status,
#   with no file of the print.
# Usage: gallery_workers_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

# started DIR: waits until the gallery in DIR has written 3 pictures.
started() { wait_until 60 files_in "$1" 3 '\.png$' || fail "the gallery in $1 did not start"; }
# workers PID: the worker processes of the gallery PID.
workers() { cat "/proc/$1/task/$1/children"; }
has_workers() { [ -n "$(workers "$1" 2> /dev/null)" ]; }
# has_run PID TICKS: the process has run for TICKS clock ticks.
has_run() { [ "$(awk '{ print $14 + $15 }' "/proc/$1/stat" 2> /dev/null || echo 0)" -ge "$2" ]; }
# ended PID: the process has ended (gone, or a zombie nobody has reaped yet).
ended() { [ ! -e "/proc/$1/stat" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" = Z ]; }

echo "one worker per CPU it may run on"
# Up to three of the CPUs this test may run on.
cpus=$("$py" -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:3])))')
taskset -c "$cpus" "$prog" --gallery pinned --pictures 3000 2> pinned.err &
pid=$!
track "$pid"
started pinned
ws=$(workers "$pid")
# shellcheck disable=SC2086
track $ws
expected=$(echo "$cpus" | tr ',' ' ' | wc -w)
[ "$(echo $ws | wc -w)" = "$expected" ] || fail "taskset -c $cpus: expected $expected workers: $ws"
kill -KILL "$pid"
{ wait "$pid"; } 2> /dev/null || true

echo "the workers die with the gallery"
"$prog" --gallery orphans --pictures 3000 --jobs 4 2> orphans.err &
pid=$!
track "$pid"
started orphans
ws=$(workers "$pid")
# shellcheck disable=SC2086
track $ws
[ "$(echo $ws | wc -w)" = 4 ] || fail "expected 4 workers: $ws"
kill -KILL "$pid"
{ wait "$pid"; } 2> /dev/null || true
# all_ended PID...: every one of the processes has ended; the others in $alive.
all_ended() {
    alive=""
    for w in "$@"; do ended "$w" || alive="$alive $w"; done
    [ -z "$alive" ]
}
# shellcheck disable=SC2086
wait_until 1 all_ended $ws || fail "workers$alive outlived the gallery by a second"
whole orphans orphans/*.png

echo "a worker that ends before its work is reported"
# SIGNAL:WHICH, WHICH all the workers or one of them.
for c in TERM:all HUP:all KILL:all KILL:one; do
    sig=${c%:*} which=${c#*:}
    dir="stopped-$sig-$which"
    "$prog" --gallery "$dir" --pictures 5000 --jobs 3 2> "$dir.err" &
    pid=$!
    track "$pid"
    started "$dir"
    ws=$(workers "$pid")
    # shellcheck disable=SC2086
    track $ws
    [ "$which" = one ] && ws=$(echo $ws | cut -d' ' -f1)
    # shellcheck disable=SC2086
    kill -"$sig" $ws
    status=0
    wait "$pid" || status=$?
    [ "$status" = 1 ] || fail "$c: status $status: $(cat "$dir.err")"
    # The progress lines aside, one line, naming the pictures the folder lacks.
    grep -v '^fracshow: [0-9]* of [0-9]* pictures, ' "$dir.err" > "$dir.msg" || true
    [ "$(wc -l < "$dir.msg")" = 1 ] || fail "$c: expected one line: $(cat "$dir.err")"
    missing=$((5000 - $(ls "$dir" | grep -c '\.png$')))
    grep -q "^fracshow: a worker was ended by signal [0-9]* (.*): $missing of 5000 pictures are missing; " "$dir.msg" ||
        fail "$c: $missing pictures are missing, but it says: $(cat "$dir.msg")"
    whole "$c" "$dir"/*.png
done

echo "a stop gives up a long picture"
# SIGNAL:TO:STATUS, TO the gallery's process group (a terminal's Ctrl-C) or the gallery alone.
for c in INT:group:130 TERM:gallery:143; do
    sig=${c%%:*} to=${c#*:} status=${c##*:}
    to=${to%:*}
    dir="print-$sig"
    # About 320 million iterations on a screen of 7680x4320: half a minute or more.
    setsid "$prog" --gallery "$dir" --pictures leafauto-00017 --size 1920x1080 --supersample 4 --density 100 \
        --jobs 1 2> "$dir.err" &
    pid=$!
    track "$pid"
    wait_until 5 has_workers "$pid" || fail "$c: the gallery started no worker"
    ws=$(workers "$pid")
    # shellcheck disable=SC2086
    track $ws
    # The worker is drawing: it has run for a tenth of a second (10 ticks).
    w=$(echo $ws)
    wait_until 10 has_run "$w" 10 || fail "$c: the worker does not draw"
    if [ "$to" = group ]; then kill -"$sig" -- "-$pid"; else kill -"$sig" "$pid"; fi
    wait_until 5 ended "$pid" || fail "$c: the gallery still draws 5 s after the stop"
    got=0
    wait "$pid" || got=$?
    [ "$got" = "$status" ] || fail "$c: status $got: $(cat "$dir.err")"
    [ -z "$(ls -A "$dir" | grep '\.png$\|\.part$')" ] || fail "$c: files of the print were left: $(ls -A "$dir")"
    [ -z "$(ls -A "$dir/thumbs")" ] || fail "$c: a thumbnail was left: $(ls -A "$dir/thumbs")"
done

echo "no more workers than fit in the memory"
# A child of this process's memory control group (the older hierarchy's
# memory controller, or the unified one's), limited to 400 MB: 3840x2160
# prints supersampled 4 take about 220 MB a worker.
limited=""
if [ -n "${FRACSHOW_SANITIZED:-}" ]; then
    : # the sanitizers' own memory makes a worker several times as large
elif v1=$(sed -n 's/^[0-9]*:\([^:]*,\)\?memory\(,[^:]*\)\?:\(.*\)$/\3/p' /proc/self/cgroup) && [ -n "$v1" ] &&
    mkdir "/sys/fs/cgroup/memory${v1%/}/fracshow-$$" 2> /dev/null; then
    limited="/sys/fs/cgroup/memory${v1%/}/fracshow-$$"
    echo 400M > "$limited/memory.limit_in_bytes"
elif v2=$(sed -n 's/^0:://p' /proc/self/cgroup) && [ -n "$v2" ] && mkdir "/sys/fs/cgroup${v2%/}/fracshow-$$" 2> /dev/null; then
    limited="/sys/fs/cgroup${v2%/}/fracshow-$$"
    echo 400M > "$limited/memory.max" 2> /dev/null || { rmdir "$limited"; limited=""; }
fi
if [ -z "$limited" ]; then
    echo "  (skipped: no memory control group can be made here, or a sanitizer build)"
else
    status=0
    sh -c 'echo $$ > "$1/cgroup.procs" && exec "$2" --gallery prints --pictures 3 --size 3840x2160 --supersample 4' \
        sh "$limited" "$prog" 2> prints.err || status=$?
    rmdir "$limited" 2> /dev/null || true
    [ "$status" = 0 ] || fail "in 400 MB: status $status: $(cat prints.err)"
    grep -q '^fracshow: 1 job for [0-9]* cores: a picture takes about [0-9]* MB and [0-9]* MB are available (--jobs sets the number)$' prints.err ||
        [ "$(nproc)" = 1 ] || fail "in 400 MB: no line about the jobs: $(cat prints.err)"
    [ "$(ls prints | grep -c '\.png$')" = 3 ] || fail "in 400 MB: $(ls prints)"
    whole "in 400 MB" prints/*.png
fi
echo "ok"
