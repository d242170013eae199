#!/usr/bin/env bash
# A gallery run again over a folder that holds something:
#   every file that is not the complete picture the rerun asks for (empty,
#   cut short, a link, another picture's file, another size) is drawn again,
#   and only those;
#   a rerun at another supersampling, or without, draws every picture again;
#   the temporary files of a gallery killed outright are removed by the next
#   run, and a run never removes those of a writer that still runs.
# Usage: gallery_rerun_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

echo "a rerun draws again every file that is not its complete picture"
"$prog" --gallery ref --pictures 6 --jobs 2
mapfile -t names < <(cd ref && ls *.png)
cp -r ref g
: > "g/${names[0]}"                                                 # empty
ln -sf "$work/ref/${names[1]}" "g/${names[1]}"                      # a link to the complete file
head -c 2000 "ref/${names[2]}" > "g/${names[2]}"                    # cut short
cp "ref/${names[4]}" "g/${names[3]}"                                # another picture's file
"$prog" --headless --picture "${names[4]%.png}" --size 320x200 --screenshot "g/${names[4]}" # another size
ls -i "g/${names[5]}" > kept.before                                 # complete
"$prog" --gallery g --pictures 6 --jobs 2
diff -r ref g > /dev/null || fail "the rerun did not redraw the files: $(diff -r ref g)"
for n in "${names[@]}"; do
    [ -f "g/$n" ] && [ ! -L "g/$n" ] || fail "g/$n is not a file of its own"
done
ls -i "g/${names[5]}" | cmp -s - kept.before || fail "the rerun rewrote a complete file"

echo "a rerun at another size draws every picture at that size"
"$prog" --gallery g --pictures 6 --jobs 2 --size 320x200
"$py" - g/*.png <<'PY' || fail "a picture is not 320x200"
import os, sys
from PIL import Image
for p in sys.argv[1:]:
    im = Image.open(p)
    name = os.path.basename(p)[:-4]
    assert im.size == (320, 200), (p, im.size)
    assert im.text.get('Comment') == f'fracshow --picture {name} --size 320x200', (p, im.text)
PY
"$prog" --headless --picture "${names[0]%.png}" --size 320x200 --screenshot small.png
cmp -s small.png "g/${names[0]}" || fail "the 320x200 picture is not the --picture screenshot"
grep -q "height=\"100\"" g/index.html || fail "the page does not show 320x200 thumbnails"

echo "a rerun at another supersampling draws every picture again"
# The folder goes from 16 colours to prints of S = 2, to S = 3 and back;
# each time it must be what a fresh run at that S makes.
sizes="--pictures 5 --size 320x240 --jobs 2"
for s in 1 2 3; do
    # shellcheck disable=SC2086
    "$prog" --gallery "fresh$s" $sizes --supersample $s
done
for s in 1 2 3 1 2; do
    # shellcheck disable=SC2086
    "$prog" --gallery redone $sizes --supersample $s
    diff -r "fresh$s" redone > /dev/null || fail "the rerun at S = $s: $(diff -r "fresh$s" redone | head -n 5)"
done
ls -i redone/*.png > kept.before
# shellcheck disable=SC2086
"$prog" --gallery redone $sizes --supersample 2
ls -i redone/*.png | cmp -s - kept.before || fail "a rerun at the same supersampling rewrote its prints"

echo "the next run removes what a gallery killed outright left"
setsid "$prog" --gallery killed --pictures 3000 --jobs 4 2> killed.err &
pid=$!
track "$pid"
wait_until 60 files_in killed 20 '\.png$' || fail "the gallery in killed made no 20 pictures"
kill -KILL -- -"$pid"
{ wait "$pid"; } 2> /dev/null || true
# And one left for certain: of a process that has ended.
sh -c 'exit 0' &
dead=$!
wait "$dead"
echo "half a picture" > "killed/.fracshow-$dead-0.part"
echo "left: $(ls -A killed | grep -c '\.part$') temporary files"
"$prog" --gallery killed --pictures 5 --jobs 2
[ -z "$(ls -A killed | grep '\.part$')" ] || fail "temporary files were left: $(ls -A killed | grep '\.part$')"

echo "a run does not remove the temporary files of a gallery that runs"
# A gallery always has some files under way, each a temporary file until it
# is complete; runs that start meanwhile in its folder must leave them.
"$prog" --gallery busy --pictures 600 --jobs 3 2> busy.err &
pid=$!
track "$pid"
for _ in $(seq 20); do
    "$prog" --headless --turns 1 --record busy
done
wait "$pid" || fail "the gallery failed while other runs used its folder: $(cat busy.err)"
[ "$(ls busy | grep -c '^[a-z_]*-[0-9]*\.png$')" = 600 ] || fail "pictures are missing from busy"
echo "ok"
