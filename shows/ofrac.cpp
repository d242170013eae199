// The affine map show.
//
// Each run draws a map set and iterates up to 99999 times (at density 1).  One iteration
// moves the orbit point by a main map chosen by weight, then carries the new
// point through every chain map; from iteration 101 on the main map's point
// and each chain image are plotted.  The order of the steps inside one
// iteration decides which stop code wins when several tests fire together:
// the time slice, then divergence of the last chain image, then a key.
#include "shows/ofrac.h"

#include "platform/keyboard.h"
#include "shows/conventions.h"
#include "shows/density.h"
#include "shows/report.h"

namespace fracshow {

namespace {
constexpr std::int32_t budget = ofrac_budget;
constexpr double fill = 0.85;
constexpr double margin = 0.1;
constexpr float bound = 1e10f; // exactly representable
constexpr float di = 32700;    // the random divisor, in single precision

// K times a fresh fraction: (rand * K) / di.
inline extended term(double k) { return static_cast<extended>(rand()) * k / di; }
} // namespace

void ofrac_maps(OfracMaps& m)
{
    draw_main_colours(m);
    m.j = static_cast<std::int16_t>(random(13) + 3);

    m.a[1] = 0.3 - term(0.6);
    m.b[1] = 0.7 - term(0.3);
    m.c[1] = term(0.7) - 0.9;
    m.d[1] = 0.7 - term(0.99);
    m.e[1] = 5 - term(13);
    m.f[1] = 10 - term(8);
    m.a[2] = 0.7 - term(0.5);
    m.b[2] = 0.8 - term(0.3);
    m.c[2] = 0.7 - term(0.4);
    m.d[2] = term(0.2) - 0.5;
    m.e[2] = 6 - term(3);
    m.f[2] = 15 - term(30);

    choose_main_signs(m);
    weigh_main_maps(m);

    // Chain maps: magnitudes 0.39939..0.7, c negative.  Sign pattern mu 0
    // flips c and d of maps 3..j/2, mu 2 flips a, b, c and d of every one.
    m.mu = random(4);
    for (std::int16_t k = 3; k <= m.j; ++k) {
        m.a[k] = 0.7 - term(0.3);
        m.b[k] = 0.7 - term(0.3);
        m.c[k] = term(0.3) - 0.7;
        m.d[k] = 0.7 - term(0.3);
        if (m.mu == 0 && k <= m.j / 2) {
            m.c[k] = -m.c[k];
            m.d[k] = -m.d[k];
        }
        if (m.mu == 2)
            negate_linear(m, k);
    }
    for (std::int16_t k = 3; k <= m.j; ++k) {
        m.e[k] = 15 - term(6);
        m.f[k] = 15 - term(6);
    }
}

namespace {

template <class Budget>
char ofrac_within(Budget run_budget)
{
    const auto maxcol = static_cast<std::int16_t>(getmaxx());
    const auto maxrow = static_cast<std::int16_t>(getmaxy());
    randomize();
    show_entered();

    OfracMaps m;
    extended x, y, newx, newy, nextx, nexty;
    extended sx = 0, sy = 0, lx = 0, ly = 0, zx = 0, zy = 0, dx = 0, dy = 0;
    std::int32_t q, numits, t;
    std::int16_t bk, k;
    char bd;
    PointBatch batch;
    NextMainStep next;

    for (;;) {
        bd = stop_budget;
        bk = unarmed;
        numits = run_budget;
        ofrac_maps(m);
        x = 0;
        y = 0;
        q = 1;

        // The end of every iteration: the time slice, then divergence of the
        // last chain image, then a key.
        const auto stopped = [&](extended lastx, extended lasty) {
            if (time_slice_over(bk, t))
                bd = stop_slice;
            else if (sum_of_squares_exceeds(lastx, lasty, bound))
                bd = stop_diverged;
            else if (kbhit())
                bd = stop_key;
            return bd != stop_budget;
        };

        // Iterations 1..100 measure the orbit; the last of them frames it.
        for (; q <= 100 && q < numits; ++q) {
            main_step(m, x, y);
            newx = x;
            newy = y;
            if (q == 10)
                seed_bounds(sx, lx, sy, ly, newx, newy);
            if (q > 10 && q < 100)
                extend_bounds(sx, lx, sy, ly, newx, newy);
            for (k = 3; k <= m.j; ++k) {
                apply_map(m, k, newx, newy, nextx, nexty);
                newx = nextx;
                newy = nexty;
                if (q > 10 && q < 100)
                    extend_bounds(sx, lx, sy, ly, newx, newy);
            }
            if (stopped(newx, newy))
                break;
            if (q == 100)
                framing(maxcol, maxrow, fill, margin, sx, lx, sy, ly, zx, zy, dx, dy);
        }

        // From iteration 101 on, the main map's point and every chain image
        // are plotted; each iteration takes the next one's main step early.
        if (q < numits && bd == stop_budget) {
            const PixelFrame frame_x(zx, dx), frame_y(zy, dy);
            k = main_step(m, x, y);
            for (;; ++q) {
                newx = x;
                newy = y;
                batch.add(frame_x(newx), frame_y(newy), k == 1 ? m.r : m.rr, maxcol, maxrow);
                const bool last = q + 1 == numits;
                next.take(m, x, y, last);
                for (k = 3; k <= m.j; ++k) {
                    apply_map(m, k, newx, newy, nextx, nexty);
                    newx = nextx;
                    newy = nexty;
                    batch.add(frame_x(newx), frame_y(newy), ofrac_chain_colour[k], maxcol, maxrow);
                }
                batch.draw();
                if (stopped(newx, newy)) {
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

char ofrac(char /*previous*/) { return within_entered_budget<budget>([](auto numits) { return ofrac_within(numits); }); }

} // namespace fracshow
