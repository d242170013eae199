// Golden runs: deterministic headless rotations whose per-turn transcript and
// final screen are kept in tests/data/golden/<name>.txt.  Each run is made
// twice, by the program (its -v transcript) and in process (the same
// transcript from the rotation's hooks, and an FNV-1a hash of the 640 x 480
// colour indices of the screen as the rotation ends).
//
// On a mismatch the test prints the file's new contents.  After checking that
// the change is meant, FRACSHOW_UPDATE_GOLDEN=1 rewrites the files, and the
// PNGs beside them that show each final screen to people.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/pictures.h"
#include "core/rotation.h"
#include "platform/platform.h"
#include "shows/report.h"
#include "tests/headless.h"
#include "tests/program_runner.h"

namespace fracshow {
namespace {

using testing_support::joined;
using testing_support::read_text;
using testing_support::run_program;
using testing_support::ScratchDir;

struct Golden {
    const char* name;
    std::int64_t start, rate;
    std::optional<std::int64_t> key_after;
    std::optional<long> turns;
    const char* covers;
};

const Golden goldens[] = {
    // The clock moves: the show ends by its time slice (1).
    {"zap_slice", 1000, 2000, {}, 1, "zap_auto ended by the time slice"},
    // Two complex shows and an affine one end by the slice, then a key ends the leaf show (27).
    {"leaf_key", 1000, 2000, 35000, {}, "shows following each other every 5 seconds, then a key"},
    // A frozen clock: every show spends its budget (0); seed 56529 makes the
    // affine map show diverge in iteration 48773 and restart.
    {"ofrac_restart", 56529, 1'000'000'000'000, {}, 2, "budgets spent, a divergence restart"},
};

std::vector<std::string> arguments(const Golden& g)
{
    std::vector<std::string> a = {"--headless", "--clock", std::to_string(g.start) + ":" + std::to_string(g.rate)};
    if (g.key_after)
        a.insert(a.end(), {"--key-after", std::to_string(*g.key_after)});
    if (g.turns)
        a.insert(a.end(), {"--turns", std::to_string(*g.turns)});
    a.push_back("-v");
    return a;
}

// The same run in process: its transcript and the hash of its last screen;
// names gets each turn's picture name, as -v prints it after the turn's line.
std::string run_in_process(const Golden& g, std::string& transcript, std::string& names)
{
    Platform p(headless_config(g.start, g.rate, g.key_after));
    p.install();
    std::string hash;
    ShowTally tally;
    RotationHooks hooks;
    hooks.after_turn = [&](long turn, int which, char bd) {
        const ShowStats s = tally.take();
        char line[160];
        std::snprintf(line, sizeof line, "turn %ld which %d %s -> %d runs %lld iterations %lld\n", turn, which,
                      show_name(which), static_cast<int>(bd), static_cast<long long>(s.runs),
                      static_cast<long long>(s.iterations));
        transcript += line;
        names += picture_name(show_name(which), s.seed) + "\n";
        return g.turns && turn >= *g.turns;
    };
    hooks.before_close = [&] { hash = screen_hash(p.screen()); };
    EXPECT_TRUE(rotation(hooks));
    return hash;
}

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

class GoldenRun : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenRun, MatchesTheKeptTranscriptAndScreen)
{
    const Golden& g = GetParam();
    const std::vector<std::string> args = arguments(g);
    const std::filesystem::path dir = std::filesystem::path(FRACSHOW_TEST_DATA) / "golden";
    const std::filesystem::path file = dir / (std::string(g.name) + ".txt");

    ScratchDir scratch;
    const auto program = run_program(args, scratch);
    EXPECT_EQ(program.status, 0) << program.err;

    std::string transcript, names;
    const std::string hash = run_in_process(g, transcript, names);
    // -v follows every turn's line with the picture's name on a line of its own.
    std::string turn_lines, name_lines;
    std::istringstream err(program.err);
    for (std::string line; std::getline(err, line);)
        (line.rfind("turn ", 0) == 0 ? turn_lines : name_lines) += line + "\n";
    EXPECT_EQ(turn_lines, transcript) << "the program and the rotation in process disagree";
    EXPECT_EQ(name_lines, names);
    EXPECT_EQ(program.err.size(), transcript.size() + names.size());

    const std::string now = "# fracshow " + joined(args) + "\n# " + g.covers + "\n" + transcript + "screen fnv1a64 " +
                            hash + "\n";
    const std::string kept = std::filesystem::exists(file) ? read_text(file) : "";
    if (std::getenv("FRACSHOW_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(dir);
        std::ofstream(file, std::ios::binary) << now;
        std::vector<std::string> shot = args;
        shot.insert(shot.end(), {"--screenshot", (dir / (std::string(g.name) + ".png")).string()});
        EXPECT_EQ(run_program(shot, scratch).status, 0);
        return;
    }
    EXPECT_EQ(kept, now) << "The run no longer gives " << file << ". Its new contents would be:\n"
                         << now << "Check the change, then rerun with FRACSHOW_UPDATE_GOLDEN=1 to keep it.";
}

INSTANTIATE_TEST_SUITE_P(Goldens, GoldenRun, ::testing::ValuesIn(goldens),
                         [](const ::testing::TestParamInfo<Golden>& info) { return std::string(info.param.name); });

} // namespace
} // namespace fracshow
