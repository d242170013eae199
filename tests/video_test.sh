#!/usr/bin/env bash
# --video, read back with ffprobe, ffmpeg and Pillow:
#   a GIF's frame k is the screen the show had drawn by the k-th frame's
#   poll of the pace (the screenshot of the same picture cut short there by
#   --key-after), its last frame the picture's screenshot pixel for pixel;
#   the palette is the 16 colours, the file loops, names the picture and its
#   command, and two runs give the same bytes; its size per second of drawing
#   stays small;
#   WebM (VP9) and MP4 (H.264) hold every frame at the rate asked, the size
#   and the duration of the GIF, the last frame within 40 dB PSNR of the
#   screenshot, supersampled ones too, and their title and command; a
#   1920x1080 one shows its progress on a terminal;
#   a rotation with --turns runs on the pace's virtual clock, which its
#   file's command names: that command draws the same bytes again;
#   bad input gets one line: status 2 for an unknown extension, options that
#   mean nothing with a video, or an encoder this machine lacks; status 1 for
#   a file that cannot be written or is cut off by a full disk, which leaves
#   no file behind.
# Usage: video_test.sh PATH/TO/fracshow
source "$(dirname "$0")/headless_lib.sh"
command -v ffprobe >/dev/null && command -v ffmpeg >/dev/null || fail "ffprobe and ffmpeg are missing: run scripts/install-deps test"
module=$(dirname "$prog")/fracshow-video-av.so
pic=ofrac-00071
rate=20000
fps=30

# probe FILE ENTRIES: ffprobe's stream and format entries, KEY=VALUE a line.
probe() { ffprobe -v error -count_frames -select_streams v:0 -show_entries "$2" -of default=noprint_wrappers=1 "$1"; }
# psnr A B: the PSNR of two pictures in RGB, in dB ("inf" when equal).
psnr() {
    ffmpeg -v info -i "$1" -i "$2" -lavfi "[0]format=rgb24[a];[1]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
        sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}
# last VIDEO PNG: the video's last frame, decoded by ffmpeg.
last() { ffmpeg -v error -i "$1" -update 1 -y "$2"; }

echo "GIF: the frames on the pace's timeline"
"$prog" --video a.gif --picture $pic 2> err.txt || fail "the GIF run failed: $(cat err.txt)"
[ ! -s err.txt ] || fail "the GIF run wrote: $(cat err.txt)"
"$prog" --headless --picture $pic --screenshot full.png
frames=()
for k in 0 1 10 77; do
    # Frame k falls on poll max(1, ceil(k * rate / fps)): the screen before
    # it is the one that --key-after one poll fewer leaves.
    n=$(((k * rate + fps - 1) / fps))
    [ "$n" -ge 1 ] || n=1
    "$prog" --headless --picture $pic --key-after $((n - 1)) --screenshot "k$k.png"
    frames+=("$k")
done
"$py" - a.gif full.png "${frames[@]}" <<'PY' || fail "the GIF's frames"
import sys
from PIL import Image, ImageSequence
gif, full, ks = sys.argv[1], sys.argv[2], [int(k) for k in sys.argv[3:]]
im = Image.open(gif)
assert im.info.get('loop') == 0, f"loops {im.info.get('loop')}"
comment = im.info.get('comment', b'').decode()
assert comment == "ofrac-00071\nfracshow --picture ofrac-00071 --video a.gif", repr(comment)
palette = im.getpalette()[:48]
want = []
for v in (0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63):
    level = lambda strong, weak: ((v >> strong) & 1) * 0xAA + ((v >> weak) & 1) * 0x55
    want += [level(2, 5), level(1, 4), level(0, 3)]
assert palette == want, f"palette {palette}"
start, shown, delays = 0, [], []
for f in ImageSequence.Iterator(im):
    shown.append((start, f.convert('RGB').tobytes()))
    delays.append(f.info['duration'])
    start += f.info['duration']
assert all(d >= 30 for d in delays), f"a frame shorter than 3 hundredths: {sorted(delays)[:5]}"
def at(k):  # the GIF's picture at frame k's time, k * 100 / 30 hundredths
    ms = k * 100 // 30 * 10
    return [s for t, s in shown if t <= ms][-1]
for k in ks:
    want = Image.open(f"k{k}.png").convert('RGB').tobytes()
    assert at(k) == want, f"frame {k} is not the screen at its poll"
