/*
 * Maps the configured kind to its maker; none, or a kind no case matches, gives a null pointer.
 */
#include "display/displays.h"

namespace fracshow {

std::unique_ptr<Display> make_display(const DisplayConfig& config)
{
    switch (config.kind) {
    case DisplayKind::none: return nullptr;
    case DisplayKind::window: return make_sdl_window(config);
    case DisplayKind::foreign: return make_x11_foreign(config);
    }
    return nullptr;
}

} // namespace fracshow
