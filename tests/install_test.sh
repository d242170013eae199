#!/usr/bin/env bash
# What cmake --install puts in place, installed under a scratch root:
#   files    the program, its display and video modules (not executable), the man
#            page, the .desktop entry, the icon, the screensaver daemon's
#            config and its link to the program; the program, run from the
#            staged install and through the daemon's link, loads the
#            modules installed beside it, not the build's
#   man      the page renders without warnings and names every option,
#            every show and every environment variable the program reads
#   desktop  the entry passes desktop-file-validate and runs an installed program
#   icon     a 128 x 128 PNG drawn by the program
#   config   the daemon's XML is well formed, every option in it is one of
#            the program's, with values the program takes, and it offers
#            every show of the show table alone
#   dialog   an install under another prefix than /usr says, in one line,
#            that the settings dialog reads configs only from /usr/share/...
#   make     make install with PREFIX and DESTDIR puts every file under
#            DESTDIR, and make uninstall removes them all and the folders
#            made for them, but no folder that was there before and
#            nothing of the same names outside DESTDIR
# Usage: install_test.sh PATH_TO_FRACSHOW (in its build directory)
set -u

bin=$(realpath "$1")
build=$(dirname "$bin")
py=/usr/bin/python3
for tool in man desktop-file-validate xmllint "$py"; do
    command -v "$tool" >/dev/null || { echo "install_test: $tool is missing (scripts/install-deps test)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "install_test: FAIL: $*" >&2
    exit 1
}

root=$tmp/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 || fail "cmake --install: $(tail -n 5 "$tmp/install.log")"
usr=$root/usr

# --- files
for f in bin/fracshow share/man/man1/fracshow.1.gz share/applications/fracshow.desktop \
    share/icons/hicolor/128x128/apps/fracshow.png share/xscreensaver/config/fracshow.xml \
    share/doc/fracshow/copyright libexec/xscreensaver/fracshow; do
    [ -e "$usr/$f" ] || fail "files: $f is not installed"
done
[ "$(realpath "$usr/libexec/xscreensaver/fracshow")" = "$(realpath "$usr/bin/fracshow")" ] ||
    fail "files: libexec/xscreensaver/fracshow is not the program"
"$usr/libexec/xscreensaver/fracshow" --version | grep -q '^fracshow [0-9]' || fail "files: the module link does not run the program"
modules=$(cd "$usr" && find . -name 'fracshow-display-*.so' | sort | tr '\n' ' ')
[[ $modules == ./lib*/fracshow/fracshow-display-sdl.so\ ./lib*/fracshow/fracshow-display-x11.so\  ]] ||
    fail "files: the display modules installed are '$modules'"
for m in $modules; do
    [ "$(stat -c %a "$usr/$m")" = 644 ] || fail "files: $m has mode $(stat -c %a "$usr/$m"), not 644"
done
# Without a display each kind gets as far as its own module's complaint,
# having loaded that module from the install.
moddir=$(realpath "$usr/$(dirname "${modules%% *}")")
for run in "bin/fracshow:--turns 1:sdl:DISPLAY is not set" "libexec/xscreensaver/fracshow:--root:x11:no X display (DISPLAY is not set)"; do
    IFS=: read -r prog args kind want <<<"$run"
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW LD_DEBUG=files "$usr/$prog" $args >/dev/null 2>"$tmp/run.err"
    loaded=$(grep -oE 'file=[^ ]*fracshow-display-[^ ]*' "$tmp/run.err" | sort -u)
    [ "$loaded" = "file=$moddir/fracshow-display-$kind.so" ] ||
        fail "files: $prog $args loads the modules '$loaded'"
    grep -qF "$want" "$tmp/run.err" || fail "files: $prog $args: $(grep -v 'file=\|^ *[0-9]*: *$' "$tmp/run.err" | head -n 3)"
done
# The video module, where the build has one, beside them: a .webm from the
# install loads the installed one.
if [ -e "$build/fracshow-video-av.so" ]; then
    [ "$(stat -c %a "$moddir/fracshow-video-av.so" 2>/dev/null)" = 644 ] || fail "files: the video module is not installed, mode 644, in $moddir"
    LD_DEBUG=files "$usr/bin/fracshow" --video "$tmp/v.webm" --picture ofrac-00071 --stay 0 >/dev/null 2>"$tmp/run.err" ||
        fail "files: the installed program writes no .webm: $(grep -v 'file=\|^ *[0-9]*: *$' "$tmp/run.err" | head -n 3)"
    loaded=$(grep -oE 'file=[^ ]*fracshow-video-[^ ]*' "$tmp/run.err" | sort -u)
    [ "$loaded" = "file=$moddir/fracshow-video-av.so" ] || fail "files: a .webm loads the video modules '$loaded'"
