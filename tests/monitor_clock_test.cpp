// One picture per monitor: in a window of someone else's the real clock runs
// ahead by whole time slices that the window's place on the screen sets, so
// that modules a daemon starts in the same second on several monitors seed
// their shows differently.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "tests/idle_display.h"

namespace fracshow {
namespace {

// The seed a show takes at a second: what the offset changes of it.
int seed_shift(ScreenPoint at) { return static_cast<int>(window_clock_offset(at) % 65536); }

// Monitors of the common sizes in the common layouts: rows and columns of
// equal ones, grids, and two of any sizes side by side or one above the
// other, aligned at their tops, bottoms or centres.  The top left corners
// of each layout's monitors.
std::vector<std::vector<ScreenPoint>> layouts()
{
    const std::vector<int> widths = {640, 800, 1024, 1280, 1366, 1440, 1600, 1680, 1920, 2048, 2560, 3440, 3840, 5120};
    const std::vector<int> heights = {480, 600, 720, 768, 800, 900, 1024, 1050, 1080, 1200, 1440, 1600, 2160, 2880};
    std::vector<std::vector<ScreenPoint>> all;
    for (int w : widths)
        for (int h : heights)
            for (int columns = 1; columns <= 4; ++columns)
                for (int rows = 1; rows <= 3; ++rows) {
                    std::vector<ScreenPoint> layout;
                    for (int c = 0; c < columns; ++c)
                        for (int r = 0; r < rows; ++r)
                            layout.push_back({c * w, r * h});
                    if (layout.size() > 1)
                        all.push_back(layout);
                }
    for (int w1 : widths)
        for (int h1 : heights)
            for (int w2 : widths)
                for (int h2 : heights) {
                    for (int y : {0, h1 - h2, (h1 - h2) / 2})
                        all.push_back({{0, 0}, {w1, y}});
                    for (int x : {0, w1 - w2, (w1 - w2) / 2})
                        all.push_back({{0, 0}, {x, h1}});
                }
    return all;
}

TEST(MonitorClock, WindowsOfTheCommonLayoutsTakeDifferentSeeds)
{
    EXPECT_EQ(window_clock_offset({0, 0}), 0) << "the first monitor and the root window keep the clock";
    int checked = 0;
    for (const auto& layout : layouts()) {
        std::set<int> seeds;
        for (const ScreenPoint& at : layout) {
            const std::int64_t offset = window_clock_offset(at);
            ASSERT_EQ(offset % 5, 0) << "time slices still end at multiples of 5";
            ASSERT_GE(offset, 0);
            ASSERT_LT(offset, 5 * 65536);
            seeds.insert(seed_shift(at));
        }
        ASSERT_EQ(seeds.size(), layout.size()) << "two monitors of a layout would draw the same picture, the second at ("
                                               << layout[1].x << ", " << layout[1].y << ")";
        ++checked;
    }
    EXPECT_GT(checked, 100'000);
    // Off the screen's top left, as a preview may be, it still works.
    EXPECT_NE(seed_shift({-20, -10}), seed_shift({0, 0}));
}

// Someone else's window at a place, or a window of our own.
class PlacedDisplay final : public IdleDisplay {
public:
    explicit PlacedDisplay(std::optional<ScreenPoint> at) : at_(at) {}
    std::optional<ScreenPoint> position() const override { return at_; }

private:
    std::optional<ScreenPoint> at_;
};

std::optional<ScreenPoint> placed_at;
std::unique_ptr<Display> make_placed(const DisplayConfig& /*config*/) { return std::make_unique<PlacedDisplay>(placed_at); }

// How far the clock the shows read is ahead of the OS's, in seconds, once
// the screen is open; a reading is taken again when the second turned over.
std::int64_t clock_ahead(DisplayKind kind, std::optional<ScreenPoint> at)
{
    placed_at = at;
    PlatformConfig c;
    c.display.kind = kind;
    c.rate = 0;
    Platform p(c, make_placed);
    p.install();
    std::string why;
    EXPECT_TRUE(p.open_screen(why)) << why;
    for (;;) {
        const std::int64_t before = std::time(nullptr);
        const std::int64_t shown = time(nullptr);
        if (std::time(nullptr) == before)
            return shown - before;
    }
}

TEST(MonitorClock, OnlySomeoneElsesWindowUnderTheRealClockRunsAhead)
{
    EXPECT_EQ(clock_ahead(DisplayKind::foreign, ScreenPoint{1024, 0}), 5 * 1024);
    EXPECT_EQ(clock_ahead(DisplayKind::foreign, ScreenPoint{0, 768}), 5 * ((40499 * 768) % 65536));
    EXPECT_EQ(clock_ahead(DisplayKind::foreign, ScreenPoint{0, 0}), 0);
    EXPECT_EQ(clock_ahead(DisplayKind::foreign, std::nullopt), 0) << "a window of unknown place";
    EXPECT_EQ(clock_ahead(DisplayKind::window, ScreenPoint{1024, 0}), 0) << "a window of our own";

    // A virtual clock answers as it always does, in any window.
    placed_at = ScreenPoint{1024, 0};
    PlatformConfig c;
    c.display.kind = DisplayKind::foreign;
    c.clock = VirtualClock{1000, 2};
    c.rate = 0;
    Platform p(c, make_placed);
    p.install();
    std::string why;
    ASSERT_TRUE(p.open_screen(why)) << why;
    std::vector<std::int32_t> readings;
    for (int i = 0; i < 4; ++i)
        readings.push_back(time(nullptr));
    EXPECT_EQ(readings, (std::vector<std::int32_t>{1000, 1000, 1001, 1001}));
}

} // namespace
} // namespace fracshow
