// The platform every benchmark runs the shows on: headless, installed, its
// screen open, every floating-point exception masked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fpu.h"
#include "platform/platform.h"

namespace fracshow_bench {

inline constexpr std::int64_t frozen = std::int64_t{1} << 60; // a RATE no run reaches

// With a virtual clock from `start`, or the real clock.
inline std::unique_ptr<fracshow::Platform> headless(bool virtual_clock, std::int32_t start)
{
    fracshow::PlatformConfig config;
    config.display.kind = fracshow::DisplayKind::none;
    if (virtual_clock)
        config.clock = fracshow::VirtualClock{start, frozen};
    auto p = std::make_unique<fracshow::Platform>(config);
    p->install();
    std::string why;
    p->open_screen(why);
    fracshow::_control87(0x3F, 0x3F);
    return p;
}

} // namespace fracshow_bench