assert shown[-1][1] == Image.open(full).convert('RGB').tobytes(), "the last frame is not the screenshot"
print(f"{len(shown)} pictures over {start} ms")
PY
last a.gif a_last.png
[ "$(psnr a_last.png full.png)" = inf ] || fail "ffmpeg's last frame of the GIF is not the screenshot: $(psnr a_last.png full.png) dB"

echo "GIF: ffprobe, the same bytes again, the size"
info=$(probe a.gif stream=width,height,nb_read_frames:format=duration)
grep -qx 'width=640' <<<"$info" && grep -qx 'height=480' <<<"$info" || fail "ffprobe reads: $info"
duration=$(sed -n 's/^duration=//p' <<<"$info" | tail -n 1)
# The drawing (its polls over the pace, rounded up to a frame), its
# finished frame, and the stay of 5 seconds.
"$prog" --headless --picture $pic -v 2> v.txt
polls=$(sed -n 's/.* iterations \([0-9]*\).*/\1/p' v.txt)
[ -n "$polls" ] || fail "no iterations in: $(cat v.txt)"
all_frames=$(((polls * fps + rate - 1) / rate + 1 + 5 * fps))
"$py" -c "
import sys
want = $all_frames * 100 // $fps / 100
sys.exit(0 if abs(float('$duration') - want) < 0.001 else 'duration $duration, expected %g ($all_frames frames)' % want)" ||
    fail "the GIF's duration"
cp a.gif first.gif
"$prog" --video a.gif --picture $pic
cmp -s a.gif first.gif || fail "two runs of the same command gave different GIF bytes"
bytes=$(stat -c %s a.gif)
per_second=$((bytes * rate / polls))
echo "  $bytes bytes, $per_second bytes per second of drawing"
[ "$per_second" -lt 100000 ] || fail "the GIF takes $per_second bytes per second of drawing"

echo "GIF: another frame rate, another pace"
"$prog" --video f10.gif --video-fps 10 --rate 40000 --stay 0 --picture $pic
d10=$(probe f10.gif format=duration | sed -n 's/^duration=//p')
"$py" -c "
import math, sys
frames = math.ceil($polls * 10 / 40000) + 1
sys.exit(0 if abs(float('$d10') - frames / 10) < 0.011 else 'duration $d10 for %d frames' % frames)" || fail "--video-fps 10 --rate 40000"

