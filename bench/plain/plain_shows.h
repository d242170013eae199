// The show sources compiled a second time against the baseline platform of
// bench/plain/platform/: plain counters for the clock and the keyboard, a
// bare array for the screen.  Everything lives in the namespace
// fracshow_plain, so the copy links beside the real shows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fracshow_plain {

namespace plain {
// The copy of the show in row index of the show table.
char (*show(std::size_t index))(char);
// From now on the clock answers `now`.
void set_clock(std::int32_t now);
// Iterations begun since the last call, counted as the platform counts them.
std::int64_t take_iterations();
const std::uint8_t* screen(); // 640 x 480, row by row
} // namespace plain

} // namespace fracshow_plain
