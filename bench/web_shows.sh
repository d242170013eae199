#!/usr/bin/env bash
# The shows' cost per iteration in WebAssembly, under Node, for one or more
# web builds side by side: each show alone (--show), the Node program as its
# users run it (plain node: the program sets its own V8 flags), on one core.
# An iteration costs the difference between a run of 1.2 million keyboard
# polls and one of 200000, over a million; the best of RUNS, the builds
# taking turns.  The shows are the show table's, as the native build's
# fracshow_docs lists them.
# Usage: web_shows.sh BUILD_WEB_DIR...
#   [RUNS=3, DOCS=build/fracshow_docs, NODE=node in the environment]
set -euo pipefail
runs=${RUNS:-3}
core=$(( $(nproc) - 1 ))
docs=${DOCS:-$(dirname "$0")/../build/fracshow_docs}
node=${NODE:-node}
shows=$("$docs" shows)

# seconds BUILD SHOW POLLS: one run's wall time.
seconds() {
    local start end
    start=$(date +%s%N)
    taskset -c "$core" "$node" "$1/node/fracshow.js" --headless --clock 1000:20000 --show "$2" \
        --key-after "$3" > /dev/null
    end=$(date +%s%N)
    echo $((end - start))
}

for show in $shows; do
    declare -A short=() long=()
    for ((r = 0; r < runs; ++r)); do
        for build in "$@"; do
            s=$(seconds "$build" "$show" 200000)
            l=$(seconds "$build" "$show" 1200000)
            if [[ -z ${short[$build]:-} || $s -lt ${short[$build]} ]]; then short[$build]=$s; fi
            if [[ -z ${long[$build]:-} || $l -lt ${long[$build]} ]]; then long[$build]=$l; fi
        done
    done
    line="$show"
    for build in "$@"; do
        line+=$(awk -v b="$build" -v s="${short[$build]}" -v l="${long[$build]}" \
            'BEGIN { printf "  %s: %.0f ns", b, (l - s) / 1e6 }')
    done
    echo "$line"
    unset short long
done
