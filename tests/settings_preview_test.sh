#!/usr/bin/env bash
# The screensaver daemon's settings dialog and its preview, under a private
# virtual X server.  The dialog runs a module's command line, for fracshow
# the command of its installed config (<command arg="..."/> of fracshow.xml,
# all settings at their defaults), with --window-id ID appended, ID the
# preview's window:
#   command  exactly that command line, into a window made here: it draws a
#            framed picture there and names it in the window's title
#            property; SIGTERM ends it by that signal, the window's own
#            title given back
#   dialog   the dialog itself (xscreensaver-settings), which reads module
#            configs only from /usr/share/xscreensaver/config: a private
#            mount namespace puts the installed config there.  Its preview
#            runs the command with --window-id and a framed picture shows in
#            the preview's window; closing the dialog ends it, quietly.
#            Only root makes the namespace; others skip this part.
#   reread   the dialog reads the command line kept in the settings back
#            into its widgets: a command with a setting other than the
#            default of every widget (each choice's longest) is the
#            preview's command as it was kept, none of it lost.
# Usage: settings_preview_test.sh PATH_TO_FRACSHOW (in its build directory)
set -u

name=settings_preview_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"
source "$(dirname "$0")/daemon_lib.sh"
for tool in xscreensaver-settings unshare xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps test)"
done
xvfb 1280x1024

# The config as installed.
DESTDIR=$tmp/root cmake --install "$(dirname "$bin")" --prefix /usr >"$tmp/install.log" 2>&1 ||
    fail "cmake --install: $(tail -n 5 "$tmp/install.log")"
config=$tmp/root/usr/share/xscreensaver/config
chmod -R a+rX "$tmp/root"
args=$("$py" -c 'import sys, xml.etree.ElementTree as t; print(t.parse(sys.argv[1]).getroot().find("command").get("arg"))' \
    "$config/fracshow.xml") || fail "the config has no command"

# whole_frame PNG WHAT: the picture in PNG shows its whole frame: the box
# around its blue pixels has a blue line along each of its four sides, of
# the screen's aspect (4:3), so nothing of it was cut off.
whole_frame() {
    "$py" - "$1" <<'PY' || fail "$2: $(cat "$tmp/frame.why")"
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB")
w, h = im.size
px = im.load()
blue = [[px[x, y] == (0, 0, 0xAA) for x in range(w)] for y in range(h)]
rows = [y for y in range(h) if any(blue[y])]
cols = [x for x in range(w) if any(blue[y][x] for y in range(h))]
why = open(sys.argv[1].rsplit("/", 1)[0] + "/frame.why", "w")
if not rows:
    why.write("no blue pixels"); sys.exit(1)
top, bottom, left, right = rows[0], rows[-1], cols[0], cols[-1]
bw, bh = right - left + 1, bottom - top + 1
line = lambda cells: sum(cells) >= 0.9 * len(cells)
sides = {"top": line(blue[top][left:right + 1]), "bottom": line(blue[bottom][left:right + 1]),
         "left": line([blue[y][left] for y in range(top, bottom + 1)]),
         "right": line([blue[y][right] for y in range(top, bottom + 1)])}
if not all(sides.values()) or abs(bw * 3 - bh * 4) > 8:
    why.write(f"the frame is {bw}x{bh} at ({left}, {top}) in {w}x{h}, its sides {sides}"); sys.exit(1)
PY
}

# --- command: what the dialog runs, into a window of ours
make_window 700 500
read -ra words <<<"$args"
start "${words[@]}" --window-id "$wid"
shows_framed "$wid" 1000 "command: fracshow $args --window-id $wid"
xprop -id "$wid" WM_NAME | grep -qE '^WM_NAME\(STRING\) = "fracshow: [a-z_]+-[0-9]{5}"$' ||
    fail "command: the title names no picture: $(xprop -id "$wid" WM_NAME)"
kill -TERM "$pid"
ends_with 143 20 "command: SIGTERM"
[ -s "$tmp/err" ] && fail "command: $(head -n 3 "$tmp/err")"
xprop -id "$wid" WM_NAME | grep -q 'not found' || fail "command: the window keeps our title: $(xprop -id "$wid" WM_NAME)"
kill "$helper"
# A window smaller than the screen shows the whole picture, shrunk to fit.
make_window 320 240
start "${words[@]}" --window-id "$wid"
shows_framed "$wid" 100 "command in 320x240"
whole_frame "$tmp/framed.png" "command in 320x240"
kill -TERM "$pid"
ends_with 143 10 "command in 320x240: SIGTERM"
kill "$helper"

# --- dialog: its own preview
if [ "$(id -u)" -ne 0 ]; then
    echo "$name: the dialog's preview needs root for a private mount namespace: skipped" >&2
    echo "$name: ok"
    exit 0
fi
[ -d /usr/share/xscreensaver/config ] || fail "dialog: no /usr/share/xscreensaver/config to put the config over"
# dialog_preview ARGS LOG WHAT: the dialog, its one module fracshow ARGS,
# its output in LOG; its pid in $dialog, its preview's in $fp.  The preview
# must run the module's command as kept, with --window-id ID appended.
dialog_preview() {
    settings "$tmp/bin/fracshow $1"
    unshare -m -- sh -c 'mount --bind "$1" /usr/share/xscreensaver/config && shift && exec "$@"' sh "$config" \
        env HOME="$tmp/home" PATH="$tmp/bin:$PATH" "${user[@]}" xscreensaver-settings >"$2" 2>&1 &
    dialog=$!
    track "$dialog"
    wait_modules "$dialog" 1
    local preview
    preview=$(tr '\0' ' ' <"/proc/$fp/cmdline")
    [[ $preview =~ ^$tmp/bin/fracshow\ $1\ --window-id\ 0x[0-9a-fA-F]+\ $ ]] ||
        fail "$3: the preview runs '$preview', not '$tmp/bin/fracshow $1 --window-id ID'"
}
dialog_preview "$args" "$tmp/dialog.log" dialog
# The preview's window is smaller than the screen: the picture is shrunk to
# fit it, its whole frame shown.
shows_framed "$(window_of "$fp")" 100 "dialog: the preview"
whole_frame "$tmp/framed.png" "dialog: the preview"
kill -TERM "$dialog"
gone_within 20 "dialog: the preview after the dialog closed" "$fp"
grep -q "fracshow: " "$tmp/dialog.log" && fail "dialog: fracshow complained: $(grep "fracshow: " "$tmp/dialog.log")"

# --- reread: every widget away from its default, kept and read back
kept=$("$py" - "$config/fracshow.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
words = [root.find("command").get("arg")]
for e in root:
    if e.tag == "number":
        words.append(e.get("arg").replace("%", e.get("low")))
    elif e.tag == "select":
        words.append(max((o.get("arg-set") or "" for o in e.findall("option")), key=len))
    elif e.tag == "boolean":
        words.append(e.get("arg-set") or "")
print(" ".join(w for w in words if w))
PY
) || fail "reread: cannot read the config"
dialog_preview "$kept" "$tmp/reread.log" reread
kill -TERM "$dialog"
gone_within 20 "reread: the preview after the dialog closed" "$fp"

echo "$name: ok"
