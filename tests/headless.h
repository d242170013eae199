// What the in-process tests start from: a headless platform, installed, with
// its screen open.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics.h"
#include "platform/platform.h"

namespace fracshow {

// A headless platform's configuration with a virtual clock (START:RATE) and,
// optionally, a key waiting after N polls.
inline PlatformConfig headless_config(std::int64_t start, std::int64_t rate, std::optional<std::int64_t> key_after = {})
{
    PlatformConfig c;
    c.display.kind = DisplayKind::none;
    c.clock = VirtualClock{start, rate};
    c.key_after = key_after;
    return c;
}

// Scripted keys for getch and, optionally, a key waiting after N polls.
inline std::unique_ptr<Platform> open_headless(const std::string& keys = "", std::optional<std::int64_t> key_after = {})
{
    PlatformConfig c;
    c.display.kind = DisplayKind::none;
    c.keys = keys;
    c.key_after = key_after;
    auto p = std::make_unique<Platform>(c);
    p->install();
    int d = 0, m = 2;
    initgraph(&d, &m, "");
    return p;
}

} // namespace fracshow
