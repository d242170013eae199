/*
 * Turns palette indices into pixels of a caller's image, each source pixel becoming a square block
 * of factor x factor image pixels. A Placement fixes the factor and offset; destination maps a box
 * of screen pixels through it and clips to the image, and the drawing code then touches only that
 * rectangle. Pixel size is chosen once per call, so the inner loops are compiled for a fixed byte
 * count. Nothing is kept between calls: image, placement and indices all come from the caller.
 */
#include "display/scaled_image.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace fracshow {

namespace {

// Stores the low Bytes bytes of v in host order. memcpy lets p be unaligned; three bytes have no
// integer type, so the byte order is spelled out.
template <int Bytes>
inline void store(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (Bytes == 4) {
        std::memcpy(p, &v, 4);
    } else if constexpr (Bytes == 2) {
        const auto w = static_cast<std::uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (Bytes == 3) {
        if constexpr (std::endian::native == std::endian::little) {
            p[0] = static_cast<std::uint8_t>(v);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v >> 16);
        } else {
            p[0] = static_cast<std::uint8_t>(v >> 16);
            p[1] = static_cast<std::uint8_t>(v >> 8);
            p[2] = static_cast<std::uint8_t>(v);
        }
    } else {
        *p = static_cast<std::uint8_t>(v);
    }
}

// One image row from the source indices src[0..]: image pixels [dx0, dx1),
// where image x shows source pixel (x - ox) / f, and (dx0 - ox) / f is the
// first source pixel.
template <int Bytes>
void scale_row(std::uint8_t* row, const std::uint8_t* src, int dx0, int dx1, int ox, int f, const std::uint32_t* pixel)
{
    // Not negative, because destination never starts left of the box's own first pixel.
    const int rel = dx0 - ox;
    // A block cut by the left edge shows only its remainder: with ox = -5, f = 3 and dx0 = 0, rel
    // is 5 and repeat is 1, the last copy of source pixel 1.
    int repeat = f - rel % f; // copies left of the first source pixel
    std::uint8_t* p = row + static_cast<std::ptrdiff_t>(dx0) * Bytes;
    for (int x = dx0; x < dx1;) {
        // Indices must be below 16, the palette's size.
        const std::uint32_t v = pixel[*src++];
        const int n = std::min(repeat, dx1 - x);
        for (int i = 0; i < n; ++i, p += Bytes)
            store<Bytes>(p, v);
        x += n;
        repeat = f;
    }
}

template <int Bytes>
void draw_box_as(const PixelImage& image, const Placement& at, const std::uint8_t* indices, int W, const Box& box,
                 const std::uint32_t* pixel)
{
    const PixelRect d = destination(image, at, box);
    if (d.w == 0 || d.h == 0)
        return;
    const int f = at.factor;
    const int dx0 = d.x, dx1 = d.x + d.w, dy0 = d.y, dy1 = d.y + d.h;
    const int first_x = (dx0 - at.x) / f;
    const std::size_t bytes = static_cast<std::size_t>(dx1 - dx0) * Bytes;
    for (int dy = dy0; dy < dy1;) {
        const int sy = (dy - at.y) / f;
        // With at.y = 10 and f = 3, dy = 10 gives source row 0 and end 13; a row cut at the top
        // gets a shorter run.
        const int end = std::min(dy1, at.y + (sy + 1) * f); // the rows that show source row sy
        std::uint8_t* first = image.pixels + dy * image.pitch;
        scale_row<Bytes>(first, indices + static_cast<std::size_t>(sy) * static_cast<std::size_t>(W) + static_cast<std::size_t>(first_x),
                         dx0, dx1, at.x, f, pixel);
        // Repeated rows are copied from the first, only across the box's span, so pixels beside it
        // stay as they were.
        for (int y = dy + 1; y < end; ++y)
            std::memcpy(image.pixels + y * image.pitch + static_cast<std::ptrdiff_t>(dx0) * Bytes, first + static_cast<std::ptrdiff_t>(dx0) * Bytes,
                        bytes);
        dy = end;
    }
}

template <int Bytes>
void fill_as(const PixelImage& image, std::uint32_t value)
{
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* p = image.pixels + y * image.pitch;
        for (int x = 0; x < image.width; ++x, p += Bytes)
            store<Bytes>(p, value);
    }
}

} // namespace

// W and H must not be 0. A 640 x 400 screen in 1920 x 1080 gives min(3, 2) = 2; in 500 x 300 the
// quotients are 0 and the factor stays 1.
int fit_factor(int W, int H, int w, int h) { return std::max(1, std::min(w / W, h / H)); }

Placement Placement::centred(int W, int H, int w, int h)
{
    const int f = fit_factor(W, H, w, h);
    return Placement{f, (w - W * f) / 2, (h - H * f) / 2};
}

// Falls with the square of the factor, as one screen pixel covers that many window pixels: 56 at
// factor 3, and held at 1 from factor 23 on.
int box_cost(int factor) { return std::max(1, 512 / (factor * factor)); }

int joined_box_cost(int factor) { return std::max(1, 4096 / (factor * factor)); }

PixelRect destination(const PixelImage& image, const Placement& at, const Box& box)
{
    const int f = at.factor;
    const int dx0 = std::max(0, at.x + box.x0 * f);
    const int dx1 = std::min(image.width, at.x + box.x1 * f);
    const int dy0 = std::max(0, at.y + box.y0 * f);
    const int dy1 = std::min(image.height, at.y + box.y1 * f);
    // A box wholly outside gives a negative difference, held at 0; x and y may then lie outside
    // the image.
    return PixelRect{dx0, dy0, std::max(0, dx1 - dx0), std::max(0, dy1 - dy0)};
}

void draw_box(const PixelImage& image, const Placement& at, const std::uint8_t* indices, int W, const Box& box,
              const std::array<std::uint32_t, 16>& pixel)
{
    switch (image.bytes) {
    case 4: draw_box_as<4>(image, at, indices, W, box, pixel.data()); break;
    case 3: draw_box_as<3>(image, at, indices, W, box, pixel.data()); break;
    case 2: draw_box_as<2>(image, at, indices, W, box, pixel.data()); break;
    default: draw_box_as<1>(image, at, indices, W, box, pixel.data()); break;
    }
}

// Reads the detector's own copy of the indices, so it belongs after the update that found the
// spans and before the next one.
void draw_changes(const PixelImage& image, const Placement& at, const ChangeDetector& changes,
                  const std::array<std::uint32_t, 16>& pixel)
{
    for (const Box& span : changes.spans())
        draw_box(image, at, changes.shown(), changes.width(), span, pixel);
}

void fill_image(const PixelImage& image, std::uint32_t value)
{
    switch (image.bytes) {
    case 4: fill_as<4>(image, value); break;
    case 3: fill_as<3>(image, value); break;
    case 2: fill_as<2>(image, value); break;
    default: fill_as<1>(image, value); break;
    }
}

} // namespace fracshow
