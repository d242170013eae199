// The shows computed in the software extended type (x87/extended.h's
// x87::Extended, what the web build and arm64 compute in), built for this
// machine, against the same shows on the x87: both are the plain copies of
// cmake/show_copies.cmake, and for every show and many map sets they must
// run the same iterations and leave the same screen.  The software type's
// own operations are held to the x87 in x87_quad_test.cpp; here it is the
// shows' use of it: their framed pixels, divergence tests and conversions.
#if FRACSHOW_SOFTWARE_SHOWS
#include <gtest/gtest.h>

#include <cstdint>

#include "bench/plain/plain_shows.h"
#include "platform/fpu.h"
#include "shows/table.h"

namespace {

struct Drawn {
    std::int64_t iterations = 0;
    std::uint64_t screen_hash = 0;
};

Drawn run(const fracshow_bench::PlainCopy& copy, std::size_t show, std::int32_t seed)
{
    copy.set_clock(seed);
    copy.show(show)(0);
    Drawn r{copy.take_iterations(), 14695981039346656037u};
    const std::uint8_t* s = copy.screen();
    for (int i = 0; i < 640 * 480; ++i)
        r.screen_hash = (r.screen_hash ^ s[i]) * 1099511628211u;
    return r;
}

TEST(SoftwareType, EveryShowDrawsTheX87sScreens)
{
    fracshow::_control87(0x3F, 0x3F);
    for (std::size_t show = 0; show < fracshow::show_table.size(); ++show)
        for (std::int32_t seed = 1; seed < 40 * 5; seed += 5) { // none leaves remainder 2: no time slice ends a call
            const Drawn x87 = run(fracshow_bench::x87_copy, show, seed), software = run(fracshow_bench::software_copy, show, seed);
            EXPECT_EQ(software.iterations, x87.iterations) << fracshow::show_table[show].name << " seed " << seed;
            EXPECT_EQ(software.screen_hash, x87.screen_hash) << fracshow::show_table[show].name << " seed " << seed;
        }
}

} // namespace
#endif
