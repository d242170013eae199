// What every display shares: key presses as PC codes, the change detection
// between presents, the scaled drawing into a display's pixel memory, and
// the present loop that puts them together.
#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "display/key_codes.h"
#include "display/present.h"
#include "platform/screen.h"

namespace fracshow {
namespace {

// What a press is expected to give: codes, or (typed) its text.
const std::deque<int> typed{-1};

// Checks one press against what it should give.
void expect_codes(const PressedKey& press, const std::deque<int>& expected, const std::string& what)
{
    std::deque<int> keys;
    const bool taken = key_codes(press, keys);
    if (expected == typed) {
        EXPECT_FALSE(taken) << what << " gives text";
        EXPECT_TRUE(keys.empty()) << what;
    } else {
        EXPECT_TRUE(taken) << what << " gives codes";
        EXPECT_EQ(keys, expected) << what;
    }
}

PressedKey with(KeyName key, char mod, char ch = 0, bool num_lock = false)
{
    return PressedKey{.key = key, .ch = ch, .shift = mod == 's', .ctrl = mod == 'c', .alt = mod == 'a', .num_lock = num_lock};
}

// The keys that are not characters, as a PC's BIOS gives them: alone, with
// Shift, with Ctrl, with Alt.
TEST(KeyCodes, NamedKeysGiveTheBiosCodesUnderEachModifier)
{
    struct Case {
        KeyName key;
        const char* name;
        std::deque<int> plain, shift, ctrl, alt;
    };
    const Case cases[] = {
        {KeyName::enter, "Enter", {13}, {13}, {10}, {0, 28}},
        {KeyName::backspace, "Backspace", {8}, {8}, {127}, {0, 14}},
        {KeyName::tab, "Tab", {9}, {0, 15}, {0, 148}, {0, 165}},
        {KeyName::escape, "Escape", {27}, {27}, {27}, {0, 1}},
        {KeyName::up, "Up", {0, 72}, {0, 72}, {0, 141}, {0, 152}},
        {KeyName::down, "Down", {0, 80}, {0, 80}, {0, 145}, {0, 160}},
        {KeyName::left, "Left", {0, 75}, {0, 75}, {0, 115}, {0, 155}},
        {KeyName::right, "Right", {0, 77}, {0, 77}, {0, 116}, {0, 157}},
        {KeyName::home, "Home", {0, 71}, {0, 71}, {0, 119}, {0, 151}},
        {KeyName::end, "End", {0, 79}, {0, 79}, {0, 117}, {0, 159}},
        {KeyName::page_up, "PgUp", {0, 73}, {0, 73}, {0, 132}, {0, 153}},
        {KeyName::page_down, "PgDn", {0, 81}, {0, 81}, {0, 118}, {0, 161}},
        {KeyName::insert, "Ins", {0, 82}, {0, 82}, {0, 146}, {0, 162}},
        {KeyName::del, "Del", {0, 83}, {0, 83}, {0, 147}, {0, 163}},
        {KeyName::f1, "F1", {0, 59}, {0, 84}, {0, 94}, {0, 104}},
        {KeyName::f2, "F2", {0, 60}, {0, 85}, {0, 95}, {0, 105}},
        {KeyName::f3, "F3", {0, 61}, {0, 86}, {0, 96}, {0, 106}},
        {KeyName::f4, "F4", {0, 62}, {0, 87}, {0, 97}, {0, 107}},
        {KeyName::f5, "F5", {0, 63}, {0, 88}, {0, 98}, {0, 108}},
        {KeyName::f6, "F6", {0, 64}, {0, 89}, {0, 99}, {0, 109}},
        {KeyName::f7, "F7", {0, 65}, {0, 90}, {0, 100}, {0, 110}},
        {KeyName::f8, "F8", {0, 66}, {0, 91}, {0, 101}, {0, 111}},
        {KeyName::f9, "F9", {0, 67}, {0, 92}, {0, 102}, {0, 112}},
        {KeyName::f10, "F10", {0, 68}, {0, 93}, {0, 103}, {0, 113}},
        {KeyName::f11, "F11", {0, 133}, {0, 135}, {0, 137}, {0, 139}},
        {KeyName::f12, "F12", {0, 134}, {0, 136}, {0, 138}, {0, 140}},
        {KeyName::kp_enter, "keypad Enter", {13}, {13}, {10}, {0, 166}},
        {KeyName::kp_divide, "keypad /", typed, typed, {0, 149}, {0, 164}},
        {KeyName::kp_multiply, "keypad *", typed, typed, {0, 150}, {0, 55}},
        {KeyName::kp_minus, "keypad -", typed, typed, {0, 142}, {0, 74}},
        {KeyName::kp_plus, "keypad +", typed, typed, {0, 144}, {0, 78}},
        {KeyName::other, "a modifier alone", typed, typed, typed, typed},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        expect_codes(with(c.key, 0), c.plain, name);
        expect_codes(with(c.key, 's'), c.shift, "Shift+" + name);
        expect_codes(with(c.key, 'c'), c.ctrl, "Ctrl+" + name);
        expect_codes(with(c.key, 'a'), c.alt, "Alt+" + name);
        // NumLock changes none of them.
        expect_codes(with(c.key, 0, 0, true), c.plain, name + " with NumLock");
    }
}

// The keypad's digits: the cursor block without NumLock, digits with it,
// Shift turning NumLock round; Ctrl gives its own codes either way, and Alt
// (which composes a character on a PC) nothing.
TEST(KeyCodes, KeypadFollowsNumLockAndShift)
{
    struct Case {
        KeyName key;
        std::deque<int> cursor, ctrl;
    };
    const Case cases[] = {
        {KeyName::kp_0, {0, 82}, {0, 146}}, {KeyName::kp_1, {0, 79}, {0, 117}}, {KeyName::kp_2, {0, 80}, {0, 145}},
        {KeyName::kp_3, {0, 81}, {0, 118}}, {KeyName::kp_4, {0, 75}, {0, 115}}, {KeyName::kp_5, {}, {0, 143}},
        {KeyName::kp_6, {0, 77}, {0, 116}}, {KeyName::kp_7, {0, 71}, {0, 119}}, {KeyName::kp_8, {0, 72}, {0, 141}},
        {KeyName::kp_9, {0, 73}, {0, 132}}, {KeyName::kp_period, {0, 83}, {0, 147}},
    };
    for (const Case& c : cases) {
        const std::string name = "keypad key " + std::to_string(static_cast<int>(c.key) - static_cast<int>(KeyName::kp_0));
        for (const bool num_lock : {false, true}) {
            const std::string state = num_lock ? " with NumLock" : "";
            expect_codes(with(c.key, 0, 0, num_lock), num_lock ? typed : c.cursor, name + state);
            expect_codes(with(c.key, 's', 0, num_lock), num_lock ? c.cursor : typed, "Shift+" + name + state);
            expect_codes(with(c.key, 'c', 0, num_lock), c.ctrl, "Ctrl+" + name + state);
            expect_codes(with(c.key, 'a', 0, num_lock), {}, "Alt+" + name + state);
        }
    }
}

// The main block's character keys: text alone and with Shift; with Ctrl the
// control characters (and nothing where the BIOS has none); with Alt 0 and
// the key's scan code on a US keyboard (the digits from 120).
TEST(KeyCodes, CharacterKeysWithCtrlAndAlt)
{
    struct Case {
        char ch;
        std::deque<int> ctrl, alt;
    };
    std::vector<Case> cases;
    const int alt_letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i)
        cases.push_back({static_cast<char>('a' + i), {i + 1}, {0, alt_letters[i]}});
    const Case others[] = {
        {'1', {}, {0, 120}}, {'2', {0, 3}, {0, 121}}, {'3', {}, {0, 122}}, {'4', {}, {0, 123}},
        {'5', {}, {0, 124}}, {'6', {30}, {0, 125}}, {'7', {}, {0, 126}}, {'8', {}, {0, 127}},
        {'9', {}, {0, 128}}, {'0', {}, {0, 129}}, {'-', {31}, {0, 130}}, {'=', {}, {0, 131}},
        {'[', {27}, {0, 26}}, {']', {29}, {0, 27}}, {';', {}, {0, 39}}, {'\'', {}, {0, 40}},
        {'`', {}, {0, 41}}, {'\\', {28}, {0, 43}}, {',', {}, {0, 51}}, {'.', {}, {0, 52}},
        {'/', {}, {0, 53}}, {' ', {32}, {32}},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    for (const Case& c : cases) {
        const std::string name = std::string("'") + c.ch + "'";
        expect_codes(with(KeyName::character, 0, c.ch), typed, name);
        expect_codes(with(KeyName::character, 's', c.ch), typed, "Shift+" + name);
        expect_codes(with(KeyName::character, 'c', c.ch), c.ctrl, "Ctrl+" + name);
        expect_codes(with(KeyName::character, 'a', c.ch), c.alt, "Alt+" + name);
    }
}

// With several modifiers Alt counts before Ctrl, and Ctrl before Shift.
TEST(KeyCodes, AltBeforeCtrlBeforeShift)
{
    struct Case {
        PressedKey press;
        std::deque<int> codes;
        const char* what;
    };
    const Case cases[] = {
        {{.key = KeyName::character, .ch = 'a', .ctrl = true, .alt = true}, {0, 30}, "Ctrl+Alt+A"},
        {{.key = KeyName::character, .ch = 'a', .shift = true, .alt = true}, {0, 30}, "Shift+Alt+A"},
        {{.key = KeyName::character, .ch = 'a', .shift = true, .ctrl = true}, {1}, "Shift+Ctrl+A"},
        {{.key = KeyName::tab, .shift = true, .alt = true}, {0, 165}, "Shift+Alt+Tab"},
        {{.key = KeyName::f1, .shift = true, .ctrl = true}, {0, 94}, "Shift+Ctrl+F1"},
        {{.key = KeyName::f12, .shift = true, .ctrl = true, .alt = true, .num_lock = true}, {0, 140}, "all on F12"},
        {{.key = KeyName::kp_8, .shift = true, .ctrl = true, .num_lock = true}, {0, 141}, "Shift+Ctrl+keypad 8"},
    };
    for (const Case& c : cases)
        expect_codes(c.press, c.codes, c.what);
}

TEST(KeyCodes, TextGivesItsPrintableCharacters)
{
    std::deque<int> keys{27};
    text_codes("aB ~\x7f\t\xc3\xa9z", keys);
    EXPECT_EQ(keys, (std::deque<int>{27, 'a', 'B', ' ', '~', 'z'}));
}

// Every pixel that differs lies in a box, and the boxes cover nothing outside the screen.
void expect_covered(const std::vector<std::uint8_t>& before, const Screen& s, const std::vector<Box>& boxes)
{
    for (const Box& b : boxes) {
        EXPECT_TRUE(b.x0 >= 0 && b.x0 < b.x1 && b.x1 <= s.width() && b.y0 >= 0 && b.y0 < b.y1 && b.y1 <= s.height())
            << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1;
    }
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            if (before[static_cast<std::size_t>(y * s.width() + x)] == s.at(x, y))
                continue;
            bool in = false;
            for (const Box& b : boxes)
                in = in || (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1);
            EXPECT_TRUE(in) << "changed pixel (" << x << ", " << y << ") in no box";
        }
}

std::vector<std::uint8_t> pixels_of(const Screen& s) { return {s.data(), s.data() + s.width() * s.height()}; }

TEST(ChangeDetector, FindsEveryChangeOnAnySizeAndTakesItOver)
{
    // Sizes that are not multiples of the tile: the last row and column of
    // tiles are partial, and their changes must still be found.
    for (const auto& [w, h] : {std::pair{70, 45}, std::pair{640, 480}, std::pair{1, 1}, std::pair{33, 97}}) {
        Screen s(w, h);
        ChangeDetector d;
        d.reset(w, h);
        EXPECT_TRUE(d.update(s, 16).empty()) << w << "x" << h;
        const std::vector<std::uint8_t> before = pixels_of(s);
        s.set(w - 1, h - 1, 3);
        s.set(0, h - 1, 4);
        s.set(w / 2, 0, 5);
        s.set(w - 1, 0, 6);
        const auto boxes = d.update(s, 16);
        expect_covered(before, s, boxes);
        expect_covered(before, s, d.spans());
        EXPECT_EQ(std::vector<std::uint8_t>(d.shown(), d.shown() + w * h), pixels_of(s)) << w << "x" << h;
        EXPECT_TRUE(d.update(s, 16).empty()) << "a second update with no change, " << w << "x" << h;
    }
}

TEST(ChangeDetector, BoxesAreTight)
{
    Screen s(64, 64);
    ChangeDetector d;
    d.reset(64, 64);
    // One pixel: one box of one pixel.
    s.set(40, 10, 1);
    EXPECT_EQ(d.update(s, 16), (std::vector<Box>{{40, 10, 41, 11}}));
    // A diagonal of three in one tile: grown into one box while the extra pixels cost less than a box.
    s.set(5, 5, 2);
    s.set(6, 6, 2);
    s.set(7, 7, 2);
    EXPECT_EQ(d.update(s, 16), (std::vector<Box>{{5, 5, 8, 8}}));
    // What is drawn is tighter: each row's changed span.
    EXPECT_EQ(d.spans(), (std::vector<Box>{{5, 5, 6, 6}, {6, 6, 7, 7}, {7, 7, 8, 8}}));
    // Far apart in one tile, with boxes cheap: two boxes.
    s.set(0, 0, 2);
    s.set(31, 31, 2);
    EXPECT_EQ(d.update(s, 1), (std::vector<Box>{{0, 0, 1, 1}, {31, 31, 32, 32}}));
    // Across a tile edge: one box per tile.
    s.set(31, 40, 7);
    s.set(32, 40, 7);
    EXPECT_EQ(d.update(s, 16), (std::vector<Box>{{31, 40, 32, 41}, {32, 40, 33, 41}}));
}

TEST(ChangeDetector, TakeAllAndResetSetWhatWasShown)
{
    Screen s(20, 10);
    s.set(3, 4, 9);
    ChangeDetector d;
    d.reset(20, 10);
    d.take_all(s);
    EXPECT_TRUE(d.update(s, 16).empty());
    d.reset(20, 10);
    EXPECT_EQ(d.update(s, 16), (std::vector<Box>{{3, 4, 4, 5}}));
}

TEST(JoinBoxes, JoinsSideBySideWhereItPays)
{
    struct Case {
        const char* what;
        std::vector<Box> boxes;
        int cost;
        std::vector<Box> joined;
    };
    const Case cases[] = {
        {"neighbours in the same rows", {{0, 0, 4, 4}, {6, 0, 10, 4}}, 8, {{0, 0, 10, 4}}},
        {"the gap costs more than a box", {{0, 0, 4, 4}, {6, 0, 10, 4}}, 7, {{0, 0, 4, 4}, {6, 0, 10, 4}}},
        {"rows overlapping in part", {{0, 2, 4, 6}, {40, 4, 44, 8}}, 1000, {{0, 2, 44, 8}}},
        {"one above the other: never", {{0, 0, 4, 4}, {0, 4, 4, 8}}, 1000, {{0, 0, 4, 4}, {0, 4, 4, 8}}},
        {"tile rows apart: never", {{0, 30, 4, 32}, {8, 32, 12, 34}}, 1000, {{0, 30, 4, 32}, {8, 32, 12, 34}}},
        // The boxes at 0 and 40 do not pay alone; the one between them joins
        // one, and what it makes then pays to join the other.
        {"a bridge joins all", {{0, 0, 10, 1}, {40, 0, 50, 1}, {20, 0, 30, 1}}, 10, {{0, 0, 50, 1}}},
        {"nothing", {}, 16, {}},
    };
    for (const Case& c : cases) {
        std::vector<Box> boxes = c.boxes;
        join_boxes(boxes, c.cost);
        EXPECT_EQ(boxes, c.joined) << c.what;
    }
}

TEST(JoinBoxes, KeepsEveryChangeCovered)
{
    // Scattered changes on a screen of partial tiles, at box costs from
    // none to the whole screen: the joined boxes still cover every change.
    const int w = 150, h = 77;
    for (const int cost : {1, 64, 1024, w * h}) {
        Screen s(w, h);
        ChangeDetector d;
        d.reset(w, h);
        std::uint32_t r = 12345;
        for (int i = 0; i < 300; ++i) {
            r = r * 1103515245 + 12345;
            s.set(static_cast<int>(r >> 8) % w, static_cast<int>(r >> 20) % h, static_cast<int>(r % 15) + 1);
        }
        const std::vector<std::uint8_t> before(static_cast<std::size_t>(w * h), 0);
        std::vector<Box> boxes = d.update(s, 16);
        const std::size_t found = boxes.size();
        join_boxes(boxes, cost);
        expect_covered(before, s, boxes);
        EXPECT_LE(boxes.size(), found) << cost;
    }
}

// An image of w x h pixels of 4 bytes (or bytes), filled with 0xEE so that unwritten pixels show.
struct TestImage {
    std::vector<std::uint8_t> memory;
    PixelImage image;
    TestImage(int w, int h, int bytes = 4, int slack = 3) : memory(static_cast<std::size_t>((w * bytes + slack) * h), 0xEE)
    {
        image = PixelImage{memory.data(), w * bytes + slack, w, h, bytes};
    }
    std::uint32_t at(int x, int y) const
    {
        std::uint32_t v = 0;
        for (int i = image.bytes - 1; i >= 0; --i)
            v = v << 8 | memory[static_cast<std::size_t>(y * image.pitch + x * image.bytes + i)];
        return v;
    }
};

PixelPalette test_pixels()
{
    std::array<std::uint32_t, 16> p{};
    for (int i = 0; i < 16; ++i)
        p[static_cast<std::size_t>(i)] = 0x10203 * static_cast<std::uint32_t>(i) + 0x50;
    return p;
}

TEST(ScaledDrawing, PlacementIsTheLargestWholeFactorCentred)
{
    struct Case {
        int W, H, w, h;
        Placement want;
    };
    const Case cases[] = {
        {640, 480, 1280, 960, {2, 0, 0}},   {640, 480, 1400, 1100, {2, 60, 70}}, {640, 480, 1000, 900, {1, 180, 210}},
        {640, 480, 640, 480, {1, 0, 0}},    {1920, 1080, 1920, 1080, {1, 0, 0}}, {100, 50, 1000, 1000, {10, 0, 250}},
        // Larger than the image: shrunk to fit, the aspect kept, centred (a
        // settings dialog's preview, a window smaller than the screen).
        {640, 480, 320, 200, {1, 27, 0, 266, 200, 640, 480}},
        {640, 480, 695, 390, {1, 87, 0, 520, 390, 640, 480}},
        {640, 480, 320, 240, {1, 0, 0, 320, 240, 640, 480}},
        {1920, 1080, 640, 480, {1, 0, 60, 640, 360, 1920, 1080}},
    };
    for (const Case& c : cases) {
        const Placement p = Placement::centred(c.W, c.H, c.w, c.h);
        EXPECT_EQ((std::array{p.factor, p.x, p.y, p.shrunk_w, p.shrunk_h, p.screen_w, p.screen_h}),
                  (std::array{c.want.factor, c.want.x, c.want.y, c.want.shrunk_w, c.want.shrunk_h, c.want.screen_w,
                              c.want.screen_h}))
            << c.W << "x" << c.H << " in " << c.w << "x" << c.h;
    }
}

TEST(ScaledDrawing, DrawsEachScreenPixelAsABlockAndNothingElse)
{
    // A 5 x 3 screen in a 13 x 8 image: factor 2, at (1, 1).
    Screen s(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            s.set(x, y, x + 5 * y);
    const auto pixel = test_pixels();
    for (const int bytes : {1, 2, 3, 4}) {
        TestImage t(13, 8, bytes);
        const Placement at = Placement::centred(5, 3, 13, 8);
        ASSERT_EQ(at.factor, 2);
        const Box box{1, 1, 4, 3};
        draw_box(t.image, at, s.data(), 5, box, pixel);
        const std::uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
        const std::uint32_t untouched = 0xEEEEEEEEu & mask;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 13; ++x) {
                const int sx = (x - at.x) / 2, sy = (y - at.y) / 2;
                const bool inside = x >= at.x && y >= at.y && sx >= box.x0 && sx < box.x1 && sy >= box.y0 && sy < box.y1;
                const std::uint32_t want = inside ? pixel[static_cast<std::size_t>(s.at(sx, sy))] & mask : untouched;
                EXPECT_EQ(t.at(x, y), want) << bytes << " bytes, (" << x << ", " << y << ")";
            }
        const PixelRect d = destination(t.image, at, box);
        EXPECT_EQ((std::array{d.x, d.y, d.w, d.h}), (std::array{3, 3, 6, 4})) << bytes << " bytes";
    }
}

TEST(ScaledDrawing, AScreenLargerThanTheImageIsShrunkToFitIt)
{
    // 8 x 8 screen, 5 x 3 image: shrunk to 3 x 3 at (1, 0), each pixel the
    // first lit screen pixel of its block (from (x * 8 / 3, y * 8 / 3)),
    // which for this screen is the block's first; nothing drawn beside it.
    Screen s(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            s.set(x, y, 1 + ((x + 2 * y) % 15));
    const auto pixel = test_pixels();
    TestImage t(5, 3, 4, 0);
    const Placement at = Placement::centred(8, 8, 5, 3);
    draw_box(t.image, at, s.data(), 8, Box{0, 0, 8, 8}, pixel);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x < 4;
            EXPECT_EQ(t.at(x, y), inside ? pixel[static_cast<std::size_t>(s.at((x - 1) * 8 / 3, y * 8 / 3))] : 0xEEEEEEEEu)
                << x << "," << y;
        }
    // A box of screen pixels: the image pixels whose blocks hold them.
    const PixelRect one = destination(t.image, at, Box{5, 5, 6, 6});
    EXPECT_EQ((std::array{one.x, one.y, one.w, one.h}), (std::array{3, 2, 1, 1}));
    const PixelRect last = destination(t.image, at, Box{7, 0, 8, 8});
    EXPECT_EQ((std::array{last.x, last.y, last.w, last.h}), (std::array{3, 0, 1, 3}));
    // A lit pixel anywhere in a block shows, the background around it.
    Screen dark(8, 8);
    dark.set(7, 7, 9);
    TestImage u(5, 3, 4, 0);
    draw_box(u.image, at, dark.data(), 8, Box{0, 0, 8, 8}, pixel);
    EXPECT_EQ(u.at(3, 2), pixel[9]);
    EXPECT_EQ(u.at(2, 2), pixel[0]);
    fill_image(t.image, 0x01020304);
    EXPECT_EQ(t.at(4, 2), 0x01020304u);
}

// What a redraw shows at image pixel (x, y): the screen placed at at, index 0 around it.
std::uint32_t drawn_whole(const Screen& s, const Placement& at, const PixelPalette& pixel, int x, int y)
{
    const int dx = x - at.x, dy = y - at.y;
    if (at.shrunk_w != 0) { // the first lit pixel of the block
        if (dx < 0 || dy < 0 || dx >= at.shrunk_w || dy >= at.shrunk_h)
            return pixel[0];
        for (int sy = dy * s.height() / at.shrunk_h; sy < (dy + 1) * s.height() / at.shrunk_h; ++sy)
            for (int sx = dx * s.width() / at.shrunk_w; sx < (dx + 1) * s.width() / at.shrunk_w; ++sx)
                if (s.at(sx, sy) != 0)
                    return pixel[static_cast<std::size_t>(s.at(sx, sy))];
        return pixel[0];
    }
    const int sx = dx / at.factor, sy = dy / at.factor;
    const bool on = dx >= 0 && dy >= 0 && sx < s.width() && sy < s.height();
    return pixel[static_cast<std::size_t>(on ? s.at(sx, sy) : 0)];
}

int sent_count(const std::vector<PixelRect>& rects, int x, int y)
{
    int n = 0;
    for (const PixelRect& r : rects)
        n += x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
    return n;
}

// Changes of several kinds, one a round: none, scattered points, a line
// across tiles, a block, and a whole new screen.
void change(Screen& s, int round, std::uint32_t& r)
{
    const int w = s.width(), h = s.height();
    const auto next = [&r] { return r = r * 1103515245 + 12345; };
    switch (round) {
    case 0: break;
    case 1:
        for (int i = 0; i < 20; ++i)
            s.set(static_cast<int>(next() >> 8) % w, static_cast<int>(next() >> 8) % h, static_cast<int>(next() % 15) + 1);
        break;
    case 2:
        for (int x = 0; x < w; ++x)
            s.set(x, h / 2, 9);
        break;
    case 3:
        for (int y = h / 4; y < h / 2; ++y)
            for (int x = w / 3; x < w; ++x)
                s.set(x, y, 14);
        break;
    default:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                s.set(x, y, static_cast<int>(next() >> 16) & 15);
        break;
    }
}

TEST(Presenter, EachPresentSendsWhatItDrewAndLeavesTheWholePicture)
{
    // After every present the image is what a redraw of the screen would
    // draw, and every image pixel that the present changed lies in a box it
    // hands back: in exactly one where the boxes are tight or bands (a
    // joined box may overlap another).  A present with nothing changed
    // hands back nothing.
    struct Case {
        int W, H, w, h, bytes;
    };
    const Case cases[] = {
        {70, 45, 70, 45, 4},   // factor 1, the image the screen's size (the page)
        {70, 45, 150, 100, 3}, // factor 2, centred with a border
        {70, 45, 50, 40, 2},   // a screen larger than its image, shrunk to it
        {33, 97, 100, 300, 1}, // factor 3, partial tiles both ways
        {100, 70, 320, 230, 4}, // factor 3, a border of 10
    };
    const PixelPalette pixel = test_pixels();
    for (const Case& c : cases)
        for (const BoxShape shape : {BoxShape::tight, BoxShape::joined, BoxShape::bands}) {
            const auto what = ::testing::Message() << c.W << "x" << c.H << " in " << c.w << "x" << c.h << " at " << c.bytes
                                                   << " bytes, shape " << static_cast<int>(shape);
            const std::uint32_t mask = c.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * c.bytes)) - 1;
            const Placement at = Placement::centred(c.W, c.H, c.w, c.h);
            Screen s(c.W, c.H);
            TestImage t(c.w, c.h, c.bytes);
            Presenter p;
            p.set_palette(pixel);
            p.reset(c.W, c.H);
            s.set(c.W / 2, c.H / 2, 5);
            // The first present draws the image whole and sends it as one box.
            EXPECT_EQ(p.present(s, t.image, shape), (std::vector<PixelRect>{{0, 0, c.w, c.h}})) << what;
            std::uint32_t r = 99;
            for (int round = 0; round < 6; ++round) {
                change(s, round, r);
                TestImage was = t;
                was.image.pixels = was.memory.data();
                const std::vector<PixelRect> sent = p.present(s, t.image, shape);
                if (round == 0) {
                    EXPECT_TRUE(sent.empty()) << what;
                }
                for (const PixelRect& b : sent)
                    EXPECT_TRUE(b.w > 0 && b.h > 0 && b.x >= 0 && b.y >= 0 && b.x + b.w <= c.w && b.y + b.h <= c.h)
                        << what << " box " << b.x << "," << b.y << " " << b.w << "x" << b.h;
                int wrong = 0, unsent = 0, twice = 0;
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x) {
                        wrong += t.at(x, y) != (drawn_whole(s, at, pixel, x, y) & mask);
                        if (t.at(x, y) == was.at(x, y))
                            continue;
                        const int n = sent_count(sent, x, y);
                        unsent += n == 0;
                        twice += n > 1;
                    }
                EXPECT_EQ(wrong, 0) << what << ", round " << round << ": pixels not as a redraw shows them";
                EXPECT_EQ(unsent, 0) << what << ", round " << round << ": changed pixels in no box";
                if (shape != BoxShape::joined) {
                    EXPECT_EQ(twice, 0) << what << ", round " << round << ": changed pixels sent twice";
                }
            }
        }
}

