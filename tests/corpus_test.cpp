// The golden corpus, tests/data/corpus.txt: 1000 pictures by name and 100
// rotations with a virtual clock and a key, each with the screen_hash of the
// screen it leaves.  It was made once from a program whose pictures were
// verified exact, and it is never made again to let a test pass: a change to
// it is a change of pictures.
//
// Every line is checked here, in process, in ten slices that ctest runs side
// by side (the i-th entry of the file, from 0, is in slice i % 10); the
// sanitizer build checks slice 0, and web/tests/corpus_test.js slice 5 with
// the web build.
//
// FRACSHOW_NEW_CORPUS=FILE makes Corpus.KeepsTheListItWasMadeFrom write a
// corpus of today's program into FILE, which must not exist yet.  Nothing
// here writes the kept file: replacing it is done by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/pictures.h"
#include "core/rotation.h"
#include "platform/platform.h"
#include "tests/headless.h"

namespace fracshow {
namespace {

const std::filesystem::path kept = std::filesystem::path(FRACSHOW_TEST_DATA) / "corpus.txt";
// A part of the check is every stride-th entry from its first: natively the
// ten slices, the sanitizer build's slice 0 in three parts.
#ifdef __SANITIZE_ADDRESS__
constexpr int stride = 30, part_step = 10;
#else
constexpr int stride = 10, part_step = 1;
#endif

// An entry is a picture's name or a rotation's "START RATE N"; the hash of
// the screen it leaves follows on its line.
struct Line {
    int number = 0; // in the file, from 1
    std::string entry, hash;
};

std::vector<Line> read_corpus()
{
    std::vector<Line> lines;
    std::ifstream in(kept);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (text.empty() || text[0] == '#')
            continue;
        const auto space = text.rfind(' ');
        lines.push_back({number, text.substr(0, space), space == std::string::npos ? "" : text.substr(space + 1)});
    }
    return lines;
}

// The screen that an entry leaves: the picture drawn as --headless --picture
// NAME draws it, or the rotation of --headless --clock START:RATE
// --key-after N; in both as the program's --screenshot sees it.
std::string screen_left_by(const std::string& entry)
{
    PlatformConfig config;
    config.display.kind = DisplayKind::none;
    RotationHooks hooks;
    std::string why;
    if (const auto picture = parse_picture(entry, why)) {
        hooks.pictures = {*picture};
    } else {
        std::int64_t start = 0, rate = 0, key_after = 0;
        std::istringstream in(entry);
        if (!(in >> start >> rate >> key_after))
            return "not an entry";
        config = headless_config(start, rate, key_after);
    }
    Platform platform(config);
    platform.install();
    std::string hash;
    hooks.before_close = [&] { hash = screen_hash(platform.screen()); };
    EXPECT_TRUE(rotation(hooks)) << entry;
    return hash;
}

// SplitMix64, so that the list never depends on a library's generator.
struct Generator {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = state += 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::int64_t uniform(std::int64_t lo, std::int64_t hi)
    {
        return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    // Each binary order of magnitude from lo's to hi's equally often.
    std::int64_t spread(std::int64_t lo, std::int64_t hi)
    {
        const int bits = static_cast<int>(uniform(std::bit_width(static_cast<std::uint64_t>(lo)),
                                                  std::bit_width(static_cast<std::uint64_t>(hi))));
        return uniform(std::max(lo, std::int64_t{1} << (bits - 1)), std::min(hi, (std::int64_t{1} << bits) - 1));
    }
};

// The entries the corpus was made from.  Pictures: for each show, seeds
// evenly spaced from 0 to 65535 (32767 among them), 32768 (the first with its
// top bit set) and 65534, and for ofrac 56529, the one picture of the
// catalogue at which a show diverges and restarts.  Rotations, in four kinds
// taken in turn, each ended by the key after N polls: a moving clock, so that
// the shows end by their time slice (1 to hundreds of turns); a nearly frozen
// one, so that they spend their budgets; a slice about as long as a budget,
// so that both happen; a key early, in the first show or soon after.  The
// clock reads at least 40 a second, so that a show ended by its slice gets
// past iteration 100, where the plotting starts.
std::vector<std::string> corpus_list()
{
    std::vector<std::string> list;
    // The corpus was made of the table's first three shows; a show added
    // later has no pictures in it.
    for (int show = 0; show < 3; ++show) {
        std::vector<std::uint16_t> seeds = {32768, 65534};
        if (show == 0)
            seeds.push_back(56529);
        const int spaced = (show == 0 ? 334 : 333) - static_cast<int>(seeds.size());
        for (int k = 0; k < spaced; ++k)
            seeds.push_back(static_cast<std::uint16_t>(k * 65535 / (spaced - 1)));
        std::sort(seeds.begin(), seeds.end());
        for (std::uint16_t seed : seeds)
            list.push_back(picture_name(Picture{show, seed}));
    }
    Generator g{20261224};
    for (int i = 0; i < 100; ++i) {
        const std::int64_t start = g.uniform(0, (std::int64_t{1} << 31) - (std::int64_t{1} << 24));
        std::int64_t rate = 0, key_after = 0;
        switch (i % 4) {
        case 0: // a show lasts 3 to 7 seconds of RATE readings each
            rate = g.spread(40, 3000);
            key_after = std::min<std::int64_t>(1'000'000, 5 * rate * g.spread(1, 2000));
            break;
        case 1:
            rate = g.spread(1'000'000, 1'000'000'000'000);
            key_after = g.uniform(0, 1'500'000);
            break;
        case 2:
            rate = g.uniform(15'000, 50'000);
            key_after = g.uniform(0, 1'500'000);
            break;
        default:
            rate = g.spread(40, 1'000'000'000'000);
            key_after = g.uniform(150, std::min<std::int64_t>(5 * rate, 300'000));
        }
        list.push_back(std::to_string(start) + " " + std::to_string(rate) + " " + std::to_string(key_after));
    }
    return list;
}

TEST(Corpus, KeepsTheListItWasMadeFrom)
{
    const std::vector<std::string> list = corpus_list();
    if (const char* file = std::getenv("FRACSHOW_NEW_CORPUS")) {
        ASSERT_FALSE(std::filesystem::exists(file)) << file << " exists; a new corpus goes to a new file";
        std::ofstream out(file, std::ios::binary);
        out << "# The golden corpus of fracshow.  Each line is an entry and the 64-bit FNV-1a of the\n"
               "# 640 x 480 colour indices (one byte a pixel, row by row) of the screen it leaves:\n"
               "#   NAME HASH            fracshow --headless --picture NAME --screenshot FILE\n"
               "#   START RATE N HASH    fracshow --headless --clock START:RATE --key-after N --screenshot FILE\n"
               "# Made once and never made again: a change to this file is a change of pictures.\n";
        for (const std::string& entry : list)
            out << entry << ' ' << screen_left_by(entry) << '\n';
        ASSERT_TRUE(out.good()) << file;
    }
    std::vector<std::string> entries;
    for (const Line& line : read_corpus()) {
        entries.push_back(line.entry);
        EXPECT_EQ(line.hash.find_first_not_of("0123456789abcdef"), std::string::npos) << "line " << line.number;
        EXPECT_EQ(line.hash.size(), 16u) << "line " << line.number;
    }
    EXPECT_EQ(entries, list) << kept << " no longer holds the entries it was made from";
}

class CorpusPart : public ::testing::TestWithParam<int> {};

TEST_P(CorpusPart, LeavesTheKeptScreens)
{
    const std::vector<Line> lines = read_corpus();
    ASSERT_EQ(lines.size(), 1100u) << kept;
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < lines.size(); i += stride) {
        const std::string now = screen_left_by(lines[i].entry);
        if (now != lines[i].hash)
            ADD_FAILURE() << kept.filename().string() << ":" << lines[i].number << ": " << lines[i].entry << " was "
                          << lines[i].hash << ", is now " << now;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPart, ::testing::Range(0, stride, part_step),
                         [](const ::testing::TestParamInfo<int>& info) { return "from" + std::to_string(info.param); });

} // namespace
} // namespace fracshow
