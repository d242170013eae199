#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build BUILD for SECONDS each, from a
# copy of its corpus in fuzz/corpus/NAME (the tree's stays as it is); a
# crash, a leak, a timeout or more than 1 GB ends it with status 1, the input
# that did it kept in BUILD/fuzz/NAME-findings/.
#   fuzz/run.sh BUILD [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in png manifest options; do
    work="$build/fuzz/$target-corpus"
    findings="$build/fuzz/$target-findings"
    rm -rf "$work"
    mkdir -p "$work" "$findings"
    cp "$here/corpus/$target"/* "$work/"
    # The targets' own lines (a refused option's) are left out: -close_fd_mask.
    if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -close_fd_mask=3 \
        -artifact_prefix="$findings/" "$work" > "$build/fuzz/$target.log" 2>&1; then
        echo "fuzz_$target: $(grep -o 'Done [0-9]* runs in [0-9]* second' "$build/fuzz/$target.log" | tail -1)s, nothing found"
    else
        echo "fuzz_$target: FAILED, see $build/fuzz/$target.log and $findings/" >&2
        tail -30 "$build/fuzz/$target.log" >&2
        status=1
    fi
done
exit $status
