// The shortcuts of the hot loops against the straightforward code, on the
// values where they could differ: the pixel conversion, the divergence bound
// of the complex show, the plot of the whole-screen viewport, the points of
// an iteration written together, the remainder of the second, and the main
// step taken one iteration early.  (The fill a row at a time is held to its
// rule in screen_test.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "shows/conventions.h"
#include "shows/modulus.h"
#include "shows/pixel.h"
#include "shows/report.h"
#include "tests/headless.h"
#include "tests/rules.h"
#include "tests/show_table.h"

namespace fracshow {
namespace {

using ld = long double;
constexpr ld inf = std::numeric_limits<ld>::infinity();
constexpr ld nan = std::numeric_limits<ld>::quiet_NaN();

TEST(FastPaths, PixelConversionMatchesTheRuleAsWritten)
{
    for (int max : {0, 1, 479, 639, 8191}) {
        for (ld v : rules::pixel_edges(max)) {
            int expected = -99, got = -99;
            const bool drawn = pixel_coordinate_as_written(v, max, expected);
            EXPECT_EQ(pixel_coordinate(v, max, got), drawn) << static_cast<double>(v) << " max " << max;
            if (drawn) {
                EXPECT_EQ(got, expected) << static_cast<double>(v) << " max " << max;
            }
#if defined(__x86_64__) && defined(__SSE3__)
            int truncated = -99;
            EXPECT_EQ(pixel_coordinate_truncating(v, max, truncated), drawn) << static_cast<double>(v) << " max " << max;
            if (drawn) {
                EXPECT_EQ(truncated, expected) << static_cast<double>(v) << " max " << max;
            }
#endif
        }
    }
    // The rule itself, by every conversion.
    for (const rules::PixelCase& row : rules::pixel_cases()) {
        int written = -99, out = -99;
        EXPECT_EQ(pixel_coordinate_as_written(row.v, 639, written), row.pixel.has_value()) << static_cast<double>(row.v);
        EXPECT_EQ(pixel_coordinate(row.v, 639, out), row.pixel.has_value()) << static_cast<double>(row.v);
        if (row.pixel) {
            EXPECT_EQ(written, *row.pixel) << static_cast<double>(row.v);
            EXPECT_EQ(out, *row.pixel) << static_cast<double>(row.v);
        }
    }
}

TEST(FastPaths, DivergenceBoundMatchesTheModulus)
{
    for (double bound : {10000000.0, 1.0, 3.5e300}) {
        const double half = bound / 2;
        const double dinf = std::numeric_limits<double>::infinity(), dnan = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> parts = {0, -0.0, 1e-300, half, bound, bound / std::sqrt(2.0), dinf, dnan, 1e308};
        for (double e : {half, bound, bound / std::sqrt(2.0)}) {
            parts.push_back(std::nextafter(e, 0.0));
            parts.push_back(std::nextafter(e, dinf));
        }
        const std::size_t n = parts.size();
        for (std::size_t i = 0; i < n; ++i)
            parts.push_back(-parts[i]);
        for (double re : parts)
            for (double im : parts) {
                const std::complex<double> z(re, im);
                EXPECT_EQ(modulus_exceeds(z, bound), modulus_exceeds_as_written(z, bound))
                    << re << " " << im << " bound " << bound;
            }
    }
}

TEST(FastPaths, PlotMatchesTheViewportRule)
{
    auto p = open_headless();
    Screen& s = p->screen();
    const Viewport views[] = {{0, 0, s.width() - 1, s.height() - 1, true},
                              {0, 0, s.width() - 1, s.height() - 1, false},
                              {0, 0, 100, 50, true},
                              {0, 0, 100, 50, false},
                              {10, 20, 300, 200, true},
                              {10, 20, 300, 200, false},
                              {0, 0, s.width() - 1, s.height() - 1, true}}; // and back to the whole screen
    const int xs[] = {-1, 0, 5, 100, 101, 290, 291, s.width() - 11, s.width() - 1, s.width()};
    const int ys[] = {-1, 0, 7, 50, 51, 180, 181, s.height() - 21, s.height() - 1, s.height()};
    for (const Viewport& v : views) {
        s.set_view(v);
        s.clear();
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(s.width()) * s.height(), 0);
        std::vector<int> all_x, all_y, all_colours;
        int colour = 1;
        for (int x : xs)
            for (int y : ys) {
                putpixel(x, y, colour);
                all_x.push_back(x);
                all_y.push_back(y);
                all_colours.push_back(colour + 16); // putpixel keeps the low four bits
                const int ax = x + v.left, ay = y + v.top;
                const bool inside = !v.clip || (ax <= v.right && ay <= v.bottom && x >= 0 && y >= 0);
                if (inside && ax >= 0 && ay >= 0 && ax < s.width() && ay < s.height())
                    expected[static_cast<std::size_t>(ay) * s.width() + ax] = static_cast<std::uint8_t>(colour);
                colour = colour % 15 + 1;
            }
        const std::string where = "viewport " + std::to_string(v.left) + "," + std::to_string(v.top) + " " +
                                  std::to_string(v.right) + "," + std::to_string(v.bottom) + " clip " + std::to_string(v.clip);
        EXPECT_EQ(std::vector<std::uint8_t>(s.data(), s.data() + expected.size()), expected) << where;

        // The same points written together, each twice: first in colour 0,
        // then in its own, so a point written out of order shows.
        s.clear();
        std::vector<int> twice_x, twice_y, twice_colours;
        for (std::size_t i = 0; i < all_x.size(); ++i) {
            twice_x.insert(twice_x.end(), {all_x[i], all_x[i]});
            twice_y.insert(twice_y.end(), {all_y[i], all_y[i]});
            twice_colours.insert(twice_colours.end(), {0, all_colours[i]});
        }
        putpixels(static_cast<int>(twice_x.size()), twice_x.data(), twice_y.data(), twice_colours.data());
        EXPECT_EQ(std::vector<std::uint8_t>(s.data(), s.data() + expected.size()), expected) << "together, " << where;
    }
}

TEST(FastPaths, RemainderOfTheSecondMatchesTheRemainderAsWritten)
{
    // Repeated seconds, seconds that come back, zero (the first value kept),
    // negative seconds and the extremes.
    const std::int32_t seconds[] = {0, 0, 1, 1, 2, 7, 7, 2, 0, -1, -1, -3, -5, 5, 1000, 1001, 1000,
                                    std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 0};
    for (std::int32_t s : seconds)
        EXPECT_EQ(remainder_mod_5(s), s % 5) << s;
}

TEST(FastPaths, PointBatchWritesInOrderAndKeepsOnlyPointsOnTheScreen)
{
    auto p = open_headless();
    PointBatch batch;
    batch.add(10.5L, 20.25L, 3, 639, 479);
    batch.add(-1.0L, 5, 4, 639, 479);   // off the screen
    batch.add(10.9L, 20.9L, 5, 639, 479); // the same pixel again: the later colour stays
    batch.add(639.5L, 479.5L, 6, 639, 479);
    batch.add(nan, 7, 7, 639, 479);
    EXPECT_EQ(getpixel(10, 20), 0) << "nothing is written before draw";
    batch.draw();
    EXPECT_EQ(getpixel(10, 20), 5);
    EXPECT_EQ(getpixel(639, 479), 6);
    EXPECT_EQ(getpixel(0, 5), 0);
    batch.draw(); // empty now
    EXPECT_EQ(getpixel(10, 20), 5);
}

// The affine shows take each main step one iteration early and take the draw
// back when the run stops.  Stopped in any iteration q of the drawing phase,
// by a key or the time slice, or at the end of the budget, a call leaves the
// generator as q plain iterations do: the map set's draws, then one a step.
TEST(FastPaths, MainStepAheadLeavesTheGeneratorAsPlainIterations)
{
    const ShowInfo* shows[] = {&show_called("ofrac"), &show_called("leafauto")};
    constexpr std::int64_t frozen = 1'000'000'000'000;
    struct Stop {
        std::optional<std::int64_t> key_after; // the key arrives in iteration key_after + 1
        std::int64_t rate;                     // the clock's calls per second
        std::int32_t start;
    } stops[] = {
        {100, frozen, 1}, {101, frozen, 1}, {102, frozen, 6}, {4999, frozen, 11}, {{}, frozen, 16}, // key or budget
        {{}, 300, 3}, // iteration q sees second 3 + q / 300: armed at 7 (q = 1200), over at 10 (q = 2100)
    };
    for (const ShowInfo* show : shows)
        for (const Stop& st : stops) {
            Platform platform(headless_config(st.start, st.rate, st.key_after));
            platform.install();
            int d = 0, mode = 2;
            initgraph(&d, &mode, "");
            ShowTally tally;
            show->run(0);
            const ShowStats stats = tally.take();
            const std::uint32_t after = save_generator();
            ASSERT_EQ(stats.runs, 1) << show->name << " start " << st.start;
            ASSERT_GT(stats.iterations, 100) << show->name << " start " << st.start;
            EXPECT_EQ(after, generator_after(*show, static_cast<std::uint16_t>(st.start), stats.iterations))
                << show->name << " start " << st.start << " iterations " << stats.iterations;
        }
}

} // namespace
} // namespace fracshow
