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

#include "driver/option_docs.h"
#include "driver/options.h"
#include "driver/rotation.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "shows/leafauto.h"
#include "shows/ofrac.h"
#include "shows/report.h"
#include "shows/zap_auto.h"
#include "tests/headless.h"
#include "tests/program_runner.h"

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


// The generator after a show entered at seed s has drawn its map set and
// the draws of one iteration.
std::uint32_t after_one_iteration(const std::string& show, std::uint16_t s)
{
    srand(s);
    if (show == "ofrac") {
        OfracMaps m;
        ofrac_maps(m);
        random(static_cast<std::int16_t>(m.g[2]));
    } else if (show == "leafauto") {
        LeafMaps m;
        leafauto_maps(m);
        random(static_cast<std::int16_t>(m.g[2]));
    } else {
        ComplexMaps m;
        zap_auto_maps(m);
        random(4);
    }
    return detail::rng_state;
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
            EXPECT_EQ(turns[0].generator, after_one_iteration(table[w], static_cast<std::uint16_t>(start)));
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
    // number, drawn after seeding from START, that names a chosen show.
    const std::vector<std::vector<std::string>> choices = {{"leafauto"}, {"zap_auto"}, {"ofrac"}, {"zap_auto", "leafauto"}};
    for (const auto& chosen : choices) {
        for (int start = 0; start < 8; ++start) {
            srand(static_cast<std::uint16_t>(start));
            int w = 0;
            do
                w = random(5) + 1;
            while (std::find(chosen.begin(), chosen.end(), show_name(w)) == chosen.end());
            std::vector<std::string> args = {"--headless", "--clock", std::to_string(start) + ":" + std::to_string(frozen),
                                             "--key-after", "0", "-v"};
            for (const std::string& name : chosen)
                args.insert(args.end(), {"--show", name});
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
        for (const char* show : {"ofrac", "leafauto", "zap_auto"}) {
            SCOPED_TRACE(std::string(show) + " on " + std::to_string(w) + "x" + std::to_string(h));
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
        {"--show", "bogus"}, {"--show", ""},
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

TEST(CommandLine, HeadlessNeedsAnEnd)
{
    ScratchDir dir;
    const auto r = run_program({"--headless"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("--key-after"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--turns"), std::string::npos) << r.err;
}

// Every run of blanks and line ends as one blank: the text of --help however
// it was wrapped.
std::string unwrapped(const std::string& text) { return std::regex_replace(text, std::regex("[ \r\n]+"), " "); }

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
    const std::string readme = testing_support::read_text(std::filesystem::path(FRACSHOW_SOURCE_DIR) / "README.md");
    bool found = false;
    const std::string made = replace_between(readme, readme_begin, readme_end, readme_options(), found);
    ASSERT_TRUE(found) << "README.md has no lines " << readme_begin << " ... " << readme_end;
    EXPECT_EQ(made, readme) << "README.md's options table is out of date: run make readme";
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
    for (const Case& c : {Case{nullptr, "DISPLAY is not set"}, Case{":4711", "no X server answers on DISPLAY=:4711"}}) {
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
