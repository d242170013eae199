#!/usr/bin/env bash
# The density and the supersampling, through the program itself:
#   bad values, a budget past 2^31 - 1, a screen past 32767 a side or 1 GB, and
#   supersampling where it means nothing get one line and status 2;
#   density 1 is the default picture, byte for byte; the PNG's command carries
#   --size, --density (auto as its number) and --supersample;
#   a supersampled file is the larger, denser picture with each block averaged
#   (worked out here from that picture's own file), in RGB, for --record too;
#   a gallery draws at its density (supersampled too), and a rerun at another
#   density draws again;
#   a long headless picture shows its progress on a terminal.
# Usage: density_cli_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

# refused WHAT OPTIONS...: status 2 and one line on standard error that contains WHAT.
refused() {
    local what=$1; shift
    local got=0
    "$prog" "$@" > out.txt 2> err.txt || got=$?
    [ "$got" = 2 ] || fail "$*: status $got, expected 2: $(cat err.txt)"
    [ "$(wc -l < err.txt)" = 1 ] || fail "$*: expected one line, got: $(cat err.txt)"
    grep -qF -- "$what" err.txt || fail "$*: expected '$what' in: $(cat err.txt)"
}

echo "refusals"
p="--headless --picture zap_auto-01000"
while IFS='|' read -r what options; do
    # shellcheck disable=SC2086
    refused "$what" $options
done <<EOF
from 1 to 10000, or auto|$p --density 0
from 1 to 10000, or auto|$p --density 10001
from 1 to 10000, or auto|$p --density 1e3
from 1 to 10000, or auto|$p --density -1
from 1 to 8|$p --supersample 0
from 1 to 8|$p --supersample 9
10740 times leafauto's budget of 200000 iterations passes 2^31 - 1|$p --density 2685 --supersample 2
passes 2^31 - 1|$p --density 10000 --supersample 2
draws on 32768x32768, more than 32767 pixels a side|$p --size 8192x8192 --supersample 4
draws on 32000x32000, 1024 MB, more than 1 GB|$p --size 8000x8000 --supersample 4
would hold 16 colours|$p --supersample 2 --screenshot x.pcx
--capture saves 16-colour PCX files|$p --supersample 2 --capture
--supersample has no effect in a window of its own|--picture zap_auto-01000 --supersample 2
draws on 32000x32000, 1024 MB, more than 1 GB|--gallery g --size 8000x8000 --supersample 4
passes 2^31 - 1|--gallery g --density 2685 --supersample 2
EOF
[ ! -e g ] || fail "a refused gallery made its folder"
# The largest density below the limit runs (a key ends it at once).
"$prog" $p --density 2684 --supersample 2 --key-after 1000 --screenshot edge.png || fail "density 2684 x 4 was refused"

echo "density 1 is the default; the command names what is not"
"$prog" $p --screenshot default.png
"$prog" $p --density 1 --screenshot one.png
cmp -s default.png one.png || fail "--density 1 changed the picture"
"$prog" $p --density 3 --screenshot three.png
"$prog" $p --size 1920x1080 --density auto --screenshot auto.png
"$prog" $p --size 960x480 --density auto --supersample 2 --screenshot super.png
"$py" - <<'PY' || fail "the PNG commands"
from PIL import Image
want = {
    "default.png": "fracshow --picture zap_auto-01000",
    "three.png": "fracshow --picture zap_auto-01000 --density 3",
    "auto.png": "fracshow --picture zap_auto-01000 --size 1920x1080 --density 7",
    "super.png": "fracshow --picture zap_auto-01000 --size 960x480 --density 2 --supersample 2 --headless --screenshot zap_auto-01000.png",
}
for name, command in want.items():
    got = Image.open(name).info.get("Comment")
    assert got == command, f"{name}: {got!r}, expected {command!r}"
PY

echo "a supersampled file is the denser picture averaged"
# --size WxH --density K --supersample S draws what --size (W*S)x(H*S)
# --density K*S*S draws; auto is the small size's own (960x480: 2).
while read -r small density factor big k; do
    "$prog" $p --size "$small" --density "$density" --supersample "$factor" --screenshot "s-$small.png" \
        --record "rec-$small" 2> pipe.err
    [ ! -s pipe.err ] || fail "$small x $factor wrote: $(cat pipe.err)"
    "$prog" $p --size "$big" --density "$k" --screenshot "b-$small.png"
    "$py" - "s-$small.png" "b-$small.png" "$factor" "rec-$small/000001-zap_auto-01000.png" <<'PY' || fail "$small x $factor"
