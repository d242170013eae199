// The divergence test of the complex show: is the modulus of z above a bound?
//
// The modulus (std::abs, a hypot) is exact to within an ulp but costs more
// than the rest of an iteration together.  Far inside the bound its answer is
// known without it: when both parts lie below half the bound in magnitude,
// the modulus is below bound / sqrt(2), about 0.71 times the bound, and no
// rounding of the modulus comes anywhere near the bound itself.  Every other
// point, NaN and the infinities among them (they fail the comparisons), takes
// the modulus itself, so the answer is the same for every z.
#pragma once

#include <cmath>
#include <complex>

namespace fracshow {

inline bool modulus_exceeds_as_written(const std::complex<double>& z, double bound) { return std::abs(z) > bound; }

inline bool modulus_exceeds(const std::complex<double>& z, double bound)
{
    const double half = bound * 0.5;
    if (std::fabs(z.real()) < half && std::fabs(z.imag()) < half)
        return false;
    return modulus_exceeds_as_written(z, bound);
}

} // namespace fracshow
