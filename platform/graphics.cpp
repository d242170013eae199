// The graphics operations on the screen of the installed platform: opening
// and closing, drawing, the viewport, current position and text in the
// built-in font, the palette, and the capture of a box of the screen into
// planar form.
#include "platform/graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/palette.h"
#include "platform/platform.h"

namespace fracshow {

namespace {
int last_result = grOk;
Screen& screen() { return *detail::active_screen; }
constexpr int glyph_size = 8;

struct Box {
    int left, top, width, height;
};

// The corners in either order.
Box box_of(int left, int top, int right, int bottom)
{
    return Box{std::min(left, right), std::min(top, bottom), std::abs(right - left) + 1, std::abs(bottom - top) + 1};
}

std::int64_t bytes_of(const Box& b) { return static_cast<std::int64_t>((b.width + 7) / 8) * 4 * b.height + 6; }

} // namespace

// The screen driver and the font are part of the program: registering them
// only says that opening needs no file.  Their bodies are never called.
void EGAVGA_driver() {}
void sansserif_font() {}

int registerbgidriver(void (*driver)())
{
    if (driver != &EGAVGA_driver)
        return last_result = grInvalidDriver;
    return 9; // VGA
}

int registerbgifont(void (*font)())
{
    if (font != &sansserif_font)
        return last_result = grInvalidFont;
    return 3; // sans-serif
}

void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/)
{
    std::string why;
    Platform* p = Platform::installed();
    if (p == nullptr || !p->open_screen(why)) {
        last_result = grNotDetected;
        if (graphdriver != nullptr)
            *graphdriver = grNotDetected;
        return;
    }
    last_result = grOk;
    if (graphdriver != nullptr)
        *graphdriver = 9; // VGA
    if (graphmode != nullptr)
        *graphmode = 2;   // 640 x 480, 16 colours
}

void closegraph()
{
    if (Platform* p = Platform::installed())
        p->close_screen();
}

int graphresult()
{
    const int r = last_result;
    last_result = grOk;
    return r;
}

int getmaxx() { return screen().width() - 1; }
int getmaxy() { return screen().height() - 1; }
int getmaxcolor() { return 15; }

void cleardevice()
{
    screen().clear();
    screen().cp_x = screen().cp_y = 0;
}

void setcolor(int colour) { screen().colour = colour & 0x0F; }
int getcolor() { return screen().colour; }

void rectangle(int left, int top, int right, int bottom)
{
    Screen& s = screen();
    for (int x = left; x <= right; ++x) {
        s.plot(x, top, s.colour);
        s.plot(x, bottom, s.colour);
    }
    for (int y = top; y <= bottom; ++y) {
        s.plot(left, y, s.colour);
        s.plot(right, y, s.colour);
    }
}

int getpixel(int x, int y)
{
    const Screen& s = screen();
    const int ax = x + s.view().left, ay = y + s.view().top;
    if (ax < 0 || ay < 0 || ax >= s.width() || ay >= s.height())
        return 0;
    return s.at(ax, ay);
}

// Viewport, current position and text.

// A box that does not lie on the screen, or whose corners are reversed, is
// refused: the viewport and the current position stay as they were.
void setviewport(int left, int top, int right, int bottom, int clip)
{
    Screen& s = screen();
    if (left < 0 || top < 0 || right >= s.width() || bottom >= s.height() || left > right || top > bottom)
        return;
    s.set_view(Viewport{left, top, right, bottom, clip != 0});
    s.cp_x = s.cp_y = 0;
}

void clearviewport()
{
    Screen& s = screen();
    s.fill(s.view().left, s.view().top, s.view().right, s.view().bottom, 0);
    s.cp_x = s.cp_y = 0;
}

void moveto(int x, int y)
{
    screen().cp_x = x;
    screen().cp_y = y;
}

int getx() { return screen().cp_x; }
int gety() { return screen().cp_y; }

// Each character is drawn with its cell's top-left corner at the current
// position: only the ink, in the current colour, so the background shows
// through.  Codes without a glyph draw nothing but still take their width.
void outtext(const char* text)
{
    Screen& s = screen();
    for (const char* p = text; *p != '\0'; ++p) {
        if (const Glyph8x8* g = font8x8_glyph(static_cast<unsigned char>(*p))) {
            for (int row = 0; row < glyph_size; ++row) {
                const std::uint8_t bits = (*g)[static_cast<std::size_t>(row)];
                for (int col = 0; col < glyph_size; ++col)
                    if ((bits & (0x80 >> col)) != 0)
                        s.plot(s.cp_x + col, s.cp_y + row, s.colour);
            }
        }
        s.cp_x += glyph_size;
    }
}

int textwidth(const char* text) { return static_cast<int>(std::strlen(text)) * glyph_size; }
int textheight(const char*) { return glyph_size; }

// The palette and images.

void getpalette(palettetype* palette)
{
    palette->size = 16;
    for (std::size_t i = 0; i < default_palette.size(); ++i)
        palette->colors[i] = static_cast<signed char>(default_palette[i]);
}

unsigned imagesize(int left, int top, int right, int bottom)
{
    const std::int64_t bytes = bytes_of(box_of(left, top, right, bottom));
    return bytes >= 65536 ? 0xFFFFu : static_cast<unsigned>(bytes);
}

// A box too large for imagesize to state its size (0xFFFF) would not fit the
// buffer that size promises, so nothing is written for it.  Pixels off the
// screen read as colour 0.
void getimage(int left, int top, int right, int bottom, void* bitmap)
{
    const Box b = box_of(left, top, right, bottom);
    if (bytes_of(b) >= 65536)
        return;
    auto* out = static_cast<std::uint8_t*>(bitmap);
    const auto word = [&out](int v) {
        *out++ = static_cast<std::uint8_t>(v & 0xFF);
        *out++ = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    };
    word(b.width - 1);
    word(b.height - 1);

    const int row_bytes = (b.width + 7) / 8;
    for (int y = b.top; y < b.top + b.height; ++y) {
        std::uint8_t* planes[4];
        for (int p = 3; p >= 0; --p) {
            planes[p] = out;
            std::fill(out, out + row_bytes, std::uint8_t{0});
            out += row_bytes;
        }
        for (int i = 0; i < b.width; ++i) {
            const int colour = getpixel(b.left + i, y);
            const auto bit = static_cast<std::uint8_t>(0x80 >> (i % 8));
            for (int p = 0; p < 4; ++p)
                if ((colour >> p) & 1)
                    planes[p][i / 8] = static_cast<std::uint8_t>(planes[p][i / 8] | bit);
        }
    }
}

} // namespace fracshow
