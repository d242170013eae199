// The complex exponential show.
//
// Every multiplier has modulus below 0.92 and every translation below 666,
// so each map contracts and the orbit stays within about 8236 of the origin;
// the divergence test is the same guard as in the other shows all the same.
// In each iteration divergence and the key come before the plot, and the
// clock is read only after it, so the point of the iteration that ends the
// time slice is drawn.  The framing has no span margin: a zero span gives an
// infinite scale, and the points it makes are not drawn.
#include "shows/zap_auto.h"

#include "platform/keyboard.h"
#include "platform/random.h"
#include "shows/conventions.h"
#include "shows/density.h"
#include "shows/modulus.h"
#include "shows/report.h"

namespace fracshow {

namespace {
constexpr std::int32_t budget = zap_auto_budget;
constexpr double fill = 0.8;
constexpr double margin = 0;
constexpr double bound = 10000000; // on the modulus itself
constexpr double di = 32767;       // the random divisor

// c - (rand * k) / di: the product first, then the division, then the difference.
inline double part(double c, double k) { return c - static_cast<extended>(rand()) * k / di; }

inline std::int16_t bright() { return static_cast<std::int16_t>(random(6) + 9); }
} // namespace

void zap_auto_maps(ComplexMaps& m)
{
    m.rr = bright();
    do
        m.r = bright();
    while (m.r == m.rr);
    do
        m.r1 = bright();
    while (m.r1 == m.r || m.r1 == m.rr);
    // The fourth colour is white on heads; a bright colour that repeats one
    // of the other three is tossed again.
    do {
        m.r3 = random(2);
        m.r2 = m.r3 == 0 ? std::int16_t{15} : bright();
    } while (m.r2 != 15 && (m.r2 == m.r || m.r2 == m.rr || m.r2 == m.r1));

    // Each part draws its own value, the imaginary part first.
    for (complex& a : m.a) {
        const double im = part(0.65, 1.3);
        const double re = part(0.65, 1.3);
        a = complex(re, im);
    }
    for (complex& b : m.b) {
        const double im = part(6.5, 13);
        const double re = part(6.5, 13);
        b = complex(re, im);
    }
    random(4); // drawn and dropped: each iteration draws its own map
}

namespace {

template <class Budget>
char zap_auto_within(Budget numits)
{
    const auto maxcol = static_cast<std::int16_t>(getmaxx());
    const auto maxrow = static_cast<std::int16_t>(getmaxy());
    randomize();
    show_entered();

    ComplexMaps m;
    complex z, shift[4];
    double x, y;
    double sx = 0, lx = 0, sy = 0, ly = 0, zx = 0, zy = 0, dx = 0, dy = 0;
    std::int32_t q, t;
    std::int16_t bk, k, ko;
    char bd;
    PointBatch pending;

    for (;;) {
        bd = stop_budget;
        bk = unarmed;
        zap_auto_maps(m);
        // exp(b[k]) depends on the map alone: the same values once per map set.
        for (int i = 0; i < 4; ++i)
            shift[i] = std::exp(m.b[i]);
        z = complex(0, 0);
        x = y = 0;

        for (q = 1; q < numits; ++q) {
            k = random(4);
            z = m.a[k] * z + shift[k];
            if (modulus_exceeds(z, bound)) {
                bd = stop_diverged;
                break;
            }
            pending.draw();
            if (kbhit()) {
                bd = stop_key;
                break;
            }
            x = z.real();
            y = z.imag();
            ko = zap_auto_colour(m, k);
            if (q > 100)
                pending.add(framed(zx, x, dx), framed(zy, y, dy), ko, maxcol, maxrow);
            if (q == 10)
                seed_bounds(sx, lx, sy, ly, x, y);
            if (q > 10 && q < 100)
                extend_bounds(sx, lx, sy, ly, x, y);
            if (time_slice_over(bk, t)) {
                bd = stop_slice;
                break;
            }
            if (q == 100)
                framing(maxcol, maxrow, fill, margin, sx, lx, sy, ly, zx, zy, dx, dy);
        }

        pending.draw();
        show_run_ended(q, bd);
        if (bd != stop_diverged)
            return bd;
    }
}

} // namespace

char zap_auto(char /*previous*/) { return within_entered_budget<budget>([](auto numits) { return zap_auto_within(numits); }); }

} // namespace fracshow