TEST(Presenter, TheBoxesOfEachShape)
{
    // At factor 2 with a border of 3, screen pixel (x, y) shows at image
    // (3 + 2x, 3 + 2y).  A short diagonal and a point in its first row,
    // tiles apart; one more point in that tile row but other rows; one in the
    // next tile row.
    const auto at = [](int x, int y, int w = 1, int h = 1) { return PixelRect{3 + 2 * x, 3 + 2 * y, 2 * w, 2 * h}; };
    struct Case {
        BoxShape shape;
        std::vector<PixelRect> sent;
    };
    const Case cases[] = {
        // The diagonal grown into one box (a box costs 128 pixels at factor 2).
        {BoxShape::tight, {at(1, 2, 2, 2), at(60, 20), at(100, 2), at(40, 33)}},
        // Side by side where they share rows, at the cost of a joined box
        // at factor 2 (1024 pixels); never rows apart, nor across tile rows.
        {BoxShape::joined, {at(60, 20), at(1, 2, 100, 2), at(40, 33)}},
        // The box around each tile row's changes.
        {BoxShape::bands, {at(1, 2, 100, 19), at(40, 33)}},
    };
    for (const Case& c : cases) {
        Screen s(128, 64);
        TestImage t(2 * 128 + 6, 2 * 64 + 6);
        Presenter p;
        p.reset(128, 64);
        p.present(s, t.image, c.shape);
        s.set(1, 2, 3);
        s.set(2, 3, 3);
        s.set(100, 2, 4);
        s.set(60, 20, 6);
        s.set(40, 33, 5);
        EXPECT_EQ(p.present(s, t.image, c.shape), c.sent) << static_cast<int>(c.shape);
    }
}

