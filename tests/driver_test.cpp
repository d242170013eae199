// The driver: the rotation of shows, in process and through the program, and
// the program's command line.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/message.h"
#include "program/option_docs.h"
#include "program/options.h"
#include "core/rotation.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "shows/report.h"
#include "tests/headless.h"
#include "tests/program_runner.h"
#include "tests/show_table.h"

namespace fracshow {
namespace {

using testing_support::joined;
using testing_support::run_program;
using testing_support::ScratchDir;

constexpr std::int64_t frozen = 1'000'000'000'000;

struct Turn {
    long turn;
    int which;
    int code;
    ShowStats stats;
    std::uint32_t generator; // the generator's state when the show returned
};

// Runs the rotation on a headless platform until a key, or until max_turns.
std::vector<Turn> rotate(Platform& /*installed*/, long max_turns = 1000, bool* opened = nullptr)
{
    std::vector<Turn> turns;
    ShowTally tally;
    RotationHooks hooks;
    hooks.after_turn = [&](long turn, int which, char bd) {
        turns.push_back({turn, which, bd, tally.take(), detail::rng_state});
        return turn >= max_turns;
    };
    const bool ok = rotation(hooks);
    if (opened != nullptr)
        *opened = ok;
    return turns;
}


TEST(Rotation, ShowNumbersChooseTheShows)
{
    const char* table[6] = {"?", "ofrac", "ofrac", "zap_auto", "ofrac", "leafauto"};
    for (int w = 0; w <= 6; ++w)
        EXPECT_STREQ(show_name(w), w >= 1 && w <= 5 ? table[w] : "?") << "which " << w;

    // For each show number, a start whose first draw gives it; with a key
    // waiting from the start and the clock frozen, the show it names is
    // entered, reseeds from the same second, draws its map set and returns 27
    // in its first iteration without drawing: the generator tells which show ran.
    for (int w = 1; w <= 5; ++w) {
        std::int64_t start = 0;
        for (;; ++start) {
            srand(static_cast<std::uint16_t>(start));
            if (random(5) + 1 == w)
                break;
        }
        SCOPED_TRACE("which " + std::to_string(w) + ", START " + std::to_string(start));
        {
            Platform p(headless_config(start, frozen, 0));
            p.install();
            bool opened = false;
            const std::vector<Turn> turns = rotate(p, 1000, &opened);
            EXPECT_TRUE(opened);
            ASSERT_EQ(turns.size(), 1u);
            EXPECT_EQ(turns[0].which, w);
            EXPECT_EQ(turns[0].code, 27);
            EXPECT_EQ(turns[0].stats.runs, 1);
            EXPECT_EQ(turns[0].stats.iterations, 1);
            EXPECT_EQ(turns[0].generator, generator_after(show_called(table[w]), static_cast<std::uint16_t>(start), 1));
            const std::uint8_t* px = p.screen().data();
            EXPECT_TRUE(std::all_of(px, px + Screen::default_width * Screen::default_height, [](std::uint8_t c) { return c == 0; }))
                << "nothing is drawn";
        }
        // The program says the same, ends with status 0 and writes the screenshot.
        ScratchDir dir;
        const auto r = run_program({"--headless", "--clock", std::to_string(start) + ":" + std::to_string(frozen),
                                    "--key-after", "0", "--screenshot", "shot.png", "-v"},
                                   dir);
        EXPECT_EQ(r.status, 0);
        char seed[8];
        std::snprintf(seed, sizeof seed, "%05d", static_cast<int>(start));
        EXPECT_EQ(r.err, "turn 1 which " + std::to_string(w) + " " + table[w] + " -> 27 runs 1 iterations 1\n" + table[w] +
                             "-" + seed + "\n");
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "shot.png"));
    }
}

