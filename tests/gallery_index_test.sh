#!/usr/bin/env bash
# A gallery's index is made of the files in its folder:
#   gallery.tsv has a line for every picture, its bytes its file's size, lit
#   its pixels that are not black (of a 16-colour file: not colour 0), ink
#   lit over all, its supersampling that of its command and its pixels (RGB
#   when supersampled); every thumbnail is its picture's blocks of colours
#   averaged, rounded half up; the pages list exactly the pictures that are
#   there;
#   --best N keeps the files of the N of the highest quality, each show's
#   best in its share, and the lines of all;
#   a list with repeats renders each picture once;
#   after Ctrl-C the pages list only the pictures done;
#   a rerun makes the same index without reading the pictures again;
#   a supersampled gallery's files are --picture's prints, byte for byte, and
#   --index-only makes its index again, on one thread, and that of a folder of
#   both kinds, as the runs that rendered them did.
# Usage: gallery_index_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

# check DIR: the index of DIR agrees with its picture files, as above.
check() {
    "$py" - "$1" <<'PY' || fail "the index of $1 does not fit its files"
import glob, os, re, sys
from PIL import Image
d = sys.argv[1]
lines = open(f'{d}/gallery.tsv').read().splitlines()
assert lines[0] == 'name\tshow\tseed\tsize\tdensity\tbytes\tlit\tink\tkept\tsupersample\tquality', lines[0]
kept, gone = set(), set()
for i, line in enumerate(lines[1:]):
    name, show, seed, size, density, size_bytes, lit, ink, k, s, quality = line.split('\t')
    assert 0 <= float(quality) <= 1 and re.fullmatch(r'[01]\.\d{6}', quality), line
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
    command = im.text['Comment']
    assert (s != '1') == command.endswith(f' --supersample {s} --headless --screenshot {name}.png') and im.mode == ('P' if s == '1' else 'RGB'), (line, command, im.mode)
    rgb = im.convert('RGB').tobytes()
    black = im.histogram()[0] if im.mode == 'P' else sum(rgb[j:j + 3] == b'\0\0\0' for j in range(0, len(rgb), 3))
    assert int(lit) == w * h - black, line
    assert ink == f'{int(lit) / (w * h):.4f}', line
    thumb = Image.open(f'{d}/thumbs/{name}.png')
    tw, th = thumb.size
    assert thumb.mode == 'RGB' and tw == 160 and w % tw == 0 and h % th == 0, (name, thumb.mode, thumb.size)
    if i < 3:  # the averaging of bx x by blocks, the straightforward way
        bx, by = w // tw, h // th
        n = bx * by
        want = bytearray()
        for ty in range(th):
            for tx in range(tw):
                for c in range(3):
                    t = sum(rgb[((by * ty + y) * w + bx * tx + x) * 3 + c] for y in range(by) for x in range(bx))
                    want.append((t + n // 2) // n)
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

echo "--best keeps the files of each show's best in its share, and the lines of all"
"$prog" --gallery best --pictures 40 --best 12 --jobs 3
check best
"$py" - best/gallery.tsv <<'PY' || fail "--best did not keep each show's best 12 in their shares"
import sys
rows = [l.split('\t') for l in open(sys.argv[1]).read().splitlines()[1:]]
assert len(rows) == 40 and sum(r[8] == 'yes' for r in rows) == 12, rows
for show in {r[1] for r in rows}:
    kept = [float(r[10]) for r in rows if r[1] == show and r[8] == 'yes']
    gone = [float(r[10]) for r in rows if r[1] == show and r[8] == 'no']
    share = 12 * (len(kept) + len(gone)) / 40
    assert kept and abs(len(kept) - share) < 1 and min(kept) >= max(gone, default=0), (show, kept, gone)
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
wait_until 60 files_in stopped 30 '\.png$' || fail "the gallery in stopped made no 30 pictures"
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" = 130 ] || fail "stopped with status $status: $(cat stopped.err)"
check stopped
n=$(tail -n +2 stopped/gallery.tsv | wc -l)
[ "$n" -ge 30 ] && [ "$n" -lt 3000 ] || fail "$n pictures listed after the stop"

echo "a supersampled gallery: --picture's prints, indexed again from its files alone"
prints=ofrac-56529,leafauto-00017,zap_auto-01000,zap_auto-00005
"$prog" --gallery ss --pictures "$prints" --size 320x240 --supersample 2 --jobs 2
check ss
for n in ${prints//,/ }; do
    "$prog" --headless --picture "$n" --size 320x240 --supersample 2 --screenshot print.png
    cmp -s print.png "ss/$n.png" || fail "the gallery's $n is not the --picture print"
done
grep -qF -- "fracshow --picture zap_auto-01000 --size 320x240 --supersample 2 --headless --screenshot zap_auto-01000.png</code>" ss/index.html ||
    fail "the page's command: $(grep -o 'zap_auto-01000 [^<]*' ss/index.html)"
cp -r ss ss.before
touch -d 2000-01-01 ss/thumbs/*.png
"$prog" --gallery ss --pictures "$prints" --size 320x240 --supersample 2 --jobs 2
diff -r ss.before ss > /dev/null || fail "the rerun made another index: $(diff -r ss.before ss | head -n 5)"
[ -z "$(find ss/thumbs -name '*.png' -newermt 2000-01-02)" ] || fail "the rerun wrote the prints' thumbnails again"
mkdir rebuilt
cp ss/*.png rebuilt/
"$prog" --gallery rebuilt --index-only --jobs 1
diff -r ss rebuilt > /dev/null || fail "--index-only made another index: $(diff -r ss rebuilt | head -n 5)"
# Prints and 16-colour pictures in one folder: each keeps the thumbnail and the line its own run gave it.
"$prog" --gallery plain --pictures ofrac-00001,leafauto-00002,zap_auto-00003 --size 320x240 --jobs 2
mkdir mixed
cp ss/*.png plain/*.png mixed/
"$prog" --gallery mixed --index-only --jobs 2
check mixed
for t in ss/thumbs/*.png plain/thumbs/*.png; do
    cmp -s "$t" "mixed/thumbs/$(basename "$t")" || fail "the mixed folder's thumbnail of $t is not its run's"
done
cmp -s <(tail -q -n +2 ss/gallery.tsv plain/gallery.tsv | sort) <(tail -n +2 mixed/gallery.tsv | sort) ||
    fail "the mixed folder's manifest is not its runs' lines: $(cat mixed/gallery.tsv)"
echo "ok"
