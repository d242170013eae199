#include "platform/screen.h"

#include <algorithm>

namespace fracshow {

void Screen::reset() { reset(width_, height_); }

void Screen::reset(int width, int height)
{
    width_ = std::clamp(width, 1, max_side);
    height_ = std::clamp(height, 1, max_side);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Index{0});
    colour = 15;
    cp_x = cp_y = 0;
    set_view(Viewport{0, 0, width_ - 1, height_ - 1, true});
}

void Screen::fill(int left, int top, int right, int bottom, int colour_index)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_ - 1);
    bottom = std::min(bottom, height_ - 1);
    if (left > right)
        return;
    // A row at a time, not pixel by pixel: every framing clears the whole screen.
    const Index index = static_cast<Index>(colour_index & 0x0F);
    for (int y = top; y <= bottom; ++y) {
        const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
        std::fill(row + left, row + right + 1, index);
    }
}

void Screen::set_view(const Viewport& view)
{
    // A viewport lies on the screen with its corners in order; anything else
    // is taken as the whole screen, so plot can never write outside it.
    const bool on_screen = view.left >= 0 && view.top >= 0 && view.right < width_ && view.bottom < height_ &&
                           view.left <= view.right && view.top <= view.bottom;
    view_ = on_screen ? view : Viewport{0, 0, width_ - 1, height_ - 1, view.clip};
    const bool clip = view_.clip;
    clip_left_ = clip ? view_.left : 0;
    clip_top_ = clip ? view_.top : 0;
    clip_width_ = static_cast<unsigned>((clip ? view_.right : width_ - 1) - clip_left_);
    clip_height_ = static_cast<unsigned>((clip ? view_.bottom : height_ - 1) - clip_top_);
    whole_view_ = view_.left == 0 && view_.top == 0 && clip_left_ == 0 && clip_top_ == 0 &&
                  clip_width_ == static_cast<unsigned>(width_ - 1) && clip_height_ == static_cast<unsigned>(height_ - 1);
}

} // namespace fracshow