fi

# --- man
MANWIDTH=80 man --warnings -l "$usr/share/man/man1/fracshow.1.gz" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man: man -l failed"
[ -s "$tmp/man.err" ] && fail "man: warnings: $(head -n 5 "$tmp/man.err")"
"$bin" --help | grep -oE '^  -[-a-z0-9,]+' | tr ',' '\n' | tr -d ' ' >"$tmp/options"
[ "$(wc -l <"$tmp/options")" -ge 10 ] || fail "man: cannot read the options from --help"
for name in $(cat "$tmp/options"); do
    grep -q -- "^ *$name\b" "$tmp/man.txt" || grep -q -- ", $name\b" "$tmp/man.txt" || fail "man: $name is not in the page's options"
done
shows=$("$build/fracshow_docs" shows) || fail "man: fracshow_docs cannot list the shows"
[ -n "$shows" ] || fail "man: fracshow_docs lists no shows"
for show in $shows; do
    grep -q "^       $show\b" "$tmp/man.txt" || fail "man: the show $show has no paragraph of its own"
done
for section in SHOWS KEYS MODES "EXIT STATUS" ENVIRONMENT; do
    grep -q "^$section" "$tmp/man.txt" || fail "man: no $section section"
done
# Every variable the program's own code reads is in ENVIRONMENT (not the
# libraries' sources that the web build unpacks into web/deps).
src=$(dirname "$(realpath "$0")")/..
sed -n '/^ENVIRONMENT/,/^[A-Z]/p' "$tmp/man.txt" >"$tmp/environment"
read_vars=$(grep -rhoE 'getenv\("[A-Z_]+"\)' --include='*.cpp' --include='*.h' --exclude-dir=tests --exclude-dir='build*' --exclude-dir=deps --exclude-dir=node_modules "$src" |
    sed 's/.*("\(.*\)")/\1/' | sort -u)
echo "$read_vars" | grep -qx DISPLAY || fail "man: cannot find the variables the program reads in $src"
for name in $read_vars; do
    grep -q "^ *$name$" "$tmp/environment" || fail "man: $name, which the program reads, is not in ENVIRONMENT"
done

# --- desktop
desktop-file-validate "$usr/share/applications/fracshow.desktop" >"$tmp/desktop.err" 2>&1 ||
    fail "desktop: $(cat "$tmp/desktop.err")"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$usr/share/applications/fracshow.desktop")
[ -x "$usr/bin/$exec_name" ] || fail "desktop: Exec=$exec_name is not an installed program"

# --- icon
size=$("$py" -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.format, "%dx%d" % im.size, len(im.getcolors()))' \
    "$usr/share/icons/hicolor/128x128/apps/fracshow.png") || fail "icon: not an image"
case $size in
PNG\ 128x128\ [3-9]* | PNG\ 128x128\ 1[0-6]) ;;
*) fail "icon: $size, expected a PNG of 128x128 with a picture in it" ;;
esac

# --- config: every argument names an option; the widgets' values are taken
xml=$usr/share/xscreensaver/config/fracshow.xml
xmllint --noout "$xml" 2>"$tmp/xml.err" || fail "config: $(cat "$tmp/xml.err")"
# The dialog reads a module's command line back into its widgets option by
# option, each option with at most one value: a widget whose arguments are
# more than that matches nothing, and its setting is lost the next time the
# dialog opens.  What the daemon runs is the command with one setting of
# every widget, the default one left out: every such line is run.
"$py" - "$xml" >"$tmp/args" <<'PY' || fail "config: cannot read the arguments: $(tail -n 1 "$tmp/args")"
import itertools, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "screensaver" and root.get("name") == "fracshow", root.attrib
axes = []
for e in root.iter():
    settings = []
    for attr in ("arg", "arg-set", "arg-unset"):
        a = e.get(attr)
        if a is None:
            continue
        kind = "command" if e.tag == "command" else "widget"
        values = sorted({e.get("low"), e.get("high"), e.get("default")}) if "%" in a else [None]
        for v in values:
            words = a.replace("%", v).split() if v else a.split()
            if kind == "widget" and not (words[0].startswith("-") and (len(words) == 1 or len(words) == 2 and not words[1].startswith("-"))):
                print("%s %s=\"%s\" is not one option with at most one value" % (e.tag, attr, a))
                sys.exit(1)
            print(kind, " ".join(words))
            settings.append(words)
    if e.tag in ("number", "boolean"):
        settings.append([])  # the default: no argument
    if e.tag == "option":
        continue
    if e.tag == "select":
        settings = [(o.get("arg-set") or "").split() for o in e.findall("option")]
    if settings and e.tag != "command":
        axes.append(settings)
