// The frame rate and the load in the bottom left corner of a window (-fps),
// as the screensaver daemon's modules show theirs:
//
//     FPS: 25.0
//     Load: 1.6%
//
// the presents a second and the process's CPU time as a share of the time
// that passed, both over the last second or a little more.  The present loop
// (present.h) draws the box into a display's own image of the window, over
// the scaled picture, at every present: the screen, which screenshots and
// captures save, never holds it.  The box keeps one size, so that a shorter
// text leaves nothing of a longer one behind; it is drawn in the palette's
// white (15) on black (0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/present.h"

namespace fracshow {

class FrameRate {
public:
    // The box's size in text pixels: two lines of 12 characters of the 8 x 8
    // font, two pixels apart and two from the box's edges (the glyphs' own
    // two blank columns on the right).
    static constexpr int columns = 12;
    static constexpr int width = 2 + 8 * columns;
    static constexpr int height = 2 + 8 + 2 + 8 + 2;

    FrameRate();
    // A present now, on the monotonic clock and by the process's CPU time.
    void count();
    // A present at now_ns, with cpu_ns of CPU time spent so far: once a
    // second has passed since the figures were last taken, they are taken
    // anew.
    void count(std::int64_t now_ns, std::int64_t cpu_ns);
    // The box's two lines.
    const std::string& fps_line() const { return fps_line_; }
    const std::string& load_line() const { return load_line_; }

    // Draws the box into the image's bottom left corner, each text pixel as
    // a square of 2 x 2 image pixels in an image 720 pixels high or more,
    // else of 1; the image pixels it covers, cut to the image.
    PixelRect draw(const PixelImage& image, const PixelPalette& pixel) const;

private:
    void render();

    std::int64_t since_ns_ = -1; // when the figures were last taken; -1 before the first present
    std::int64_t since_cpu_ns_ = 0;
    std::int64_t presents_ = 0; // since then
    std::string fps_line_, load_line_;
    std::vector<std::uint8_t> indices_; // the box, width x height, colour indices 0 and 15
};

} // namespace fracshow
