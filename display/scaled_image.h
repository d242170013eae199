// The screen's colour indices drawn into a display's pixel memory, scaled by
// a whole factor, nearest neighbour, centred on black.  Every display that
// keeps its own image of the window (the SDL window surface, an X image)
// draws through here; pixels are stored in the host's byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/changes.h"

namespace fracshow {

// The largest whole factor f >= 1 with a W x H screen, scaled by f, inside w x h.
int fit_factor(int W, int H, int w, int h);

// Pixel memory: rows of width pixels, bytes (1 to 4) each, pitch bytes apart.
struct PixelImage {
    std::uint8_t* pixels = nullptr;
    std::ptrdiff_t pitch = 0;
    int width = 0, height = 0;
    int bytes = 4;
};

// Image pixels [x, x + w) x [y, y + h).
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// Where a W x H screen shows in an image: scaled by factor, its top left at
// (x, y), which is negative when the screen is larger than the image.
struct Placement {
    int factor = 1, x = 0, y = 0;
    static Placement centred(int W, int H, int w, int h);
};

// The image pixels that show the screen pixels of box, clipped to the
// image; empty (w or h 0) when none do.
PixelRect destination(const PixelImage& image, const Placement& at, const Box& box);

// Draws the screen pixels of box from indices (rows of W) into the image,
// index i as the pixel value pixel[i].
void draw_box(const PixelImage& image, const Placement& at, const std::uint8_t* indices, int W, const Box& box,
              const std::array<std::uint32_t, 16>& pixel);

// What one more box costs a display server, in screen pixels at a factor:
// handling a shared-memory put costs the X server about as much as copying
// 512 window pixels (measured on a framebuffer server, where both are plain
// CPU work).  The cost ChangeDetector::update weighs boxes with.
int box_cost(int factor);
// The same for a window with a backing store, where the server keeps the
// boxes as a region and a box costs it about as much as 4096 window pixels
// (measured under a virtual framebuffer server): the cost join_boxes joins
// the boxes of a present with.
int joined_box_cost(int factor);

// Draws what the detector's last update found changed: its spans, which
// cover the changed pixels more tightly than the boxes that are sent.
void draw_changes(const PixelImage& image, const Placement& at, const ChangeDetector& changes,
                  const std::array<std::uint32_t, 16>& pixel);

// Sets every pixel of the image to value.
void fill_image(const PixelImage& image, std::uint32_t value);

} // namespace fracshow
