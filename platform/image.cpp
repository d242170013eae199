// The palette and the capture of a box of the screen into planar form.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/graphics.h"
#include "platform/palette.h"

namespace fracshow {

namespace {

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
