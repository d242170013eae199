#!/usr/bin/env bash
# The house's lines (docs/ARCHITECTURE.md), checked on the tree and the build:
#   - only the display library needs a windowing system at run time: every
#     other room's library, linked whole beside what it declares it links
#     (cmake/rooms.cmake), needs neither SDL2 nor X11;
#   - the SDL window sees X11 only through the X11 part of the display
#     room: no X11 header is among what its compiler read;
#   - no folder outside tests/ holds more than 15 source files;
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

while read -r count dir; do
  if [ "$count" -gt 15 ]; then
    echo "FAIL: $dir holds $count source files (at most 15)"
    fail=1
  fi
done < <(cd "$src" && git ls-files -- ':!tests/' | grep -E '\.(cpp|h|c|js|sh)$' | xargs -n1 dirname | sort | uniq -c)

shows=$("$build/fracshow_docs" shows | paste -sd'|')
[ -n "$shows" ] || { echo "FAIL: fracshow_docs names no show"; fail=1; }
named=$(cd "$src" && git grep -lwE "$shows" -- ':!shows/' ':!tests/' ':!*.md')
if [ -n "$named" ]; then
  echo "FAIL: files outside shows/ and tests/ that name a show instead of reading the table:" $named
  fail=1
fi

[ $fail -eq 0 ] && echo "house: $checked rooms link apart; the SDL window includes no X11; no folder over 15 source files; the shows named only in shows/ and tests/"
exit $fail
