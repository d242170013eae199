#!/usr/bin/env bash
# CPU of the live wallpaper (--layer background) per output, beside the
# screensaver daemon's module at the same size, in the same run: a headless
# sway (tests/sway_lib.sh) with two outputs of SIZE, the wallpaper's copy on
# each; and the daemon on an Xvfb of SIZE running fracshow --root.  Both draw
# at the output's pixels and the density for them (--size window --density
# auto).  Prints each copy's and the module's share of one core over SECONDS
# (default 30), from /proc/PID/stat, and their compositor's or X server's.
# Needs root (the sessions run as nobody) and the test packages.
# Then a copy on a nested sway's output, that output shown and hidden.
# Usage: bench/layer_cpu.sh PATH_TO_FRACSHOW [SECONDS]
# SIZE=WxH in the environment gives the outputs' size (default 1280x1024).
set -u
name=layer_cpu
bin=$(realpath "$1")
seconds=${2:-30}
size=${SIZE:-1280x1024}
source "$(dirname "$0")/../tests/sway_lib.sh"
hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

sway_start "output HEADLESS-1 resolution $size"
session swaymsg create_output >/dev/null
session swaymsg output HEADLESS-2 resolution "$size" >/dev/null
start --layer background
for _ in $(seq 100); do [ "$(pgrep -c -P "$pid" fracshow)" -eq 2 ] && break; sleep 0.1; done
read -ra copies <<<"$(pgrep -P "$pid" fracshow | tr '\n' ' ')"
[ ${#copies[@]} -eq 2 ] || fail "no copy on each output"

# The daemon, its one module fracshow --root at the output's size.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$tmp/x.display" 2>/dev/null &
xserver=$!
track $xserver
for _ in $(seq 100); do grep -q '^[0-9]' "$tmp/x.display" 2>/dev/null && break; sleep 0.1; done
display=":$(head -n 1 "$tmp/x.display")"
mkdir -p "$tmp/daemon"
printf 'mode: one\nselected: 0\ntimeout: 0:30:00\ncycle: 0:30:00\nlock: False\nfade: False\nunfade: False\nsplash: False\nprograms: %s \\n\n' \
    "$tmp/bin/fracshow --root --size window --density auto" >"$tmp/daemon/.xscreensaver"
chown -R nobody "$tmp/daemon"
DISPLAY=$display HOME=$tmp/daemon "${as_user[@]}" xscreensaver --no-splash >/dev/null 2>&1 &
daemon=$!
track $daemon
for _ in $(seq 50); do
    DISPLAY=$display HOME=$tmp/daemon "${as_user[@]}" xscreensaver-command -activate >/dev/null 2>&1 && break
    sleep 0.2
done
for _ in $(seq 100); do module=$(pgrep -f -- "$tmp/bin/fracshow --root") && break; sleep 0.1; done
[ -n "$module" ] || fail "the daemon runs no module"
sleep 3 # past the first pictures' start

declare -A before
for p in "${copies[@]}" "$module" "$sway_pid" "$xserver"; do before[$p]=$(ticks "$p"); done
sleep "$seconds"
share() { awk -v t=$(($(ticks "$1") - before[$1])) -v s="$seconds" -v hz="$hz" 'BEGIN { printf "%6.2f%%", 100 * t / hz / s }'; }
printf '%-44s %8s\n' "at $size, over $seconds s" "CPU"
printf '%-44s %8s\n' "fracshow --layer background, HEADLESS-1" "$(share "${copies[0]}")"
printf '%-44s %8s\n' "fracshow --layer background, HEADLESS-2" "$(share "${copies[1]}")"
printf '%-44s %8s\n' "sway (both outputs, pixman)" "$(share "$sway_pid")"
printf '%-44s %8s\n' "fracshow --root (the daemon's module)" "$(share "$module")"
printf '%-44s %8s\n' "Xvfb (the daemon's server)" "$(share "$xserver")"

# An output that is hidden gets no frames: sway's headless outputs cannot be
# powered off, but a sway nested in this one has an output per window here,
# and that window moved to the scratchpad is drawn no more, nor is its
# output: the copy there waits for a frame.
session_argv
"${argv[@]}" env WLR_BACKENDS=wayland WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$tmp/sway.config" >"$tmp/inner.log" 2>&1 &
inner=$!
track $inner
outer=("$wayland" "$swaysock")
for _ in $(seq 150); do
    wayland=$(cd "$tmp/run" && find . -maxdepth 1 -type s -name 'wayland-*' ! -name "${outer[0]}" -printf '%f\n' | head -n 1)
    swaysock=$tmp/run/sway-ipc.$(id -u nobody).$inner.sock
    [ -n "$wayland" ] && [ -S "$swaysock" ] && session swaymsg -t get_version >/dev/null 2>&1 && break
    sleep 0.1
done
start --layer background
for _ in $(seq 100); do hidden=$(pgrep -P "$pid" fracshow) && break; sleep 0.1; done
sleep 3
before[$hidden]=$(ticks "$hidden")
sleep "$seconds"
printf '%-44s %8s\n' "nested sway's output, shown: its copy" "$(share "$hidden")"
wayland=${outer[0]} swaysock=${outer[1]}
session swaymsg '[title="WL-1$"] move scratchpad' >/dev/null || fail "cannot hide the nested sway's window"
sleep 3
before[$hidden]=$(ticks "$hidden")
sleep "$seconds"
printf '%-44s %8s\n' "nested sway's output, hidden: its copy" "$(share "$hidden")"
