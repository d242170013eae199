// Pacing in a window: the shows' polls are answered from a countdown, and the
// platform looks at the display (its events, a pause, a present) once per
// slice of work, one slice per present interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/monotonic.h"
#include "platform/platform.h"
#include "platform/screen.h"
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

// On a clock of the test's own, whose time passes only when the platform
// sleeps, the display waits or the test says so: pacing and presenting in
// fake seconds.
constexpr std::int64_t ms_ns = 1'000'000, s_ns = 1'000'000'000;

struct FakeTime final : MonotonicClock {
    std::int64_t now = 1000 * s_ns;
    std::int64_t slept = 0; // by the platform's pacing
    std::int64_t now_ns() override { return now; }
    void sleep(std::int64_t ns) override
    {
        now += ns;
        slept += ns;
    }
};

// The clock, what the display reports and when a key comes, and what it saw.
struct Timed {
    FakeTime time;
    double refresh = 25;
    std::int64_t key_at = INT64_MAX; // on the clock
    int presents = 0;
    int changed = 0; // presents that showed pixels changed since the last one
    int waits = 0;
    std::vector<std::uint8_t> shown;
};
Timed timed;

class TimedDisplay final : public IdleDisplay {
public:
    void pump(std::deque<int>& keys, bool& /*closed*/) override
    {
        if (timed.time.now >= timed.key_at) {
            keys.push_back(' ');
            timed.key_at = INT64_MAX;
        }
    }
    // Waits until the key, or timeout_ms.
    void wait(int timeout_ms) override
    {
        ++timed.waits;
        timed.time.now = std::max(timed.time.now, std::min(timed.key_at, timed.time.now + timeout_ms * ms_ns));
    }
    void present(const Screen& screen) override
    {
        const std::vector<std::uint8_t> now(screen.data(), screen.data() + screen.width() * screen.height());
        ++timed.presents;
        timed.changed += now != timed.shown ? 1 : 0;
        timed.shown = now;
    }
    double refresh_rate() const override { return timed.refresh; }
};

std::unique_ptr<Display> make_timed_display(const DisplayConfig& /*config*/)
{
    return std::make_unique<TimedDisplay>();
}

// A window on the fake clock, paced at rate polls a second, after one slice.
std::unique_ptr<Platform> timed_window(double refresh, double rate = 20000)
{
    timed = Timed{};
    timed.refresh = refresh;
    PlatformConfig config;
    config.display.kind = DisplayKind::window;
    config.rate = rate;
    auto platform = std::make_unique<Platform>(config, make_timed_display, &timed.time);
    platform->install();
    std::string why;
    EXPECT_TRUE(platform->open_screen(why)) << why;
    return platform;
}

void poll(std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        ASSERT_EQ(kbhit(), 0);
}

// Polls until the clock has moved on by ns.
void poll_for(std::int64_t ns)
{
    const std::int64_t end = timed.time.now + ns;
    while (timed.time.now < end)
        ASSERT_EQ(kbhit(), 0);
}

// A stall (the machine busy, or suspended) puts the shows behind their
// schedule.  A little behind, the pace catches up; far behind, it starts
// afresh: the second of polls after a stall takes a second again, instead of
// racing unseen through the stall's worth of iterations.
TEST(Pacing, CatchingUpAfterAStallIsBounded)
{
    struct Case {
        double stall_s;
        double second_takes_s; // the 20000 polls after it, within a slice
    };
    for (const Case c : {Case{0.1, 0.9}, Case{0.3, 1}, Case{10, 1}, Case{600, 1}}) {
        const auto platform = timed_window(25); // 800 polls a slice, 25 slices a second
        poll(20000 + 400);
        timed.time.now += static_cast<std::int64_t>(c.stall_s * s_ns);
        const std::int64_t before = timed.time.slept;
        poll(20000);
        EXPECT_NEAR(static_cast<double>(timed.time.slept - before) / s_ns, c.second_takes_s, 0.041)
            << "a stall of " << c.stall_s << " s";
    }
}

