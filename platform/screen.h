// The screen: colour indices in memory, 640 x 480 unless the platform is set
// up with another size, and the drawing state of the graphics operations
// (colour, current position, viewport).  The size is set when the screen is
// opened; at the display's own size it follows a window of someone else's
// that was resized, between shows only, since a show reads the size when it
// is entered (Platform::follow_native_size).  Every drawing operation writes
// here and nowhere else; a window only shows this memory,
// and every screenshot reads it, so window and headless runs have the same
// pixels by construction.
//
// Writing a pixel is a bounds test and a store, nothing more: the shows plot
// millions of points a second.  A display finds what changed by comparing
// the screen with what it last showed, which costs a few microseconds per
// frame, far less than tracking changes at every write would cost the shows.
#pragma once

#include <cstdint>
#include <vector>

namespace fracshow {

struct Viewport {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool clip = false;
};

class Screen {
public:
    static constexpr int default_width = 640;
    static constexpr int default_height = 480;
    // The largest side a screen may have: the shows hold coordinates in 16
    // bits.  Only a screen that is never shown is that large (a supersampled
    // picture's); a display's, and --size, stay within max_shown_side.
    static constexpr int max_side = 32767;
    static constexpr int max_shown_side = 8192;
    // The most memory a screen may take, one byte a pixel: 1 GB.
    static constexpr std::int64_t max_bytes = 1'000'000'000;

    explicit Screen(int width = default_width, int height = default_height) { reset(width, height); }

    // Back to the state after opening: all pixels 0, colour 15, CP (0, 0),
    // the viewport the whole screen.
    void reset();
    // The same with a new size, 1..max_side in each direction.
    void reset(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    std::uint8_t at(int x, int y) const { return static_cast<std::uint8_t>(pixels_[static_cast<std::size_t>(y) * width_ + x]); }
    // The pixels, row by row, as bytes.
    const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(pixels_.data()); }

    // Absolute coordinates; a point off the screen changes nothing.
    void set(int x, int y, int colour)
    {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(width_) || static_cast<unsigned>(y) >= static_cast<unsigned>(height_))
            return;
        pixels_[static_cast<std::size_t>(y) * width_ + x] = static_cast<Index>(colour & 0x0F);
    }

    // Viewport coordinates, clipped to the viewport when its clip flag is set.
    // The shows plot through here at every point, always in the whole-screen
    // viewport, where viewport and screen coordinates are the same and the
    // clipping box is the screen: one flag says so, and a point is then
    // tested against the screen alone.  Otherwise the clipping box is kept in
    // screen coordinates, already cut to the screen: one add and one unsigned
    // comparison per coordinate.
    void plot(int x, int y, int colour)
    {
        if (whole_view_) [[likely]] {
            set(x, y, colour);
            return;
        }
        const int ax = x + view_.left, ay = y + view_.top;
        if (static_cast<unsigned>(ax - clip_left_) > clip_width_ || static_cast<unsigned>(ay - clip_top_) > clip_height_)
            return;
        pixels_[static_cast<std::size_t>(ay) * width_ + ax] = static_cast<Index>(colour & 0x0F);
    }

    // plot at each of n points in turn.  In the whole-screen viewport the
    // pixels' address and the screen's size are read once for all the
    // points, into registers: read through the object, the compiler reloads
    // them at every point, since it cannot tell that a pixel store leaves
    // them unchanged.
    void plot_all(int n, const int* xs, const int* ys, const int* colours)
    {
        if (!whole_view_) [[unlikely]] {
            for (int i = 0; i < n; ++i)
                plot(xs[i], ys[i], colours[i]);
            return;
        }
        Index* const pixels = pixels_.data();
        const auto width = static_cast<unsigned>(width_), height = static_cast<unsigned>(height_);
        for (int i = 0; i < n; ++i) {
            const auto x = static_cast<unsigned>(xs[i]), y = static_cast<unsigned>(ys[i]);
            if (x < width && y < height)
                pixels[static_cast<std::size_t>(y) * width + x] = static_cast<Index>(colours[i] & 0x0F);
        }
    }

    void fill(int left, int top, int right, int bottom, int colour); // absolute, inclusive
    void clear() { fill(0, 0, width_ - 1, height_ - 1, 0); }

    const Viewport& view() const { return view_; }
    void set_view(const Viewport& view);

    // Drawing state of the graphics operations.
    int colour = 15;
    int cp_x = 0, cp_y = 0;

private:
    // A pixel's colour index.  Stores through a distinct type (not a
    // character type) cannot alias the drawing state, so a write does not
    // oblige the compiler to reload it.
    enum class Index : std::uint8_t {};

    std::vector<Index> pixels_;
    int width_ = 0, height_ = 0;
    Viewport view_;
    // What plot may write, in screen coordinates: the viewport when it clips,
    // else the whole screen; width and height minus one.
    int clip_left_ = 0, clip_top_ = 0;
    unsigned clip_width_ = 0, clip_height_ = 0;
    // The viewport starts at (0, 0) and plot may write the whole screen.
    bool whole_view_ = true;
};

} // namespace fracshow