TEST(Presenter, RedrawsWholeFromWhatWasShownWhenTheImageOrItsColoursChange)
{
    const PixelPalette pixel = test_pixels();
    Screen s(20, 10);
    s.set(3, 4, 9);
    TestImage t(40, 20);
    Presenter p;
    p.set_palette(pixel);
    p.reset(20, 10);
    p.present(s, t.image, BoxShape::tight);
    const std::vector<PixelRect> whole{{0, 0, 40, 20}};
    // A redraw shows what was last presented, not the screen since (a held
    // screen survives an expose without the screen).
    s.set(3, 4, 2);
    std::fill(t.memory.begin(), t.memory.end(), 0xEE);
    EXPECT_EQ(p.redraw(t.image), whole);
    EXPECT_EQ(t.at(6, 8), pixel[9]);
    EXPECT_EQ(t.at(0, 0), pixel[0]);
    EXPECT_FALSE(p.redraw_needed());
    // The change since then is the next present's.
    EXPECT_EQ(p.present(s, t.image, BoxShape::tight), (std::vector<PixelRect>{{6, 8, 2, 2}}));
    EXPECT_EQ(t.at(7, 9), pixel[2]);

    // Each of these draws the next present whole: an expose, new colours, an
    // image of another size (placed afresh), a screen of another size.
    p.need_redraw();
    EXPECT_TRUE(p.redraw_needed());
    EXPECT_EQ(p.present(s, t.image, BoxShape::tight), whole);
    PixelPalette other = pixel;
    other[2] = 0xABCDEF;
    p.set_palette(other);
    EXPECT_EQ(p.present(s, t.image, BoxShape::tight), whole);
    EXPECT_EQ(t.at(6, 8), 0xABCDEFu);
    TestImage larger(65, 35);
    EXPECT_EQ(p.present(s, larger.image, BoxShape::tight), (std::vector<PixelRect>{{0, 0, 65, 35}}));
    EXPECT_EQ(p.placement().factor, 3);
    EXPECT_EQ(larger.at(2 + 3 * 3, 2 + 3 * 4), 0xABCDEFu);
    EXPECT_EQ(p.present(s, larger.image, BoxShape::tight), std::vector<PixelRect>{});
    s.reset(10, 5);
    p.reset(10, 5);
    EXPECT_EQ(p.present(s, larger.image, BoxShape::tight), (std::vector<PixelRect>{{0, 0, 65, 35}}));
    EXPECT_EQ(p.placement().factor, 6);
}

TEST(Palette, ExpandsEachIndexsColourOrNothingWhenOneCannotBeHad)
{
    int asked = 0;
    const auto pixel = expand_palette([&asked](Rgb c) {
        ++asked;
        return std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    });
    ASSERT_TRUE(pixel.has_value());
    EXPECT_EQ(asked, 16);
    for (int i = 0; i < 16; ++i) {
        const Rgb c = index_rgb(i);
        EXPECT_EQ((*pixel)[static_cast<std::size_t>(i)], std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b) << i;
    }
    EXPECT_EQ((*pixel)[0], 0u);
    EXPECT_EQ((*pixel)[15], 0xFFFFFFu);
    // A colour map that is full after five colours.
    int allocated = 0;
    const auto none = expand_palette([&allocated](Rgb) -> std::optional<std::uint32_t> {
        if (allocated == 5)
            return std::nullopt;
        return allocated++;
    });
    EXPECT_FALSE(none.has_value());
}

} // namespace
} // namespace fracshow
