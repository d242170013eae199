// What the in-process tests start from: a headless platform, installed, with
// its screen open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/screen.h"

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

// How the golden runs and the corpus name a screen: the 64-bit FNV-1a of its
// colour indices, one byte a pixel, row by row, as 16 lower-case hex digits.
inline std::string screen_hash(const Screen& s)
{
    std::uint64_t h = 14695981039346656037ull;
    const std::size_t n = static_cast<std::size_t>(s.width()) * static_cast<std::size_t>(s.height());
    for (std::size_t i = 0; i < n; ++i) {
        h ^= s.data()[i];
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

} // namespace fracshow
