#!/usr/bin/env bash
# How a gallery scales with --jobs: the same pictures rendered by one job and
# by N jobs, side by side in one run, in pictures per second, and the disk
# the files take.
# Usage: gallery_jobs.sh PATH/TO/fracshow [PICTURES [JOBS]]
# (JOBS defaults to the number of cores; PICTURES to 600 for one job and
# five times that for JOBS.)
set -euo pipefail
prog=$(realpath "$1")
pictures=${2:-600}
jobs=${3:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# rate JOBS N: pictures per second of a fresh gallery of N pictures.
rate() {
    rm -rf "$work/g"
    local start end
    start=$(date +%s%N)
    "$prog" --gallery "$work/g" --pictures "$2" --jobs "$1" 2> /dev/null
    end=$(date +%s%N)
    awk -v n="$2" -v ns="$((end - start))" 'BEGIN { print n * 1e9 / ns }'
}

one=$(rate 1 "$pictures")
many=$(rate "$jobs" $((pictures * 5)))
files=$(ls "$work/g"/*.png | wc -l)
bytes=$(du -sb --exclude=index.html "$work/g" | cut -f1)
blocks=$(du -sk --exclude=index.html "$work/g" | cut -f1)
awk -v one="$one" -v many="$many" -v jobs="$jobs" -v files="$files" -v bytes="$bytes" -v blocks="$blocks" 'BEGIN {
    printf "jobs 1: %.1f pictures/s\n", one
    printf "jobs %d: %.1f pictures/s, %.1f times one job\n", jobs, many, many / one
    printf "files: %.1f KB each, %.1f KB on the disk\n", bytes / files / 1000, blocks / files
    printf "the whole catalogue (196608 pictures) at %d jobs: %.0f s\n", jobs, 196608 / many
}'
