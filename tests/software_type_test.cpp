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
#include <cstring>

#include "bench/plain/plain_shows.h"
#include "platform/fpu.h"
#include "shows/table.h"

namespace {

struct Drawn {
    std::int64_t iterations = 0;
    std::uint64_t screen_hash = 0;
};

template <class Copy>
Drawn run(std::size_t show, std::int32_t seed)
{
    Copy::set_clock(seed);
    Copy::show(show)(0);
    Drawn r{Copy::take_iterations(), 14695981039346656037u};
    const std::uint8_t* s = Copy::screen();
    for (int i = 0; i < 640 * 480; ++i)
        r.screen_hash = (r.screen_hash ^ s[i]) * 1099511628211u;
    return r;
}

struct X87 {
    static void set_clock(std::int32_t t) { fracshow_plain::plain::set_clock(t); }
    static auto show(std::size_t i) { return fracshow_plain::plain::show(i); }
    static std::int64_t take_iterations() { return fracshow_plain::plain::take_iterations(); }
    static const std::uint8_t* screen() { return fracshow_plain::plain::screen(); }
};
struct Software {
    static void set_clock(std::int32_t t) { fracshow_software::plain::set_clock(t); }
    static auto show(std::size_t i) { return fracshow_software::plain::show(i); }
    static std::int64_t take_iterations() { return fracshow_software::plain::take_iterations(); }
    static const std::uint8_t* screen() { return fracshow_software::plain::screen(); }
};

TEST(SoftwareType, EveryShowDrawsTheX87sScreens)
{
    fracshow::_control87(0x3F, 0x3F);
    for (std::size_t show = 0; show < fracshow::show_table.size(); ++show)
        for (std::int32_t seed = 1; seed < 40 * 5; seed += 5) { // none leaves remainder 2: no time slice ends a call
            const Drawn x87 = run<X87>(show, seed), software = run<Software>(show, seed);
            EXPECT_EQ(software.iterations, x87.iterations) << fracshow::show_table[show].name << " seed " << seed;
            EXPECT_EQ(software.screen_hash, x87.screen_hash) << fracshow::show_table[show].name << " seed " << seed;
        }
}

} // namespace
#endif
