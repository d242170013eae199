// The baseline platform behind the second compilation of the shows.
// Compiled, like them, with the namespace fracshow renamed fracshow_plain.
#include <cstring>

#include "bench/plain/plain_shows.h"
#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "shows/report.h"
#include "shows/table.h"

namespace fracshow {

namespace detail {
std::uint32_t rng_state = 1;
std::uint16_t rng_seed = 1;
}

namespace plain {
std::int64_t clock_calls = 0;
std::int32_t clock_now = 0;
std::int64_t key_calls = 0;
// One byte per pixel in contiguous rows, so pixel (x, y) is byte y * 640 + x from the pointer
// screen() returns.
std::uint8_t pixels[height][width];
int colour = 15;
std::int64_t iteration_count = 0;

void set_clock(std::int32_t now) { clock_now = now; }

std::int64_t take_iterations()
{
    const std::int64_t n = iteration_count;
    iteration_count = 0;
    return n;
}
const std::uint8_t* screen() { return &pixels[0][0]; }
char (*show(std::size_t index))(char) { return show_table[index].run; }
} // namespace plain

// The seed is the low 16 bits of the clock, so calling set_clock before a show fixes its random
// draws.
void randomize() { srand(static_cast<std::uint16_t>(time(nullptr) & 0xFFFF)); }

void cleardevice() { std::memset(plain::pixels, 0, sizeof plain::pixels); }

void rectangle(int left, int top, int right, int bottom)
{
    for (int x = left; x <= right; ++x) {
        putpixel(x, top, plain::colour);
        putpixel(x, bottom, plain::colour);
    }
    for (int y = top; y <= bottom; ++y) {
        putpixel(left, y, plain::colour);
        putpixel(right, y, plain::colour);
    }
}

// With bd zero, q is one past the last iteration: q = 1000 adds 999. Otherwise the run stopped
// inside iteration q, which counts as begun, so q is added whole.
void show_run_ended(std::int32_t q, char bd) { plain::iteration_count += bd == 0 ? q - 1 : q; }
void show_entered() {}

} // namespace fracshow
