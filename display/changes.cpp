/*
 * Finds where a new screen differs from a stored copy of the one last shown, and brings that copy
 * up to date in the same pass. reset has to size the copy before take_all or update runs, as both
 * read as many bytes from the screen as the copy holds. update marks the changed rows, then trims
 * each one to a span within each tile and grows the spans into boxes. join_boxes works on such a
 * list afterwards and can merge boxes across tiles.
 */
#include "display/changes.h"

#include <algorithm>
#include <cstring>

#include "platform/screen.h"

namespace fracshow {

void ChangeDetector::reset(int width, int height)
{
    width_ = width;
    height_ = height;
    shown_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    row_changed_.assign(static_cast<std::size_t>(height), false);
    boxes_.clear();
    spans_.clear();
}

void ChangeDetector::take_all(const Screen& screen) { std::memcpy(shown_.data(), screen.data(), shown_.size()); }

// The result refers to boxes_, so the next update or reset empties it; a caller that wants to join
// boxes needs a list of its own.
const std::vector<Box>& ChangeDetector::update(const Screen& screen, int box_cost)
{
    const int W = width_, H = height_, T = tile;
    const std::uint8_t* now = screen.data();
    std::uint8_t* shown = shown_.data();
    boxes_.clear();
    spans_.clear();
    for (int y = 0; y < H; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
        row_changed_[static_cast<std::size_t>(y)] = std::memcmp(now + at, shown + at, static_cast<std::size_t>(W)) != 0;
    }
    for (int top = 0; top < H; top += T) {
        const int bottom = std::min(H, top + T);
        if (std::none_of(row_changed_.begin() + top, row_changed_.begin() + bottom, [](bool c) { return c; }))
            continue;
        for (int left = 0; left < W; left += T) {
            const int tw = std::min(T, W - left);
            Box open; // empty while y0 == y1
            for (int y = top; y < bottom; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(left);
                if (!row_changed_[static_cast<std::size_t>(y)] || std::memcmp(now + at, shown + at, static_cast<std::size_t>(tw)) == 0)
                    continue;
                int a = 0, b = tw;
                // Neither scan needs a bound: the memcmp above found a differing byte in this
                // stretch, and both stop there at the latest.
                while (now[at + static_cast<std::size_t>(a)] == shown[at + static_cast<std::size_t>(a)])
                    ++a;
                while (now[at + static_cast<std::size_t>(b - 1)] == shown[at + static_cast<std::size_t>(b - 1)])
                    --b;
                std::memcpy(shown + at + a, now + at + a, static_cast<std::size_t>(b - a));
                const int x0 = left + a, x1 = left + b;
                spans_.push_back(Box{x0, y, x1, y + 1});
                if (open.y0 != open.y1) {
                    const int ux0 = std::min(open.x0, x0), ux1 = std::max(open.x1, x1);
                    // With a box 10 wide and 2 high, a span of 4 in the next row and a box_cost of
                    // 8, apart is 32; if the two together are 16 wide, the union costs 48 and the
                    // open box is closed. Unchanged rows in between count towards the union too.
                    const int apart = (open.x1 - open.x0) * (open.y1 - open.y0) + (x1 - x0) + box_cost;
                    if ((ux1 - ux0) * (y + 1 - open.y0) <= apart) {
                        open = Box{ux0, open.y0, ux1, y + 1};
                        continue;
                    }
                    boxes_.push_back(open);
                }
                open = Box{x0, y, x1, y + 1};
            }
            if (open.y0 != open.y1)
                boxes_.push_back(open);
        }
    }
    return boxes_;
}

void join_boxes(std::vector<Box>& boxes, int box_cost)
{
    const auto area = [](const Box& b) { return static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0); };
    // update hands the boxes over tile row by tile row and none crosses a
    // tile row: only boxes of one tile row share rows.  Each box joins the
    // first box of its tile row kept so far that it pays to join; the box
    // they make is tried against the others again, as one more new box.
    std::size_t kept = 0, row_start = 0;
    for (std::size_t next = 0; next < boxes.size(); ++next) {
        Box b = boxes[next];
        if (kept > row_start && boxes[row_start].y0 / ChangeDetector::tile != b.y0 / ChangeDetector::tile)
            row_start = kept;
        for (std::size_t i = row_start; i < kept;) {
            const Box& k = boxes[i];
            const Box u{std::min(k.x0, b.x0), std::min(k.y0, b.y0), std::max(k.x1, b.x1), std::max(k.y1, b.y1)};
            if (k.y0 < b.y1 && b.y0 < k.y1 && area(u) <= area(k) + area(b) + box_cost) {
                b = u;
                // The last kept box fills the gap, so the order within a tile row is not
                // preserved. The search restarts because the grown b may now pay with boxes it
                // passed over before.
                boxes[i] = boxes[--kept];
                i = row_start;
            } else {
                ++i;
            }
        }
        // kept never exceeds next, so this write cannot overwrite a box still to be read.
        boxes[kept++] = b;
    }
    boxes.resize(kept);
}

} // namespace fracshow