TEST(Rotation, AKeyBetweenShowsEndsTheNextOneInItsFirstIteration)
{
    // How many keyboard polls the first turn makes, when nothing ends it early.
    std::int64_t polls = 0;
    std::vector<Turn> alone;
    {
        Platform p(headless_config(1000, 2000));
        p.install();
        alone = rotate(p, 1);
        polls = p.kbhit_calls();
    }
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(alone[0].code, 1);

    Platform p(headless_config(1000, 2000, polls));
    p.install();
    const std::vector<Turn> turns = rotate(p);
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].code, 1);
    EXPECT_EQ(turns[0].stats.iterations, alone[0].stats.iterations);
    EXPECT_EQ(turns[1].code, 27);
    EXPECT_EQ(turns[1].stats.runs, 1);
    EXPECT_EQ(turns[1].stats.iterations, 1);
}

TEST(Rotation, ShowsLeftOutAreDrawnAgain)
{
    // With a key waiting from the start, each run is one turn: the first show
    // number, drawn after seeding from START, that names a chosen show.  The
    // values of --show, each a name or a list of names.
    const std::vector<std::vector<std::string>> choices = {
        {"leafauto"}, {"zap_auto"}, {"ofrac"}, {"zap_auto", "leafauto"}, {"leafauto,zap_auto"}, {"zap_auto,ofrac", "ofrac"}};
    for (const auto& chosen : choices) {
        const auto is_chosen = [&](const std::string& show) {
            return std::any_of(chosen.begin(), chosen.end(),
                               [&](const std::string& v) { return ("," + v + ",").find("," + show + ",") != std::string::npos; });
        };
        for (int start = 0; start < 8; ++start) {
            srand(static_cast<std::uint16_t>(start));
            int w = 0;
            do
                w = random(5) + 1;
            while (!is_chosen(show_name(w)));
            std::vector<std::string> args = {"--headless", "--clock", std::to_string(start) + ":" + std::to_string(frozen),
                                             "--key-after", "0", "-v"};
            for (const std::string& value : chosen)
                args.insert(args.end(), {"--show", value});
            SCOPED_TRACE(joined(args));
            ScratchDir dir;
            const auto r = run_program(args, dir);
            EXPECT_EQ(r.status, 0);
            char seed[8];
            std::snprintf(seed, sizeof seed, "%05d", start);
            EXPECT_EQ(r.err, "turn 1 which " + std::to_string(w) + " " + show_name(w) + " -> 27 runs 1 iterations 1\n" +
                                 show_name(w) + "-" + seed + "\n");
        }
    }
}

TEST(Rotation, EveryShowFramesItsPictureToTheScreensSize)
{
    // Sizes odd and even, narrow and wide; one turn of each show, which
    // frames itself: blue on the screen's edge, red three pixels in.
    const std::vector<std::pair<int, int>> sizes = {{333, 222}, {1001, 97}, {64, 480}};
    for (const auto& [w, h] : sizes)
        for (const ShowInfo& info : show_table) {
            const std::string show = info.name;
            SCOPED_TRACE(show + " on " + std::to_string(w) + "x" + std::to_string(h));
            PlatformConfig c = headless_config(1000, 20000);
            c.width = w;
            c.height = h;
            Platform p(c);
            p.install();
            ShowTally tally;
            RotationHooks hooks;
            hooks.shows = {show};
            hooks.after_turn = [](long, int, char) { return true; };
            ASSERT_TRUE(rotation(hooks));
            const Screen& s = p.screen();
            ASSERT_EQ(s.width(), w);
            ASSERT_EQ(s.height(), h);
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h - 1}})
                EXPECT_EQ(s.at(x, y), 1) << "blue edge at " << x << "," << y;
            for (const auto& [x, y] : std::vector<std::pair<int, int>>{{3, 3}, {w - 4, 3}, {3, h - 4}, {w - 4, h - 4}, {w - 4, h / 2}})
                EXPECT_EQ(s.at(x, y), 4) << "red frame at " << x << "," << y;
            EXPECT_GT(tally.take().iterations, 0);
        }
}

// ---------------------------------------------------------------------------
// The command line

// A run that would otherwise work, with one option replaced or added.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& change)
{
    const auto it = std::find(args.begin(), args.end(), change[0]);
    if (it != args.end() && change.size() == 2 && it + 1 != args.end())
        *(it + 1) = change[1];
    else
        args.insert(args.end(), change.begin(), change.end());
    return args;
}

