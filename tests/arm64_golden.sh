#!/usr/bin/env bash
# The arm64 build against the native one, the arm64 program run by qemu's
# user-mode emulator: every golden run (its command on the first line of its
# file) gives the same exit status, the same -v lines and the same PCX and
# PNG bytes; a gallery of pictures drawn at random gives the same files; and
# a tenth of the golden corpus (the entries from the fourth on, another
# tenth than the sanitizer build's and the web build's) leaves the screens
# the corpus keeps (web/tests/corpus_test.js, under Node).
# arm64's long double is IEEE quad, so this is the software extended type
# against the x87 on whole runs.  Not a CTest test: `make arm64` and CI run
# it, after scripts/install-deps arm64.
#   tests/arm64_golden.sh NATIVE_FRACSHOW ARM64_FRACSHOW [GALLERY_PICTURES=120]
set -u
native=$(realpath "$1")
arm64=$(realpath "$2")
pictures=${3:-120}
emulator=(qemu-aarch64 -L /) # the arm64 loader and libraries, where multiarch installs them
src=$(cd "$(dirname "$0")/.." && pwd)
golden=$src/tests/data/golden
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

passed=0
failed=0
fail() {
    echo "FAIL $1: $2"
    failed=$((failed + 1))
}

# both NAME ARG...: the run in both builds, each in a folder of its own
# (scratch/NAME/native and .../arm64, the current directory of the run, so
# that relative output paths land there); fails NAME and returns 1 when the
# exit statuses or the outputs (standard output and error) differ.
both() {
    local name=$1
    shift
    local dir=$scratch/$name
    mkdir -p "$dir/native" "$dir/arm64"
    (cd "$dir/native" && "$native" "$@" >../native.out 2>../native.err)
    local native_status=$?
    (cd "$dir/arm64" && "${emulator[@]}" "$arm64" "$@" >../arm64.out 2>../arm64.err)
    local arm64_status=$?
    if [ $native_status -ne $arm64_status ]; then
        fail "$name" "exit status $arm64_status, natively $native_status: $(head -c 300 "$dir/arm64.err")"
        return 1
    fi
    # A gallery's progress lines tell the time it has taken.
    local f
    for f in native.err arm64.err; do
        grep -Ev '^fracshow: [0-9]+ of [0-9]+ pictures, ' "$dir/$f" >"$dir/$f.kept"
    done
    if ! cmp -s "$dir/native.err.kept" "$dir/arm64.err.kept" || ! cmp -s "$dir/native.out" "$dir/arm64.out"; then
        fail "$name" "other output than natively:"
        diff "$dir/native.err.kept" "$dir/arm64.err.kept" | head -n 10
        diff "$dir/native.out" "$dir/arm64.out" | head -n 10
        return 1
    fi
}

# same_files NAME: the files both runs of NAME wrote are the same, byte for byte.
same_files() {
    local dir=$scratch/$1
    if [ -z "$(ls -A "$dir/native")" ]; then
        fail "$1" "the native run wrote no file"
    elif ! diff -r -q "$dir/native" "$dir/arm64" >"$dir/diff"; then
        fail "$1" "the files differ: $(head -n 3 "$dir/diff" | tr '\n' ' ')"
    else
        passed=$((passed + 1))
    fi
}

start=$(date +%s)
runs=0
for file in "$golden"/*.txt; do
    name=golden-$(basename "$file" .txt)
    read -r -a args < <(head -n 1 "$file" | sed 's/^# fracshow //')
    both "$name" "${args[@]}" --screenshot screen.pcx || continue
    rm -rf "$scratch/$name"
    both "$name" "${args[@]}" --screenshot screen.png && same_files "$name"
    runs=$((runs + 1))
done
[ $runs -gt 0 ] || fail golden "no golden run found in $golden"

# Whole pictures of all three shows, each with its whole budget, encoded in
# worker processes, as the gallery draws them.
both gallery --gallery pictures --pictures "$pictures" --jobs 4 && same_files gallery

# The corpus's tenth, the arm64 program behind a script that runs it under
# the emulator.
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${emulator[*]}" "$arm64" >"$scratch/fracshow-arm64"
chmod +x "$scratch/fracshow-arm64"
if node "$src/web/tests/corpus_test.js" "$scratch/fracshow-arm64" "$src/tests/data/corpus.txt" 3; then
    passed=$((passed + 1))
else
    fail corpus "the corpus's tenth from its fourth entry on"
fi

echo "arm64 under qemu: $runs golden runs, a gallery of $pictures pictures and a tenth of the corpus in" \
    "$(($(date +%s) - start)) s"
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
