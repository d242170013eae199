// The complex exponential show: four maps z -> a[k] z + exp(b[k]) of the
// complex plane, chosen uniformly, each in a colour of its own.
#pragma once

#include <complex>
#include <cstdint>

namespace fracshow {

using complex = std::complex<double>;

struct ComplexMaps {
    complex a[4]; // multipliers, each part in -0.65..0.65
    complex b[4]; // translation exponents, each part in -6.5..6.5
    std::int16_t rr, r, r1, r2, r3;
};

// Colour of map k: 0 r, 1 rr, 2 r1, 3 r2.
inline std::int16_t zap_auto_colour(const ComplexMaps& m, int k)
{
    const std::int16_t colours[4] = {m.r, m.rr, m.r1, m.r2};
    return colours[k];
}

// The iteration budget of one run, numits: it iterates at most numits - 1 times.
inline constexpr std::int32_t zap_auto_budget = 200000;

// Draws a fresh map set from the generator, in the show's order of draws,
// including the one dropped map draw that ends it.
void zap_auto_maps(ComplexMaps& m);

char zap_auto(char previous);

} // namespace fracshow
