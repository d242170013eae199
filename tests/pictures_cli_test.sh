#!/usr/bin/env bash
# Pictures to keep, through the program itself:
#   bad names and bad gallery settings get one line and status 2, a bad folder status 1;
#   --picture draws the named pictures, -v names every turn, PNG files carry their name;
#   --record keeps every finished picture, a turn ended by a key too;
#   a gallery is the same files whatever --jobs, and each file is the --picture screenshot,
#   at another --size too;
#   a rerun renders only what is missing; SIGTERM stops a gallery within a second,
#   leaving only complete files; a write error stops it with one line and status 1;
#   an exceeded file-size limit is a write error; a failed capture exits 1.
# Usage: pictures_cli_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

# status_is N command...: runs it, expecting status N and exactly one line on standard error.
status_is() {
    local want=$1; shift
    local got=0
    "$@" > out.txt 2> err.txt || got=$?
    [ "$got" = "$want" ] || fail "$*: status $got, expected $want: $(cat err.txt)"
    [ "$(wc -l < err.txt)" = 1 ] || fail "$*: expected one line, got: $(cat err.txt)"
}

echo "bad input"
for bad in ofrac mandel-00001 ofrac-65536 ofrac-1x 'ofrac-1,,zap_auto-2'; do
    status_is 2 "$prog" --headless --picture "$bad"
done
for bad in "--pictures 0" "--pictures -3" "--pictures 196609" "--pictures mandel-1" "--jobs 0" "--shard 5/4" \
           "--shard 0/4" "--shard 4" "--picture ofrac-1"; do
    # shellcheck disable=SC2086
    status_is 2 "$prog" --gallery g $bad
done
status_is 2 "$prog" --headless --pictures 5
echo "a file" > plain
status_is 1 "$prog" --gallery plain --pictures 2
status_is 1 "$prog" --gallery plain/sub --pictures 2
# The line names the folder that is not one.
mkdir blocked && echo "a file" > blocked/thumbs
status_is 1 "$prog" --gallery blocked --pictures 2
grep -q "blocked/thumbs: not a folder" err.txt || fail "the thumbnails' folder is not named: $(cat err.txt)"
mkdir closed && chmod 555 closed
if [ "$(id -u)" != 0 ]; then
    status_is 1 "$prog" --gallery closed --pictures 2
    [ -z "$(ls -A closed)" ] || fail "something was written into a read-only folder"
fi
status_is 1 "$prog" --headless --turns 1 --record plain

echo "--picture, -v and the PNG text"
"$prog" --headless --picture ofrac-56529,leafauto-00017 --picture zap_auto-01000 -v --screenshot three.png 2> v.err
grep -q '^turn 1 which 1 ofrac -> 0 runs [0-9]* iterations [0-9]*$' v.err || fail "turn 1: $(cat v.err)"
[ "$(grep -v '^turn' v.err | tr '\n' ' ')" = "ofrac-56529 leafauto-00017 zap_auto-01000 " ] || fail "names: $(cat v.err)"
[ "$(sed -n 2p v.err)" = ofrac-56529 ] || fail "the name follows its turn line: $(cat v.err)"
"$prog" --headless --picture zap_auto-01000 --screenshot one.png
cmp -s three.png one.png || fail "a picture depends on the pictures before it"
"$py" - one.png <<'PY' || fail "the PNG text chunks"
import sys
from PIL import Image
im = Image.open(sys.argv[1])
t = im.text
assert t.get('Title') == 'zap_auto-01000', t
assert t.get('Software', '').startswith('fracshow '), t
assert t.get('Comment') == 'fracshow --picture zap_auto-01000', t
PY

