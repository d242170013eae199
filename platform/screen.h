// The screen: 640 x 480 colour indices in memory, and the drawing state of the
// graphics operations (colour, current position, viewport).  Every drawing
// operation writes here and nowhere else; a window only shows this memory,
// and every screenshot reads it, so window and headless runs have the same
// pixels by construction.
//
// Changed pixels are tracked by tiles of 32 x 32, so that a display can send
// only what changed.  Writing a pixel with the colour it already has changes
// nothing and marks nothing.
#pragma once

#include <array>
#include <cstdint>

namespace fracshow {

struct Viewport {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool clip = false;
};

class Screen {
public:
    static constexpr int width = 640;
    static constexpr int height = 480;
    static constexpr int tile = 32;
    static constexpr int tiles_x = width / tile;
    static constexpr int tiles_y = height / tile;

    Screen() { reset(); }

    // Back to the state after opening: all pixels 0, colour 15, CP (0, 0),
    // the viewport the whole screen.
    void reset();

    std::uint8_t at(int x, int y) const { return pixels_[y * width + x]; }
    const std::uint8_t* data() const { return pixels_.data(); }

    // Absolute coordinates; a point off the screen changes nothing.
    void set(int x, int y, int colour)
    {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(width) || static_cast<unsigned>(y) >= static_cast<unsigned>(height))
            return;
        std::uint8_t& p = pixels_[y * width + x];
        const auto c = static_cast<std::uint8_t>(colour & 0x0F);
        if (p != c) {
            p = c;
            dirty_[(y / tile) * tiles_x + x / tile] = 1;
            any_dirty_ = true;
        }
    }

    // Viewport coordinates, clipped to the viewport when its clip flag is set.
    void plot(int x, int y, int colour)
    {
        if (view_.clip && (x < 0 || y < 0 || x > view_.right - view_.left || y > view_.bottom - view_.top))
            return;
        set(x + view_.left, y + view_.top, colour);
    }

    void fill(int left, int top, int right, int bottom, int colour); // absolute, inclusive
    void clear() { fill(0, 0, width - 1, height - 1, 0); }

    bool dirty() const { return any_dirty_; }
    bool tile_dirty(int tx, int ty) const { return dirty_[ty * tiles_x + tx] != 0; }
    void mark_all_dirty();
    void clear_dirty();

    // Drawing state of the graphics operations.
    int colour = 15;
    int cp_x = 0, cp_y = 0;
    Viewport view_{0, 0, width - 1, height - 1, true};

private:
    std::array<std::uint8_t, width * height> pixels_{};
    std::array<std::uint8_t, tiles_x * tiles_y> dirty_{};
    bool any_dirty_ = false;
};

} // namespace fracshow
