// Pacing in a window: the shows' polls are answered from a countdown, and the
// platform looks at the display (its events, a pause, a present) once per
// slice of work, one slice per present interval.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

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
};
Looks looks;

// A display that never waits: only the polls' count decides when it is looked at.
class CountingDisplay final : public IdleDisplay {
public:
    void pump(std::deque<int>& /*keys*/, bool& /*closed*/) override { ++looks.pumps; }
    double refresh_rate() const override { return looks.refresh; }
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
    };
    // Presents keep to 25 a second at most; a display that presents less often
    // gets longer slices, and so fewer wake-ups.
    for (const Case c : {Case{60, 20000, 800}, Case{25, 5000, 200}, Case{20, 20000, 1000}, Case{10, 20000, 2000}}) {
        looks = Looks{c.refresh, 0};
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

} // namespace
} // namespace fracshow
