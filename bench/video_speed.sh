#!/usr/bin/env bash
# How fast --video encodes, on one core, against the drawing's own time at
# the pace (its iterations over --rate times the density): a 640x480 GIF of
# each show's sample picture, and 1920x1080 WebM and MP4 at --density auto;
# with each file's bytes per second of drawing.
# Usage: video_speed.sh PATH/TO/fracshow [CORE]
set -euo pipefail
prog=$(realpath "$1")
core=${2:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
docs=$(dirname "$prog")/fracshow_docs
rate=20000

# one PICTURE FILE OPTIONS...: a line of the encoding's speed and size.
one() {
    local pic=$1 file=$2
    shift 2
    "$prog" --headless --picture "$pic" "$@" -v 2> "$work/v.txt"
    local iterations density
    iterations=$(sed -n 's/.* iterations \([0-9]*\).*/\1/p' "$work/v.txt")
    # The density the picture was drawn at, as its file's command says it.
    "$prog" --headless --picture "$pic" "$@" --screenshot "$work/shot.png"
    density=$(strings "$work/shot.png" | sed -n 's/.*--density \([0-9]*\).*/\1/p' | head -n 1)
    [ -n "$density" ] || density=1
    local start end
    start=$(date +%s%N)
    taskset -c "$core" "$prog" --video "$work/$file" --picture "$pic" --stay 0 "$@"
    end=$(date +%s%N)
    awk -v pic="$pic" -v file="$file" -v it="$iterations" -v k="$density" -v r="$rate" -v ns="$((end - start))" \
        -v bytes="$(stat -c %s "$work/$file")" 'BEGIN {
        drawing = it / (r * k); encoding = ns / 1e9
        printf "%-16s %-5s %6.2f s of drawing encoded in %5.2f s: %5.1fx real time, %8d bytes, %7d bytes a second\n",
               pic, substr(file, index(file, ".") + 1), drawing, encoding, drawing / encoding, bytes, bytes / drawing }'
}

pictures=()
for show in $("$docs" shows); do pictures+=("$show-01000"); done
for pic in "${pictures[@]}"; do one "$pic" "$pic.gif"; done
for ext in webm mp4; do
    [ -e "$(dirname "$prog")/fracshow-video-av.so" ] || break
    for pic in "${pictures[@]}"; do one "$pic" "$pic.$ext" --size 1920x1080 --density auto; done
done
