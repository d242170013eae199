#!/usr/bin/env bash
# The house's lines (docs/ARCHITECTURE.md), checked on the tree and the build:
#   - only the display modules need a windowing system at run time: every
#     room's library, linked whole beside what it declares it links
#     (cmake/rooms.cmake), needs neither SDL2 nor X11, and so does the
#     program; the SDL window's module needs SDL2, the X11 window's module
#     X11 and not SDL2, the layer shell's libwayland-client alone, as built
#     and as linked beside its rooms;
#   - the program loads none of it unless a window is asked for: neither
#     --version nor a headless picture loads a display module or a
#     windowing library; where a module is missing or does not load,
#     asking for its window ends with status 1 and one line naming it;
#   - the SDL window sees X11 only through the X11 part of the display
#     room: no X11 header is among what its compiler read;
#   - every room is compiled with the include path of the rooms it declares
#     alone (cmake/room_includes.cmake): a header of any other room does not
#     compile there, however little of it is called;
#   - outside shows/ and tests/ no file but the prose (*.md) spells a show's
#     name: everything else reads the show table (the names come from it,
#     through fracshow_docs).
#   house_test.sh BUILD_DIR/fracshow
set -u
build=$(dirname "$1")
src=$(cd "$(dirname "$0")/.." && pwd)
fail=0

bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
windowing='^lib(SDL2|X11|Xext|wayland-client)'
# needs FILE: the windowing libraries FILE records it needs.
needs() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -E "$windowing" | tr '\n' ' '; }

checked=0
for prog in "$build"/rooms/*_links "$bin" "$build"/fracshow-display-*.so; do
  [ -e "$prog" ] || { echo "FAIL: no $prog"; fail=1; continue; }
  room=$(basename "$prog" _links)
  n=$(needs "$prog")
  checked=$((checked + 1))
  case $room in
  fracshow_display_sdl | fracshow-display-sdl.so)
    [[ $n == *libSDL2* ]] || { echo "FAIL: $room needs no SDL2: is it still the SDL window?"; fail=1; } ;;
  fracshow_display_x11 | fracshow-display-x11.so)
    [[ $n == *libX11* && $n != *libSDL2* && $n != *wayland* ]] || { echo "FAIL: $room needs '$n', not X11 alone"; fail=1; } ;;
  fracshow_display_layer | fracshow-display-layer.so)
    [ "$n" = "libwayland-client.so.0 " ] || { echo "FAIL: $room needs '$n', not libwayland-client alone"; fail=1; } ;;
  *)
    [ -z "$n" ] || { echo "FAIL: $room needs $n"; fail=1; } ;;
  esac
done
[ "$checked" -ge 15 ] || { echo "FAIL: only $checked rooms' link checks and modules in $build"; fail=1; }

# What the program loads, as the dynamic loader reports each file it opens.
# loads WHAT ARGS...: the windowing libraries and display modules that
# fracshow ARGS loads (failing when the loader reports nothing at all).
loads() {
  local what=$1
  shift
  LD_DEBUG=files "$bin" "$@" >/dev/null 2>"$tmp/loads" || { echo "FAIL: $what: fracshow $* failed: $(grep -v 'file=\|^ *[0-9]*: *$' "$tmp/loads" | head -n 3)"; fail=1; }
  grep -q 'file=libc\.so' "$tmp/loads" || { echo "FAIL: $what: the loader reports no file (LD_DEBUG=files)"; fail=1; }
  grep -oE "file=[^ ]*(${windowing#^}|fracshow-display)[^ ]*" "$tmp/loads" | sort -u | tr '\n' ' '
}
for run in "--version:--version" "a headless picture:--headless --picture ofrac-00071 --screenshot $tmp/shot.png"; do
  what=${run%%:*}
  # shellcheck disable=SC2086
  loaded=$(loads "$what" ${run#*:})
  [ -z "$loaded" ] || { echo "FAIL: $what loads $loaded"; fail=1; }
done
[ -s "$tmp/shot.png" ] || { echo "FAIL: the headless picture wrote no screenshot"; fail=1; }

# The codecs of libavcodec and libavformat stay in the video module, which
# the program loads only for a .webm or .mp4 file: the program needs none of
# them, and neither --version, a headless picture nor a GIF video loads any.
codecs='lib(avcodec|avformat|avutil|vpx|x264)|fracshow-video'
codec_needs=$(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -E "^($codecs)" | tr '\n' ' ')
[ -z "$codec_needs" ] || { echo "FAIL: the program needs $codec_needs"; fail=1; }
for run in "--version" "--headless --picture ofrac-00071" "--video $tmp/v.gif --picture ofrac-00071 --stay 0"; do
  # shellcheck disable=SC2086
  LD_DEBUG=files "$bin" $run >/dev/null 2>"$tmp/loads" || { echo "FAIL: fracshow $run failed"; fail=1; }
  loaded=$(grep -oE "file=[^ ]*($codecs)[^ ]*" "$tmp/loads" | sort -u | tr '\n' ' ')
  [ -z "$loaded" ] || { echo "FAIL: fracshow $run loads $loaded"; fail=1; }
done
if [ -e "$build/fracshow-video-av.so" ]; then
  LD_DEBUG=files "$bin" --video "$tmp/v.webm" --picture ofrac-00071 --stay 0 >/dev/null 2>"$tmp/loads"
  grep -q 'file=[^ ]*fracshow-video-av\.so' "$tmp/loads" || { echo "FAIL: a .webm video does not load the video module"; fail=1; }
fi

# The program alone, without its modules beside it or installed, and then
# with a file of a module's name that is none: a window asked for ends at
# once with one line that names the module, and where it was looked for or
# why it does not load.
mkdir -p "$tmp/bin"
cp "$bin" "$tmp/bin/fracshow"
for run in "fracshow-display-sdl.so:--turns 1" "fracshow-display-x11.so:--root" "fracshow-display-layer.so:--layer overlay"; do
  module=${run%%:*}
  for case in missing unloadable; do
    if [ $case = missing ]; then
      want="display module $module is not installed \(not in $tmp/lib/([^/]+/)?fracshow\)"
    else
      : >"$tmp/bin/$module"
      want="cannot load the display module $tmp/bin/$module: file too short"
    fi
    # shellcheck disable=SC2086
    env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW "$tmp/bin/fracshow" ${run#*:} >/dev/null 2>"$tmp/err"
    status=$?
    if [ "$status" -ne 1 ] || [ "$(wc -l <"$tmp/err")" -ne 1 ] || ! grep -qE "$want" "$tmp/err"; then
      echo "FAIL: $module $case: status $status, $(head -n 3 "$tmp/err")"
      fail=1
    fi
  done
done

# The compiler's list of what sdl_display.cpp included (-MD, beside its object).
deps=$(find "$build" -path '*fracshow_display_sdl.dir/sdl_display.cpp.o.d' | head -n 1)
if [ -z "$deps" ]; then
  echo "FAIL: no dependency list of sdl_display.cpp in $build"
  fail=1
elif grep -q '/X11/' "$deps"; then
  echo "FAIL: sdl_display.cpp includes X11 headers: $(grep -o '[^ ]*/X11/[^ ]*' "$deps" | head -n 3 | tr '\n' ' ')"
  fail=1