echo "a rotation: on the pace's virtual clock, its command the same video again"
"$prog" --video rot.gif --turns 2 --size 320x200
command=$("$py" -c "from PIL import Image; print(Image.open('rot.gif').info['comment'].decode().split('\n')[1])")
grep -qE '^fracshow --size 320x200 --clock [0-9]+:20000 --turns 2 --video rot.gif$' <<<"$command" || fail "the rotation's command: $command"
duration=$(probe rot.gif format=duration | sed -n 's/^duration=//p')
# Each show's time slice, 2 to 7 seconds of the pace's clock.
"$py" -c "import sys; sys.exit(0 if 4 <= float('$duration') <= 14.1 else 1)" || fail "two turns take $duration s"
mkdir again
(cd again && ${command/#fracshow/$prog}) || fail "the command in the rotation's file failed: $command"
cmp -s rot.gif again/rot.gif || fail "the command in the rotation's file draws another video: $command"

if [ -e "$module" ]; then
    for case in webm:vp9 mp4:h264; do
        ext=${case%%:*} codec=${case#*:}
        echo "$ext: $codec, its frames, rate, size, duration, last frame and text"
        "$prog" --video "a.$ext" --picture $pic 2> err.txt || fail "the $ext run failed: $(cat err.txt)"
        info=$(probe "a.$ext" stream=codec_name,width,height,r_frame_rate,nb_read_frames,pix_fmt:format=duration:format_tags=title,comment)
        for line in codec_name=$codec width=640 height=480 r_frame_rate=30/1 pix_fmt=yuv444p TAG:title=$pic; do
            grep -qix "$line" <<<"$info" || fail "$ext: no $line in: $info"
        done
        grep -qix "TAG:comment=fracshow --picture $pic --video a.$ext" <<<"$info" || fail "$ext: no command in: $info"
        got_frames=$(sed -n 's/^nb_read_frames=//p' <<<"$info")
        [ "$got_frames" = "$all_frames" ] || fail "$ext: $got_frames frames, expected $all_frames"
        last "a.$ext" "last_$ext.png"
        db=$(psnr "last_$ext.png" full.png)
        echo "  $(stat -c %s "a.$ext") bytes, $got_frames frames, the last frame at $db dB"
        "$py" -c "import sys; sys.exit(0 if '$db' == 'inf' or float('$db') >= 40 else 1)" || fail "$ext: the last frame at $db dB"
    done

    echo "webm: supersampled, in RGB"
    "$prog" --video s.webm --picture $pic --size 320x240 --supersample 2 --screenshot s.png
    info=$(probe s.webm stream=width,height)
    grep -qx 'width=320' <<<"$info" && grep -qx 'height=240' <<<"$info" || fail "supersampled: $info"
    last s.webm s_last.png
    db=$(psnr s_last.png s.png)
    "$py" -c "import sys; sys.exit(0 if '$db' == 'inf' or float('$db') >= 40 else 1)" || fail "supersampled: the last frame at $db dB"
    echo "webm: 1920x1080 at the density auto, its progress on a terminal"
    script -qec "$prog --video hd.webm --picture zap_auto-01000 --size 1920x1080 --density auto --stay 0" /dev/null > tty.out ||
        fail "under a terminal: $(cat tty.out)"
    grep -q "2/2 million iterations of zap_auto-01000" tty.out || fail "no progress bar: $(cat tty.out)"
    grep -qx 'nb_read_frames=301' <<<"$(probe hd.webm stream=nb_read_frames)" || fail "1920x1080: $(probe hd.webm stream=nb_read_frames)"
    cp a.webm first.webm
    "$prog" --video a.webm --picture $pic
    cmp -s a.webm first.webm || fail "two runs of the same command gave different WebM bytes"
else
    echo "no $module in this build: WebM and MP4 not checked"
fi

echo "refusals: one line, status 2"
# refused STATUS WHAT OPTIONS...: that status and one line containing WHAT,
# from $run (the program unless given).
refused() {
    local status=$1 what=$2
    shift 2
    local got=0
    "${run:-$prog}" "$@" > out.txt 2> err.txt || got=$?
    [ "$got" = "$status" ] || fail "$*: status $got, expected $status: $(cat err.txt)"
    [ "$(wc -l < err.txt)" = 1 ] || fail "$*: expected one line, got: $(cat err.txt)"
    grep -qF -- "$what" err.txt || fail "$*: expected '$what' in: $(cat err.txt)"
}
while IFS='|' read -r what options; do
    # shellcheck disable=SC2086
    refused 2 "$what" $options
done <<EOF
must end in .gif, .webm or .mp4, got 'x.avi'|--video x.avi --picture $pic
--supersample makes RGB frames, and x.gif would hold 16 colours|--video x.gif --picture $pic --supersample 2
a GIF file holds at most 50 frames a second|--video x.gif --picture $pic --video-fps 60
from 1 to 60|--video x.webm --picture $pic --video-fps 0
--video needs --picture or --turns|--video x.gif
--headless and --video exclude each other|--headless --video x.gif --picture $pic
--rate max has none|--video x.gif --picture $pic --rate max
--hold has no effect with --video|--video x.gif --picture $pic --hold
--video-fps has no effect with --headless|--headless --picture $pic --video-fps 10
EOF
ls x.* 2> /dev/null && fail "a refused run left a file"

echo "an encoder missing here: status 2"
mkdir -p alone
cp "$prog" alone/fracshow
run=alone/fracshow refused 2 "video module fracshow-video-av.so is not installed" --video x.webm --picture $pic
: > alone/fracshow-video-av.so
run=alone/fracshow refused 2 "cannot load the video module" --video x.mp4 --picture $pic
ls x.* 2> /dev/null && fail "a run without its encoder left a file"
alone/fracshow --video alone.gif --picture $pic || fail "a GIF needs no module"

echo "a file that cannot be written: status 1, nothing left"
refused 1 "cannot record the video nowhere/x.gif" --video nowhere/x.gif --picture $pic
mkdir locked && chmod a-w locked
if [ "$(id -u)" -ne 0 ]; then
    refused 1 "cannot record the video locked/x.gif" --video locked/x.gif --picture $pic
fi
# A file-size limit stands for a full disk (the file service ignores SIGXFSZ).
mkdir full
for ext in gif webm; do
    [ $ext = gif ] || [ -e "$module" ] || continue
    (ulimit -f 40 && refused 1 "cannot write the video full/x.$ext" --video "full/x.$ext" --picture $pic --size 1280x960 --density auto) ||
        fail "a full disk, $ext"
    [ -z "$(ls -A full)" ] || fail "a full disk left: $(ls -A full)"
done
echo "video: the frames, the formats and the refusals hold"
