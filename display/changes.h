// What changed on the screen since a display last showed it.  A display
// keeps the colour indices it last sent (shown()); a present compares the
// screen with them, whole rows first and then tile by tile in the rows that
// differ (microseconds when little has changed), takes the changes over, and
// hands back a few boxes around them per tile: the changed span of each row,
// grown downwards into one box while the pixels it adds cost less than
// another box would.
#pragma once

#include <cstdint>
#include <vector>

namespace fracshow {

class Screen;

// Screen pixels [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Box&) const = default;
};

// Joins boxes of ChangeDetector::update side by side into fewer, wider
// ones: two boxes that share rows become the box around them where that
// costs no more pixels than the two apart and another box (box_cost).  For
// a server whose cost grows with the boxes of a present faster than with
// their pixels (one that keeps a window's damage as a region, as it does for
// a backing store).  A joined box may hold pixels that did not change.
void join_boxes(std::vector<Box>& boxes, int box_cost);

class ChangeDetector {
public:
    // The screen is compared in tiles of this many pixels square; the last
    // tile of a row or column may be smaller.
    static constexpr int tile = 32;

    // Forgets what was shown: nothing yet, all of a width x height screen 0.
    void reset(int width, int height);
    // The whole screen is being shown afresh (a redraw): takes it over.
    void take_all(const Screen& screen);
    // The boxes where the screen differs from what was shown, which takes
    // the screen over.  box_cost is what one more box costs, in pixels.
    // The screen's size is the one reset to.
    const std::vector<Box>& update(const Screen& screen, int box_cost);
    // What the last update found, tighter than its boxes: the changed span
    // of each row in each tile, boxes one row high.  A display converts
    // these and sends the boxes.
    const std::vector<Box>& spans() const { return spans_; }

    // What was shown, row by row.
    const std::uint8_t* shown() const { return shown_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> shown_;
    std::vector<bool> row_changed_;
    std::vector<Box> boxes_;
    std::vector<Box> spans_;
};

} // namespace fracshow
