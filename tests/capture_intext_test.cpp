// Typing a line on the graphics screen, forcing an extension, and the
// scripted keys behind them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "capture/savecpcx.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "tests/headless.h"

namespace fracshow {
namespace {


TEST(CaptureIntext, KeyTable)
{
    struct Case {
        const char* what;
        std::string keys;
        int len;
        std::string line;
        int next; // the key left for the next read (13 once the script is out)
    };
    const std::string eighty(80, 'x');
    const Case cases[] = {
        {"Enter ends", "abc\rZ", 81, "abc", 'Z'},
        {"Tab ends like Enter", "abc\tZ", 81, "abc", 'Z'},
        {"line feed ends", "a\nZ", 81, "a", 'Z'},
        {"vertical tab ends", "a\vZ", 81, "a", 'Z'},
        {"form feed ends", "a\fZ", 81, "a", 'Z'},
        {"Enter at once leaves it empty", "\rZ", 81, "", 'Z'},
        {"Escape and other control codes change nothing", "a\x1b\x01\x07\x0e\x1f\x7f\x80\xff" "b\rZ", 81, "ab", 'Z'},
        {"an extended key is swallowed whole", std::string("a\0Kb\0;\rZ", 8), 81, "ab", 'Z'},
        {"an extended key whose second code is Enter", std::string("a\0\rb\rZ", 6), 81, "ab", 'Z'},
        {"the blank is text", " a b\rZ", 81, " a b", 'Z'},
        {"backspace with nothing stored does nothing", "\b\bab\b\b\bc\rZ", 81, "c", 'Z'},
        {"the 80th character ends input at once", eighty + "Z", 81, eighty, 'Z'},
        {"a short buffer ends input sooner", "abcdZ", 4, "abc", 'd'},
        {"a buffer of one reads nothing", "aZ", 1, "", 'a'},
        {"the script running out ends input", "ab", 81, "ab", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = open_headless(c.keys);
        std::vector<char> line(static_cast<std::size_t>(c.len), '#');
        intext(line.data(), c.len);
        EXPECT_EQ(std::string(line.data()), c.line);
        for (std::size_t i = c.line.size(); i < line.size(); ++i)
            ASSERT_EQ(line[i], '\0') << i;
        EXPECT_EQ(getch(), c.next);
    }
}

TEST(CaptureIntext, BackspacePaintsOverInColourZeroAndGoesOnInColour15)
{
    auto p = open_headless("ab\bc\r");
    Screen& s = p->screen();
    s.fill(0, 0, Screen::default_width - 1, Screen::default_height - 1, 2);
    setviewport(40, 30, 300, 60, 0);
    moveto(16, 4);
    setcolor(5);
    char line[81];
    intext(line, 81);
    EXPECT_STREQ(line, "ac");
    EXPECT_EQ(getx(), 32);
    EXPECT_EQ(gety(), 4);
    EXPECT_EQ(getcolor(), 15);
    const auto ink = [](char ch, int col, int row) { return ((*font8x8_glyph(ch))[row] & (0x80 >> col)) != 0; };
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            // a in the colour of the call; b's ink in colour 0; c over it in 15.
            EXPECT_EQ(s.at(56 + col, 34 + row), ink('a', col, row) ? 5 : 2) << "a " << col << "," << row;
            const int second = ink('c', col, row) ? 15 : ink('b', col, row) ? 0 : 2;
            EXPECT_EQ(s.at(64 + col, 34 + row), second) << "c " << col << "," << row;
        }
}

TEST(CaptureIntext, EchoKeepsTheColourOfTheCallWithoutBackspace)
{
    auto p = open_headless("\b" "a\r"); // a backspace with nothing stored changes no colour
    setcolor(3);
    char line[81];
    intext(line, 81);
    EXPECT_EQ(getcolor(), 3);
    int in_colour_3 = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            in_colour_3 += p->screen().at(x, y) == 3;
    EXPECT_GT(in_colour_3, 0);
}

// Random keys into a heap buffer of exactly len bytes: under the sanitizer
// build any write past it fails the run.
TEST(CaptureIntext, RandomKeysStayInsideTheBuffer)
{
    std::mt19937 gen(20240601);
    for (int round = 0; round < 400; ++round) {
        const int len = 1 + static_cast<int>(gen() % 90);
        std::string keys;
        const int n = static_cast<int>(gen() % 200);
        for (int i = 0; i < n; ++i) {
            const unsigned r = gen() % 100;
            if (r < 60)
                keys += static_cast<char>(32 + gen() % 95);
            else if (r < 80)
                keys += '\b';
            else if (r < 85)
                keys += '\0';
            else if (r < 87)
                keys += static_cast<char>(9 + gen() % 5);
            else
                keys += static_cast<char>(gen() % 256);
        }
        auto p = open_headless(keys);
        moveto(static_cast<int>(gen() % 640), static_cast<int>(gen() % 480));
        const auto line = std::make_unique<char[]>(static_cast<std::size_t>(len));
        intext(line.get(), len);
        const std::size_t stored = strnlen(line.get(), static_cast<std::size_t>(len));
        ASSERT_LT(stored, static_cast<std::size_t>(len)) << "round " << round;
        for (std::size_t i = 0; i < stored; ++i)
            ASSERT_TRUE(line[i] >= 32 && line[i] <= 126) << "round " << round;
        for (std::size_t i = stored; i < static_cast<std::size_t>(len); ++i)
            ASSERT_EQ(line[i], '\0') << "round " << round;
    }
}

TEST(CaptureFixext, Table)
{
    struct Case {
        const char* name;
        const char* fixed;
    };
    const Case cases[] = {
        {"picture", "picture.pcx"}, {"pic.bmp", "pic.pcx"}, {"a.b.c", "a.pcx"},
        {"name.", "name.pcx"},      {"", ".pcx"},           {"dir.x\\pic", "dir.pcx"},
        {".hidden", ".pcx"},
        // Only the file's name counts, not its folders'.
        {"sub.d/pic", "sub.d/pic.pcx"}, {"./pic", "./pic.pcx"},   {"../a.b/c.d.e", "../a.b/c.pcx"},
        {"/tmp/x.y/", "/tmp/x.y/.pcx"}, {"a.b/.hidden", "a.b/.pcx"}, {"a.b/c.", "a.b/c.pcx"},
    };
    for (const Case& c : cases) {
        char name[32] = {};
        std::strcpy(name, c.name);
        fixext(name, "pcx");
        EXPECT_STREQ(name, c.fixed) << c.name;
    }
}

// A key made waiting by --key-after is taken by the read; the next one
// waits as many polls again.  The code read comes from the script.
TEST(CaptureKeys, ReadingTheKeyAfterKeyArmsTheNextOne)
{
    auto p = open_headless("s", 5);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(kbhit(), 0) << "round " << round << " poll " << i;
        EXPECT_NE(kbhit(), 0) << "round " << round;
        EXPECT_NE(kbhit(), 0) << "round " << round << ": the key stays until read";
        EXPECT_EQ(getch(), round == 0 ? 's' : 13);
    }
    // Reads without a waiting key do not push the next one back.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(kbhit(), 0);
    getch();
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(kbhit(), 0);
    EXPECT_NE(kbhit(), 0);
}

} // namespace
} // namespace fracshow
