// The screen at sizes other than the default: its operations stay inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/screen.h"
#include "tests/rules.h"

namespace fracshow {
namespace {

TEST(Screen, FillCoversTheBoxCutToTheScreenAndNothingElse)
{
    // Each run fills its boxes in order on a cleared screen; a colour keeps
    // only its low four bits.
    struct Run {
        int width, height;
        std::vector<rules::Box> boxes;
    };
    std::vector<Run> runs;
    for (const rules::Box& b : std::vector<rules::Box>{
             {0, 0, 6, 4, 0x1B}, {-3, -2, 2, 1, 0x1B}, {5, 3, 20, 20, 0x1B}, {-9, 2, 99, 2, 0x1B}, {3, -5, 3, 99, 0x1B},
             {7, 0, 9, 4, 0x1B}, {0, 5, 6, 9, 0x1B}, {-4, -4, -1, -1, 0x1B}, {4, 1, 2, 3, 0x1B}, {2, 3, 4, 1, 0x1B}})
        runs.push_back({7, 5, {b}});
    // Overlapping boxes on the full screen, across each of its edges.
    runs.push_back({Screen::default_width, Screen::default_height,
                    {{-5, -5, 3, 2, 7}, {630, 470, 700, 900, 0x1B}, {100, 100, 99, 120, 3}, {0, 0, 0, 0, 9}, {20, 30, 25, 30, 4},
                     {1, 1, 2, 2, 5}}});
    for (const Run& r : runs) {
        const rules::Box& b = r.boxes.front();
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << ", first box " << b.left << "," << b.top << " .. "
                                        << b.right << "," << b.bottom);
        Screen s(r.width, r.height);
        for (const rules::Box& box : r.boxes)
            s.fill(box.left, box.top, box.right, box.bottom, box.colour);
        EXPECT_EQ(std::vector<std::uint8_t>(s.data(), s.data() + static_cast<std::size_t>(r.width) * r.height),
                  rules::filled(r.width, r.height, r.boxes));
    }
}

} // namespace
} // namespace fracshow
