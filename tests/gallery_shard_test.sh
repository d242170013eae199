#!/usr/bin/env bash
# A gallery spread over shards by GNU parallel, as over many machines: four
# shards rendered apart make up exactly the files of one run, each shard's
# pages list its own pictures, and the shards' pictures brought into one
# folder and indexed with --index-only make the single run's gallery, byte
# for byte; files that are no complete picture are left out of it.  So for
# 16-colour pictures and for supersampled prints.
# Usage: gallery_shard_test.sh PATH/TO/fracshow
set -euo pipefail
prog=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v parallel > /dev/null || fail "GNU parallel is missing: run scripts/install-deps test"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# sharded DIR OPTIONS...: the gallery of OPTIONS rendered whole in DIR/whole
# and in four shards, DIR/part1..4, which joined and indexed in DIR/joined
# make the whole, as above.
sharded() {
    local dir=$1
    shift
    mkdir "$dir"
    (
        cd "$dir"
        "$prog" --gallery whole "$@" --jobs 2
        parallel --will-cite --halt now,fail=1 "$prog" --gallery part{} "$@" --jobs 1 --shard {}/4 ::: 1 2 3 4 ||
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
            [ "$(grep -c '<img src="thumbs/' part$k/index.html)" = "$(ls part$k/*.png | wc -l)" ] ||
                fail "shard $k's page does not list its pictures"
        done

        mkdir joined
        cp part*/*.png joined/
        # Not pictures of the gallery: cut short, another file under a picture's name, a PNG of another name.
        ls whole/ofrac-00007.png 2> /dev/null && fail "ofrac-00007 is in the selection: choose another name"
        head -c 3000 "$(ls whole/*.png | head -n 1)" > joined/ofrac-00007.png
        cp "$(ls whole/*.png | head -n 1)" joined/ofrac-00008.png
        cp "$(ls whole/*.png | head -n 1)" joined/holiday.png
        "$prog" --gallery joined --index-only --jobs 2
        rm joined/ofrac-00007.png joined/ofrac-00008.png joined/holiday.png
        diff -r whole joined > /dev/null ||
            fail "the shards indexed are not the single run's gallery: $(diff -r whole joined | head -n 5)"
    )
}
sharded plain --pictures 30
# Prints, as a catalogue of them would be spread.
sharded prints --pictures 30 --size 320x240 --supersample 2

# --index-only takes its pictures from the folder alone.
for extra in "--pictures 30" "--shard 1/2" "--size 320x200" "--density 2" "--supersample 2"; do
    # shellcheck disable=SC2086
    if "$prog" --gallery plain/joined --index-only $extra 2> refused.err; then fail "--index-only took $extra"; fi
    grep -q "has no effect with --index-only" refused.err || fail "$extra: $(cat refused.err)"
done
echo "ok"
