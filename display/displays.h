// The displays: the factory that makes each kind, and the window ids they
// are given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/display.h"

namespace fracshow {

// A window id as written on a command line or in XSCREENSAVER_WINDOW: hex
// 0x... or decimal, 1 to 2^32 - 1; nothing when the text is not one.
std::optional<std::uint64_t> parse_window_id(const std::string& text);

// The display of the configured kind; none for DisplayKind::none.  It lives
// in the display library, the only one that links a windowing system; the
// program hands it to its platform.
std::unique_ptr<Display> make_display(const DisplayConfig& config);

// A top-level SDL window.
std::unique_ptr<Display> make_sdl_window(const DisplayConfig& config);
// A window of someone else's, drawn in through Xlib.
std::unique_ptr<Display> make_x11_foreign(const DisplayConfig& config);

} // namespace fracshow
