// The graphics operations, under their classic names, on the screen of the
// installed platform.  Coordinates are viewport coordinates, (0, 0) top left,
// y down; colours are indices 0..15 into the default palette, which never
// changes.  Opening needs no driver or font file: both are built in and only
// registered.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen.h"

namespace fracshow {

// Results of graphresult().
enum graphics_errors { grOk = 0, grNotDetected = -2, grInvalidDriver = -4, grInvalidFont = -13 };

// Built-in screen driver and stroked font; their addresses are registered.
void EGAVGA_driver();
void sansserif_font();
int registerbgidriver(void (*driver)());
int registerbgifont(void (*font)());

// Opens the screen of the installed platform (the window, or memory alone when
// headless).  *graphdriver 0 asks for detection, which always finds the
// 640 x 480, 16-colour screen and writes back VGA (9) and its high mode (2).
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
void closegraph();
int graphresult(); // grOk, or why the last initgraph failed (read once, then reset)

int getmaxx();
int getmaxy();
int getmaxcolor();
void cleardevice();
void setcolor(int colour);
int getcolor();
void rectangle(int left, int top, int right, int bottom);

namespace detail {
extern Screen* active_screen;
}

// A point off the screen (or outside a clipping viewport) changes nothing.
inline void putpixel(int x, int y, int colour) { detail::active_screen->plot(x, y, colour); }
// putpixel(xs[i], ys[i], colours[i]) for i = 0..n-1, in that order.
inline void putpixels(int n, const int* xs, const int* ys, const int* colours)
{
    detail::active_screen->plot_all(n, xs, ys, colours);
}
int getpixel(int x, int y);

// Viewport and text, used by the picture capture.  Text is the built-in 8 x 8
// font, horizontal, aligned left and top.
void setviewport(int left, int top, int right, int bottom, int clip);
void clearviewport();
void moveto(int x, int y);
int getx();
int gety();
void outtext(const char* text);
int textwidth(const char* text);
int textheight(const char* text);

// The built-in 8 x 8 text font: one glyph for each printable ASCII code,
// 32 (blank) to 126 (tilde).  A glyph is eight rows, top first; in each row
// byte bit 7 is the leftmost pixel.  Ink stays within columns 0..5 of the
// cell, so the two right-hand columns always separate neighbouring glyphs.
using Glyph8x8 = std::array<std::uint8_t, 8>;

inline constexpr int font8x8_first = 32;
inline constexpr int font8x8_last = 126;

// The glyph of a printable code, or nullptr for any other code.
const Glyph8x8* font8x8_glyph(int code);

// Palette and image operations.
struct palettetype {
    unsigned char size;
    signed char colors[16];
};
void getpalette(palettetype* palette);

// Bytes needed by getimage for the inclusive box: ceil(w/8) * 4 * h + 6, or
// 0xFFFF when that reaches 65536.
unsigned imagesize(int left, int top, int right, int bottom);
// The box as w - 1 and h - 1 (16-bit little-endian words), then each row as
// the bit planes 3, 2, 1, 0, ceil(w/8) bytes each, leftmost pixel in the top
// bit, bits past the right edge 0.  A box whose imagesize is 0xFFFF (too
// large to state) writes nothing.
void getimage(int left, int top, int right, int bottom, void* bitmap);

} // namespace fracshow
