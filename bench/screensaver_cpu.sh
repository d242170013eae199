#!/usr/bin/env bash
# CPU and memory of fracshow as a screensaver module, side by side with the
# daemon's own ifs module and with fracshow's default window: each on its
# own Xvfb of the same size, at the same time, for SECONDS (default 30).
# The daemon with a module that draws nothing (sleep) shows what the daemon
# itself costs the server.  Prints, per case, the CPU of the module and of its X server as a share of
# one core (from /proc/PID/stat), and the module's resident memory.
# Needs root (the daemon runs its modules as nobody) and the test packages.
# Usage: bench/screensaver_cpu.sh PATH_TO_FRACSHOW [SECONDS [FRACSHOW_OPTIONS]]
# (e.g. --clock 1000:20000: both fracshow cases then draw the same pictures.)
# With MONITORS=2 in the environment, each server is 1824x768 split into two
# monitors (1024x768 and 800x768, by xrandr --setmonitor) and the daemon runs
# a module on each: one line per module, its server's share on each.
# SIZE=WxH in the environment gives the one monitor's size (default 1400x1100).
set -u
bin=$(realpath "$1")
seconds=${2:-30}
extra=${3:-}
monitors=${MONITORS:-1}
size=${SIZE:-1400x1100}
[ "$monitors" = 2 ] && size=1824x768
tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" && cp "$bin" "$tmp/bin/fracshow" && chmod 755 "$tmp/bin" "$tmp/bin/fracshow"
# Its display modules beside it (a build from before they were modules has none).
for m in "$(dirname "$bin")"/fracshow-display-*.so; do
    [ -e "$m" ] && cp "$m" "$tmp/bin/" && chmod 644 "$tmp/bin/$(basename "$m")"
done
hz=$(getconf CLK_TCK)

# server CASE: an Xvfb for CASE; its display in $display, its pid in $server.
server() {
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$tmp/$1.display" 2>/dev/null &
    server=$!
    pids+=("$server")
    for _ in $(seq 100); do grep -q '^[0-9]' "$tmp/$1.display" 2>/dev/null && break; sleep 0.1; done
    display=":$(head -n 1 "$tmp/$1.display")"
    if [ "$monitors" = 2 ]; then
        DISPLAY=$display xrandr --setmonitor left 1024/271x768/203+0+0 screen >/dev/null
        DISPLAY=$display xrandr --setmonitor right 800/211x768/203+1024+0 none >/dev/null
    fi
}

# blank CASE COMMAND: the daemon on a server of its own, with COMMAND its one module, activated.
blank() {
    server "$1"
    eval "xserver_$1=$server"
    mkdir -p "$tmp/$1"
    printf 'mode: one\nselected: 0\ntimeout: 0:30:00\ncycle: 0:30:00\nlock: False\nfade: False\nunfade: False\nsplash: False\nprograms: %s \\n\n' "$2" >"$tmp/$1/.xscreensaver"
    chown -R nobody "$tmp/$1"
    DISPLAY=$display HOME=$tmp/$1 setpriv --reuid=nobody --regid=nogroup --clear-groups xscreensaver --no-splash >/dev/null 2>&1 &
    pids+=($!)
    eval "daemon_$1=$!"
    for _ in $(seq 50); do DISPLAY=$display HOME=$tmp/$1 setpriv --reuid=nobody --regid=nogroup --clear-groups xscreensaver-command -activate >/dev/null 2>&1 && break; sleep 0.2; done
}

# module TOP NAME: the pids of NAME running under TOP, in their order of start.
module() {
    ps -eo pid=,ppid=,comm= | awk -v top="$1" -v want="$2" '
        { parent[$1] = $2; name[$1] = $3 }
        END { for (p in name) if (name[p] == want) { for (q = p; q in parent; q = parent[q]) if (q == top) { print p; break } } }' |
        sort -n | tr '\n' ' '
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }

blank root "$tmp/bin/fracshow --root $extra"
blank ifs "ifs --root"
blank idle "sleep 100000"
server window
xserver_window=$server
DISPLAY=$display "$bin" $extra >/dev/null 2>&1 &
module_window=$!
pids+=("$module_window")
sleep 3
module_root=$(module "$daemon_root" fracshow)
module_ifs=$(module "$daemon_ifs" ifs)
module_idle=$(module "$daemon_idle" sleep)
[ -n "$module_root" ] && [ -n "$module_ifs" ] || { echo "the modules do not run" >&2; exit 1; }

declare -A before
for c in root ifs idle window; do
    m=module_$c x=xserver_$c
    for p in ${!m}; do before[$p]=$(ticks "$p"); done
    before[$c]=$(ticks "${!x}")
done
sleep "$seconds"
printf '%-34s %8s %8s %10s\n' case module X-server module-RSS
for c in root ifs idle window; do
    m=module_$c x=xserver_$c
    x1=$(ticks "${!x}")
    case $c in
    root) label="fracshow --root (daemon)" ;;
    ifs) label="ifs --root (daemon)" ;;
    idle) label="an idle module (daemon)" ;;
    window) label="fracshow window" ;;
    esac
    read -ra ms <<<"${!m}"
    for i in "${!ms[@]}"; do
        p=${ms[$i]}
        l=$label
        [ "${#ms[@]}" -gt 1 ] && l="$label, monitor $((i + 1))"
        awk -v l="$l" -v m=$(($(ticks "$p") - before[$p])) -v x=$((x1 - before[$c])) -v s="$seconds" -v hz="$hz" \
            -v r="$(rss_kb "$p")" 'BEGIN { printf "%-34s %7.2f%% %7.2f%% %7.1f MB\n", l, 100 * m / hz / s, 100 * x / hz / s, r / 1024 }'
    done
done
