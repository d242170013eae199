// The display backends behind make_display.
#pragma once

#include <memory>

#include "platform/display.h"

namespace fracshow {

// A top-level SDL window.
std::unique_ptr<Display> make_sdl_window(const DisplayConfig& config);
// A window of someone else's, drawn in through Xlib.
std::unique_ptr<Display> make_x11_foreign(const DisplayConfig& config);

} // namespace fracshow
