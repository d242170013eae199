#!/usr/bin/env bash
# The house's lines (docs/ARCHITECTURE.md), checked on the tree and the build:
#   - only the display library needs a windowing system at run time: every
#     other room's library, linked whole beside what it declares it links
#     (cmake/rooms.cmake), needs neither SDL2 nor X11;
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

checked=0
for prog in "$build"/rooms/*_links; do
  room=$(basename "$prog" _links)
  needs=$(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -E '^lib(SDL2|X11|Xext)' | tr '\n' ' ')
  checked=$((checked + 1))
  if [ "$room" = fracshow_display ]; then
    [ -n "$needs" ] || { echo "FAIL: $room needs no windowing system: is it still the display library?"; fail=1; }
  elif [ -n "$needs" ]; then
    echo "FAIL: $room needs $needs"
    fail=1
  fi
done
[ "$checked" -ge 10 ] || { echo "FAIL: only $checked rooms' link checks in $build/rooms"; fail=1; }

# The compiler's list of what sdl_display.cpp included (-MD, beside its object).
deps=$(find "$build" -path '*fracshow_display.dir/sdl_display.cpp.o.d' | head -n 1)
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

[ $fail -eq 0 ] && echo "house: $checked rooms link apart; $rooms_checked see only the rooms they declare; the SDL window includes no X11; the shows named only in shows/ and tests/"
exit $fail
