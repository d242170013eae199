// The leaf show: two weighted main maps from narrow ranges that give
// leaf-like shapes, and a chain of 1..10 maps adding coloured copies.
#pragma once

#include "shows/affine.h"

namespace fracshow {

using LeafMaps = AffineMaps<15>;

// Colour of chain map k = 3..12: 17 - k, with 8 made 14, 7 made 11 and 6 made 10.
inline constexpr std::int16_t leafauto_chain_colour[13] = {0, 0, 0, 14, 13, 12, 11, 10, 9, 14, 11, 10, 5};

// The iteration budget of one run, numits: it iterates at most numits - 1 times.
inline constexpr std::int32_t leafauto_budget = 200000;

// Draws a fresh map set from the generator, in the show's order of draws.
void leafauto_maps(LeafMaps& m);

char leafauto(char previous);

} // namespace fracshow
