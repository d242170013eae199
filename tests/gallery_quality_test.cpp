// What --best keeps: the pictures a person would pick, by their detail and
// colours rather than their ink, and each show's share of them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/request.h"
#include "files/image_format.h"
#include "gallery/index.h"
#include "gallery/quality.h"
#include "tests/program_runner.h"

namespace fracshow {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDir;

constexpr int width = 160, height = 120;

// A picture of colour indices in a frame of colour 1.
struct Canvas {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(width * height);
    Canvas()
    {
        for (int x = 0; x < width; ++x)
            set(x, 0, 1), set(x, height - 1, 1);
        for (int y = 0; y < height; ++y)
            set(0, y, 1), set(width - 1, y, 1);
    }
    void set(int x, int y, std::uint8_t c)
    {
        if (x >= 0 && x < width && y >= 0 && y < height)
            pixels[static_cast<std::size_t>(y * width + x)] = c;
    }
};

// A saturated blob: an ellipse over two thirds of the picture, a colour a
// quarter.
Canvas blob()
{
    Canvas c;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x - 80) / 75.0, dy = (y - 60) / 55.0;
            if (dx * dx + dy * dy <= 1)
                c.set(x, y, static_cast<std::uint8_t>(x < 80 ? (y < 60 ? 9 : 10) : (y < 60 ? 12 : 14)));
        }
    return c;
}

// An airy one: two stars of thin rays in four colours over the dark.
Canvas rays()
{
    Canvas c;
    for (const auto& [cx, cy] : {std::pair{50, 60}, std::pair{115, 55}})
        for (int k = 0; k < 16; ++k)
            for (int r = 3; r < 40; ++r)
                c.set(cx + static_cast<int>(std::lround(r * std::cos(k * 0.3927))),
                      cy + static_cast<int>(std::lround(r * std::sin(k * 0.3927))),
                      static_cast<std::uint8_t>(9 + k % 4));
    return c;
}

// Dust: single pixels strewn over an eighth of the picture.
Canvas dust()
{
    Canvas c;
    std::uint32_t state = 7;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            state = state * 1664525u + 1013904223u;
            if (state >> 29 == 0)
                c.set(x, y, static_cast<std::uint8_t>(9 + (state >> 27) % 4));
        }
    return c;
}


// Writes c as the file of p in dir, as a gallery of supersample writes it:
// colour indices, or RGB when supersampled.
void write_picture(const fs::path& dir, const Picture& p, const Canvas& c, int supersample)
{
    std::vector<std::uint8_t> rgb;
    Image image;
    image.width = width;
    image.height = height;
    image.pixels = c.pixels.data();
    if (supersample > 1) {
        for (const std::uint8_t i : c.pixels) {
            const Rgb v = index_rgb(i);
            rgb.insert(rgb.end(), {v.r, v.g, v.b});
        }
        image.kind = PixelKind::rgb;
        image.pixels = rgb.data();
    }
    image.text = picture_text(picture_name(p), Drawing{width, height, 1, supersample});
    std::string why;
    const std::vector<std::uint8_t> bytes = image_format_of(".png")->encode(image, why);
    ASSERT_FALSE(bytes.empty()) << why;
    std::ofstream(dir / (picture_name(p) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(GalleryQuality, BestKeepsTheAiryDetailedPictureOverTheBlobWithMoreInk)
{
    const Picture airy{0, 2}, saturated{0, 1}, dusty{0, 3};
    for (const int supersample : {1, 2}) {
        SCOPED_TRACE("supersample " + std::to_string(supersample));
        ScratchDir dir;
        write_picture(dir.path(), saturated, blob(), supersample);
        write_picture(dir.path(), airy, rays(), supersample);
        write_picture(dir.path(), dusty, dust(), supersample);
        IndexRequest r;
        r.dir = dir.path().string();
        r.pictures = pictures_in_folder(r.dir);
        r.best = 1;
        std::string why;
        ASSERT_TRUE(write_gallery_index(r, why)) << why;
        EXPECT_TRUE(fs::exists(dir.path() / "ofrac-00002.png"));
        EXPECT_FALSE(fs::exists(dir.path() / "ofrac-00001.png"));
        EXPECT_FALSE(fs::exists(dir.path() / "ofrac-00003.png"));

        // The blob has the most ink, the rays the least; the manifest says so,
        // and reads back the qualities.
        std::ifstream in(dir.path() / "gallery.tsv");
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::vector<GalleryEntry> lines = parse_gallery_manifest(text);
        ASSERT_EQ(lines.size(), 3u) << text;
        EXPECT_GT(lines[0].ink(), 0.5);
        EXPECT_GT(lines[2].ink(), lines[1].ink());
        EXPECT_GT(lines[1].quality, 2 * lines[0].quality) << text;
        EXPECT_GT(lines[1].quality, 2 * lines[2].quality) << text;
        EXPECT_EQ(std::vector<bool>({lines[0].kept, lines[1].kept, lines[2].kept}),
                  std::vector<bool>({false, true, false}));
    }
}

TEST(GalleryQuality, EveryShowHasItsShareAndItsBestFirst)
{
    // Of show 0, twelve good pictures; of show 1, six poorer ones; of show
    // 2, one poorest.
    std::vector<GalleryEntry> entries;
    const auto add = [&](int show, int n, std::uint32_t quality) {
        for (int k = 0; k < n; ++k) {
            GalleryEntry e;
            e.picture = Picture{show, static_cast<std::uint16_t>(k)};
            e.quality = quality + static_cast<std::uint32_t>(k % 5 * 1000); // not in catalogue order
            entries.push_back(e);
        }
    };
    add(0, 12, 500000);
    add(1, 6, 200000);
    add(2, 1, 1000);
    const auto kept = [&](std::size_t best) {
        const std::vector<bool> flags = best_entries(entries, best);
        std::vector<int> shares(3);
        std::uint32_t lowest[3] = {~0u, ~0u, ~0u}, highest_gone[3] = {};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto s = static_cast<std::size_t>(entries[i].picture.show);
            if (flags[i]) {
                ++shares[s];
                lowest[s] = std::min(lowest[s], entries[i].quality);
            } else
                highest_gone[s] = std::max(highest_gone[s], entries[i].quality);
        }
        for (std::size_t s = 0; s < 3; ++s)
            EXPECT_GE(lowest[s], highest_gone[s]) << "show " << s << " of " << best;
        return shares;
    };
    EXPECT_EQ(kept(3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(kept(6), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(kept(13), (std::vector<int>{8, 4, 1}));
    EXPECT_EQ(kept(19), (std::vector<int>{12, 6, 1}));
    EXPECT_EQ(kept(50), (std::vector<int>{12, 6, 1}));
}

} // namespace
} // namespace fracshow
