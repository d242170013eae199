/*
 * Picks the display for a configuration's kind and hands over ownership; headless gives nullptr,
 * so callers test the result.
 */
#include "platform/backends.h"

namespace fracshow {

std::unique_ptr<Display> make_display(const DisplayConfig& config)
{
    switch (config.kind) {
    case DisplayKind::none: return nullptr;
    case DisplayKind::window:
#ifdef __EMSCRIPTEN__
        return make_canvas_display(config);
#else
        return make_sdl_window(config);
#endif
    }
    return nullptr;
}

} // namespace fracshow
