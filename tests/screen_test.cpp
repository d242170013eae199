// The screen at sizes other than the default: its operations stay inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/screen.h"

namespace fracshow {
namespace {

TEST(Screen, FillCoversTheBoxCutToTheScreenAndNothingElse)
{
    struct Box {
        int left, top, right, bottom;
    };
    const std::vector<Box> boxes = {
        {0, 0, 6, 4},   {-3, -2, 2, 1}, {5, 3, 20, 20}, {-9, 2, 99, 2}, {3, -5, 3, 99},
        {7, 0, 9, 4},   {0, 5, 6, 9},   {-4, -4, -1, -1}, {4, 1, 2, 3},  {2, 3, 4, 1},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(testing::Message() << "box " << b.left << "," << b.top << " .. " << b.right << "," << b.bottom);
        Screen s(7, 5);
        s.fill(b.left, b.top, b.right, b.bottom, 0x1B); // only the low four bits are a colour
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const bool inside = x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
                ASSERT_EQ(s.at(x, y), inside ? 0x0B : 0) << "at " << x << "," << y;
            }
    }
}

} // namespace
} // namespace fracshow
