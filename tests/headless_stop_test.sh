#!/usr/bin/env bash
# A headless run stopped by SIGTERM, SIGINT or SIGHUP ends after the turn
# under way: its record and the closing screenshot are written whole, no
# temporary file is left, and the status tells the signal (SIGTERM ends it by
# that signal, the others with status 130, as a gallery ends).
# Usage: headless_stop_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

for c in TERM:143 INT:130 HUP:130; do
    sig=${c%:*} want=${c#*:}
    "$prog" --headless --turns 100000000 --record "rec-$sig" --screenshot "last-$sig.png" 2> "$sig.err" &
    pid=$!
    track "$pid"
    wait_until 60 files_in "rec-$sig" 5 || fail "$sig: no 5 pictures recorded"
    kill -"$sig" "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" = "$want" ] || fail "$sig: status $status, expected $want: $(cat "$sig.err")"
    [ -s "$sig.err" ] && fail "$sig: $(cat "$sig.err")"
    [ -z "$(ls -A . "rec-$sig" | grep '\.part$')" ] || fail "$sig: a temporary file was left"
    [ -f "last-$sig.png" ] || fail "$sig: no closing screenshot"
    cmp -s "last-$sig.png" "rec-$sig/$(ls "rec-$sig" | tail -n 1)" || fail "$sig: the screenshot is not the last record"
    whole "$sig" "rec-$sig"/*.png
done
echo "ok"
