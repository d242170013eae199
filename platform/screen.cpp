#include "platform/screen.h"

#include <algorithm>

namespace fracshow {

void Screen::reset()
{
    pixels_.fill(0);
    colour = 15;
    cp_x = cp_y = 0;
    view_ = Viewport{0, 0, width - 1, height - 1, true};
    mark_all_dirty();
}

void Screen::fill(int left, int top, int right, int bottom, int colour_index)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            set(x, y, colour_index);
}

void Screen::mark_all_dirty()
{
    dirty_.fill(1);
    any_dirty_ = true;
}

void Screen::clear_dirty()
{
    dirty_.fill(0);
    any_dirty_ = false;
}

} // namespace fracshow
