// The request: what the parser makes of the words, the command and the
// page's query it writes back, and the show loop's rule for a picture's stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/request.h"
#include "core/show_loop.h"
#include "program/options.h"
#include "tests/idle_display.h"
#include "tests/program_runner.h"

namespace fracshow {
namespace {

// The request that words give; nothing when they are refused.
std::optional<Request> parsed(const std::string& words)
{
    std::vector<std::string> args = {"fracshow"};
    for (std::size_t start = 0; start < words.size();) {
        const auto space = words.find(' ', start);
        args.push_back(words.substr(start, space == std::string::npos ? space : space - start));
        start = space == std::string::npos ? words.size() : space + 1;
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    Request r;
    testing::internal::CaptureStderr();
    const auto status = parse_options(static_cast<int>(argv.size()), argv.data(), r);
    const std::string err = testing::internal::GetCapturedStderr();
    if (status) {
        ADD_FAILURE() << words << ": " << err;
        return std::nullopt;
    }
    return r;
}

// Every request the parser makes writes a command that parses to the same
// request again: the command a file carries, the settings a dialog keeps
// and the page's link say what was asked, nothing lost (the density, the
// window id, the keys) and nothing added.
TEST(Request, TheCommandItWritesParsesBackToIt)
{
    struct Case {
        const char* words;
        const char* command; // command_line of the request
    };
    const Case cases[] = {
        {"", "fracshow"},
        {"--picture ofrac-56529", "fracshow --picture ofrac-56529"},
        {"--picture ofrac-56529,zap_auto-01000 --picture leafauto-00017 --size 1920x1080 --density auto",
         "fracshow --picture ofrac-56529,zap_auto-01000,leafauto-00017 --size 1920x1080 --density 7"},
        {"--size window", "fracshow --size window"},
        {"--size window --density 3 --fullscreen --browse --stay 9", "fracshow --size window --density 3 --fullscreen --browse --stay 9"},
        {"-root --show ofrac,zap_auto --fps --rate 5000", "fracshow --show ofrac,zap_auto --rate 5000 --root --fps"},
        {"-root --window-id 44040199", "fracshow --window-id 0x2a00007"},
        {"-layer background --fps", "fracshow --size window --layer background --fps"},
        {"--layer overlay --size 800x600 --density 2 --rate max", "fracshow --size 800x600 --density 2 --rate max --layer overlay"},
        {"--headless --clock 7:3000 --turns 2 -v --capture --keys a\\e\\\\ --key-after 9 --screenshot s.pcx",
         "fracshow --headless --clock 7:3000 --key-after 9 --keys a\\x1b\\\\ --turns 2 --capture --verbose --screenshot s.pcx"},
        {"--rate max --scale 3 --hold", "fracshow --rate max --scale 3 --hold"},
        {"--gallery g --pictures zap_auto-00005,ofrac-00001 --size 320x240 --supersample 2 --jobs 3 --shard 2/5 --best 1",
         "fracshow --size 320x240 --supersample 2 --gallery g --pictures zap_auto-00005,ofrac-00001 --jobs 3 --shard 2/5 --best 1"},
        {"--gallery g --index-only", "fracshow --gallery g --index-only"},
        // A video is drawn headless, at the pace and with the stay of a window.
        {"--video v.webm --picture ofrac-00001 --rate 9000 --stay 2 --video-fps 25 --supersample 2",
         "fracshow --picture ofrac-00001 --supersample 2 --rate 9000 --stay 2 --video v.webm --video-fps 25"},
        {"--turns 3 --clock 1:2 --video v.gif", "fracshow --clock 1:2 --turns 3 --video v.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const auto first = parsed(c.words);
        ASSERT_TRUE(first);
        EXPECT_EQ(command_line(*first), c.command);
        const std::string command = c.command;
        const auto again = parsed(command == "fracshow" ? "" : command.substr(std::string("fracshow ").size()));
        ASSERT_TRUE(again);
        EXPECT_EQ(command_line(*again), c.command);
        // The density auto stands for becomes a number; all else is as asked.
        Request want = *first;
        want.drawing.density = again->drawing.density;
        want.gallery.drawing.density = again->gallery.drawing.density;
        EXPECT_TRUE(*again == want);
    }
}

TEST(Request, ThePageQuerySaysTheSameOptionsEncoded)
{
    const Request r = picture_request(Picture{0, 56529}, Drawing{1400, 982, 0, 1});
    EXPECT_EQ(page_query(r), "?picture=ofrac-56529&size=1400x982&density=4");
    EXPECT_EQ(page_query(picture_request(Picture{2, 1000}, Drawing{})), "?picture=zap_auto-01000");
    Request keys;
    keys.keys = "a&b c";
    keys.browse = true;
    EXPECT_EQ(page_query(keys), "?keys=a%26b%20c&browse");
}

// One rule for every shell: a picture drawn by name stays before the next,
// and after the last unless the display keeps the last screen (the page's
// canvas); never in the viewer, which keeps its pictures itself, nor after a
// key.
TEST(ShowLoop, APictureStaysByOneRule)
{
    struct Case {
        const char* words;
        long turn;
        char bd;
        bool window, page; // stays in the native window, in the page
    };
    const Case cases[] = {
        {"--picture ofrac-00001,ofrac-00002", 1, 0, true, true},
        {"--picture ofrac-00001,ofrac-00002", 2, 0, true, false},       // the last
        {"--picture ofrac-00001,ofrac-00002", 1, 27, false, false},     // a key ended it
        {"--picture ofrac-00001,ofrac-00002,ofrac-00003 --turns 2", 2, 0, true, false}, // the last of the turns
        {"--picture ofrac-00001 --browse", 1, 0, false, false},
        {"", 1, 0, false, false}, // the rotation never stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.words) + ", turn " + std::to_string(c.turn));
        const auto r = parsed(c.words);
        ASSERT_TRUE(r);
        EXPECT_EQ(picture_stays(*r, c.turn, c.bd, false), c.window);
        EXPECT_EQ(picture_stays(*r, c.turn, c.bd, true), c.page);
    }
}

// Headless under the real clock a run takes less than a second a picture:
// each turn still draws a picture of its own, a seed drawn already taking
// the next.
TEST(ShowLoop, AHeadlessRotationOnTheRealClockDrawsEveryPictureOnce)
{
    testing_support::ScratchDir dir;
    const auto r = testing_support::run_program({"--headless", "--turns", "6", "--record", "r"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "r"))
        names.push_back(entry.path().filename().string().substr(7)); // NNNNNN- off
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << "a picture drawn twice";
}

// The viewer's title says when the picture is held, and no more once it
// goes on.
TEST(ShowLoop, TheViewersTitleSaysWhenItIsPaused)
{
    struct TitleDisplay final : IdleDisplay {
        std::vector<std::string>* titles = nullptr;
        void set_title(const std::string& title) override { titles->push_back(title); }
    };
    static std::vector<std::string> titles;
    titles.clear();
    Request r;
    r.pictures = {Picture{2, 1000}};
    r.browse = true;
    r.rate = 0;
    r.key_after = 30000;
    r.keys = "  q"; // hold, go on, quit
    Platform platform(platform_config(r), [](const DisplayConfig&) -> std::unique_ptr<Display> {
        auto d = std::make_unique<TitleDisplay>();
        d->titles = &titles;
        return d;
    });
    platform.install();
    ShowRun run;
    ASSERT_TRUE(run_show(r, platform, ShowShell{}, run));
    const std::vector<std::string> want = {"zap_auto-01000 (1 of 1) - fracshow", "zap_auto-01000 (1 of 1, paused) - fracshow",
                                           "zap_auto-01000 (1 of 1) - fracshow"};
    ASSERT_GE(titles.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 3), want);
}

} // namespace
} // namespace fracshow
