// The affine map show: two weighted main maps and a chain of 1..13 maps that
// add transformed copies of their attractor, each in a colour of its own.
#pragma once

#include "shows/affine.h"

namespace fracshow {

using OfracMaps = AffineMaps<25>;

// Colour of chain map k = 3..15: 17 - k, raised by 8 below 7, then 7 and 8 become 14.
inline constexpr std::int16_t ofrac_chain_colour[16] = {0, 0, 0, 14, 13, 12, 11, 10, 9, 14, 14, 14, 13, 12, 11, 10};

// The iteration budget of one run, numits: it iterates at most numits - 1 times.
inline constexpr std::int32_t ofrac_budget = 100000;

// Draws a fresh map set from the generator, in the show's order of draws.
void ofrac_maps(OfracMaps& m);

char ofrac(char previous);

} // namespace fracshow
