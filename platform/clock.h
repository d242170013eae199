// The calendar clock, time(NULL): whole seconds, 32-bit signed.
//
// The shows read it once per iteration, so the call is a countdown on the hot
// path; the installed platform is asked only when the countdown runs out.
// Under a virtual clock every call counts: the n-th call of the process
// (n = 0, 1, ...) answers START + floor(n / RATE).  Under the real clock the
// OS is read every few hundred calls.  Pacing and presenting never call it.
#pragma once

#include <cstdint>

namespace fracshow {

namespace detail {
struct ClockPoll {
    std::int64_t countdown = 0; // fast answers left before the platform is asked
    std::int32_t now = 0;       // the answer while the countdown lasts
};
extern ClockPoll clock_poll;
[[gnu::cold]] std::int32_t time_slow();
} // namespace detail

inline std::int32_t time(std::int32_t* tloc)
{
    const std::int32_t now = --detail::clock_poll.countdown > 0 ? detail::clock_poll.now : detail::time_slow();
    if (tloc != nullptr)
        *tloc = now;
    return now;
}

} // namespace fracshow
