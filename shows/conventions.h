// What the three shows share: stop codes, the time slice, the warm-up
// bounds, the framing with its border, and the plotting of points.  Each
// show keeps its own order of steps and its own precisions; the helpers here
// take every value in extended precision and store results in the caller's
// variables, so each rounding happens where the show stores.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "shows/pixel.h"

namespace fracshow {

// Stop codes.  32 never leaves a show: it starts a new run.
inline constexpr char stop_budget = 0;   // the iteration budget is spent
inline constexpr char stop_slice = 1;    // the time slice is over
inline constexpr char stop_key = 27;     // a key is waiting (it stays unread)
inline constexpr char stop_diverged = 32;

// The time-slice arming flag at the start of every run: not armed.
inline constexpr std::int16_t unarmed = 4;

// second % 5.  The clock answers the same second for hundreds of calls in a
// row, so the remainder is worked out once for each new second (a multiply,
// shifts and adds) and kept: the same second always has the same remainder.
inline std::int32_t remainder_mod_5(std::int32_t second)
{
    static std::int32_t last_second = 0, last_remainder = 0; // 0 % 5 == 0
    if (second != last_second) {
        last_second = second;
        last_remainder = second % 5;
    }
    return last_remainder;
}

// Time-slice test.  A second whose count leaves remainder 2 modulo 5 arms the
// slice; the first later second that is a multiple of 5 ends it.  Arming and
// ending cannot fall in one iteration, so a run lasts from a little over 2
// up to 7 seconds, and shows that end by the slice follow each other every 5
// seconds, in step with the clock.  True when the slice is over.
inline bool time_slice_over(std::int16_t& bk, std::int32_t& t)
{
    t = time(nullptr);
    t = remainder_mod_5(t);
    if (t == 2)
        bk = 0;
    return t == 0 && bk == 0;
}

// Iteration 10 seeds the warm-up bounds with a point.
template <class Lo, class Hi>
inline void seed_bounds(Lo& sx, Hi& lx, Lo& sy, Hi& ly, extended x, extended y)
{
    sx = x;
    lx = x;
    sy = y;
    ly = y;
}

// Iterations 11..99 widen them; a coordinate equal to a bound changes nothing.
template <class Lo, class Hi>
inline void extend_bounds(Lo& sx, Hi& lx, Lo& sy, Hi& ly, extended x, extended y)
{
    if (x < sx)
        sx = x;
    if (x > lx)
        lx = x;
    if (y < sy)
        sy = y;
    if (y > ly)
        ly = y;
}

// The divergence test of the affine shows: x * x + y * y > bound, the
// squares and their sum in extended precision (in the software type, a
// point well inside is known to be so from its exponents).
[[gnu::always_inline]] inline bool sum_of_squares_exceeds(extended x, extended y, float bound)
{
#if LDBL_MANT_DIG != 64
    return x87::sum_of_squares_above(x, y, bound);
#else
    return x * x + y * y > bound;
#endif
}

// The border the framing draws: a rectangle along the screen's edges in the
// outer colour, and one inset pixels inside it in the inner colour.
inline constexpr int border_outer_colour = 1; // blue
inline constexpr int border_inner_colour = 4; // red
inline constexpr int border_inset = 3;

// The framing, the last step of iteration 100: the bounds, widened by the
// span margin, are stretched to the fill factor of the screen in each
// direction and centred; then the screen is cleared and the border drawn,
// blue outside and red inside.
template <class Real>
inline void framing(std::int16_t maxcol, std::int16_t maxrow, double fill, double margin, extended sx, extended lx,
                    extended sy, extended ly, Real& zx, Real& zy, Real& dx, Real& dy)
{
    zx = static_cast<extended>(maxcol) * fill / ((lx - sx) + margin);
    zy = static_cast<extended>(maxrow) * fill / ((ly - sy) + margin);
    dx = static_cast<extended>(maxcol) * 0.5 - (lx + sx) * static_cast<extended>(zx) / 2;
    dy = static_cast<extended>(maxrow) * 0.5 - (ly + sy) * static_cast<extended>(zy) / 2;
    cleardevice();
    setcolor(border_outer_colour);
    rectangle(0, 0, maxcol, maxrow);
    setcolor(border_inner_colour);
    rectangle(border_inset, border_inset, maxcol - border_inset, maxrow - border_inset);
}

// The points of one iteration, plotted together once all are computed.
//
// add converts a pixel position (px, py), framed coordinates (pixel.h), and
// keeps the point when it lies on the screen; draw writes the kept points in
// the order they were added.
// The shows call draw before their next poll of the keyboard (where a window
// may show the screen) and before a run ends, so every pixel is written in
// the same order, and shown at the same moments, as when each point is
// plotted at once.  It is faster: a pixel's address is known only at the end
// of its arithmetic, and the processor holds back the loads that follow such
// a store (the map coefficients of the next step) until it knows they do not
// read what it writes.  Kept in a small array at addresses known at once,
// and written in one burst after the arithmetic, the points no longer hold
// up the next step.
class PointBatch {
public:
    static constexpr int capacity = 16; // a main point and up to 13 chain images

    template <class X, class Y>
    FRACSHOW_EXTENDED_INLINE void add(X px, Y py, std::int16_t ko, std::int16_t maxcol, std::int16_t maxrow)
    {
        int col = 0, row = 0;
        const bool on_screen = pixel_coordinate(px, maxcol, col);
        if (pixel_coordinate(py, maxrow, row) && on_screen) {
            col_[n_] = col;
            row_[n_] = row;
            ko_[n_] = ko;
            ++n_;
        }
    }

    void draw()
    {
        putpixels(static_cast<int>(n_), col_, row_, ko_);
        n_ = 0;
    }

private:
    // A size, not an int: it indexes the arrays with no sign extension at
    // every point.
    std::size_t n_ = 0;
    int col_[capacity], row_[capacity], ko_[capacity];
};

} // namespace fracshow
