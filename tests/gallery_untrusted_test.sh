#!/usr/bin/env bash
# A gallery's folder is read as untrusted input, by --index-only and by every
# rerun:
#   bounds     a PNG whose text chunk claims 2 GB, a header of 18918x18918,
#              a sparse 3 GB gallery.tsv: each a damaged file, with one line,
#              in little memory and time; the pictures among them redrawn by a
#              rerun
#   links      a thumbs folder that is a link is refused, and nothing is
#              written or removed through it
#   damage     a picture with bytes zeroed in its middle, or interlaced with
#              the right text, is drawn again by the rerun and listed
#   stop       --index-only stops within a second of SIGINT, SIGTERM or SIGHUP,
#              130 or by SIGTERM, leaving the index as it was
#   pages      the index removes only the pages it wrote: a user's all.html,
#              ink-2024.html and a folder all-7.html stay
#   forged     a command with words the program does not write, a density out
#              of range, absurd manifest lines and a thumbnail whose text
#              claims more lit pixels are not believed
#   pipes      a closed pipe on standard error or output gives status 1, and
#              the files are all written
# Usage: gallery_untrusted_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"

# measure CMD...: runs CMD, its standard error into err.txt; prints its
# status (negative: by that signal), peak memory in MB and seconds.
measure() {
    "$py" - "$@" <<'PY'
import resource, subprocess, sys, time
t = time.monotonic()
r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=open('err.txt', 'w'))
print(r.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024, f'{time.monotonic() - t:.2f}')
PY
}
# expect WHAT "STATUS MB S" STATUS MAX_MB MAX_S
expect() {
    local what=$1 status mb s
    read -r status mb s <<< "$2"
    echo "$what: status $status, $mb MB, $s s"
    [[ $status == "$3" ]] || fail "$what: status $status, expected $3: $(cat err.txt)"
    ((mb <= $4)) || fail "$what: $mb MB, more than $4"
    "$py" -c "import sys; sys.exit(float('$s') > $5)" || fail "$what: $s s, more than $5"
}

# forge KIND PATH NAME: a file named like a picture that is not one.
forge() {
    "$py" - "$@" <<'PY'
import struct, sys, zlib
kind, path, name = sys.argv[1:]
def chunk(t, d, length=None):
    return struct.pack('>I', len(d) if length is None else length) + t + d + struct.pack('>I', zlib.crc32(t + d))
def text(k, v):
    return chunk(b'tEXt', k.encode() + b'\0' + v.encode())
w, h, ctype, depth = (64, 48, 3, 4) if kind == 'bigtext' else (18918, 18918, 2, 8)
out = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, ctype, 0, 0, 0))
if ctype == 3:
    out += chunk(b'PLTE', bytes(48))
# What --supersample 2 at that size would write: an RGB file.
command = f'fracshow --picture {name} --size {w}x{h}' + ('' if ctype == 3 else f' --supersample 2 --headless --screenshot {name}.png')
out += text('Title', name) + text('Comment', command)
if kind == 'bigtext':  # claims 2,130,706,455 bytes, holds a few hundred
    out += chunk(b'tEXt', b'Description\0' + b'x' * 300, length=2130706455)
out += chunk(b'IDAT', zlib.compress(b'\0' * 64)) + chunk(b'IEND', b'')
open(path, 'wb').write(out)
PY
}

names=(ofrac-00001 ofrac-00002 ofrac-00003 ofrac-00004 ofrac-00005 ofrac-00006 ofrac-00007 ofrac-00008)
list=$(IFS=,; echo "${names[*]}")

# The clean gallery every case is compared with.
"$prog" --gallery clean --size 64x48 --pictures "$list" --jobs 2

# bounds
for kind in bigtext header; do
    rm -rf g && mkdir g
    for n in "${names[@]}"; do forge $kind "g/$n.png" "$n"; done
    expect "bounds: $kind, --index-only --jobs 8" "$(measure "$prog" --gallery g --index-only --jobs 8)" 0 100 5
    grep -q '8 files in g damaged' err.txt && (($(wc -l < err.txt) == 1)) || fail "bounds: $kind: expected one line, got: $(cat err.txt)"
    expect "bounds: $kind, a rerun" "$(measure "$prog" --gallery g --size 64x48 --pictures "$list" --jobs 2)" 0 100 5
    for n in "${names[@]}"; do cmp -s "g/$n.png" "clean/$n.png" || fail "bounds: $kind: $n was not drawn again"; done
