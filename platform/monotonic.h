// The monotonic clock that pacing and presenting keep time by, and the
// pause of pacing: a test hands the platform a clock of its own, whose time
// passes only when the platform sleeps or the test moves it on.
#pragma once

#include <cstdint>

namespace fracshow {

class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    // Nanoseconds from a fixed point in the past; never goes back.
    virtual std::int64_t now_ns() = 0;
    // Pacing's pause: ns nanoseconds pass.
    virtual void sleep(std::int64_t ns) = 0;
};

// The OS's steady clock, in nanoseconds.
std::int64_t steady_now_ns();

} // namespace fracshow
