#!/usr/bin/env bash
# What a first run says on a terminal, and what it refuses:
#   - a gallery's last line says how many pictures it holds and where its
#     contact sheet is;
#   - the progress bar names the unit of its rate;
#   - --index-only on a folder that is not there makes nothing, status 1.
# The terminal is a pseudo-terminal of script(1).
# Usage: first_use_test.sh PATH_TO_FRACSHOW
set -u
prog=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
fail() { echo "first_use_test: FAIL: $*" >&2; exit 1; }

# on_terminal COMMAND...: what COMMAND writes to its terminal, carriage returns as line ends.
on_terminal() { script -qec "$(printf '%q ' "$@")" /dev/null | tr '\r' '\n'; }

out=$(on_terminal "$prog" --gallery g --pictures 3 --size 64x48 --jobs 1)
grep -qx "fracshow: 3 pictures in g/index.html" <<<"$out" || fail "the gallery's last line: $out"
grep -qE "[0-9.]+ pictures/s" <<<"$out" || fail "the gallery's rate has no unit: $out"
out=$(on_terminal "$prog" --gallery g --index-only --best 2)
grep -qx "fracshow: 2 pictures in g/index.html" <<<"$out" || fail "the index's last line: $out"
# Not on a terminal: no such line.
"$prog" --gallery g --index-only 2>err || fail "the index: $(cat err)"
[ ! -s err ] || fail "the index wrote to a file: $(cat err)"

# A picture that takes over a second shows its progress in millions of
# iterations a second.
out=$(on_terminal "$prog" --headless --picture zap_auto-01000 --density 1500 --screenshot slow.png)
grep -qE "million iterations of zap_auto-01000  [0-9.]+ million/s" <<<"$out" || fail "the picture's rate has no unit: $out"

"$prog" --gallery missing/g --index-only 2>err && fail "--index-only of a missing folder ran"
[ "$(cat err)" = "fracshow: cannot index missing/g: no such folder" ] || fail "the refusal: $(cat err)"
[ ! -e missing ] || fail "--index-only of a missing folder made it"
echo "first_use_test: ok"