// A show at density K is paced at K times the polls a second and presented
// sqrt(K) times less often, at least 5 times a second, or as often as at
// density 1 if that is less; never more often than the display's refresh
// rate, nor 25 times a second.
TEST(Pacing, ADensePictureIsPacedFasterAndPresentedLessOften)
{
    struct Case {
        double refresh;
        int density;
        double presents; // a second
    };
    for (const Case c : {Case{60, 1, 25}, Case{60, 4, 12.5}, Case{60, 49, 5}, Case{20, 9, 20 / 3.0}, Case{4, 1, 4},
                         Case{4, 9, 4}}) {
        const auto platform = timed_window(c.refresh);
        poll_for(s_ns); // past the first picture, which goes up at once
        platform->set_pace_factor(c.density);
        const std::int64_t start = timed.time.now, polls = platform->kbhit_calls();
        const int presents = timed.presents;
        poll_for(5 * s_ns);
        const double seconds = static_cast<double>(timed.time.now - start) / s_ns;
        const double rate = 20000.0 * c.density;
        EXPECT_NEAR(static_cast<double>(platform->kbhit_calls() - polls) / seconds, rate, rate / c.presents / seconds)
            << "refresh " << c.refresh << ", density " << c.density;
        EXPECT_NEAR((timed.presents - presents) / seconds, c.presents, 1 / seconds)
            << "refresh " << c.refresh << ", density " << c.density;
    }
}

// While the window holds, stays or waits for a key (the viewer's pause) it
// shows what was drawn before, once, and then nothing new: no polls of the
// show, no pacing, and it sleeps in the display's wait, waking at most
// twice a second, until the key or the time.
TEST(Pacing, APauseDrawsNothingNew)
{
    struct Case {
        const char* pause;
        std::function<void(Platform&)> run;
        std::int64_t key_s; // when the key comes; 0 never
        std::int64_t takes_s;
    };
    const Case cases[] = {
        {"hold", [](Platform& p) { p.hold(); }, 10, 10},
        {"show_for without a key", [](Platform& p) { p.show_for(3000); }, 0, 3},
        {"show_for until a key", [](Platform& p) { p.show_for(3000); }, 2, 2},
        {"wait_for_key without a key",
         [](Platform& p) {
             int ms = 3000;
             EXPECT_FALSE(p.wait_for_key(ms));
         },
         0, 3},
        {"getch", [](Platform& /*p*/) { EXPECT_EQ(getch(), ' '); }, 2, 2},
    };
    for (const Case& c : cases) {
        const auto platform = timed_window(25);
        poll(8000);
        platform->screen().set(10, 10, 14); // drawn since the last present
        const std::int64_t start = timed.time.now, slept = timed.time.slept, polls = platform->polls();
        const int changed = timed.changed;
        timed.waits = 0;
        if (c.key_s > 0)
            timed.key_at = start + c.key_s * s_ns;
        c.run(*platform);
        EXPECT_EQ(timed.time.now - start, c.takes_s * s_ns) << c.pause;
        EXPECT_EQ(timed.changed - changed, 1) << c.pause;
        EXPECT_EQ(platform->polls(), polls) << c.pause;
        EXPECT_EQ(timed.time.slept, slept) << c.pause;
        EXPECT_GE(timed.waits, 1) << c.pause;
        EXPECT_LE(timed.waits, 2 * c.takes_s + 1) << c.pause;
    }
}

// A name typed quickly for a capture: every key read shows its echo at
// once.  Those presents come ahead of the grid's slots; the show drawing on
// after them is presented at its rate again at once, not held back by a slot
// for each key pushed into the future.
TEST(Pacing, PresentsGoOnAtTheirRateAfterKeysTypedQuickly)
{
    const auto platform = timed_window(25);
    poll(8000);
    for (int i = 0; i < 50; ++i) {
        timed.key_at = timed.time.now + 10 * ms_ns; // typed 100 a second
        EXPECT_EQ(getch(), ' ');
    }
    const int before = timed.presents;
    poll_for(s_ns / 2);
    EXPECT_NEAR(timed.presents - before, 12.5, 1.5) << "presents in the half second after the keys";
}

} // namespace
} // namespace fracshow
