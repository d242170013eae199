#!/usr/bin/env bash
# Every picture file the program writes carries the command that draws it
# again (its PNG Comment), and that command, run as it stands, writes the
# same bytes:
#   - a picture a window can show carries the window's command: run here in
#     the window, under a private virtual X server, with --screenshot added
#     (and --rate max --stay 0, which change no pixel, only the waiting);
#   - a print (supersampled), which no window shows, carries the headless
#     command that writes it, NAME.png;
#   - a picture cut short says so ("cut short; COMMAND draws it whole"), and
#     its command draws the picture whole.
# The kinds: a screenshot, a record (of pictures by name and of the
# rotation), a gallery's picture, a print, a supersampled record and
# gallery, the viewer's s, a picture cut short by a key.  (The page's PNG is
# the native screenshot byte for byte, and its link draws the native
# picture: web/tests/.)
# Usage: stored_command_test.sh PATH_TO_FRACSHOW
set -u

name=stored_command_test
bin=$(realpath "$1")
source "$(dirname "$0")/x11_lib.sh"

xvfb 1400x1100
cd "$tmp" || exit 1

# comment FILE: the command FILE carries.
comment() { "$py" -c 'import sys; from PIL import Image; print(Image.open(sys.argv[1]).info.get("Comment", ""))' "$1"; }

# runs_again FILE WHAT [WHOLE]: FILE's command, run in a folder of its own,
# writes FILE's bytes (or, for a picture cut short, WHOLE's).
runs_again() {
    local file=$1 what=$2 want=${3:-$1} command words out
    command=$(comment "$file")
    if [ "$want" != "$file" ]; then
        [[ "$command" == "cut short; "*" draws it whole" ]] || fail "$what: '$command' does not say it was cut short"
        command=${command#cut short; }
        command=${command% draws it whole}
    fi
    [[ "$command" == "fracshow "* ]] || fail "$what: $file carries no command: '$command'"
    read -ra words <<<"${command#fracshow }"
    rm -rf again && mkdir again
    if [[ " ${words[*]} " == *" --headless "* ]]; then
        (cd again && "$bin" "${words[@]}") 2>err || fail "$what: '$command' failed: $(cat err)"
        out=$(ls again/*.png)
    else
        (cd again && "$bin" "${words[@]}" --screenshot again.png --rate max --stay 0) 2>err ||
            fail "$what: '$command' in a window failed: $(cat err)"
        out=again/again.png
    fi
    cmp -s "$want" "$out" || fail "$what: '$command' wrote other bytes than $want"
    echo "ok   $what: $command"
}

ofrac=ofrac-56529
zap=zap_auto-01000
leaf=leafauto-00017

while IFS='|' read -r what make file; do
    eval "$make" 2>err || fail "$what: $make: $(cat err)"
    for f in $file; do
        runs_again "$f" "$what"
    done
done <<EOF
a screenshot|"\$bin" --headless --picture $ofrac --screenshot shot.png|shot.png
a screenshot of another size and density|"\$bin" --headless --picture $zap --size 320x200 --density 3 --screenshot small.png|small.png
a record of pictures by name|"\$bin" --headless --picture $leaf,$zap --record rec|rec/000001-$leaf.png rec/000002-$zap.png
a record of the rotation|"\$bin" --headless --clock 1000:1000000000 --turns 1 --size 320x240 --record rot|rot/000001-*.png
a gallery's picture|"\$bin" --gallery g --pictures $zap --size 320x240 --jobs 1|g/$zap.png
a print|"\$bin" --headless --picture $ofrac --size 320x240 --supersample 2 --screenshot print.png|print.png
a supersampled record|"\$bin" --headless --picture $zap --size 160x120 --density 2 --supersample 3 --record srec|srec/000001-$zap.png
a supersampled gallery's picture|"\$bin" --gallery gs --pictures $leaf --size 200x150 --supersample 2 --jobs 1|gs/$leaf.png
EOF

# A picture cut short by a key: its command draws it whole.
"$bin" --headless --picture $zap --key-after 5000 --screenshot cut.png 2>err || fail "the cut picture: $(cat err)"
"$bin" --headless --picture $zap --screenshot whole.png 2>err || fail "the whole picture: $(cat err)"
runs_again cut.png "a picture cut short" whole.png

# The viewer's s, once the picture is whole in the window.
cp whole.png mem.png
start --browse --picture $zap --scale 1 --rate max --stay 600
own_window
shows "$win" 640 480 "the viewer's picture"
keys s
file_appears "$tmp/$zap.png" || fail "s saved no $zap.png"
keys q
ends_with 0 100 "q in the viewer"
runs_again "$zap.png" "the viewer's s"
echo "$name: every file's command draws it again"