for combo in itertools.product(*axes):
    print("combo", " ".join(w for setting in combo for w in setting))
PY
grep -q '^command --root$' "$tmp/args" || fail "config: the command is not --root"
for show in $shows; do
    grep -qx -- "widget --show $show" "$tmp/args" || fail "config: no choice of the show $show alone"
done
while read -r kind args; do
    for word in $args; do
        case $word in -*) grep -qx -- "$word" "$tmp/options" || fail "config: $word is not an option of fracshow" ;; esac
    done
    # Every setting of the widgets must be taken beside the command's, as the
    # daemon gives them: without a display the program then gets as far as
    # opening the daemon's window (status 1), past the command line (status 2).
    if [ "$kind" = combo ]; then
        # shellcheck disable=SC2086
        env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW "$bin" --root $args >/dev/null 2>"$tmp/run.err"
        status=$?
        [ "$status" = 1 ] && grep -q "cannot open the graphics screen" "$tmp/run.err" ||
            fail "config: fracshow refuses --root $args: status $status, $(cat "$tmp/run.err")"
    fi
done <"$tmp/args"

# --- dialog: an install outside /usr says, in one line, where the settings dialog looks
grep -q "settings dialog" "$tmp/install.log" && fail "dialog: an install into /usr says where the dialog looks"
DESTDIR=$tmp/local cmake --install "$build" --prefix /usr/local >"$tmp/local.log" 2>&1 || fail "cmake --install --prefix /usr/local"
[ "$(grep -c "settings dialog" "$tmp/local.log")" -eq 1 ] &&
    grep -q "ln -s /usr/local/share/xscreensaver/config/fracshow.xml /usr/share/xscreensaver/config/" "$tmp/local.log" ||
    fail "dialog: the install into /usr/local does not say once where the dialog looks: $(tail -n 3 "$tmp/local.log")"

# --- make: the README's install and uninstall, staged, of the program built
# (-o build: nothing is built again while other tests run).  The prefix holds
# a file of the program's name outside DESTDIR, which the uninstall must
# leave, and DESTDIR an empty folder of the menu's entries, which stays.
mkdir -p "$tmp/prefix/bin"
echo keep >"$tmp/prefix/bin/fracshow"
made=$tmp/made$tmp/prefix
mkdir -p "$made/share/applications"
find "$tmp/made" -type d | sort >"$tmp/made.before"
run_make() { make -s -o build -C "$src" "$@" BUILD="$build" INSTALLED="$tmp/installed.txt" JOBS=2 >"$tmp/make.log" 2>&1; }
run_make install PREFIX="$tmp/prefix" DESTDIR="$tmp/made" || fail "make: make install: $(tail -n 5 "$tmp/make.log")"
[ -x "$made/bin/fracshow" ] && [ -e "$made/share/doc/fracshow/copyright" ] && [ -L "$made/libexec/xscreensaver/fracshow" ] ||
    fail "make: make install PREFIX DESTDIR did not install under DESTDIR: $(find "$tmp/made" ! -type d | head -n 3)"
run_make uninstall || fail "make: make uninstall: $(tail -n 5 "$tmp/make.log")"
left=$(find "$tmp/made" ! -type d)
[ -z "$left" ] || fail "make: make uninstall left $left"
find "$tmp/made" -type d | sort | diff "$tmp/made.before" - >"$tmp/made.diff" ||
    fail "make: make uninstall did not leave the folders as they were: $(grep '^[<>]' "$tmp/made.diff" | head -n 5)"
[ "$(cat "$tmp/prefix/bin/fracshow")" = keep ] || fail "make: make uninstall removed a file outside DESTDIR"
run_make uninstall && fail "make: a second make uninstall succeeds"
[ "$(grep -c 'nothing was installed' "$tmp/make.log")" -eq 1 ] || fail "make: a second make uninstall says: $(cat "$tmp/make.log")"

echo "install_test: ok"