import sys
from PIL import Image
small, big, s, record = Image.open(sys.argv[1]), Image.open(sys.argv[2]), int(sys.argv[3]), Image.open(sys.argv[4])
assert small.mode == "RGB" and big.mode == "P", (small.mode, big.mode)
assert small.size == (big.size[0] // s, big.size[1] // s), (small.size, big.size)
# The palette of the 16-colour file gives each index its colour.  The
# border drawn on the large screen counts as background, and the file has
# the border of a screen of its own size instead: blue along its edges,
# red 3 pixels in.
rgb = big.convert("RGB").load()
index = big.load()
palette = big.getpalette()
colour = lambda i: tuple(palette[3 * i:3 * i + 3])
def frame(x, y, w, h, i=3):
    if x in (0, w - 1) or y in (0, h - 1):
        return 1
    if ((x in (i, w - 1 - i) and i <= y <= h - 1 - i) or (y in (i, h - 1 - i) and i <= x <= w - 1 - i)):
        return 4
    return None
W, H = big.size
got = small.load()
n = s * s
for by in range(small.size[1]):
    for bx in range(small.size[0]):
        sums = [0, 0, 0]
        for y in range(by * s, by * s + s):
            for x in range(bx * s, bx * s + s):
                drawn = index[x, y] if frame(x, y, W, H) == index[x, y] else None
                for c in range(3):
                    sums[c] += 0 if drawn is not None else rgb[x, y][c]
        want = tuple((v + n // 2) // n for v in sums)
        f = frame(bx, by, small.size[0], small.size[1])
        if f is not None:
            want = colour(f)
        assert got[bx, by] == want, f"block {bx},{by}: {got[bx, by]} != {want}"
assert list(record.getdata()) == list(small.getdata()), "the record is not the screenshot"
assert record.info.get("Comment") == small.info.get("Comment")
PY
done <<EOF
320x240 1 2 640x480 4
960x480 auto 2 1920x960 8
160x120 2 3 480x360 18
EOF

echo "a gallery at a density"
"$prog" --gallery gd --pictures zap_auto-01000,ofrac-00001 --density 2 --jobs 1
"$prog" $p --density 2 --screenshot two.png
cmp -s gd/zap_auto-01000.png two.png || fail "the gallery's picture at density 2 is not the --picture one"
grep -qF -- "fracshow --picture zap_auto-01000 --density 2</code>" gd/index.html || fail "the page's command: $(grep -o 'zap_auto-01000 [^<]*' gd/index.html)"
[ "$(awk -F'\t' '$1 == "zap_auto-01000" { print $5 }' gd/gallery.tsv)" = 2 ] || fail "the manifest's density: $(cat gd/gallery.tsv)"
"$prog" --gallery gd --pictures zap_auto-01000,ofrac-00001 --density 3 --jobs 1
"$prog" $p --density 3 --screenshot three.png
cmp -s gd/zap_auto-01000.png three.png || fail "a rerun at another density kept the old picture"
[ "$(awk -F'\t' '$1 == "zap_auto-01000" { print $5 }' gd/gallery.tsv)" = 3 ] || fail "the manifest's density after the rerun: $(cat gd/gallery.tsv)"
# auto is the files' size's own (960x480: 2), not the screen's drawn on.
"$prog" --gallery gs --pictures zap_auto-01000 --size 960x480 --density auto --supersample 2 --jobs 1
cmp -s gs/zap_auto-01000.png super.png || fail "the supersampled gallery's picture at density auto is not the --picture one"
[ "$(awk -F'\t' '$1 == "zap_auto-01000" { print $5 "/" $10 }' gs/gallery.tsv)" = 2/2 ] ||
    fail "the manifest's density and supersampling: $(cat gs/gallery.tsv)"

echo "progress on a terminal"
# The bar shows once a picture has taken a second: 400 million iterations
# take two here, more on a slower machine.  The three terminals (one of no
# size the program can read, one of 80 columns, one of 50) run side by side.
script -qec "$prog $p --density 2000 --screenshot long.png" /dev/null > tty.out &
tty_pids=($!)
for cols in 80 50; do
    script -qec "stty cols $cols; $prog $p --density 2000 --screenshot long-$cols.png" /dev/null > "tty-$cols.out" &
    tty_pids+=($!)
done
track "${tty_pids[@]}"
for t in "${tty_pids[@]}"; do wait "$t" || fail "under a terminal: $(cat tty.out tty-*.out)"; done
grep -q "/400 million iterations of zap_auto-01000" tty.out || fail "no progress bar: $(cat tty.out)"
grep -q "400/400 million iterations" tty.out || fail "the bar does not end full: $(cat tty.out)"
# Each redraw fits the terminal's line, or the carriage return would not
# take it back to its start: on a narrow terminal the bar narrows.
for cols in 80 50; do
    long=$(tr '\r' '\n' < "tty-$cols.out" | awk -v c="$cols" 'length($0) >= c' | head -n 1)
    [ -z "$long" ] || fail "a redraw wider than $cols columns: '$long'"
    grep -q "million iterations of zap_auto-01000" "tty-$cols.out" || fail "$cols columns: no progress: $(cat "tty-$cols.out")"
done
echo "ok"
