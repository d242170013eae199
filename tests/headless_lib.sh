# Shared by the tests that run the program headless and look at the files it
# writes; sourced, with the program's path as $1.  It sets $prog, $py and
# fail, makes $work (removed at exit, with every process started through
# track) and goes there.

set -euo pipefail
prog=$(realpath "$1")
py=/usr/bin/python3 # Debian's, with python3-pil (scripts/install-deps test)
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/wait_lib.sh"
"$py" -c 'from PIL import Image' || fail "Pillow is missing: run scripts/install-deps test"

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -KILL "$p" 2> /dev/null || true; done
    chmod -R u+w "$work" 2> /dev/null || true # a test may leave a folder read-only
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# files_in DIR N [PATTERN]: DIR holds N files or more (whose names match
# the extended regular expression PATTERN).
files_in() { [ "$(ls "$1" 2> /dev/null | grep -cE "${3:-.}")" -ge "$2" ]; }

# track PID...: killed at exit if still running.
track() { pids+=("$@"); }

# whole WHAT FILE...: every file is a PNG file that decodes to its end.
whole() {
    local what=$1
    shift
    "$py" - "$@" <<'PY' || fail "$what: an incomplete picture was left"
import sys
from PIL import Image
for p in sys.argv[1:]:
    Image.open(p).load()
PY
}
