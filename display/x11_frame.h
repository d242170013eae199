// What an X11 window manager adds around a window: its frame's borders and
// title bar.  The SDL window asks before it is made, so that a window sized
// to the desktop, or scaled by the largest factor that fits it, fits with
// its frame.  X11 only through here (x11_frame.cpp, in the SDL window's
// module): this header names no X11 type.
#pragma once

#include <optional>

namespace fracshow::x11_frame {

struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// The frame the window manager of the X display in DISPLAY would give a new
// window, asked as a window manager of the freedesktop conventions answers
// (_NET_REQUEST_FRAME_EXTENTS on an unmapped window of our own, the answer
// in its _NET_FRAME_EXTENTS), waiting up to wait_ms for it.  Nothing where
// there is no X display, no window manager, or one that does not say it
// answers (_NET_SUPPORTED), or when no answer came.
std::optional<Extents> frame_extents(int wait_ms);

} // namespace fracshow::x11_frame
