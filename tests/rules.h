// The rules the tests hold the fast code to, each written once and plainly,
// with the cases that decide them as tables.  The pixel rule itself is the
// shows' own pixel_coordinate_as_written (shows/pixel.h); here are its cases.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace fracshow::rules {

// The pixel rule on a screen 640 pixels wide (max 639): v is drawn in
// column trunc(v) when -1 < v < 640, else not at all.
struct PixelCase {
    long double v;
    std::optional<int> pixel;
};

inline std::vector<PixelCase> pixel_cases()
{
    const long double inf = std::numeric_limits<long double>::infinity();
    return {{12.9L, 12},   {0.0L, 0},      {-0.7L, 0},  {-0.99L, 0},  {-0.999L, 0}, {-1.0L, {}}, {639.9L, 639}, {639.99L, 639},
            {640.0L, {}},  {1e30L, {}},    {-1e30L, {}}, {40000.0L, {}}, {inf, {}},  {-inf, {}},
            {std::numeric_limits<long double>::quiet_NaN(), {}},
            // Just below a whole number: a value that double precision would round up to it.
            {std::nextafter(13.0L, 0.0L), 12}, {std::nextafter(640.0L, 0.0L), 639},
            {std::nextafter(-1.0L, 0.0L), 0}, {std::nextafter(0.0L, -1.0L), 0}};
}

// Every value a conversion could get wrong, around each edge of the rule
// for a screen extent max: -1, 0, max + 1, 2^31, 2^32, 2^63, 2^64, tiny and
// huge values, NaN and the infinities, both signs.
inline std::vector<long double> pixel_edges(int max)
{
    using ld = long double;
    const ld inf = std::numeric_limits<ld>::infinity(), nan = std::numeric_limits<ld>::quiet_NaN();
    const ld m = max;
    const ld two63 = std::ldexp(1.0L, 63), two64 = std::ldexp(1.0L, 64);
    std::vector<ld> v = {-1, -0.99L, 0, -0.0L, 0.5L, m, m + 0.99L, m + 1, m + 1.5L, m + 2,
                         nan, -nan, inf, -inf, two63, -two63, two64, -two64,
                         std::ldexp(1.0L, 31), std::ldexp(1.0L, 32), std::ldexp(1.0L, 32) + 5, -std::ldexp(1.0L, 32) + 5,
                         std::numeric_limits<ld>::denorm_min(), -std::numeric_limits<ld>::denorm_min(),
                         std::numeric_limits<ld>::min(), -std::numeric_limits<ld>::min(),
                         std::numeric_limits<ld>::max(), std::numeric_limits<ld>::lowest(), 1e30L, -1e30L, 1e300L, -1e300L};
    for (ld e : {-1.0L, 0.0L, m, m + 1, two63, -two63, two64}) {
        v.push_back(std::nextafter(e, -inf));
        v.push_back(std::nextafter(e, inf));
    }
    return v;
}

// The fill: every pixel of the box, corners included, that lies on the
// screen takes the colour's low four bits; a box with its corners reversed
// covers nothing.
struct Box {
    int left, top, right, bottom, colour;
};

// A cleared width x height screen after filling boxes in order, row by row.
inline std::vector<std::uint8_t> filled(int width, int height, const std::vector<Box>& boxes)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);
    for (const Box& b : boxes)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom)
                    pixels[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(b.colour & 0x0F);
    return pixels;
}

} // namespace fracshow::rules