done
rm -rf g && cp -r clean g && truncate -s 3G g/gallery.tsv
expect "bounds: a 3 GB gallery.tsv, --index-only" "$(measure "$prog" --gallery g --index-only)" 0 100 5
grep -q 'gallery.tsv is larger than any' err.txt || fail "bounds: the large manifest went without a line: $(cat err.txt)"
cmp -s g/gallery.tsv clean/gallery.tsv || fail "bounds: the manifest was not made again"

# links
rm -rf g victim && cp -r clean g && mkdir victim && rm -r g/thumbs && ln -s ../victim g/thumbs
cp clean/thumbs/ofrac-00001.png victim/
echo mine > victim/ofrac-00002.png
before=$(cd victim && sha256sum *)
for args in "--index-only" "--index-only --best 2" "--size 64x48 --pictures $list"; do
    # shellcheck disable=SC2086
    if "$prog" --gallery g $args 2> err.txt; then fail "links: $args went on through the link"; fi
    grep -q 'symbolic link' err.txt && (($(wc -l < err.txt) == 1)) || fail "links: $args: expected one line, got: $(cat err.txt)"
    [[ $(cd victim && sha256sum *) == "$before" ]] || fail "links: $args changed the folder behind the link"
done
[[ $(ls g/*.png | wc -l) == 8 ]] || fail "links: --best removed pictures"

# damage: the third picture's image data zeroed in its middle and its
# thumbnail gone, the
# fifth interlaced with the right text.
rm -rf g && cp -r clean g && rm g/thumbs/ofrac-00003.png
"$py" - g/ofrac-00003.png g/ofrac-00005.png <<'PY'
import struct, sys, zlib
damaged, interlaced = sys.argv[1:]
b = bytearray(open(damaged, 'rb').read())
at = b.index(b'IDAT') + 4  # the middle half of the image data zeroed, the rest as it was
n = struct.unpack('>I', b[at - 8:at - 4])[0]
b[at + n // 4:at + 3 * n // 4] = bytes(3 * n // 4 - n // 4)
open(damaged, 'wb').write(b)
b = bytearray(open(interlaced, 'rb').read())
b[28] = 1  # the IHDR's interlace method, its CRC made right
b[29:33] = struct.pack('>I', zlib.crc32(bytes(b[12:29])))
open(interlaced, 'wb').write(b)
PY
"$prog" --gallery g --size 64x48 --pictures "$list" --jobs 2
for n in "${names[@]}"; do cmp -s "g/$n.png" "clean/$n.png" || fail "damage: $n was not drawn again"; done
cmp -s g/gallery.tsv clean/gallery.tsv && cmp -s g/index.html clean/index.html || fail "damage: the index lost a picture"

# stop: 2000 pictures without their thumbnails, one job.
"$prog" --gallery many --size 64x48 --pictures 2000 >/dev/null 2>&1
cp many/gallery.tsv many.tsv
thumbnails_begun() { [[ -n $(ls many/thumbs 2> /dev/null) ]]; }
for sig in INT TERM HUP; do
    rm -rf many/thumbs
    "$prog" --gallery many --index-only --jobs 1 2> err.txt &
    pid=$!
    track $pid
    wait_until 20 thumbnails_begun || fail "$sig: --index-only makes no thumbnail"
    kill -$sig $pid
    start=$(date +%s%N)
    status=0
    wait $pid || status=$?
    ms=$((($(date +%s%N) - start) / 1000000))
    want=130
    [[ $sig == TERM ]] && want=143
    echo "stop: SIG$sig: status $status after $ms ms, $(ls many/thumbs | wc -l) thumbnails of 2000"
    ((status == want)) || fail "stop: SIG$sig: status $status, expected $want: $(cat err.txt)"
    ((ms < 1000)) || fail "stop: SIG$sig: $ms ms after the signal"
    cmp -s many/gallery.tsv many.tsv || fail "stop: SIG$sig: the manifest changed"
done

# pages
rm -rf g && cp -r clean g
echo '<p>mine</p>' > g/all.html
echo '<p>mine</p>' > g/ink-2024.html
mkdir g/all-7.html
cp g/index.html g/ofrac-2.html # a page of the index's that it no longer writes
"$prog" --gallery g --index-only 2> err.txt || fail "pages: the index failed: $(cat err.txt)"
[[ -f g/all.html && -f g/ink-2024.html && -d g/all-7.html ]] || fail "pages: the index removed what it did not write"
[[ ! -e g/ofrac-2.html ]] || fail "pages: a page the index wrote and no longer writes stayed"

# forged
rm -rf g && cp -r clean g
"$py" - g <<'PY'
import sys
from PIL import Image, PngImagePlugin
d = sys.argv[1]
def retext(path, **text):
    im = Image.open(path)
    info = PngImagePlugin.PngInfo()
    for k, v in {**im.text, **text}.items():
        info.add_text(k, v)
    im.save(path, pnginfo=info)
retext(f'{d}/ofrac-00001.png', Comment='fracshow --picture ofrac-00001 --size 64x48 --density 7 junk')
retext(f'{d}/ofrac-00002.png', Comment='fracshow --picture ofrac-00002 --size 64x48 --density 2147483647')
t = Image.open(f'{d}/thumbs/ofrac-00003.png').text['Description']
retext(f'{d}/thumbs/ofrac-00003.png', Description=t[:t.rindex(', ') + 2] + '3072 lit')
with open(f'{d}/gallery.tsv', 'a') as f:
    f.write('ofrac-00100\tofrac\t100\t2147483647x2147483647\t1\t600\t845\t0.0000\tno\t1\n'
            'ofrac-00101\tofrac\t101\t64x48\t-5\t600\t845\t0.2751\tno\t1\n'
            'ofrac-00102\tofrac\t102\t64x48\t1\t600\t845\t4.0000\tno\t1\n'
            'ofrac-00103\tofrac\t103\t64x48\t1\t600\t845\t0.2751\tno\t1\n'
            'ofrac-99999999999999999999\tofrac\t1\t64x48\t1\t600\t845\t0.2751\tno\t1\n')
PY
"$prog" --gallery g --index-only 2> err.txt || fail "forged: the index failed: $(cat err.txt)"
grep -q '2 files in g damaged' err.txt || fail "forged: the forged commands went without a line: $(cat err.txt)"
"$py" - g clean <<'PY' || fail "forged: the index believed a forged text"
import sys
from PIL import Image
d, clean = sys.argv[1:]
lines = {l.split('\t')[0]: l for l in open(f'{d}/gallery.tsv').read().splitlines()[1:]}
want = {l.split('\t')[0]: l for l in open(f'{clean}/gallery.tsv').read().splitlines()[1:]}
assert 'ofrac-00001' not in lines and 'ofrac-00002' not in lines, 'a forged command was listed'
assert lines['ofrac-00003'] == want['ofrac-00003'], ('the thumbnail was believed', lines['ofrac-00003'])
assert Image.open(f'{d}/thumbs/ofrac-00003.png').text == Image.open(f'{clean}/thumbs/ofrac-00003.png').text
assert [n for n in lines if n >= 'ofrac-001'] == ['ofrac-00103'], sorted(lines)
PY

# pipes: standard output and error a pipe whose reader has gone.
closed_pipe() {
    "$py" - "$@" <<'PY'
import os, subprocess, sys
r, w = os.pipe()
os.close(r)
print(subprocess.run(sys.argv[1:], stdout=w, stderr=w).returncode)
PY
}
for extra in "" "--record rec"; do
    rm -rf x.png rec
    # shellcheck disable=SC2086
    status=$(closed_pipe "$prog" --headless --clock 1000:10000 --turns 30 -v --screenshot x.png $extra)
    ((status == 1)) || fail "pipes: $extra: status $status, expected 1"
    whole "pipes: $extra" x.png
    [[ -z $extra || $(ls rec | wc -l) == 30 ]] || fail "pipes: $extra: $(ls rec | wc -l) of 30 pictures recorded"
done
for word in --help --version; do
    status=$(closed_pipe "$prog" $word)
    ((status == 1)) || fail "pipes: $word: status $status, expected 1"
done
echo "gallery_untrusted_test: ok"
