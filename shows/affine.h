// The map sets of the two affine shows, and what they build alike: the sign
// choice of the main maps, their weights, and the weighted choice between
// them.  Map k sends (x, y) to (a[k] x + b[k] y + e[k], c[k] x + d[k] y + f[k]);
// maps 1 and 2 are the main maps, 3..j the chain maps.  Coefficients are
// single precision; every step is evaluated in extended precision.  Where
// extended is the software type, a coefficient is held as its extended
// value (x87::Coefficient), which converts and rounds as a float does.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "platform/random.h"
#include "x87/extended.h"

namespace fracshow {

#if LDBL_MANT_DIG == 64
using coefficient = float;
#else
using coefficient = x87::Coefficient;
#endif

template <std::size_t N>
struct AffineMaps {
    coefficient a[N], b[N], c[N], d[N], e[N], f[N];
    float g[5]; // g[1]: weight of map 1; g[2]: weight of map 2 plus g[1]
    std::int16_t j;  // the last map
    std::int16_t r;  // colour of main map 1
    std::int16_t rr; // colour of main map 2
    std::int16_t su; // 0: the main maps change sign
    std::int16_t mu; // sign pattern of the chain maps
};

// The two colours of the main maps, different values from 9..14.
template <std::size_t N>
inline void draw_main_colours(AffineMaps<N>& m)
{
    m.rr = static_cast<std::int16_t>(random(6) + 9);
    do
        m.r = static_cast<std::int16_t>(random(6) + 9);
    while (m.r == m.rr);
}

// Map k applied to (x, y): extended precision from the stored coefficients,
// both coordinates from the same point.
template <std::size_t N>
FRACSHOW_EXTENDED_INLINE inline void apply_map(const AffineMaps<N>& m, std::int16_t k, extended x, extended y,
                                               extended& nx, extended& ny)
{
    nx = m.a[k] * x + m.b[k] * y + m.e[k];
    ny = m.c[k] * x + m.d[k] * y + m.f[k];
}

// Turns the linear part of map k (a, b, c, d) around.
template <std::size_t N>
inline void negate_linear(AffineMaps<N>& m, std::int16_t k)
{
    m.a[k] = -m.a[k];
    m.b[k] = -m.b[k];
    m.c[k] = -m.c[k];
    m.d[k] = -m.d[k];
}

// su = random(2); when it is 0, a, b, c, d and e of both main maps change
// sign, f keeps it.
template <std::size_t N>
inline void choose_main_signs(AffineMaps<N>& m)
{
    m.su = random(2);
    if (m.su == 0)
        for (std::int16_t k = 1; k <= 2; ++k) {
            negate_linear(m, k);
            m.e[k] = -m.e[k];
        }
}

// Weight of a main map: 100 times its determinant, each stored in single
// precision, truncated toward zero, its magnitude, at least 1.  g[1] is map
// 1's weight, g[2] the sum of both.
template <std::size_t N>
inline void weigh_main_maps(AffineMaps<N>& m)
{
    const std::int16_t nn = 2;
    std::int16_t w[3] = {0, 0, 0};
    for (std::int16_t k = 1; k <= nn; ++k) {
        float det = static_cast<extended>(m.a[k]) * m.d[k] - static_cast<extended>(m.b[k]) * m.c[k];
        det = static_cast<extended>(det) * 100;
        w[k] = abs(static_cast<std::int16_t>(det));
        if (w[k] < 1)
            w[k] = 1;
    }
    m.g[1] = w[1];
    m.g[2] = w[2] + m.g[1];
}

// The weighted draw ii = random(g[2]) chooses main map 1 when ii <= g[1]:
// map 1 owns the g[1] + 1 draws 0..g[1].
inline std::int16_t main_map(std::int16_t ii, float g1) { return ii <= g1 ? 1 : 2; }

// The main step of an iteration: the weighted draw chooses main map 1 or 2,
// which moves the orbit point (x, y).  Returns the map chosen.
template <std::size_t N>
FRACSHOW_EXTENDED_INLINE inline std::int16_t main_step(const AffineMaps<N>& m, extended& x, extended& y)
{
    const std::int16_t k = main_map(random(static_cast<std::int16_t>(m.g[2])), m.g[1]);
    extended nx, ny;
    apply_map(m, k, x, y, nx, ny);
    x = nx;
    y = ny;
    return k;
}

// The next iteration's main step, taken early: right after this iteration's
// own steps, before its chain.  Only the main step carries from one iteration
// to the next, so the processor can work on it while the chain runs.  The
// draws come in the same order; when this iteration stops the run instead,
// take_back returns the generator to where it was before the early draw, so
// that every later draw, the next map set's included, is the same.
class NextMainStep {
public:
    // Moves (x, y) on by the next iteration's main step.  After the last
    // iteration there is no next one: the step is taken all the same and its
    // draw given back at once, which leaves the generator as if no step had
    // been taken; the orbit point is not read after the last iteration.  A
    // step taken only when it is needed would oblige the compiler to keep the
    // old point as well, and it keeps it in memory, an 80-bit store and load
    // for each coordinate in every iteration.
    template <std::size_t N>
    FRACSHOW_EXTENDED_INLINE void take(const AffineMaps<N>& m, extended& x, extended& y, bool last)
    {
        before_ = save_generator();
        k_ = main_step(m, x, y);
        if (last)
            take_back();
    }
    // The map the step took.
    std::int16_t map() const { return k_; }
    void take_back() const { restore_generator(before_); }

private:
    std::uint32_t before_ = 0;
    std::int16_t k_ = 0;
};

} // namespace fracshow