TEST(CommandLine, RefusesBadOptionsWithOneLineAndRunsNothing)
{
    const std::vector<std::string> good = {"--headless", "--clock", "0:1000", "--key-after", "0",
                                           "--screenshot", "refused.png", "-v"};
    ScratchDir ok;
    ASSERT_EQ(run_program(good, ok).status, 0) << "the base run works";

    const std::vector<std::vector<std::string>> changes = {
        {"--clock", "x"},       {"--clock", "5"},       {"--clock", "-1:1"}, {"--clock", "2147483648:1"},
        {"--clock", "0:0"},     {"--clock", "1:x"},     {"--key-after", "-1"}, {"--key-after", "2x"},
        {"--turns", "0"},       {"--turns", "-2"},      {"--rate", "0"},     {"--rate", "abc"},
        {"--screenshot", "x.bmp"}, {"--bogus"},
        // Numbers past their range, also those that overflow 64 bits, and empty values.
        {"--clock", "9999999999999999999:1"}, {"--clock", "0:18446744073709551617"}, {"--clock", ":"},
        {"--key-after", "9223372036854775807"}, {"--key-after", "18446744073709551616"},
        {"--turns", "1000000000000000001"}, {"--rate", "1000000001"}, {"--scale", "17"},
        {"--clock", ""}, {"--key-after", ""}, {"--scale", ""}, {"--screenshot", ""}, {"--keys", ""},
        {"--size", "0x0"}, {"--size", "9000x10"}, {"--size", "640x"}, {"--size", "x480"}, {"--size", "640*480"},
        {"--size", ""}, {"--size", "window"}, // --size window with --headless has no window to measure
        {"--show", "bogus"}, {"--show", ""}, {"--show", "ofrac,"}, {"--show", ",ofrac"}, {"--show", "ofrac,,zap_auto"},
        {"--show", "ofrac,bogus"}, {"--show", "ofrac zap_auto"},
        // A bad value given before a good one of the same option.
        {"--turns", "0", "--turns", "1"}, {"--rate", "abc", "--rate", "5"}, {"--size", "0x0", "--size", "64x48"},
        {"--clock", "x", "--clock", "0:1000"}, {"--turns", "1000000000000000001", "--turns", "1"},
    };
    for (const auto& change : changes) {
        const std::vector<std::string> args = with(good, change);
        SCOPED_TRACE(joined(args));
        ScratchDir dir;
        const auto r = run_program(args, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(change[0]), std::string::npos) << "the message names the option: " << r.err;
        EXPECT_EQ(r.err.find("turn "), std::string::npos) << "nothing ran";
        EXPECT_TRUE(dir.files().empty()) << "nothing was written";
    }
}

// The settings dialog of the screensaver daemon appends --window-id to the
// module's command line, which names --root: the id wins, in either order and
// spelling; the other modes still exclude each other and --window-id.
TEST(CommandLine, AWindowIdWinsOverRoot)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<std::uint64_t> window; // the window drawn in; nothing when refused
    };
    const std::vector<Case> cases = {
        {{"--root", "--window-id", "0x2a00007"}, 0x2a00007},
        {{"-root", "-window-id", "44040199"}, 44040199},
        {{"--window-id", "0x2a00007", "--root"}, 0x2a00007},
        {{"--root", "--rate", "5000", "--window-id", "0x10", "--size", "window"}, 0x10},
        {{"--root", "--window-id", "0x10", "--window"}, {}},
        {{"--root", "--window-id", "0x10", "--headless", "--turns", "1"}, {}},
        {{"--root", "--window-id", "0x10", "--fullscreen"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"fracshow"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(joined(words));
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        Request request;
        testing::internal::CaptureStderr();
        const std::optional<int> status = parse_options(static_cast<int>(argv.size()), argv.data(), request);
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.window) {
            EXPECT_EQ(status, 2);
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            continue;
        }
        EXPECT_EQ(status, std::nullopt) << err;
        EXPECT_EQ(request.display.kind, DisplayKind::foreign);
        EXPECT_EQ(request.display.window_id, c.window);
    }
}

