#include "platform/graphics.h"

#include "platform/platform.h"

namespace fracshow {

namespace {
int last_result = grOk;
Screen& screen() { return *detail::active_screen; }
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

} // namespace fracshow