fi

# Each room's compiler flags, and a header of every room it does not declare
# tried with them: it must not be found.
src_rooms=$(cd "$src" && ls -d x87 system platform files shows capture display core gallery program)
rooms_checked=0
abs_build=$(cd "$build" && pwd)
for flags in $(for room in $src_rooms; do ls "$abs_build/$room"/CMakeFiles/*.dir/flags.make 2>/dev/null; done); do
  [ -f "$flags" ] || continue
  target=$(basename "$(dirname "$flags")" .dir)
  includes=$(sed -n 's/^CXX_INCLUDES = //p' "$flags")
  if ! grep -qE -- "-I$abs_build/include/$target( |$)" <<<"$includes" || grep -qE -- "-I$src( |$)" <<<"$includes"; then
    echo "FAIL: $target is compiled with the whole source tree on its include path: $includes"
    fail=1
    continue
  fi
  for room in $src_rooms; do
    [ -e "$abs_build/include/$target/$room" ] && continue
    header=$(cd "$src" && ls "$room"/*.h | head -n 1)
    if (cd / && echo "#include \"$header\"" | eval "c++ -std=c++20 -fsyntax-only $includes -x c++ -" 2>/dev/null); then
      echo "FAIL: $target, which does not declare $room, compiles with $header"
      fail=1
    fi
  done
  rooms_checked=$((rooms_checked + 1))
done
[ "$rooms_checked" -ge 11 ] || { echo "FAIL: only $rooms_checked rooms' include paths checked in $build"; fail=1; }

shows=$("$build/fracshow_docs" shows | paste -sd'|')
[ -n "$shows" ] || { echo "FAIL: fracshow_docs names no show"; fail=1; }
# The fuzz targets' corpus is data, as tests/data is: pictures carry their names.
named=$(cd "$src" && git grep -lwE "$shows" -- ':!shows/' ':!tests/' ':!fuzz/corpus/' ':!*.md')
if [ -n "$named" ]; then
  echo "FAIL: files outside shows/ and tests/ that name a show instead of reading the table:" $named
  fail=1
fi

[ $fail -eq 0 ] && echo "house: $checked rooms and modules link apart; $rooms_checked see only the rooms they declare; only the display modules load a windowing system, and only for a window, and only a .webm or .mp4 the codecs; the SDL window includes no X11; the shows named only in shows/ and tests/"
exit $fail
