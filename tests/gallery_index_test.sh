#!/usr/bin/env bash
# A gallery's index is made of the files in its folder:
#   gallery.tsv has a line for every picture, its bytes its file's size, lit
#   its pixels that are not colour 0, ink lit over all; every thumbnail is
#   its picture's 4 x 4 blocks of colours averaged, rounded half up; the
#   pages list exactly the pictures that are there;
#   --best N keeps the files of the N with the most ink, and the lines of all;
#   a list with repeats renders each picture once;
#   after Ctrl-C the pages list only the pictures done;
#   a rerun makes the same index without reading the pictures again.
# Usage: gallery_index_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

# check DIR: the index of DIR agrees with its picture files, as above.
check() {
    "$py" - "$1" <<'PY' || fail "the index of $1 does not fit its files"
import glob, os, re, sys
from PIL import Image
d = sys.argv[1]
lines = open(f'{d}/gallery.tsv').read().splitlines()
assert lines[0] == 'name\tshow\tseed\tsize\tdensity\tbytes\tlit\tink\tkept', lines[0]
kept, gone = set(), set()
for i, line in enumerate(lines[1:]):
    name, show, seed, size, density, size_bytes, lit, ink, k = line.split('\t')
    assert name == f'{show}-{int(seed):05d}' and density == '1', line
    path = f'{d}/{name}.png'
    if k == 'no':
        assert not os.path.exists(path) and not os.path.exists(f'{d}/thumbs/{name}.png'), line
        gone.add(name)
        continue
    kept.add(name)
    im = Image.open(path)
    w, h = im.size
    assert size == f'{w}x{h}' and int(size_bytes) == os.path.getsize(path), line
    assert int(lit) == w * h - im.histogram()[0], line
    assert ink == f'{int(lit) / (w * h):.4f}', line
    thumb = Image.open(f'{d}/thumbs/{name}.png')
    assert thumb.mode == 'RGB' and thumb.size == (w // 4, h // 4), (name, thumb.mode, thumb.size)
    if i < 3:  # the averaging, the straightforward way
        rgb = im.convert('RGB').tobytes()
        want = bytearray()
        for ty in range(h // 4):
            for tx in range(w // 4):
                for c in range(3):
                    s = sum(rgb[((4 * ty + y) * w + 4 * tx + x) * 3 + c] for y in range(4) for x in range(4))
                    want.append((s + 8) // 16)
        assert thumb.tobytes() == bytes(want), name
files = {os.path.basename(p)[:-4] for p in glob.glob(f'{d}/*.png')}
assert files == kept, ('files not listed', files - kept, 'listed, not there', kept - files)
thumbs = {os.path.basename(p)[:-4] for p in glob.glob(f'{d}/thumbs/*.png')}
assert thumbs == kept, ('thumbnails', thumbs ^ kept)
shown = []
for page in sorted(glob.glob(f'{d}/*.html')):
    names = re.findall(r'<img src="thumbs/([a-z_]+-\d{5})\.png"', open(page).read())
    assert len(names) <= 500, page
    if re.fullmatch(r'(index|all-\d+)\.html', os.path.basename(page)):
        shown += names
assert sorted(shown) == sorted(kept), 'the pages do not list the pictures there'
print(f'{d}: {len(kept)} pictures, {len(gone)} removed', file=sys.stderr)
PY
}

echo "the index of a gallery, and of its rerun"
"$prog" --gallery g --pictures 40 --jobs 3
check g
[ "$(tail -n +2 g/gallery.tsv | wc -l)" = 40 ] || fail "gallery.tsv does not list the 40 pictures"
cp -r g before
touch -d 2000-01-01 g/thumbs/*.png
"$prog" --gallery g --pictures 40 --jobs 3
diff -r before g > /dev/null || fail "the rerun made another index: $(diff -r before g | head -n 5)"
[ -z "$(find g/thumbs -name '*.png' -newermt 2000-01-02)" ] || fail "the rerun wrote the thumbnails again"
# A thumbnail of another picture, one missing, one cut short: each is made again from its picture.
mapfile -t names < <(tail -n +2 g/gallery.tsv | cut -f 1)
cp "g/thumbs/${names[1]}.png" "g/thumbs/${names[0]}.png"
rm "g/thumbs/${names[1]}.png"
head -c 100 "before/thumbs/${names[2]}.png" > "g/thumbs/${names[2]}.png"
"$prog" --gallery g --pictures 40 --jobs 3
diff -r before g > /dev/null || fail "the thumbnails were not made again: $(diff -r before g | head -n 5)"

echo "--best keeps the files of the pictures with the most ink, and the lines of all"
"$prog" --gallery best --pictures 40 --best 12 --jobs 3
check best
"$py" - best/gallery.tsv <<'PY' || fail "--best did not keep the 12 with the most ink"
import sys
rows = [l.split('\t') for l in open(sys.argv[1]).read().splitlines()[1:]]
kept = [int(r[6]) for r in rows if r[8] == 'yes']
gone = [int(r[6]) for r in rows if r[8] == 'no']
assert len(rows) == 40 and len(kept) == 12, (len(rows), len(kept))
assert min(kept) >= max(gone), (min(kept), max(gone))
PY
cmp -s <(cut -f 1-7 best/gallery.tsv) <(cut -f 1-7 g/gallery.tsv) || fail "--best changed the lines"

echo "a list with repeats renders each picture once"
"$prog" --gallery twice --pictures zap_auto-01000,ofrac-56529,zap_auto-01000,ofrac-56529 --jobs 2 2> twice.err
check twice
[ "$(cut -f 1 twice/gallery.tsv | tail -n +2 | tr '\n' ' ')" = "ofrac-56529 zap_auto-01000 " ] ||
    fail "not each once: $(cat twice/gallery.tsv)"
[ "$(ls twice/thumbs | wc -l)" = 2 ] || fail "thumbnails: $(ls twice/thumbs)"

echo "after Ctrl-C the pages list the pictures done"
"$prog" --gallery stopped --pictures 3000 --jobs 3 2> stopped.err &
pid=$!
track "$pid"
for _ in $(seq 600); do [ "$(ls stopped 2> /dev/null | grep -c '\.png$')" -ge 30 ] && break; sleep 0.1; done
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 130 ] || fail "stopped with status $status: $(cat stopped.err)"
check stopped
n=$(tail -n +2 stopped/gallery.tsv | wc -l)
[ "$n" -ge 30 ] && [ "$n" -lt 3000 ] || fail "$n pictures listed after the stop"
echo "ok"
