// Viewport, current position and text output on the installed screen.
#include <cstring>

#include "platform/font8x8.h"
#include "platform/graphics.h"

namespace fracshow {

namespace {
Screen& screen() { return *detail::active_screen; }
constexpr int glyph_size = 8;
} // namespace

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

} // namespace fracshow
