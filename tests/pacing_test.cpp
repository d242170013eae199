// Pacing in a window: the shows' polls are answered from a countdown, and the
// platform looks at the display (its events, a pause, a present) once per
// slice of work, one slice per present interval.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "tests/idle_display.h"

namespace fracshow {
namespace {

// What the display reports, and how often the platform looked at its events.
struct Looks {
    double refresh = 60;
    int pumps = 0;
    std::int64_t max_slice = INT64_MAX;
};
Looks looks;

// A display that never waits: only the polls' count decides when it is looked at.
class CountingDisplay final : public IdleDisplay {
public:
    void pump(std::deque<int>& /*keys*/, bool& /*closed*/) override { ++looks.pumps; }
    double refresh_rate() const override { return looks.refresh; }
    std::int64_t max_slice() const override { return looks.max_slice; }
};

std::unique_ptr<Display> make_counting_display(const DisplayConfig& /*config*/)
{
    return std::make_unique<CountingDisplay>();
}

TEST(Pacing, OneSliceOfWorkPerPresentInterval)
{
    struct Case {
        double refresh, rate;
        int slice; // polls per slice
        std::int64_t max_slice = INT64_MAX;
    };
    // Presents keep to 25 a second at most; a display that presents less often
    // gets longer slices, and so fewer wake-ups, unless it keeps them short.
    for (const Case c : {Case{60, 20000, 800}, Case{25, 5000, 200}, Case{20, 20000, 1000}, Case{10, 20000, 2000},
                         Case{10, 20000, 500, 500}}) {
        looks = Looks{c.refresh, 0, c.max_slice};
        PlatformConfig config;
        config.display.kind = DisplayKind::window;
        config.rate = c.rate;
        Platform platform(config, make_counting_display);
        platform.install();
        std::string why;
        ASSERT_TRUE(platform.open_screen(why)) << why;
        // The first slice also puts the first picture up at once; count from the second.
        for (int i = 0; i < c.slice; ++i)
            ASSERT_EQ(kbhit(), 0);
        looks.pumps = 0;
        for (int i = 0; i < 10 * c.slice; ++i)
            ASSERT_EQ(kbhit(), 0);
        EXPECT_EQ(looks.pumps, 10) << "refresh " << c.refresh << ", rate " << c.rate;
        platform.close_screen();
    }
}

// A show at density K is paced K times as fast and presented sqrt(K) times
// less often, 5 times a second at least: the slices between looks at the
// display are K sqrt(K) times as long.  The polls made so far count on across
// the change, and a headless platform's poll report comes at its interval.
TEST(Pacing, APaceFactorMultipliesTheRateAndThePollsCountOn)
{
    looks = Looks{25, 0, INT64_MAX};
    PlatformConfig config;
    config.display.kind = DisplayKind::window;
    config.rate = 5000; // 200 polls a slice
    Platform platform(config, make_counting_display);
    platform.install();
    std::string why;
    ASSERT_TRUE(platform.open_screen(why)) << why;
    for (int i = 0; i < 250; ++i) // a slice and a part of the next
        ASSERT_EQ(kbhit(), 0);
    EXPECT_EQ(platform.kbhit_calls(), 250);
    struct Case {
        int factor;
        std::int64_t slice; // polls
    };
    // 400: 2,000,000 polls a second, presented 5 times a second, not 1.25.
    for (const Case c : {Case{4, 200 * 4 * 2}, Case{1, 200}, Case{9, 200 * 9 * 3}, Case{400, 2'000'000 / 5}}) {
        platform.set_pace_factor(c.factor);
        const std::int64_t before = platform.kbhit_calls();
        looks.pumps = 0;
        for (std::int64_t i = 0; i < 10 * c.slice; ++i)
            ASSERT_EQ(kbhit(), 0);
        EXPECT_EQ(looks.pumps, 10) << "factor " << c.factor;
        EXPECT_EQ(platform.kbhit_calls(), before + 10 * c.slice);
    }
    platform.close_screen();

    PlatformConfig headless;
    headless.display.kind = DisplayKind::none;
    Platform quiet(headless);
    quiet.install();
    std::vector<std::int64_t> reports;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(kbhit(), 0);
    quiet.report_polls([&](std::int64_t calls) { reports.push_back(calls); }, 1000);
    for (int i = 0; i < 3500; ++i)
        ASSERT_EQ(kbhit(), 0);
    quiet.report_polls(nullptr, 0);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(kbhit(), 0);
    EXPECT_EQ(reports, (std::vector<std::int64_t>{1010, 2010, 3010}));
    EXPECT_EQ(quiet.kbhit_calls(), 6510);
}

} // namespace
} // namespace fracshow
