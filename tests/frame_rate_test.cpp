// The frame rate and load box (-fps): its figures over each second, the box
// drawn into a display's image, in its corner and nowhere else, and the
// present loop that draws it over the picture at every present.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/frame_rate.h"
#include "display/present.h"
#include "platform/graphics.h"
#include "platform/screen.h"

namespace fracshow {
namespace {

constexpr std::int64_t ms = 1'000'000;

TEST(FrameRate, FiguresOverEachSecond)
{
    FrameRate rate;
    EXPECT_EQ(rate.fps_line(), "FPS: -");
    EXPECT_EQ(rate.load_line(), "Load: -");
    // 25 presents a second, each after 0.64 ms of work: 1.6 % of the time.
    rate.count(0, 0);
    for (int k = 1; k < 25; ++k)
        rate.count(k * 40 * ms, k * 640'000);
    EXPECT_EQ(rate.fps_line(), "FPS: -") << "taken only once a second has passed";
    rate.count(1000 * ms, 16 * ms);
    EXPECT_EQ(rate.fps_line(), "FPS: 25.0");
    EXPECT_EQ(rate.load_line(), "Load: 1.6%");
    // Then 2 presents over 2.5 seconds (a held picture), the process busy for half of them.
    rate.count(1900 * ms, 400 * ms);
    EXPECT_EQ(rate.fps_line(), "FPS: 25.0") << "not a second since the figures were taken";
    rate.count(3500 * ms, 1266 * ms);
    EXPECT_EQ(rate.fps_line(), "FPS: 0.8");
    EXPECT_EQ(rate.load_line(), "Load: 50.0%");
    // A busy second is cut to what the box holds.
    rate.count(4500 * ms, 1266 * ms + 30'000 * ms);
    EXPECT_EQ(rate.load_line(), "Load: 999.9%");
}

// An image of w x h pixels of 4 bytes, every pixel the sentinel; pixel i of
// the palette is 0x100 + i.
struct Image {
    static constexpr std::uint32_t sentinel = 0xDEADBEEF;
    int w, h;
    std::vector<std::uint32_t> pixels;
    Image(int width, int height) : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, sentinel) {}
    PixelImage view() { return PixelImage{reinterpret_cast<std::uint8_t*>(pixels.data()), w * 4, w, h, 4}; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};

std::array<std::uint32_t, 16> palette()
{
    std::array<std::uint32_t, 16> p{};
    for (std::uint32_t i = 0; i < 16; ++i)
        p[i] = 0x100 + i;
    return p;
}

TEST(FrameRate, TheBoxIsDrawnInTheBottomLeftCornerOnlyAndScaledInTallImages)
{
    struct Case {
        int w, h;
        PixelRect box; // what the box covers
        int scale;
    };
    const std::vector<Case> cases = {
        {200, 100, {0, 100 - 22, 98, 22}, 1},
        {1024, 719, {0, 719 - 22, 98, 22}, 1},
        {1024, 720, {0, 720 - 44, 196, 44}, 2},
        {60, 10, {0, 0, 60, 10}, 1}, // smaller than the box: cut to the image
    };
    FrameRate rate;
    rate.count(0, 0);
    rate.count(1000 * ms, 250 * ms);
    ASSERT_EQ(rate.fps_line(), "FPS: 1.0");
    ASSERT_EQ(rate.load_line(), "Load: 25.0%");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Image image(c.w, c.h);
        const PixelRect r = rate.draw(image.view(), palette());
        EXPECT_EQ(r, c.box);
        const int top = c.h - FrameRate::height * c.scale; // the box's top, maybe above the image
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                const std::uint32_t v = image.at(x, y);
                if (!inside) {
                    ASSERT_EQ(v, Image::sentinel) << "drawn outside the box at " << x << ", " << y;
                    continue;
                }
                // Text pixel (tx, ty) of the box; its glyph is that of the
                // line's character at column (tx - 2) / 8.
                const int tx = x / c.scale, ty = (y - top) / c.scale;
                bool ink = false;
                const int line = ty < 12 ? 0 : 1, row = ty - (line == 0 ? 2 : 12), col = (tx - 2) % 8;
                const std::string& text = line == 0 ? rate.fps_line() : rate.load_line();
                const int i = (tx - 2) / 8;
                if (tx >= 2 && row >= 0 && row < 8 && i < static_cast<int>(text.size())) {
                    const Glyph8x8* g = font8x8_glyph(text[static_cast<std::size_t>(i)]);
                    ink = ((*g)[static_cast<std::size_t>(row)] >> (7 - col)) & 1;
                }
                ASSERT_EQ(v, ink ? 0x10Fu : 0x100u) << "at " << x << ", " << y;
            }
    }
}

// With the frame rate shown, every present, one that changed nothing too,
// sends the box, last, drawn over the changes, also those beneath it; the
// picture stays whole around it.
TEST(FrameRate, ThePresenterDrawsTheBoxOverThePictureAtEveryPresent)
{
    Screen s(64, 48); // at factor 2 in 200 x 100: pixels (36, 2) to (164, 98)
    Image image(200, 100);
    Presenter p;
    p.show_frame_rate();
    p.set_palette(palette());
    p.reset(64, 48);
    const PixelRect box{0, 100 - 22, 98, 22};
    const auto is_box = [&](int x, int y) { return x < 98 && y >= 78; };
    const auto box_drawn = [&] {
        for (int y = 78; y < 100; ++y)
            for (int x = 0; x < 98; ++x)
                if (image.at(x, y) != 0x100 && image.at(x, y) != 0x10F)
                    return false;
        return true;
    };
    const auto picture_drawn = [&] {
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool on_screen = x >= 36 && x < 164 && y >= 2 && y < 98;
                const std::uint32_t want = on_screen ? 0x100 + s.at((x - 36) / 2, (y - 2) / 2) : 0x100;
                if (!is_box(x, y) && image.at(x, y) != want)
                    return false;
            }
        return true;
    };

    s.set(1, 1, 4);
    EXPECT_EQ(p.present(s, image.view(), BoxShape::tight), (std::vector<PixelRect>{{0, 0, 200, 100}})) << "drawn whole first";
    EXPECT_TRUE(box_drawn());
    EXPECT_TRUE(picture_drawn());

    EXPECT_EQ(p.present(s, image.view(), BoxShape::tight), (std::vector<PixelRect>{box})) << "nothing changed";

    s.set(40, 10, 9);   // away from the box
    s.set(10, 46, 12);  // beneath it, at image pixels (56, 94) to (58, 96)
    const std::vector<PixelRect> sent = p.present(s, image.view(), BoxShape::joined);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent.back(), box);
    EXPECT_TRUE(box_drawn()) << "a change beneath the box shows through it";
    EXPECT_TRUE(picture_drawn());
    EXPECT_EQ(image.at(36 + 80, 2 + 20), 0x109u);

    // Without it, a present that changed nothing sends nothing.
    Presenter plain;
    plain.set_palette(palette());
    plain.reset(64, 48);
    Image other(200, 100);
    plain.present(s, other.view(), BoxShape::tight);
    EXPECT_TRUE(plain.present(s, other.view(), BoxShape::tight).empty());
    EXPECT_EQ(other.at(56, 94), 0x10Cu);
}

} // namespace
} // namespace fracshow
