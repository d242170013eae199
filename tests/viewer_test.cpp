// The picture viewer, headless: key sequences read where the shows stop
// (--key-after's key, then the scripted codes) and the pictures they lead
// to; a picture stopped and drawn on ends as the picture drawn whole; the
// platform's pieces under it (skipped polls, the clock stopped and going on).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/pictures.h"
#include "core/rotation.h"
#include "core/rotation.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "shows/table.h"
#include "tests/headless.h"

namespace fracshow {
namespace {

using namespace std::string_literals;

TEST(Viewer, WhatEachKeyDoes)
{
    struct Case {
        int code, extended;
        ViewerKey does;
    };
    const Case cases[] = {
        {0, 77, ViewerKey::next},     {0, 81, ViewerKey::next},     {0, 75, ViewerKey::previous},
        {0, 73, ViewerKey::previous}, {' ', 0, ViewerKey::pause},   {'s', 0, ViewerKey::save},
        {'S', 0, ViewerKey::save},    {'f', 0, ViewerKey::fullscreen}, {'F', 0, ViewerKey::fullscreen},
        {27, 0, ViewerKey::quit},     {'q', 0, ViewerKey::quit},    {'Q', 0, ViewerKey::quit},
        // Q is 81 as Page Down's second code is: only the extended one moves.
        {0, 72, ViewerKey::none},     {0, 80, ViewerKey::none},     {0, 27, ViewerKey::none},
        {13, 0, ViewerKey::none},     {'M', 0, ViewerKey::none},    {'K', 0, ViewerKey::none},
        {'x', 0, ViewerKey::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(viewer_key(c.code, c.extended), c.does) << c.code << "," << c.extended;
}

// What a headless viewer run shows: every picture as it is shown ("NAME 2/3"),
// the screen's hash each time a turn ends, and what s saved.
struct Viewed {
    std::vector<std::string> views;
    std::vector<int> codes;           // each turn's last stop code
    std::vector<std::string> hashes;  // the screen as each turn ended
    std::vector<std::string> saves;   // "NAME hash"
};

Viewed view(Platform& platform, const std::vector<Picture>& list, const std::vector<std::string>& shows = {})
{
    platform.install();
    Viewed v;
    RotationHooks hooks;
    hooks.browse = true;
    hooks.pictures = list;
    hooks.shows = shows;
    hooks.viewing = [&](const Picture& p, std::size_t place, std::size_t count) {
        v.views.push_back(picture_name(p) + " " + std::to_string(place) + "/" + std::to_string(count));
    };
    hooks.after_turn = [&](long turn, int, char bd) {
        v.codes.push_back(bd);
        v.hashes.push_back(screen_hash(platform.screen()));
        return turn >= 40; // a runaway sequence ends here
    };
    hooks.save = [&](const std::string& name) { v.saves.push_back(name + " " + screen_hash(platform.screen())); };
    EXPECT_TRUE(browse(hooks));
    return v;
}

PlatformConfig scripted(std::optional<std::int64_t> key_after, const std::string& keys)
{
    PlatformConfig c = headless_config(1000, 1, key_after);
    c.keys = keys;
    return c;
}

// The screen of p drawn by name, whole or stopped after polls polls.
std::string drawn(const Picture& p, std::optional<std::int64_t> polls = {})
{
    Platform platform(headless_config(0, 1, polls ? std::optional<std::int64_t>(*polls - 1) : std::nullopt));
    platform.install();
    int d = 0, m = 2;
    initgraph(&d, &m, "");
    set_up_picture(platform, p);
    show_table[static_cast<std::size_t>(p.show)].run(0);
    return screen_hash(platform.screen());
}

const Picture A{0, 56529}, B{1, 17}, C{2, 1000};
const std::string a = "ofrac-56529", b = "leafauto-00017", c = "zap_auto-01000";
constexpr std::int64_t every = 30000; // polls between the keys

TEST(Viewer, KeySequencesAndThePicturesTheyLeadTo)
{
    struct Case {
        const char* what;
        std::optional<std::int64_t> key_after;
        std::string keys;
        std::vector<std::string> views;
        std::vector<int> codes;
    };
    const std::vector<Case> cases = {
        {"no key: each picture whole, then the next, and the end after the last", std::nullopt, "",
         {a + " 1/3", b + " 2/3", c + " 3/3"}, {0, 0, 0}},
        {"-> and Page Down go on; q quits", every, "\0M\0Qq"s, {a + " 1/3", b + " 2/3", c + " 3/3"}, {27, 27, 27}},
        {"<- goes back, Page Up too", every, "\0M\0M\0K\0IQ"s,
         {a + " 1/3", b + " 2/3", c + " 3/3", b + " 2/3", a + " 1/3"}, {27, 27, 27, 27, 27}},
        {"<- at the first picture, and other keys, change nothing", every, "\0Kx\0H\0M\x1b"s,
         {a + " 1/3", b + " 2/3"}, {27, 27}},
        {"-> past the last ends, as after its stay", every, "\0M\0M\0M"s, {a + " 1/3", b + " 2/3", c + " 3/3"},
         {27, 27, 27}},
        {"-> after going back goes forward through the pictures seen", every, "\0M\0K\0M\0Mq"s,
         {a + " 1/3", b + " 2/3", a + " 1/3", b + " 2/3", c + " 3/3"}, {27, 27, 27, 27, 27}},
        {"a hold takes keys that leave the picture", every, " x\0Mq"s, {a + " 1/3", b + " 2/3"}, {27, 27}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Platform platform(scripted(k.key_after, k.keys));
        const Viewed v = view(platform, {A, B, C});
        EXPECT_EQ(v.views, k.views);
        EXPECT_EQ(v.codes, k.codes);
        EXPECT_TRUE(v.saves.empty());
    }
}

TEST(Viewer, APictureDrawnOnAfterAStopIsThePictureDrawnWhole)
{
    // Stopped every 20000 polls: held and resumed, saved, held with full
    // screen in the hold, a key that does nothing, held with no more keys to
    // end the hold; after the script Enter, which does nothing either, until
    // the picture is whole.  Then it stays (no time headless) and the list
    // ends.
    constexpr std::int64_t often = 20000;
    Platform platform(scripted(often, "  s f x "));
    const Viewed v = view(platform, {A});
    EXPECT_EQ(v.views, std::vector<std::string>{a + " 1/1"});
    EXPECT_EQ(v.codes, std::vector<int>{0});
    ASSERT_EQ(v.hashes.size(), 1u);
    EXPECT_EQ(v.hashes[0], drawn(A));
    // s came at the second stop, after the hold: the picture as drawn
    // through twice 20000 polls and one.
    EXPECT_EQ(v.saves, std::vector<std::string>{a + " " + drawn(A, 2 * often + 1)});
}

TEST(Viewer, TheRotationsPicturesAreSeenAgainByName)
{
    Platform platform(scripted(every, "\0M\0M\0K\0K\0M\0M\0Mq"s));
    const Viewed v = view(platform, {});
    ASSERT_EQ(v.views.size(), 8u);
    // Three new pictures, back twice, then forward through those seen to a
    // fourth new one.
    const auto name = [&](std::size_t i) { return v.views[i].substr(0, v.views[i].find(' ')); };
    const auto place = [&](std::size_t i) { return v.views[i].substr(v.views[i].find(' ') + 1); };
    const std::vector<std::string> places = {"1/1", "2/2", "3/3", "2/3", "1/3", "2/3", "3/3", "4/4"};
    for (std::size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(place(i), places[i]) << i;
    EXPECT_EQ(name(3), name(1));
    EXPECT_EQ(name(4), name(0));
    EXPECT_EQ(name(5), name(1));
    EXPECT_EQ(name(6), name(2));
    EXPECT_NE(name(7), name(2));
    // Each turn was left at the same poll of its picture: a picture seen
    // again is the same picture, pixel for pixel.
    EXPECT_EQ(v.hashes[3], v.hashes[1]);
    EXPECT_EQ(v.hashes[4], v.hashes[0]);
    EXPECT_EQ(v.hashes[6], v.hashes[2]);
    std::string why;
    const auto first = parse_picture(name(0), why);
    ASSERT_TRUE(first) << why;
    EXPECT_EQ(v.hashes[0], drawn(*first, every + 1));

    // A clock that stays within one second, as the real one does while ->
    // is pressed again and again: every new picture is still another one.
    PlatformConfig still = headless_config(1000, 1'000'000'000'000, every);
    still.keys = "\0M\0M\0M\0Mq"s;
    Platform standing(still);
    const Viewed s = view(standing, {});
    ASSERT_EQ(s.views.size(), 5u);
    std::set<std::string> names;
    for (const std::string& seen : s.views)
        names.insert(seen.substr(0, seen.find(' ')));
    EXPECT_EQ(names.size(), 5u) << ::testing::PrintToString(s.views);

    // Only the shows chosen.
    Platform only(scripted(every, "\0M\0M\0Mq"s));
    for (const std::string& seen : view(only, {}, {"zap_auto"}).views)
        EXPECT_EQ(seen.rfind("zap_auto-", 0), 0u) << seen;
}

TEST(Viewer, ThePlatformSkipsPollsAndStopsTheClockForAWhile)
{
    // The clock, stopped and going on: a virtual clock from the second it
    // had reached, its count of readings in that second afresh.
    Platform p(headless_config(1000, 2));
    p.install();
    EXPECT_EQ(time(nullptr), 1000);
    EXPECT_EQ(time(nullptr), 1000);
    EXPECT_EQ(time(nullptr), 1001);
    p.freeze_clock(7);
    p.freeze_clock(8);
    EXPECT_EQ(time(nullptr), 8);
    EXPECT_EQ(time(nullptr), 8);
    EXPECT_EQ(time(nullptr), 8);
    p.thaw_clock();
    EXPECT_EQ(time(nullptr), 1001);
    EXPECT_EQ(time(nullptr), 1001);
    EXPECT_EQ(time(nullptr), 1002);

    // Skipped polls answer no key even past --key-after's count, count for
    // polls(), and leave that count where it was.
    Platform k(headless_config(0, 1, 5));
    k.install();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kbhit(), 0);
    k.skip_polls(100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(kbhit(), 0) << i;
    EXPECT_EQ(k.polls(), 103);
    EXPECT_EQ(kbhit(), 0); // polls 4 and 5 of the countdown
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(k.polls(), 106);
    EXPECT_EQ(getch(), 13); // no script: Enter
    EXPECT_FALSE(k.key_can_come());
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(k.polls(), 107);
}

} // namespace
} // namespace fracshow
