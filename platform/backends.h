// The display backends behind make_display.
#pragma once

#include <memory>

#include "platform/display.h"

namespace fracshow {

// A top-level SDL window.
std::unique_ptr<Display> make_sdl_window(const DisplayConfig& config);
// The canvas of the web page that runs the program (the web build's window).
std::unique_ptr<Display> make_canvas_display(const DisplayConfig& config);

} // namespace fracshow
