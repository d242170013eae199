// The text, viewport, palette and image operations the picture capture uses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/graphics.h"
#include "platform/platform.h"
#include "tests/headless.h"

namespace fracshow {
namespace {


bool ink(int code, int col, int row) { return ((*font8x8_glyph(code))[row] & (0x80 >> col)) != 0; }

TEST(CaptureFont, EveryPrintableCodeHasItsOwnGlyph)
{
    std::set<Glyph8x8> seen;
    for (int code = 32; code <= 126; ++code) {
        const Glyph8x8* g = font8x8_glyph(code);
        ASSERT_NE(g, nullptr) << code;
        const bool blank = *g == Glyph8x8{};
        EXPECT_EQ(blank, code == ' ') << "code " << code;
        EXPECT_TRUE(seen.insert(*g).second) << "code " << code << " looks like an earlier one";
    }
    for (int code : {0, 8, 31, 127, 128, 255})
        EXPECT_EQ(font8x8_glyph(code), nullptr) << code;
    // Bit 7 is the left column and row 0 the top: L has its stem left, its foot at the bottom.
    EXPECT_TRUE(ink('L', 1, 0));
    EXPECT_FALSE(ink('L', 5, 0));
    EXPECT_TRUE(ink('L', 5, 6));
}

TEST(CaptureText, OuttextDrawsInkOnlyAtTheViewportPositionAndAdvances)
{
    auto p = open_headless();
    Screen& s = p->screen();
    s.fill(0, 0, Screen::default_width - 1, Screen::default_height - 1, 2);
    setviewport(100, 200, 300, 250, 0);
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    moveto(10, 5);
    setcolor(9);
    outtext("Ag");
    EXPECT_EQ(getx(), 26);
    EXPECT_EQ(gety(), 5);
    EXPECT_EQ(textwidth("Ag"), 16);
    EXPECT_EQ(textwidth("x"), 8);
    EXPECT_EQ(textheight("x"), 8);
    for (int i = 0; i < 2; ++i)
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
                const int expected = ink("Ag"[i], col, row) ? 9 : 2;
                ASSERT_EQ(s.at(110 + 8 * i + col, 205 + row), expected) << i << " " << col << "," << row;
            }
    // Nothing drawn outside the two cells.
    int changed = 0;
    for (int y = 0; y < Screen::default_height; ++y)
        for (int x = 0; x < Screen::default_width; ++x)
            changed += s.at(x, y) != 2;
    int inked = 0;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            inked += ink('A', col, row) + ink('g', col, row);
    EXPECT_EQ(changed, inked);
}

TEST(CaptureText, ClearviewportClearsOnlyTheViewportAndHomesThePosition)
{
    auto p = open_headless();
    Screen& s = p->screen();
    s.fill(0, 0, Screen::default_width - 1, Screen::default_height - 1, 3);
    setviewport(10, 20, 30, 40, 0);
    moveto(7, 9);
    clearviewport();
    EXPECT_EQ(getx(), 0);
    EXPECT_EQ(gety(), 0);
    for (int y = 15; y <= 45; ++y)
        for (int x = 5; x <= 35; ++x) {
            const bool inside = x >= 10 && x <= 30 && y >= 20 && y <= 40;
            ASSERT_EQ(s.at(x, y), inside ? 0 : 3) << x << "," << y;
        }
    // Without clipping a viewport's drawing reaches past its edges.
    putpixel(-3, 30, 5);
    EXPECT_EQ(s.at(7, 50), 5);
}

TEST(CaptureImage, PaletteIsTheDefaultOne)
{
    palettetype pal{};
    getpalette(&pal);
    EXPECT_EQ(pal.size, 16);
    const std::array<int, 16> expected = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pal.colors[i], expected[i]) << i;
}

TEST(CaptureImage, ImagesizeTable)
{
    struct Case {
        int l, t, r, b;
        unsigned bytes;
    };
    const Case cases[] = {
        {0, 1, 639, 32, 10246},     // one band of 32 full rows
        {0, 0, 7, 0, 10},           // one byte per plane
        {0, 0, 8, 0, 14},           // a ninth pixel takes a second byte
        {5, 5, 5, 5, 10},           // a single pixel
        {0, 0, 639, 203, 65286},    // the largest full-width box below 65536
        {0, 0, 639, 204, 0xFFFF},   // 65606 bytes: too large to state
        {0, 0, 639, 479, 0xFFFF},   // the whole screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(imagesize(c.l, c.t, c.r, c.b), c.bytes) << c.l << "," << c.t << "," << c.r << "," << c.b;
}

TEST(CaptureImage, GetimageLayoutOfASmallBox)
{
    auto p = open_headless();
    // Ten columns by two rows, in viewport coordinates: the second plane byte
    // of each row holds two pixels and six bits past the edge.
    setviewport(100, 50, 200, 80, 0);
    const int row0[10] = {1, 2, 4, 8, 15, 0, 0, 0, 9, 6};
    for (int x = 0; x < 10; ++x) {
        putpixel(3 + x, 4, row0[x]);
        putpixel(3 + x, 5, 15);
    }
    putpixel(13, 4, 15); // just past the box: must not show
    putpixel(2, 5, 15);
    std::vector<std::uint8_t> buf(imagesize(3, 4, 12, 5), 0xAA);
    ASSERT_EQ(buf.size(), 22u);
    getimage(3, 4, 12, 5, buf.data());
    const std::vector<std::uint8_t> expected = {
        0x09, 0x00, 0x01, 0x00,                         // w - 1, h - 1
        0x18, 0x80, 0x28, 0x40, 0x48, 0x40, 0x88, 0x80, // row 0: planes 3, 2, 1, 0
        0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, // row 1: all colour 15
        0xAA, 0xAA,                                     // the spare bytes stay untouched
    };
    EXPECT_EQ(buf, expected);
}

TEST(CaptureImage, GetimageOfABoxTooLargeToSizeWritesNothing)
{
    auto p = open_headless();
    std::vector<std::uint8_t> buf(0xFFFF, 0xAA);
    getimage(0, 0, 639, 479, buf.data());
    EXPECT_EQ(buf, std::vector<std::uint8_t>(0xFFFF, 0xAA));
}

} // namespace
} // namespace fracshow
