#!/usr/bin/env bash
# The gallery's index.html opened from the disk in headless Chromium: the
# thumbnails are drawn (and the check sees the difference: the same page
# without its pictures fails it).
# Usage: gallery_page_test.sh PATH/TO/fracshow
set -euo pipefail
prog=$(realpath "$1")
py=/usr/bin/python3 # Debian's, with python3-pil (scripts/install-deps test)
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v chromium > /dev/null || fail "Chromium is missing: run scripts/install-deps test"
"$py" -c 'from PIL import Image' || fail "Pillow is missing: run scripts/install-deps test"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# shot PAGE PNG: a screenshot of the page, from a fresh profile.
shot() {
    local profile
    profile=$(mktemp -d "$work/profile-XXXXXX")
    local args=(--headless --disable-gpu --disable-background-networking --disable-component-update --disable-sync
                --no-first-run "--user-data-dir=$profile" --window-size=1000,800 "--screenshot=$2")
    [ "$(id -u)" = 0 ] && args+=(--no-sandbox)
    timeout 120 chromium "${args[@]}" "file://$1" > "$work/chromium.log" 2>&1 ||
        fail "chromium failed: $(tail -n 5 "$work/chromium.log")"
    [ -s "$2" ] || fail "no screenshot: $(tail -n 5 "$work/chromium.log")"
}

# thumbnails PNG N: at least N thumbnails are drawn.  A thumbnail is a
# 160 x 120 picture, mostly the black of its background, framed by the
# blue border; the page around it is grey.
thumbnails() {
    "$py" - "$1" "$2" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
want = int(sys.argv[2])
px = im.load()
w, h = im.size
black = sum(1 for y in range(h) for x in range(w) if px[x, y] == (0, 0, 0))
bright = sum(1 for y in range(0, h, 2) for x in range(0, w, 2) if max(px[x, y]) > 0x80 and len(set(px[x, y])) > 1)
print(f'{black} black pixels, {bright} coloured samples', file=sys.stderr)
if black < want * 160 * 120 * 0.6 or bright < want * 20:
    sys.exit(1)
PY
}

"$prog" --gallery g --pictures 10 --jobs 2
shot "$work/g/index.html" page.png
thumbnails page.png 10 || fail "the thumbnails are not drawn"
mkdir bare && cp g/index.html bare/
shot "$work/bare/index.html" bare.png
if thumbnails bare.png 1; then fail "the check passes a page without pictures"; fi
echo "ok"
