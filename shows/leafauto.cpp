// The leaf show.
//
// Like the affine map show, but its own order of steps: the main map's point
// is tested for divergence and the key is polled before anything is measured
// or plotted, the last chain image is tested for divergence again, and the
// time slice comes last.  The bounds are seeded in iteration 10 by the chain
// images (the last one remains); the minima are kept in single precision.
#include "shows/leafauto.h"

#include "platform/keyboard.h"
#include "shows/conventions.h"
#include "shows/density.h"
#include "shows/report.h"

namespace fracshow {

namespace {
constexpr std::int32_t budget = leafauto_budget;
constexpr double fill = 0.85;
constexpr double margin = 0.1;
constexpr float bound = 1e10f; // exactly representable
constexpr extended di = 32700; // the random divisor, in extended precision

// A fresh fraction rand / di, 0 .. 32767/32700.
inline extended u() { return static_cast<extended>(rand()) / di; }
} // namespace

void leafauto_maps(LeafMaps& m)
{
    draw_main_colours(m);
    m.j = static_cast<std::int16_t>(random(10) + 3);

    m.a[1] = -0.7 - u() / 4;
    m.b[1] = 0.25 - u() / 5;
    m.c[1] = -0.25 - u() / 5;
    m.d[1] = 0.7 + u() / 4;
    m.e[1] = 140 - 20 * u();
    m.f[1] = 25 - 15 * u();
    m.a[2] = 0.5 - u() / 5;
    m.b[2] = 0.2 + u() / 5;
    m.c[2] = -0.05 - u() / 20;
    m.d[2] = 0.8 - u() / 4;
    m.e[2] = 3 * u() - 5;
    m.f[2] = 75 - 20 * u();

    choose_main_signs(m);
    weigh_main_maps(m);

    // Chain maps: magnitudes 0.3994..0.7, c negative.  Sign pattern mu 0
    // flips c and d of every chain map, mu 1 flips a, b, c and d of the maps
    // after j/2 + 2.
    m.mu = random(4);
    for (std::int16_t k = 3; k <= m.j; ++k) {
        m.a[k] = 0.7 - 0.3 * u();
        m.b[k] = 0.7 - 0.3 * u();
        m.c[k] = 0.3 * u() - 0.7;
        m.d[k] = 0.7 - 0.3 * u();
        if (m.mu == 0) {
            m.c[k] = -m.c[k];
            m.d[k] = -m.d[k];
        }
        if (m.mu == 1 && k > m.j / 2 + 2)
            negate_linear(m, k);
    }
    for (std::int16_t k = 3; k <= m.j; ++k) {
        m.e[k] = 6 - 2 * u();
        m.f[k] = 6 - 2 * u();
    }
}

namespace {

template <class Budget>
char leafauto_within(Budget run_budget)
{
    const auto maxcol = static_cast<std::int16_t>(getmaxx());
    const auto maxrow = static_cast<std::int16_t>(getmaxy());
    randomize();
    show_entered();

    LeafMaps m;
    extended x, y, newx, newy, nextx, nexty;
    float sx = 0, sy = 0;
    extended lx = 0, ly = 0, zx = 0, zy = 0, dx = 0, dy = 0;
    std::int32_t q, numits, t;
    std::int16_t bk, k;
    char bd;
    PointBatch batch;
    NextMainStep next;

    for (;;) {
        bd = stop_budget;
        bk = unarmed;
        numits = run_budget;
        leafauto_maps(m);
        x = 0;
        y = 0;
        q = 1;

        const auto diverged = [&](extended px, extended py) {
            if (sum_of_squares_exceeds(px, py, bound))
                bd = stop_diverged;
            return bd != stop_budget;
        };
        const auto key_waiting = [&] {
            if (kbhit())
                bd = stop_key;
            return bd != stop_budget;
        };
        const auto slice_over = [&] {
            if (time_slice_over(bk, t))
                bd = stop_slice;
            return bd != stop_budget;
        };

        // Iterations 1..100 measure the orbit; the last of them frames it.
        for (; q <= 100 && q < numits; ++q) {
            main_step(m, x, y);
            newx = x;
            newy = y;
            if (diverged(newx, newy) || key_waiting())
                break;
            if (q > 10 && q < 100)
                extend_bounds(sx, lx, sy, ly, newx, newy);
            for (k = 3; k <= m.j; ++k) {
                apply_map(m, k, newx, newy, nextx, nexty);
                newx = nextx;
                newy = nexty;
                if (q == 10)
                    seed_bounds(sx, lx, sy, ly, newx, newy);
                if (q > 10 && q < 100)
                    extend_bounds(sx, lx, sy, ly, newx, newy);
            }
            if (diverged(newx, newy) || slice_over())
                break;
            if (q == 100)
                framing(maxcol, maxrow, fill, margin, sx, lx, sy, ly, zx, zy, dx, dy);
        }

        // From iteration 101 on, the main map's point and every chain image
        // are plotted; each iteration takes the next one's main step early,
        // after its key test.
        if (q < numits && bd == stop_budget) {
            const PixelFrame frame_x(zx, dx), frame_y(zy, dy);
            k = main_step(m, x, y);
            for (;; ++q) {
                newx = x;
                newy = y;
                if (diverged(newx, newy) || key_waiting())
                    break;
                batch.add(frame_x(newx), frame_y(newy), k == 1 ? m.r : m.rr, maxcol, maxrow);
                const bool last = q + 1 == numits;
                next.take(m, x, y, last);
                // The chain has at least one map (j is 3..12), so it is
                // written to run at least once.  Written as a for loop, the
                // compiler must allow for an empty chain, in which the last
                // image is the main map's point; it then keeps that point's
                // divergence sum for the second test, an 80-bit store and
                // load in every iteration.
                k = 3;
                do {
                    apply_map(m, k, newx, newy, nextx, nexty);
                    newx = nextx;
                    newy = nexty;
                    batch.add(frame_x(newx), frame_y(newy), leafauto_chain_colour[k], maxcol, maxrow);
                } while (++k <= m.j);
                batch.draw();
                if (diverged(newx, newy) || slice_over()) {
                    next.take_back();
                    break;
                }
                if (last) {
                    ++q;
                    break;
                }
                k = next.map();
            }
        }

        show_run_ended(q, bd);
        if (bd != stop_diverged)
            return bd;
    }
}

} // namespace

char leafauto(char /*previous*/) { return within_entered_budget<budget>([](auto numits) { return leafauto_within(numits); }); }

} // namespace fracshow
