// What every display shares between the screen and the pixels it shows,
// none of it tied to a windowing system: finding what changed since the last
// present, drawing colour indices into a display's pixel memory scaled by a
// whole factor, and the present loop that puts the two together.
//
// A display keeps its own image of the window (the SDL window surface, an X
// image, a page's RGBA copy).  Its Presenter remembers the colour indices it
// last showed and draws into that image: at a present, what changed (the
// changed span of each row); after an expose, a resize or a new palette, the
// whole image afresh from what was last shown, so that a static picture (a
// held screen) survives without the screen.  It hands back the boxes of image
// pixels the display then sends its server, its own way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/palette.h"

namespace fracshow {

class FrameRate;
class Screen;

// ---- What changed ----------------------------------------------------------
//
// A present compares the screen with the indices last shown, whole rows first
// and then tile by tile in the rows that differ (microseconds when little has
// changed), takes the changes over, and hands back a few boxes around them
// per tile: the changed span of each row, grown downwards into one box while
// the pixels it adds cost less than another box would.

// Screen pixels [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Box&) const = default;
};

// Joins boxes of ChangeDetector::update side by side into fewer, wider
// ones: two boxes that share rows become the box around them where that
// costs no more pixels than the two apart and another box (box_cost).  For
// a server whose cost grows with the boxes of a present faster than with
// their pixels (one that keeps a window's damage as a region, as it does for
// a backing store).  A joined box may hold pixels that did not change.
void join_boxes(std::vector<Box>& boxes, int box_cost);

class ChangeDetector {
public:
    // The screen is compared in tiles of this many pixels square; the last
    // tile of a row or column may be smaller.
    static constexpr int tile = 32;
    static_assert(tile <= 32, "a tile's changed rows are bits of 32");

    // Forgets what was shown: nothing yet, all of a width x height screen 0.
    void reset(int width, int height);
    // The whole screen is being shown afresh (a redraw): takes it over.
    void take_all(const Screen& screen);
    // The boxes where the screen differs from what was shown, which takes
    // the screen over.  box_cost is what one more box costs, in pixels.
    // The screen's size is the one reset to.
    const std::vector<Box>& update(const Screen& screen, int box_cost);
    // What the last update found, tighter than its boxes: the changed span
    // of each row in each tile, boxes one row high, tile row by tile row.
    const std::vector<Box>& spans() const { return spans_; }

    // What was shown, row by row.
    const std::uint8_t* shown() const { return shown_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> shown_;
    // Per tile of the tile row being compared, a bit for each of its rows
    // that differs (tile rows are at most 32 high).
    std::vector<std::uint32_t> tile_rows_;
    std::vector<Box> boxes_;
    std::vector<Box> spans_;
};

// ---- Scaled drawing --------------------------------------------------------
//
// The screen's colour indices drawn into pixel memory, scaled by a whole
// factor, nearest neighbour, centred on black, or, in an image smaller than
// the screen, shrunk to fit it with the aspect kept, nearest neighbour;
// pixels are stored in the host's byte order.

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
// (x, y); or, when shrunk_w is not 0, the screen_w x screen_h screen shrunk
// to shrunk_w x shrunk_h pixels.  Shrunk, the image pixel (x, y) from the
// top left shows the block of screen pixels from (x * screen_w / shrunk_w,
// y * screen_h / shrunk_h) to before those of x + 1 and y + 1: the first
// of them, row by row, that is not the background (index 0), else the
// background, so that the one-pixel lines of the border and the points of
// a picture stay seen.
struct Placement {
    int factor = 1, x = 0, y = 0;
    int shrunk_w = 0, shrunk_h = 0, screen_w = 0, screen_h = 0;
    // Centred at the largest whole factor, or shrunk to the largest size
    // of the screen's aspect inside the image when the screen is larger.
    static Placement centred(int W, int H, int w, int h);
};

// Index i as the pixel value pixel[i], in a display's pixel format.
using PixelPalette = std::array<std::uint32_t, 16>;

// The image pixels that show the screen pixels of box, clipped to the
// image; empty (w or h 0) when none do.
PixelRect destination(const PixelImage& image, const Placement& at, const Box& box);

// Draws the screen pixels of box from indices (rows of W) into the image.
void draw_box(const PixelImage& image, const Placement& at, const std::uint8_t* indices, int W, const Box& box,
              const PixelPalette& pixel);

// Sets every pixel of the image to value.
void fill_image(const PixelImage& image, std::uint32_t value);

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

// ---- The palette -----------------------------------------------------------

// The palette's 16 colours in a display's pixel format: map(index_rgb(i))
// for each index, its pixel value, or an empty optional where the display
// cannot show the colour (then nothing).
template <class Map>
std::optional<PixelPalette> expand_palette(Map&& map)
{
    PixelPalette pixel{};
    for (int i = 0; i < 16; ++i) {
        const std::optional<std::uint32_t> value = map(index_rgb(i));
        if (!value)
            return std::nullopt;
        pixel[static_cast<std::size_t>(i)] = *value;
    }
    return pixel;
}

// ---- The present loop ------------------------------------------------------

// How the boxes a present hands back are shaped, for the server they go to.
enum class BoxShape {
    // The boxes of ChangeDetector::update, weighed at box_cost: a server
    // that copies each box straight to the screen.
    tight,
    // Those boxes joined side by side at joined_box_cost: a server that
    // keeps the window's damage as a region (a backing store).
    joined,
    // One box around the changes of each tile row: a page's canvas, where
    // each copy costs much and its pixels little.
    bands,
};

class Presenter {
public:
    Presenter();
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // From now on every present counts in the frame rate and draws its box
    // (frame_rate.h) over the picture, and sends the box with the changes.
    void show_frame_rate();
    // A screen of width x height, of which nothing is shown yet: the next
    // present draws the image whole.
    void reset(int width, int height);
    // The display shows index i as pixel[i] from now on: the next present
    // draws the image whole.
    void set_palette(const PixelPalette& pixel);
    // The image lost what it showed (an expose, new memory of the same
    // size): the next present, or redraw, draws it whole.
    void need_redraw() { redraw_needed_ = true; }
    bool redraw_needed() const { return redraw_needed_; }

    // Shows the screen in the image: the changed pixels, or the whole image
    // when a redraw is needed or the image has another size than the last
    // one (the screen is then placed in it afresh, centred at the largest
    // whole factor).  Returns the image boxes to send, none empty, all
    // drawn by then; none when nothing changed.
    const std::vector<PixelRect>& present(const Screen& screen, const PixelImage& image, BoxShape shape);
    // Draws the whole image afresh from what was last shown, black around
    // it, and returns it as the one box to send.
    const std::vector<PixelRect>& redraw(const PixelImage& image);

    // Where the screen shows in the image of the last present or redraw.
    const Placement& placement() const { return at_; }

private:
    void place(const PixelImage& image);

    int width_ = 0, height_ = 0; // the screen's
    int image_w_ = -1, image_h_ = -1; // the image's the placement was made for
    Placement at_;
    PixelPalette pixel_{};
    bool redraw_needed_ = true;
    ChangeDetector changes_;
    std::vector<Box> boxes_;
    std::vector<PixelRect> rects_;
    std::unique_ptr<FrameRate> frame_rate_; // with -fps
};

} // namespace fracshow
