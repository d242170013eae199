// Baseline clock: a plain counter.  Every call is counted and answers the
// second set by plain::reset; nothing else happens.
//
// This header stands in for platform/clock.h when the benchmark compiles the
// unchanged show sources a second time (see bench/shows_bench.cpp); there the
// namespace fracshow is renamed fracshow_plain by the compiler's command line.
#pragma once

#include <cstdint>

namespace fracshow {

namespace plain {
extern std::int64_t clock_calls;
extern std::int32_t clock_now;
} // namespace plain

inline std::int32_t time(std::int32_t* tloc)
{
    ++plain::clock_calls;
    if (tloc != nullptr)
        *tloc = plain::clock_now;
    return plain::clock_now;
}

} // namespace fracshow
