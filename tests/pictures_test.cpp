// Pictures by name: the names, the catalogue, the random selection and its
// shards, and that a picture drawn by name is the same picture wherever it
// is drawn: after another one, in the rotation, in a gallery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/pictures.h"
#include "core/request.h"
#include "core/rotation.h"
#include "files/file_service.h"
#include "files/png_encode.h"
#include "gallery/gallery.h"
#include "platform/platform.h"
#include "shows/report.h"
#include "tests/program_runner.h"

namespace fracshow {
namespace {

// A picture is a show's index with a seed. Its name is the show's name, a hyphen and the seed
// padded to five digits, so seed 17 prints as 00017.
TEST(Pictures, NamesAndTheCatalogue)
{
    EXPECT_EQ(picture_name(Picture{0, 56529}), "ofrac-56529");
    EXPECT_EQ(picture_name(Picture{1, 17}), "leafauto-00017");
    EXPECT_EQ(picture_name(Picture{2, 1000}), "zap_auto-01000");
    EXPECT_EQ(catalogue_size, 3u * 65536u);
    // The catalogue runs through all 65536 seeds of one show before the next, so an index is show
    // * 65536 + seed: 65536 + 17 is show 1 with seed 17, and the last index, 196607, is show 2
    // with seed 65535.
    EXPECT_EQ(catalogue_picture(0), (Picture{0, 0}));
    EXPECT_EQ(catalogue_picture(65536 + 17), (Picture{1, 17}));
    EXPECT_EQ(catalogue_picture(catalogue_size - 1), (Picture{2, 65535}));
    // Each show is run by every show number the table gives it.
    for (const ShowInfo& s : show_table)
        for (const std::int16_t which : s.numbers)
            EXPECT_STREQ(which == 0 ? s.name : show_name(which), s.name);
}

// Parsing is checked as the inverse of picture_name, then against near misses, each of which must
// be refused with its own reason, and last on comma-separated lists.
TEST(Pictures, ParsingTakesEveryNameItPrintsAndNothingElse)
{
    std::string why;
    // The first and last of the catalogue, one from the middle (99999 is show 1 with seed 34463),
    // and 131071, the last seed of show 1 just before show 2 begins.
    for (std::size_t i : {std::size_t{0}, std::size_t{99999}, std::size_t{131071}, catalogue_size - 1}) {
        const Picture p = catalogue_picture(i);
        const auto back = parse_picture(picture_name(p), why);
        ASSERT_TRUE(back) << why;
        EXPECT_EQ(*back, p);
    }
    EXPECT_EQ(parse_picture("ofrac-7", why), (Picture{0, 7})) << "leading zeros may be left out";

    struct Bad {
        const char* name;
        const char* reason;
    };
    // An empty show or seed part is no picture name at all. The name is split at its last hyphen,
    // so "ofrac--1" asks for a show called 'ofrac-'. Twenty digits are refused even when they come
    // to 1: zeros may be left out but not added without limit.
    const Bad bad[] = {
        {"", "not a picture name"},
        {"ofrac", "not a picture name"},
        {"ofrac-", "not a picture name"},
        {"-00017", "not a picture name"},
        {"ofrac-65536", "0 to 65535"},
        {"ofrac-123456", "0 to 65535"},
        {"ofrac-99999999999999999999", "0 to 65535"}, // summed past 64 bits unless checked first
        {"ofrac-00000000000000000001", "0 to 65535"},
        {"ofrac-1x", "0 to 65535"},
        {"ofrac--1", "no show is called 'ofrac-'"},
        {"ofrac-+1", "0 to 65535"},
        {"Ofrac-00017", "no show is called 'Ofrac'"},
        {"mandel-00017", "no show is called 'mandel'"},
    };
    for (const Bad& b : bad) {
        // Cleared so that the reason left by the case before cannot satisfy the search below.
        why.clear();
        EXPECT_FALSE(parse_picture(b.name, why)) << b.name;
        EXPECT_NE(why.find(b.reason), std::string::npos) << b.name << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }

    std::vector<Picture> list;
    ASSERT_TRUE(parse_picture_list("ofrac-1,zap_auto-00002,leafauto-3", list, why)) << why;
    // The list keeps the order it was given in, here shows 0, 2, 1, and is not sorted.
    EXPECT_EQ(list, (std::vector<Picture>{{0, 1}, {2, 2}, {1, 3}}));
    // An empty item at the end, the start or in the middle makes the whole list fail.
    for (const char* l : {"ofrac-1,", ",ofrac-1", "ofrac-1,,ofrac-2"}) {
        std::vector<Picture> out;
        EXPECT_FALSE(parse_picture_list(l, out, why)) << l;
    }
}

TEST(Pictures, TheRandomSelectionIsFixedDistinctAndItsShardsMakeItUp)
{
    const std::vector<Picture> hundred = random_pictures(100);
    ASSERT_EQ(hundred.size(), 100u);
    EXPECT_EQ(random_pictures(100), hundred) << "a rerun must find the same pictures";
    const std::vector<Picture> ten = random_pictures(10);
    EXPECT_TRUE(std::equal(ten.begin(), ten.end(), hundred.begin())) << "a larger selection extends a smaller one";
    std::set<std::string> names;
    std::set<int> shows;
    for (const Picture& p : hundred) {
        names.insert(picture_name(p));
        shows.insert(p.show);
    }
    EXPECT_EQ(names.size(), 100u);
    EXPECT_EQ(shows.size(), 3u);
    EXPECT_EQ(random_pictures(catalogue_size).size(), catalogue_size);

    // 101 shards of 100 pictures leave one shard empty, which is still within the allowed
    // difference of one; 7 shards come out as two of 15 and five of 14.
    for (int shards : {1, 3, 7, 100, 101}) {
        std::vector<Picture> joined;
        // Started at the opposite extremes, so that the first shard sets both.
        std::size_t smallest = hundred.size(), largest = 0;
        for (int k = 1; k <= shards; ++k) {
            const std::vector<Picture> part = shard_of(hundred, k, shards);
            smallest = std::min(smallest, part.size());
            largest = std::max(largest, part.size());
            joined.insert(joined.end(), part.begin(), part.end());
        }
        // Joined in order from shard 1, the parts must give the selection itself, so a shard is a
        // consecutive run of it, with nothing lost or drawn twice.
        EXPECT_EQ(joined, hundred) << shards << " shards";
        EXPECT_LE(largest - smallest, 1u) << shards << " shards";
    }
}

// Draws a picture as --picture does, after whatever the screen held, and
// returns the screen.
std::vector<std::uint8_t> draw(Platform& platform, const Picture& p)
{
    // Has to come before the run, which draws with the seed set up here.
    set_up_picture(platform, p);
    show_table[static_cast<std::size_t>(p.show)].run(0);
    const Screen& s = platform.screen();
    // A copy, one byte a pixel, because the next draw reuses the platform's screen and the results
    // are compared afterwards.
    return std::vector<std::uint8_t>(s.data(), s.data() + static_cast<std::size_t>(s.width()) * s.height());
}

TEST(Pictures, APictureIsDrawnWithItsSeedAndWholeBudgetWhateverCameBefore)
{
    PlatformConfig c;
    c.display.kind = DisplayKind::none;
    Platform platform(c);
    platform.install();
    ASSERT_TRUE(start_shows());
    ShowTally tally;

    const Picture a{0, 56529}, b{2, 1000};
    const auto b_first = draw(platform, b);
    // Taken before the next draw, so that the figures are those of b alone.
    const ShowStats s = tally.take();
    EXPECT_EQ(s.seed, 1000) << "the show is entered with the picture's seed";
    EXPECT_EQ(s.iterations, 199999) << "no time slice ends it";
    draw(platform, a);
    EXPECT_EQ(draw(platform, b), b_first) << "the picture before does not change it";
    // Two blank screens would also compare equal; a pixel of colour 9 or above shows that
    // something was drawn.
    EXPECT_NE(std::count_if(b_first.begin(), b_first.end(), [](std::uint8_t v) { return v >= 9; }), 0);
}

TEST(Pictures, ARerunTakesOnlyTheWholeFileOfThePictureAtItsSizeAndSupersampling)
{
    namespace fs = std::filesystem;
    using testing_support::read_text;
    testing_support::ScratchDir dir;
    const fs::path d = dir.path();
    fs::create_directory(d / "thumbs");
    PlatformConfig c;
    c.display.kind = DisplayKind::none;
    Platform platform(c);
    platform.install();
    ASSERT_TRUE(start_shows());
    const Picture p{0, 56529}, q{2, 1000};
    std::string why;
    {
        // The files are committed in the background, so finish must succeed before they are read
        // back below.
        BackgroundCommits commits;
        ASSERT_TRUE(render_picture(platform, p, d.string(), commits, why)) << why;
        ASSERT_TRUE(render_picture(platform, q, d.string(), commits, why)) << why;
        ASSERT_TRUE(commits.finish(why)) << why;
    }
    // Stays in place for the whole test, since the link case points at it.
    const fs::path good = d / "ofrac-56529.png";
    const std::string bytes = read_text(good), other = read_text(d / "zap_auto-01000.png");
    // The returned function keeps its own copy of the bytes, as the string passed in may be a
    // temporary that is gone when the case runs.
    const auto bytes_as = [](const std::string& b) {
        return [b](const fs::path& f) {
            std::string e;
            ASSERT_TRUE(write_whole_file(f.string(), b.data(), b.size(), e)) << e;
        };
    };
    // Encodes the screen as it is at this call, not when the case makes its file.
    const auto encoded_with = [&](const ImageText& text) {
        std::string e;
        const std::vector<std::uint8_t> png = encode_png(screen_image(platform.screen(), text), e);
        return bytes_as(std::string(png.begin(), png.end()));
    };
    // A print of S = 2 as the header and text go: RGB, its command naming
    // --supersample 2; the pixels are not looked at.
    const auto rgb_with = [&](const ImageText& text) {
        // Three bytes a pixel, 921600 in all. The image only points at them, so they must live
        // until encode_png returns.
        std::vector<std::uint8_t> pixels(640 * 480 * 3, 7);
        Image image;
        image.width = 640;
        image.height = 480;
        image.kind = PixelKind::rgb;
        image.pixels = pixels.data();
        image.text = text;
        std::string e;
        const std::vector<std::uint8_t> png = encode_png(image, e);
        return bytes_as(std::string(png.begin(), png.end()));
    };
    const ImageText print = picture_text("ofrac-56529", Drawing{640, 480, 1, 2});
    // Puts p back on the screen, which q was drawn on last, before encoded_with reads it for the
    // table.
    draw(platform, p);
    ImageText newer = picture_text("ofrac-56529", Drawing{});
    // Only the program's version differs, and that alone must not cause a redraw.
    newer.program = "fracshow 99.0";
    std::string damaged = bytes;
    // Offset 20 follows the 8-byte signature, the chunk's length and type and the 4-byte width. It
    // is the height's top byte, so the flip turns 480 into 16777696.
    damaged[20] ^= 1; // the header's height: its check sum no longer fits

    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        int width, height;
        bool complete;
        int supersample = 1; // asked for
    };
    // The print rows pass only when asked for at 2, not at 3 or the default 1. Pixel kind and
    // command must also agree, so each of the two mixed files fails. A link is refused though its
    // target is complete.
    const std::vector<Case> cases = {
        {"the file as the gallery writes it", bytes_as(bytes), 640, 480, true},
        {"written by another version", encoded_with(newer), 640, 480, true},
        {"asked for at another size", bytes_as(bytes), 320, 200, false},
        {"the file of another picture", bytes_as(other), 640, 480, false},
        {"the picture without its text", encoded_with({}), 640, 480, false},
        {"empty", bytes_as(""), 640, 480, false},
        {"cut short by a byte", bytes_as(bytes.substr(0, bytes.size() - 1)), 640, 480, false},
        {"cut after its text", bytes_as(bytes.substr(0, bytes.size() / 3)), 640, 480, false},
        {"with bytes after its end", bytes_as(bytes + "x"), 640, 480, false},
        {"with a damaged header", bytes_as(damaged), 640, 480, false},
        {"a link to the complete file", [&](const fs::path& f) { fs::create_symlink(good, f); }, 640, 480, false},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }, 640, 480, false},
        {"missing", [](const fs::path&) {}, 640, 480, false},
        {"a print asked for at its supersampling", rgb_with(print), 640, 480, true, 2},
        {"a print asked for at another", rgb_with(print), 640, 480, false, 3},
        {"a print asked for without", rgb_with(print), 640, 480, false},
        {"the 16-colour file asked for supersampled", bytes_as(bytes), 640, 480, false, 2},
        {"16 colours under a print's command", encoded_with(print), 640, 480, false, 2},
        {"RGB under a 16-colour file's command", rgb_with(picture_text("ofrac-56529", Drawing{})), 640, 480, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case gets a numbered folder, so that the file can keep the picture's own name in
        // all of them.
        const fs::path f = d / std::to_string(i) / "ofrac-56529.png";
        fs::create_directory(f.parent_path());
        cases[i].make(f);
        EXPECT_EQ(picture_file_complete(f.string(), p, cases[i].width, cases[i].height, 1, cases[i].supersample),
                  cases[i].complete)
            << cases[i].what;
    }
}

} // namespace
} // namespace fracshow
