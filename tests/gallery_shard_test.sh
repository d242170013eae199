#!/usr/bin/env bash
# A gallery spread over shards by GNU parallel, as over many machines: four
# shards rendered apart make up exactly the files of one run, and each shard
# writes the same index.html.
# Usage: gallery_shard_test.sh PATH/TO/fracshow
set -euo pipefail
prog=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v parallel > /dev/null || fail "GNU parallel is missing: run scripts/install-deps test"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$prog" --gallery whole --pictures 30 --jobs 2
parallel --will-cite --halt now,fail=1 "$prog" --gallery part{} --pictures 30 --jobs 1 --shard {}/4 ::: 1 2 3 4 ||
    fail "a shard failed"

# Every picture file is in exactly one shard, byte for byte the single run's.
ls part*/*.png | xargs -n 1 basename | sort > union
[ "$(sort -u union | wc -l)" = "$(wc -l < union)" ] || fail "a picture was rendered by two shards"
(cd whole && ls *.png) | sort | cmp -s - union || fail "the shards' pictures are not the single run's"
for f in part*/*.png; do
    cmp -s "$f" "whole/$(basename "$f")" || fail "$f differs from the single run's"
done
for k in 1 2 3 4; do
    [ "$(ls part$k/*.png | wc -l)" -ge 7 ] || fail "shard $k is not a quarter: $(ls part$k)"
    cmp -s part$k/index.html whole/index.html || fail "shard $k wrote another index.html"
done
echo "ok"