// Command lines that used to run with an option taken wrongly: an option's
// value swallowed the next option, a flag took any =VALUE as on, a one-dash
// word was read as -h, an option did nothing in the mode given.  Each is
// refused with one line naming what is wrong.
TEST(CommandLine, RefusesWhatItWouldOtherwiseTakeWrongly)
{
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<std::string> run = {"--headless", "--turns", "1"};
    const auto plus = [&](const std::vector<std::string>& more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const std::vector<Case> cases = {
        // An option without its value, before another option or at the end.
        {{"--window-id", "--rate", "200000"}, "--window-id needs a value, not the option --rate"},
        {{"--headless", "--turns", "--key-after", "3"}, "--turns needs a value, not the option --key-after"},
        {plus({"--record", "--verbose"}), "--record needs a value, not the option --verbose"},
        {{"--keys", "--headless"}, "--keys needs a value, not the option --headless"},
        {plus({"--keys", "-v"}), "--keys needs a value, not the option -v"},
        {plus({"--picture", "-turns"}), "--picture needs a value, not the option -turns"},
        {plus({"--screenshot"}), "--screenshot needs a value"},
        {plus({"--keys="}), "--keys: expected a value, got an empty one"},
        {plus({"--keys=", "--hold"}), "--keys: expected a value, got an empty one"},
        // A flag with a value.
        {{"--headless=false", "--turns", "1"}, "--headless takes no value, got 'false'"},
        {plus({"--verbose=0"}), "--verbose takes no value, got '0'"},
        {plus({"-v=1"}), "--verbose takes no value, got '1'"},
        {{"--fullscreen=x"}, "--fullscreen takes no value, got 'x'"},
        {{"--help=1"}, "--help takes no value, got '1'"},
        // One dash: a long option's spelling is that option, anything else is no option.
        {plus({"-hold"}), "--hold has no effect with --headless"},
        {{"-headless"}, "--headless needs --key-after, --turns or --picture, or it would never end"},
        {plus({"-vh"}), "unknown option -vh"},
        {plus({"-holdx"}), "unknown option -holdx (did you mean --hold?)"},
        {{"--fulscreen"}, "unknown option --fulscreen (did you mean --fullscreen?)"},
        {plus({"--bogus=1"}), "unknown option --bogus"},
        // Words that belong to no option, in the order given.
        {plus({"a", "b", "c"}), "unexpected arguments: a b c"},
        {plus({"--", "-v"}), "unexpected arguments: -- -v"},
        {plus({"-"}), "unexpected argument: -"},
        // Options with no effect in the mode given.
        {{"--gallery", "g", "--screenshot", "x.png"}, "--screenshot has no effect with --gallery"},
        {{"--gallery", "g", "--turns", "3"}, "--turns has no effect with --gallery"},
        {{"--gallery", "g", "--clock", "0:1"}, "--clock has no effect with --gallery"},
        {{"--gallery", "g", "--keys", "x"}, "--keys has no effect with --gallery"},
        {{"--gallery", "g", "--hold"}, "--hold has no effect with --gallery"},
        {{"--gallery", "g", "--fullscreen"}, "--fullscreen has no effect with --gallery"},
        {{"--gallery", "g", "-v"}, "--verbose has no effect with --gallery"},
        {{"--gallery", "g", "--key-after", "5"}, "--key-after has no effect with --gallery"},
        {{"--gallery", "g", "--root"}, "--root has no effect with --gallery"},
        {{"--headless", "--picture", "zap_auto-00001", "--show", "ofrac"}, "--show has no effect with --picture"},
        {{"--headless", "--picture", "zap_auto-00001", "--clock", "0:1"}, "--clock has no effect with --picture"},
        {plus({"--rate", "5"}), "--rate has no effect with --headless"},
        {plus({"--scale", "2"}), "--scale has no effect with --headless"},
        {plus({"--fullscreen"}), "--fullscreen has no effect with --headless"},
        {{"--root", "--scale", "2"}, "--scale has no effect with --root"},
        {{"-window-id", "0x400001", "--fullscreen"}, "--fullscreen has no effect with --window-id"},
        {{"--jobs", "2"}, "--jobs needs --gallery"},
        // The layer shell's surfaces: a layer of the two, no window's own options.
        {{"--layer", "top"}, "--layer: expected overlay or background, got 'top'"},
        {{"--layer", "overlay", "--fullscreen"}, "--fullscreen has no effect with --layer"},
        {{"-layer", "background", "--scale", "2"}, "--scale has no effect with --layer"},
        {{"--layer", "overlay", "--browse"}, "--browse has no effect with --layer"},
        {{"--layer", "overlay", "--root"}, "--root and --layer exclude each other"},
        {{"--headless", "--turns", "1", "--layer", "background"}, "--headless and --layer exclude each other"},
        {{"--gallery", "g", "--layer", "background"}, "--layer has no effect with --gallery"},
        // What only a file shows, or only a window that leaves full screen.
        {{"--headless", "--picture", "zap_auto-00001", "--supersample", "2"},
         "--supersample has no effect without --screenshot, --record or --video"},
        {{"--fullscreen", "--scale", "2"},
         "--scale has no effect with --fullscreen (but in the viewer, --browse, once f leaves full screen)"},
        // The viewer is for a window of its own, over the rotation or the pictures.
        {plus({"--browse"}), "--browse has no effect with --headless"},
        {{"--root", "--browse"}, "--browse has no effect with --root"},
        {{"--gallery", "g", "--browse"}, "--browse has no effect with --gallery"},
        {{"--browse", "--capture"}, "--capture and --browse exclude each other (in the viewer s saves NAME.png)"},
        {{"--stay", "3"}, "--stay needs --picture or --browse"},
        {{"--headless", "--picture", "zap_auto-00001", "--stay", "3"}, "--stay has no effect with --headless"},
        {{"--picture", "zap_auto-00001", "--stay", "1.5"}, "--stay: expected a whole number of seconds from 0 to 86400, got '1.5'"},
        {{"--browse", "--stay", "86401"}, "--stay: expected a whole number of seconds from 0 to 86400, got '86401'"},
        {plus({"--shard", "1/2"}), "--shard needs --gallery"},
        // Control characters in what a message echoes are shown escaped.
        {plus({"--screenshot", "a\nb\x1b[2J.bmp"}), "--screenshot: the file name must end in .png or .pcx, got 'a\\nb\\x1b[2J.bmp'"},
        {plus({"x\ty", "\r"}), "unexpected arguments: x\\ty \\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        ScratchDir dir;
        const auto r = run_program(c.args, dir, true);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "fracshow: " + c.says + " (see --help)\n");
        EXPECT_EQ(r.out, "") << "no help";
        EXPECT_TRUE(dir.files().empty()) << "nothing was written";
    }
}

// The same run however its options are spelled: one dash or two, a value as
// the next word or after =, a value that begins with a dash but is no option.
TEST(CommandLine, SpellingsOfOneRun)
{
    const std::vector<std::string> plain = {"--headless", "--clock", "7:3000", "--turns", "2", "--screenshot", "s.png",
                                            "--verbose", "--capture", "--keys", "-x"};
    const std::vector<std::vector<std::string>> spellings = {
        {"-headless", "-clock", "7:3000", "-turns", "2", "-screenshot", "s.png", "-verbose", "-capture", "-keys", "-x"},
        {"--headless", "--clock=7:3000", "--turns=2", "--screenshot=s.png", "-v", "--capture", "--keys=-x"},
        {"-headless", "-clock=7:3000", "--turns", "5", "-turns=2", "--screenshot", "s.png", "-v", "-capture", "-keys=-x"},
    };
    ScratchDir base;
    const auto want = run_program(plain, base);
    ASSERT_EQ(want.status, 0) << want.err;
    ASSERT_NE(want.err.find("turn 2 "), std::string::npos) << want.err;
    const std::string shot = testing_support::read_text(base.path() / "s.png");
    for (const auto& args : spellings) {
        SCOPED_TRACE(joined(args));
        ScratchDir dir;
        const auto r = run_program(args, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, want.err);
        EXPECT_EQ(testing_support::read_text(dir.path() / "s.png"), shot);
    }
}

// A help, a version or a -v line that cannot be written is a failure; a
// closed descriptor is not, as /dev/null stands in for it.
TEST(CommandLine, TextThatCannotBeWrittenFails)
{
    struct Case {
        std::vector<std::string> args;
        testing_support::Streams streams;
        int status;
    };
    const std::vector<std::string> turns = {"--headless", "--clock", "0:1000", "--turns", "2", "-v", "--screenshot", "s.png"};
    const std::vector<Case> cases = {
        {{"--help"}, {"/dev/full", ""}, 1},
        {{"--version"}, {"/dev/full", ""}, 1},
        {turns, {"", "/dev/full"}, 1},
        {{"--help"}, {"/dev/null", ""}, 0},
        {turns, {"", "/dev/null"}, 0},
        {turns, {"-", "-"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args) + " >" + c.streams.out + " 2>" + c.streams.err);
        ScratchDir dir;
        const auto r = run_program(c.args, dir, c.streams);
        EXPECT_EQ(r.status, c.status);
        if (c.streams.err.empty()) {
            EXPECT_EQ(r.err, c.status == 0 ? "" : "fracshow: cannot write the " + c.args[0].substr(2) + ": No space left on device\n");
        }
        if (c.args == turns) {
            EXPECT_TRUE(std::filesystem::exists(dir.path() / "s.png")) << "the run went on";
        }
    }
}

TEST(CommandLine, MessagesShowControlCharactersEscaped)
{
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"plain text, /a/b.png", "plain text, /a/b.png"},
        {"a\nb", "a\\nb"},
        {"\r\t", "\\r\\t"},
        {"\x1b[31m", "\\x1b[31m"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x7f", "\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"}, // UTF-8 stays
        {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},   // U+009B, the C1 control sequence introducer
        {"\xc2\xa0", "\xc2\xa0"},             // U+00A0, the first after the C1 controls
        {"\x9b" "2J", "\\x9b2J"},             // a lone byte, the same in an 8-bit terminal
        {"\xff\xc3", "\\xff\\xc3"},           // no UTF-8, and a cut sequence
        {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // past U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(CommandLine, HeadlessNeedsAnEnd)
{
    ScratchDir dir;
    const auto r = run_program({"--headless"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("--key-after"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--turns"), std::string::npos) << r.err;
}

// Every run of blanks and line ends as one blank, and a command's lines
// joined where a backslash continues them: the text of --help however it
// was wrapped.
std::string unwrapped(const std::string& text)
{
    return std::regex_replace(std::regex_replace(text, std::regex(" \\\\\n"), " "), std::regex("[ \r\n]+"), " ");
}

TEST(CommandLine, HelpAndVersion)
{
    ScratchDir dir;
    const auto help = run_program({"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    const std::string text = unwrapped(help.out);
    for (const OptionRow& row : option_table()) {
        std::vector<std::string> names = row.aliases;
        names.push_back(row.name);
        for (const std::string& name : names)
            EXPECT_TRUE(std::regex_search(help.out, std::regex("(^|[ ,])" + name + "[ ,\n]"))) << name << " is not in:\n" << help.out;
        const std::string described =
            unwrapped(row.default_text.empty() ? row.help : row.help + " (default: " + row.default_text + ")");
        EXPECT_NE(text.find(described), std::string::npos) << row.name << ": " << described;
    }

    EXPECT_NE(help.out.find("(--keys=-v)"), std::string::npos) << "how to give a value that reads as an option";

    const auto version = run_program({"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(std::regex_search(version.out, std::regex(R"(^fracshow \d+\.\d+\.\d+\n$)"))) << version.out;
}

// What --help writes with standard output a pseudo-terminal of columns
// columns (0: one that does not tell its width), or a pipe when columns is
// negative; COLUMNS set to columns_env, or unset when it is null.
std::string help_on(int columns, const char* columns_env)
{
    int fd = -1;
    pid_t pid = -1;
    if (columns >= 0) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        pid = forkpty(&fd, nullptr, nullptr, &size);
    } else {
        int ends[2];
        if (pipe(ends) != 0)
            return "pipe failed";
        pid = fork();
        if (pid == 0)
            dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        fd = ends[0];
    }
    if (pid == 0) {
        if (columns_env != nullptr)
            setenv("COLUMNS", columns_env, 1);
        else
            unsetenv("COLUMNS");
        execl(FRACSHOW_BINARY, FRACSHOW_BINARY, "--help", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string out;
    char buffer[4096];
    // A pseudo-terminal's reads end in EIO once the program has closed it.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end()); // the terminal's line ends
    return out;
}

TEST(CommandLine, HelpWrapsToTheWidthOfItsTerminal)
{
    struct Case {
        int terminal;        // its columns; 0 one that does not tell them; -1 not a terminal
        const char* columns; // COLUMNS
        std::size_t width;   // the width the help must fill
    };
    const Case cases[] = {
        {-1, nullptr, 80},  // a pipe: 80
        {-1, "100", 100},   // or what COLUMNS says
        {-1, "wide", 80},   // when it is a number
        {-1, "-60", 80},
        {60, nullptr, 60},  // a terminal: its own width
        {132, "50", 132},   // even beside a COLUMNS of the past
        {0, "100", 100},    // a terminal that does not tell: COLUMNS
        {0, nullptr, 80},
    };
    const std::string words = unwrapped(help_on(-1, nullptr));
    for (const Case& c : cases) {
        const std::string help = help_on(c.terminal, c.columns);
        const std::string at = "terminal " + std::to_string(c.terminal) + ", COLUMNS " + (c.columns ? c.columns : "unset");
        std::size_t longest = 0;
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), c.width) << at << ": " << line;
            longest = std::max(longest, line.size());
        }
        // Filled to the width: no word of the next line would have fitted.
        EXPECT_GE(longest + 12, c.width) << at << ":\n" << help;
        EXPECT_EQ(unwrapped(help), words) << at << ": the same words in the same order";
    }
}

TEST(CommandLine, TheReadmeListsTheOptionsOfTheTable)
{
    const std::string readme = testing_support::read_text(std::filesystem::path(FRACSHOW_SOURCE_DIR) / "docs" / "OPTIONS.md");
    bool found = false;
    const std::string made = replace_between(readme, readme_begin, readme_end, readme_options(), found);
    ASSERT_TRUE(found) << "docs/OPTIONS.md has no lines " << readme_begin << " ... " << readme_end;
    EXPECT_EQ(made, readme) << "docs/OPTIONS.md's options table is out of date: run make readme";
}

TEST(CommandLine, NumbersAtTheEdgesOfTheirRanges)
{
    struct Case {
        std::string text;
        std::int64_t min, max;
        std::optional<std::int64_t> value;
    };
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const std::vector<Case> cases = {
        {"0", 0, 10, 0},          {"10", 0, 10, 10},         {"11", 0, 10, {}},        {"0", 1, 10, {}},
        {"007", 0, 10, 7},        {"", 0, 10, {}},           {"-1", -5, 10, {}},       {"+1", 0, 10, {}},
        {" 1", 0, 10, {}},        {"1e3", 0, 10000, {}},     {"9223372036854775807", 0, big, big},
        {"9223372036854775808", 0, big, {}},                 {"99999999999999999999", 0, big, {}},
        {"5", 1, 4, {}},          {"4", 1, 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_whole(c.text, c.min, c.max), c.value) << "'" << c.text << "' in " << c.min << ".." << c.max;
}

TEST(CommandLine, WithoutADisplayItSaysWhyInOneLineAndHowToRunHeadless)
{
    struct Case {
        const char* display; // DISPLAY, or unset
        std::string reason;
    };
    // No X server runs as display 4711.
    for (const Case& c : {Case{nullptr, "DISPLAY is not set"}, Case{":4711", "no X server answers on DISPLAY=:4711"},
                          Case{":47\n\x1b" "11", "no X server answers on DISPLAY=:47\\n\\x1b11"}}) {
        SCOPED_TRACE(c.reason);
        ScratchDir dir;
        const auto r = run_program({"--clock", "0:1", "--key-after", "0", "--screenshot", "shot.png"}, dir, true, c.display);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("fracshow: cannot open the graphics screen: " + c.reason, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
        EXPECT_TRUE(dir.files().empty()) << "nothing was written";
    }
}

} // namespace
} // namespace fracshow
