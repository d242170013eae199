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

// The display of the configured kind; none for DisplayKind::none.  The
// program hands it to its platform.  Natively each kind of window is a
// module of its own, loaded when the first display of its kind is made (the
// program itself links no windowing system): fracshow-display-sdl.so, the
// SDL window, and fracshow-display-x11.so, someone else's window through
// Xlib, found beside the program (the build tree) or in the folder of
// modules the install gives them (FRACSHOW_MODULE_DIR, relative to the
// program's own folder).  A module that cannot be loaded gives a display
// whose open fails with the reason.  On the web it is the page's canvas.
std::unique_ptr<Display> make_display(const DisplayConfig& config);

// A top-level SDL window (in fracshow-display-sdl.so).
std::unique_ptr<Display> make_sdl_window(const DisplayConfig& config);
// A window of someone else's, drawn in through Xlib (in fracshow-display-x11.so).
std::unique_ptr<Display> make_x11_foreign(const DisplayConfig& config);
// A layer-shell surface on the one output named in the environment (in
// fracshow-display-layer.so).
std::unique_ptr<Display> make_layer_surface(const DisplayConfig& config);

// The layer shell covers every output, each with a process of its own: the
// program, run by its user, keeps one copy of itself running per output
// (the same command line, its output named in the environment, which
// layer_output_named tells), starting one for an output that comes and
// ending the one of an output that goes, until a stop signal, or, for the
// overlay, until input ends one of them.  Its exit status: 0, 2 where the
// compositor has no layer shell, 1 where there is no compositor, or the
// status of the copies when every one failed.
int run_on_every_output(const DisplayConfig& config, char** argv);
bool layer_output_named();
// The variable that names a copy's output: the output's global name in the
// compositor's registry.
inline constexpr const char* layer_output_variable = "FRACSHOW_LAYER_OUTPUT";

// What a display module exports, under the name fracshow_display_module:
// the version it was built for (a module of another build is refused) and
// its factory.  The module calls into the program for the rest (the present
// loop, the stop signals' descriptor), which the program exports to it.
struct DisplayModule {
    const char* version;
    DisplayFactory make;
    // The layer shell's keeper of a copy per output (run_on_every_output);
    // null in the other modules.
    int (*every_output)(const DisplayConfig& config, char** argv);
};

} // namespace fracshow
