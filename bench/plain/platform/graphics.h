// Baseline screen: a bare array of colour indices, written directly.  The
// shows plot only points that lie on the screen, and the border rectangles
// lie on it too, so nothing here needs a test.
// Stands in for platform/graphics.h; see platform/clock.h beside it.
#pragma once

#include <cstdint>

namespace fracshow {

namespace plain {
inline constexpr int width = 640;
inline constexpr int height = 480;
extern std::uint8_t pixels[height][width];
extern int colour;
} // namespace plain

inline int getmaxx() { return plain::width - 1; }
inline int getmaxy() { return plain::height - 1; }
inline void putpixel(int x, int y, int colour) { plain::pixels[y][x] = static_cast<std::uint8_t>(colour); }
inline void putpixels(int n, const int* xs, const int* ys, const int* colours)
{
    for (int i = 0; i < n; ++i)
        putpixel(xs[i], ys[i], colours[i]);
}
inline void setcolor(int colour) { plain::colour = colour; }
void cleardevice();
void rectangle(int left, int top, int right, int bottom);

} // namespace fracshow
