// The density and the supersampling: the budget's product and its limit,
// auto's rounding, that a picture at density K is its density-1 picture
// continued, and the block mean of a supersampled file.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/pictures.h"
#include "core/request.h"
#include "core/rotation.h"
#include "files/image_format.h"
#include "platform/palette.h"
#include "platform/platform.h"
#include "shows/density.h"
#include "shows/report.h"
#include "shows/table.h"
#include "tests/headless.h"

namespace fracshow {
namespace {

TEST(Density, TheBudgetIsTheProductUpTo2To31Minus1)
{
    struct Case {
        std::int32_t budget;
        std::int64_t density;
    };
    const Case cases[] = {
        {100000, 1}, {200000, 7}, {200000, 10000}, {200000, 10737}, {200000, 10738}, {100000, 21474},
        {100000, 21475}, {INT32_MAX, 1}, {1, INT32_MAX}, {2, 1073741823}, {2, 1073741824}, {200000, 0},
        {200000, 40000}, {200000, 640000},
    };
    for (const Case& c : cases) {
        const std::int64_t product = std::int64_t{c.budget} * c.density;
        const std::optional<std::int32_t> want =
            c.density >= 1 && product <= INT32_MAX ? std::optional<std::int32_t>(static_cast<std::int32_t>(product))
                                                   : std::nullopt;
        EXPECT_EQ(density_budget(c.budget, c.density), want) << c.budget << " x " << c.density;
    }
    // Every density the option takes fits every show's budget; with the
    // largest supersampling it does not.
    for (const ShowInfo& s : show_table) {
        EXPECT_TRUE(density_budget(s.numits, max_density)) << s.name;
        EXPECT_FALSE(density_budget(s.numits, std::int64_t{max_density} * max_supersample * max_supersample)) << s.name;
    }
}

TEST(Density, AutoIsTheAreaOver640x480RoundedHalfUpAtLeast1)
{
    struct Case {
        std::int64_t width, height;
        std::int32_t want;
    };
    const Case cases[] = {
        {640, 480, 1},     {1, 1, 1},          {320, 240, 1},     {800, 600, 2},      {1280, 720, 3},
        {1920, 1080, 7},   {2560, 1440, 12},   {3840, 2160, 27},  {8192, 8192, 218},  {960, 480, 2},
        {1, 460799, 1},    {1600, 480, 3},     {1, 767999, 2},    {32767, 32767, 3495},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(auto_density(c.width, c.height), c.want) << c.width << "x" << c.height;
        // The rounding done the long way: the nearest whole number, .5 up.
        const double exact = static_cast<double>(c.width * c.height) / (640.0 * 480.0);
        EXPECT_EQ(auto_density(c.width, c.height), std::max<std::int64_t>(1, static_cast<std::int64_t>(exact + 0.5)));
    }
    // A picture's density: the number given or the size's own, times the
    // supersampling's square.
    EXPECT_EQ(picture_density(1, 1920, 1080, 1), 1);
    EXPECT_EQ(picture_density(0, 1920, 1080, 1), 7);
    EXPECT_EQ(picture_density(0, 1920, 1080, 2), 28);
    EXPECT_EQ(picture_density(3, 640, 480, 4), 48);
}

TEST(Density, TheCommandCarriesTheSizeTheDensityAndTheSupersampling)
{
    const Picture p{0, 56529};
    struct Case {
        Drawing drawing;
        const char* command;
    };
    const Case cases[] = {
        {{640, 480, 1, 1}, "fracshow --picture ofrac-56529"},
        {{640, 480, 0, 1}, "fracshow --picture ofrac-56529"}, // auto at 640x480 is 1
        {{640, 480, 3, 1}, "fracshow --picture ofrac-56529 --density 3"},
        {{1920, 1080, 0, 1}, "fracshow --picture ofrac-56529 --size 1920x1080 --density 7"},
        {{1920, 1080, 1, 1}, "fracshow --picture ofrac-56529 --size 1920x1080"},
        // A print, which no window shows: the headless command that writes it.
        {{1920, 1080, 0, 4},
         "fracshow --picture ofrac-56529 --size 1920x1080 --density 7 --supersample 4 --headless --screenshot ofrac-56529.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command_line(picture_request(p, c.drawing)), c.command);
}

// A picture drawn headless at density, a key after key_after polls.
struct Drawn {
    std::string hash;
    std::int64_t polls = 0;
    char bd = 0;
    ShowStats stats;
};

Drawn draw_at(const Picture& p, std::int32_t density, std::optional<std::int64_t> key_after = {})
{
    PlatformConfig c;
    c.display.kind = DisplayKind::none;
    c.key_after = key_after;
    Platform platform(c);
    platform.install();
    EXPECT_TRUE(start_shows());
    ShowTally tally;
    set_up_picture(platform, p);
    set_show_density(density);
    Drawn d;
    d.bd = show_table[static_cast<std::size_t>(p.show)].run(0);
    set_show_density(1);
    d.hash = screen_hash(platform.screen());
    d.polls = platform.kbhit_calls();
    d.stats = tally.take();
    return d;
}

TEST(Density, APictureAtDensityKIsItsDensity1PictureContinued)
{
    // The samples of the shows (the first run of ofrac-56529 diverges and
    // another follows) and a few more.  after: the show
    // polls the keyboard after an iteration's points are drawn (0), or
    // before (1), so that a key at the poll after the density-1 run's last
    // one comes before the next iteration's points.
    struct Case {
        Picture picture;
        int after;
    };
    const Case cases[] = {{{0, 56529}, 0}, {{1, 17}, 1}, {{2, 1000}, 1}, {{0, 3}, 0}, {{1, 4242}, 1}, {{2, 7}, 1}};
    for (const Case& c : cases) {
        const Picture& p = c.picture;
        const std::string name = picture_name(p);
        const Drawn one = draw_at(p, 1);
        ASSERT_EQ(one.bd, 0) << name;
        // Stopped by a key right after the density-1 run's polls, density 3
        // has drawn exactly the same pixels, in the same runs.
        const Drawn stopped = draw_at(p, 3, one.polls - 1 + c.after);
        EXPECT_EQ(stopped.bd, 27) << name;
        EXPECT_EQ(stopped.hash, one.hash) << name;
        EXPECT_EQ(stopped.stats.runs, one.stats.runs) << name;
        EXPECT_EQ(stopped.stats.iterations, one.stats.iterations + c.after) << name;
        // Left to its budget, it draws on.
        const Drawn three = draw_at(p, 3);
        EXPECT_EQ(three.bd, 0) << name;
        EXPECT_NE(three.hash, one.hash) << name;
        EXPECT_GT(three.stats.iterations, one.stats.iterations) << name;
        if (one.stats.runs == 1 && three.stats.runs == 1) {
            EXPECT_EQ(three.stats.iterations, 3 * (one.stats.iterations + 1) - 1) << name;
        }
    }
}

TEST(Supersample, EachBlockIsTheMeanOfItsColoursRoundedHalfUp)
{
    // A 6x4 screen of every colour, in blocks of 2: a 3x2 picture.
    Screen screen(6, 4);
    const int rows[4][6] = {
        {0, 15, 1, 1, 4, 14},
        {0, 0, 9, 1, 12, 2},
        {7, 8, 3, 5, 6, 10},
        {11, 13, 15, 15, 0, 1},
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            screen.set(x, y, rows[y][x]);
    for (const int factor : {1, 2}) {
        std::vector<std::uint8_t> pixels;
        const Image image = supersampled_image(screen, factor, pixels, ImageText{"n", "p", "c"});
        EXPECT_EQ(image.text.command, "c");
        if (factor == 1) {
            EXPECT_EQ(image.kind, PixelKind::indices);
            EXPECT_EQ(image.pixels, screen.data());
            continue;
        }
        ASSERT_EQ(image.kind, PixelKind::rgb);
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 3; ++bx) {
                int r = 0, g = 0, b = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const Rgb c = index_rgb(rows[by * 2 + dy][bx * 2 + dx]);
                        r += c.r;
                        g += c.g;
                        b += c.b;
                    }
                const std::uint8_t* px = image.pixels + (by * 3 + bx) * 3;
                EXPECT_EQ(px[0], (r + 2) / 4) << bx << "," << by;
                EXPECT_EQ(px[1], (g + 2) / 4) << bx << "," << by;
                EXPECT_EQ(px[2], (b + 2) / 4) << bx << "," << by;
            }
    }
    // By hand: one white pixel among black ones, (255 + 0 + 0 + 0) / 4 =
    // 63.75, gives 64; black, dark grey, light grey and white, (0 + 0x55 +
    // 0xAA + 0xFF) / 4 = 127.5, rounds up to 128.
    Screen two(2, 2);
    two.set(1, 0, 15);
    std::vector<std::uint8_t> pixels;
    const Image white = supersampled_image(two, 2, pixels);
    EXPECT_EQ(white.pixels[0], 64);
    EXPECT_EQ(white.pixels[1], 64);
    EXPECT_EQ(white.pixels[2], 64);
    two.set(0, 0, 0);  // black
    two.set(1, 0, 8);  // dark grey, 0x55 each
    two.set(0, 1, 7);  // light grey, 0xAA each
    two.set(1, 1, 15); // white
    const Image grey = supersampled_image(two, 2, pixels);
    EXPECT_EQ(grey.pixels[0], 128);
    EXPECT_EQ(grey.pixels[1], 128);
    EXPECT_EQ(grey.pixels[2], 128);
}

} // namespace
} // namespace fracshow
