#include <gtest/gtest.h>

#include <array>

#include "platform/random.h"

namespace fracshow {
namespace {

TEST(Generator, FirstValuesBeforeAndAfterSeeding)
{
    // The state is 1 before any seeding; srand(0) gives 0 and then the same run.
    detail::rng_state = 1;
    const std::array<int, 6> unseeded = {346, 130, 10982, 1090, 11656, 7117};
    for (int v : unseeded)
        EXPECT_EQ(rand(), v);
    srand(0);
    EXPECT_EQ(rand(), 0);
    for (int v : unseeded)
        EXPECT_EQ(rand(), v);
}

TEST(Generator, RandomOfSmallAndNegativeN)
{
    srand(1234);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(random(0), 0);
        EXPECT_EQ(random(1), 0);
    }
    // Truncation toward zero: a negative n gives 0..n+1, never n.
    for (int i = 0; i < 1000; ++i) {
        const int v = random(-3);
        EXPECT_LE(v, 0);
        EXPECT_GT(v, -3);
    }
}

TEST(Generator, RandomFiveCountsOverAllValues)
{
    // Over one full period of rand()'s 15 bits every value 0..32767 appears
    // once, and random(5) of the value n is n*5/32768: 6554, 6554, 6553, 6554
    // and 6553 of the numbers 0..4.  Driven once from a state whose next
    // rand() is each of 0..32767 in turn (0x2925141D inverts the multiplier).
    std::array<int, 5> counts{};
    for (std::uint32_t n = 0; n < 32768; ++n) {
        detail::rng_state = ((n << 16) - 1u) * 0x2925141Du;
        ++counts[static_cast<std::size_t>(random(5))];
    }
    EXPECT_EQ(counts, (std::array<int, 5>{6554, 6554, 6553, 6554, 6553}));
}

TEST(Generator, AbsOfSixteenBits)
{
    EXPECT_EQ(fracshow::abs(-5), 5);
    EXPECT_EQ(fracshow::abs(7), 7);
    EXPECT_EQ(fracshow::abs(static_cast<std::int16_t>(-32768)), -32768);
}

} // namespace
} // namespace fracshow
