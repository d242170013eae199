#!/usr/bin/env bash
# The capture paths of the program itself, headless and deterministic:
#   --screenshot FILE.pcx gives the pixels of --screenshot FILE.png;
#   --capture saves on the key s and the rotation goes on; without it the key ends the run;
#   the name typed for --capture takes its extension in the file's name, not a folder's;
#   a screenshot that cannot be written says why, fails, and leaves no partial file;
#   a read-only file is replaced by root only, keeping its mode.
# Usage: capture_cli_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

echo "--screenshot .pcx and .png of one run"
# Odd widths and widths off the encoder's 32-pixel stride end their rows in
# a half-filled byte.
run=(--headless --clock 1000:100 --turns 3)
for size in 640x480 641x7 47x5; do
    "$prog" "${run[@]}" --size "$size" --screenshot same.pcx
    "$prog" "${run[@]}" --size "$size" --screenshot same.png
    "$py" - same.pcx same.png "$size" <<'PY' || fail "the PCX screenshot differs from the PNG one at $size"
import sys
from PIL import Image
a, b = Image.open(sys.argv[1]), Image.open(sys.argv[2])
size = tuple(int(n) for n in sys.argv[3].split('x'))
assert a.format == 'PCX' and a.mode == 'P' and a.size == size, (a.format, a.mode, a.size)
assert b.mode == 'P' and b.size == size
assert a.tobytes() == b.tobytes(), 'pixels differ'
assert len(set(a.tobytes())) > 2, 'a nearly blank picture proves little'
PY
done

echo "--capture: s saves, the rotation goes on"
# Each turn ends by a key after 3000 polls, well before its time slice; the
# keys read are s, a name and Enter, twice.
cap=(--headless --clock 1000:1000 --key-after 3000)
# The screens at the ends of turns 1 and 2 (the second run saves once on its way, in ref/).
"$prog" "${cap[@]}" --turns 1 --screenshot turn1.png
mkdir ref
(cd ref && "$prog" "${cap[@]}" --capture --keys 'sshot\r' --turns 2 --screenshot ../turn2.png)
"$prog" "${cap[@]}" --capture --keys 'sshot\rsnext\r' --turns 3 -v 2> capture.err || fail "the capture run failed: $(cat capture.err)"
[ "$(grep -c '^turn' capture.err)" = 3 ] || fail "expected three turns: $(cat capture.err)"
grep -qx "fracshow: saved shot.pcx" capture.err && grep -qx "fracshow: saved next.pcx" capture.err || fail "no line names the saved files: $(cat capture.err)"
[ -f shot.pcx ] && [ -f next.pcx ] || fail "shot.pcx and next.pcx were not both written: $(ls)"
"$py" - shot.pcx turn1.png next.pcx turn2.png <<'PY' || fail "a saved picture is not the screen with the strip cleared"
import sys
from PIL import Image
for saved, ref in ((sys.argv[1], sys.argv[2]), (sys.argv[3], sys.argv[4])):
    a, b = Image.open(saved), Image.open(ref)
    assert a.format == 'PCX' and a.size == (640, 480)
    pa, pb = a.load(), b.load()
    for y in range(480):
        for x in range(640):
            strip = y >= 451 and 1 <= x <= 638
            want = 0 if strip else pb[x, y]
            assert pa[x, y] == want, '%s at %d,%d: %d, want %d' % (saved, x, y, pa[x, y], want)
assert Image.open(sys.argv[1]).tobytes() != Image.open(sys.argv[3]).tobytes(), 'two turns, one picture'
PY

echo "--capture: the extension is that of the file's name, not of a folder's"
mkdir sub.d
"$prog" "${cap[@]}" --capture --keys 'ssub.d/pic\rs./pic.x\r' --turns 3
[ "$(ls -A sub.d)" = pic.pcx ] || fail "sub.d/pic gave: sub.d holds $(ls -A sub.d)"
[ -f pic.pcx ] && [ ! -e sub.pcx ] && [ ! -e .pcx ] || fail "./pic.x gave: $(ls -A)"

echo "without --capture the key ends the run and nothing is saved"
"$prog" "${cap[@]}" --keys 'sother\r' --turns 3 -v 2> plain.err
[ "$(grep -c '^turn' plain.err)" = 1 ] || fail "expected one turn: $(cat plain.err)"
[ ! -e other.pcx ] || fail "other.pcx was written without --capture"

echo "a screenshot that cannot be written"
echo "not a folder" > plain
if "$prog" "${run[@]}" --screenshot plain/x.pcx 2> create.err; then fail "a screenshot under a regular file succeeded"; fi
grep -q "Not a directory" create.err || fail "no reason given: $(cat create.err)"
mkdir full
echo "an older picture" > full/keep.pcx
# A file size limit makes the writes fail with EFBIG, for root too.
if (trap '' XFSZ; ulimit -f 2; "$prog" "${run[@]}" --screenshot full/keep.pcx) 2> write.err; then
    fail "a screenshot past the file size limit succeeded"
fi
grep -q "write failed" write.err || fail "no reason given: $(cat write.err)"
[ "$(cat full/keep.pcx)" = "an older picture" ] || fail "the older keep.pcx was destroyed"
[ "$(ls full)" = keep.pcx ] || fail "files left behind: $(ls full)"
echo "a read-only file: replaced only by root, who may write any file, as cp and the shell's > do"
echo "read-only" > ro.pcx
chmod 444 ro.pcx
status=0
"$prog" "${run[@]}" --screenshot ro.pcx 2> ro.err || status=$?
if [ "$(id -u)" = 0 ]; then
    [ "$status" = 0 ] || fail "root could not replace a read-only file: $(cat ro.err)"
    [ "$(cat ro.pcx)" != "read-only" ] || fail "root's screenshot left the read-only file as it was"
else
    [ "$status" = 1 ] && grep -q "Permission denied" ro.err || fail "a read-only file was replaced: status $status"
    [ "$(cat ro.pcx)" = "read-only" ] || fail "the read-only file changed"
fi
[ "$(stat -c %a ro.pcx)" = 444 ] || fail "the file's mode is now $(stat -c %a ro.pcx)"
echo "ok"