echo "--record"
# Four turns of five seconds, the last one ended by a key.
"$prog" --headless --clock 1000:2000 --key-after 35000 --record rec --screenshot last.png -v 2> rec.err
names=$(grep -v '^turn' rec.err | awk '{ printf "%06d-%s.png\n", NR, $0 }')
[ "$(ls rec)" = "$names" ] || fail "recorded $(ls rec), expected $names"
grep -q '^turn 4 .* -> 27 ' rec.err || fail "the last turn was not ended by the key: $(cat rec.err)"
cmp -s "rec/$(ls rec | tail -n 1)" last.png || fail "the record of the last turn is not its screen"
"$py" - rec/* <<'PY' || fail "the records are not the screens at the ends of their turns"
import sys
from PIL import Image
shots = [Image.open(p).tobytes() for p in sys.argv[1:]]
assert len(set(shots)) == len(shots), 'two records are the same'
# Each was cut short, by its time slice or the key: its command would draw
# more than it holds.
for p in sys.argv[1:]:
    name = p.split('-', 1)[1][:-4]
    want = f'cut short; fracshow --picture {name} draws it whole'
    assert Image.open(p).text.get('Comment') == want, (p, Image.open(p).text)
PY

echo "a cut picture is not taken for the picture; a whole one is"
first=$(ls rec | head -n 1)
cut=${first#*-}
mkdir cut && cp "rec/$first" "cut/$cut"
"$prog" --gallery cut --index-only 2> cut.err
! grep -q "${cut%.png}" cut/gallery.tsv || fail "--index-only took the cut picture: $(cat cut/gallery.tsv)"
"$prog" --gallery cut --pictures "${cut%.png}" --jobs 1 2> cut.err
"$prog" --headless --picture "${cut%.png}" --screenshot whole.png
cmp -s "cut/$cut" whole.png || fail "the gallery kept the cut picture $cut"
# A rotation's picture that spends its budget before its slice ends is
# the picture its name draws, and says so.
"$prog" --headless --clock 1000:1000000000 --turns 1 -v --screenshot ended.png 2> ended.err
grep -q '^turn 1 .* -> 0 ' ended.err || fail "the turn did not spend its budget: $(cat ended.err)"
ended=$(sed -n 2p ended.err)
"$prog" --headless --picture "$ended" --screenshot named.png
cmp -s ended.png named.png || fail "the whole rotation picture $ended is not its --picture"

echo "a gallery is the same files whatever --jobs"
"$prog" --gallery one --pictures 24 --jobs 1 2> one.err
"$prog" --gallery four --pictures 24 --jobs 4 2> four.err
[ "$(ls one/*.png | wc -l)" = 24 ] && [ -f one/index.html ] || fail "expected 24 pictures and index.html: $(ls one)"
diff -r one four > /dev/null || fail "--jobs 1 and --jobs 4 differ"
first=$(ls one | grep "\.png$" | head -n 1)
"$prog" --headless --picture "${first%.png}" --screenshot first.png
cmp -s "one/$first" first.png || fail "the gallery's $first is not the --picture screenshot"
"$prog" --gallery named --pictures "${first%.png},ofrac-00001" 2> named.err
[ "$(cd named && ls *.png | tr '\n' ' ')" = "${first} ofrac-00001.png " ] || fail "named gallery: $(ls named)"

echo "at another size the same maps fill the larger screen"
"$prog" --gallery wide --size 1280x720 --pictures zap_auto-01000 2> wide.err
"$prog" --headless --picture zap_auto-01000 --size 1280x720 --screenshot wide.png
cmp -s wide/zap_auto-01000.png wide.png || fail "the gallery's wide picture is not the --picture screenshot"
grep -q 'fracshow --picture zap_auto-01000 --size 1280x720</code>' wide/index.html || fail "the page gives no --size"
"$py" - wide.png <<'PY' || fail "the wide picture"
import sys
from PIL import Image
wide = Image.open(sys.argv[1])
assert wide.size == (1280, 720), wide.size
assert wide.text.get('Comment') == 'fracshow --picture zap_auto-01000 --size 1280x720', wide.text
PY

echo "a rerun renders only what is missing"
ls -i one > inodes.before
rm "one/$first" "one/thumbs/$first" one/index.html
"$prog" --gallery one --pictures 24 --jobs 2 2> again.err
diff -r one four > /dev/null || fail "the rerun did not complete the gallery"
ls -i one | grep -v -e index.html -e "$first" > inodes.after
grep -v -e index.html -e "$first" inodes.before | cmp -s - inodes.after || fail "the rerun rewrote complete files"

echo "SIGTERM stops a gallery within a second"
"$prog" --gallery big --pictures all --jobs 2 2> big.err &
pid=$!
wait_until 60 files_in big 3 '\.png$' || fail "the gallery in big made no 3 pictures"
sent=$(date +%s%N)
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
took=$(( ($(date +%s%N) - sent) / 1000000 ))
[ "$status" = 143 ] || fail "status $status after SIGTERM: $(cat big.err)"
# A second, or three for a build under the sanitizers on a loaded machine.
limit=1000
[ -n "${FRACSHOW_SANITIZED:-}" ] && limit=3000
[ "$took" -lt "$limit" ] || fail "it took $took ms to stop"
grep -q "stopped after" big.err || fail "no word on stopping: $(cat big.err)"
[ -z "$(ls -A big | grep -v -e '\.png$' -e '\.html$' -e '^thumbs$' -e '^gallery\.tsv$')" ] ||
    fail "files left behind: $(ls -A big)"
"$py" - big/*.png <<'PY' || fail "an incomplete picture was left"
import sys
from PIL import Image
for p in sys.argv[1:]:
    Image.open(p).load()
PY

echo "a write error stops the gallery with one line; a rerun completes it"
# A file-size limit too small for some pictures makes their writes fail.
status=0
(ulimit -f 24; "$prog" --gallery full --pictures 24 --jobs 3) 2> full.err || status=$?
[ "$status" = 1 ] || fail "status $status with the disk full: $(cat full.err)"
[ "$(wc -l < full.err)" = 1 ] && grep -q "File too large" full.err || fail "expected one line: $(cat full.err)"
[ -z "$(ls -A full full/thumbs | grep -v -e '\.png$' -e '^thumbs$' -e ':$' -e '^$')" ] || fail "files left behind: $(ls -A full)"
for f in full/*.png; do
    cmp -s "$f" "one/$(basename "$f")" || fail "$f is not complete"
done
"$prog" --gallery full --pictures 24 --jobs 3 2> full2.err
diff -r full one > /dev/null || fail "the rerun did not complete the gallery"

echo "an exceeded file-size limit is a write error, not the end of the program"
echo "an older picture" > keep.png
status=0
(ulimit -f 2; "$prog" --headless --clock 1000:2000 --turns 1 --screenshot keep.png) 2> limit.err || status=$?
[ "$status" = 1 ] || fail "status $status past the file-size limit: $(cat limit.err)"
grep -q "File too large" limit.err || fail "no reason: $(cat limit.err)"
[ "$(cat keep.png)" = "an older picture" ] || fail "the older file was destroyed"
[ -z "$(ls -A | grep '\.part$')" ] || fail "a temporary file was left: $(ls -A)"

echo "records past the file-size limit: each one says why, none is left, the status is 1"
status=0
(ulimit -f 2; "$prog" --headless --clock 1000:2000 --turns 2 --record recfull) 2> recfull.err || status=$?
[ "$status" = 1 ] || fail "status $status with records past the limit: $(cat recfull.err)"
[ "$(grep -c "cannot write the record recfull/00000[12]-.*: write failed: File too large" recfull.err)" = 2 ] ||
    fail "expected a line for each record: $(cat recfull.err)"
[ -z "$(ls -A recfull)" ] || fail "files left behind: $(ls -A recfull)"

echo "a failed capture makes the exit status 1"
status=0
"$prog" --headless --clock 1000:1000 --key-after 3000 --capture --keys 'splain/x\r\r' --turns 2 2> cap.err || status=$?
[ "$status" = 1 ] || fail "status $status after a failed capture: $(cat cap.err)"
grep -q "cannot save plain/x.pcx" cap.err || fail "no reason: $(cat cap.err)"
echo "ok"
