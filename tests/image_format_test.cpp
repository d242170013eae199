// The image formats: which format a file name chooses, what each writes of
// the picture's text, full colour as PNG, what each refuses, and that every format's file goes
// through the file service (a failed write leaves the old file and nothing
// else).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/image_format.h"
#include "tests/program_runner.h"

namespace fracshow {
namespace {

namespace fs = std::filesystem;
using testing_support::listing;
using testing_support::read_text;
using testing_support::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

// Noise of all 16 indices on an odd width, so that no format's file is
// small enough to slip under the file-size limit below.
struct Fixture {
    // 203 by 61 is 12383 pixels. Even packed two to a byte that is about 6 KB, and noise hardly
    // compresses, so a file stays well over the 1024-byte limit. The sizes are declared ahead of
    // pixels because members are initialised in order of declaration and the vector's length is
    // computed from them.
    int width = 203, height = 61;
    Bytes pixels;
    Fixture() : pixels(static_cast<std::size_t>(width * height))
    {
        // A fixed start makes every Fixture hold the same picture, so results from different ones
        // can be compared. The 32-bit state wraps on overflow, and the shift by 28 keeps its top
        // four bits, an index from 0 to 15.
        std::uint32_t state = 12345;
        for (std::uint8_t& p : pixels) {
            state = state * 1664525u + 1013904223u;
            p = static_cast<std::uint8_t>(state >> 28);
        }
    }
    Image image(ImageText text = {}) const
    {
        Image im;
        im.width = width;
        im.height = height;
        // The image borrows the fixture's pixels, so the Fixture must outlive every use of the
        // returned Image.
        im.pixels = pixels.data();
        im.text = std::move(text);
        return im;
    }
};

// The tEXt chunks of a PNG file, "keyword=text" each, in file order.
std::vector<std::string> png_texts(const Bytes& f)
{
    std::vector<std::string> texts;
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its data
    // and a 4-byte check sum, so fewer than 12 bytes left cannot hold another one.
    for (std::size_t at = 8; at + 12 <= f.size();) {
        // The length is stored high byte first and counts the data alone: bytes 0, 0, 1, 2 mean
        // 258.
        const std::size_t n = std::size_t{f[at]} << 24 | std::size_t{f[at + 1]} << 16 | std::size_t{f[at + 2]} << 8 | f[at + 3];
        const std::string type(f.begin() + static_cast<std::ptrdiff_t>(at + 4), f.begin() + static_cast<std::ptrdiff_t>(at + 8));
        if (type == "tEXt") {
            std::string t(f.begin() + static_cast<std::ptrdiff_t>(at + 8), f.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
            // A zero byte parts keyword from text, so "Title", zero, "mine" comes out as
            // "Title=mine".
            t[t.find('\0')] = '=';
            texts.push_back(t);
        }
        // A header chunk with 13 bytes of data takes 25, which moves the position from 8 to 33.
        at += 12 + n;
    }
    return texts;
}

TEST(ImageFormat, TheExtensionChoosesTheFormatAsWritten)
{
    // Only the end of the path counts, dot and case included: a folder called dir.pcx does not
    // matter, ".png" alone is enough, and "shotpng" has no extension.
    const struct {
        const char* path;
        const char* format; // null: no format
    } cases[] = {
        {"shot.png", "PNG"}, {"dir.pcx/shot.png", "PNG"}, {".png", "PNG"},  {"a.b.pcx", "PCX"},
        {"shot.PNG", nullptr}, {"shot.Pcx", nullptr},   {"shot.png.part", nullptr}, {"shot.gif", nullptr},
        {"shotpng", nullptr},  {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const ImageFormat* f = image_format_of(c.path);
        // The streamed name is evaluated only when the check fails, and then f is not null.
        if (c.format == nullptr)
            EXPECT_EQ(f, nullptr) << f->name;
        else
            EXPECT_TRUE(f != nullptr && std::string(f->name) == c.format);
    }
    // Comparing addresses demands that the lookup return the table's own entry, not an equal copy.
    for (const ImageFormat& f : image_formats())
        EXPECT_EQ(image_format_of(std::string("x") + f.extension), &f) << f.name;

    ScratchDir dir;
    std::string why;
    // The temporary Fixture lives until the whole expression ends, so its pixels are still there
    // while write_image runs.
    EXPECT_FALSE(write_image((dir.path() / "shot.PNG").string(), Fixture().image(), why));
    EXPECT_EQ(why, "the file name must end in .png or .pcx");
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{});
}

TEST(ImageFormat, PngCarriesThePicturesTextAndPcxLeavesItOut)
{
    const Fixture fx;
    std::string why;
    const ImageFormat& png = *image_format_of(".png");
    EXPECT_EQ(png_texts(png.encode(fx.image({"ofrac-00001", "fracshow 1", "fracshow --picture ofrac-00001"}), why)),
              (std::vector<std::string>{"Title=ofrac-00001", "Software=fracshow 1",
                                        "Comment=fracshow --picture ofrac-00001"}));
    // An empty command gives no Comment chunk at all, rather than one with an empty text.
    EXPECT_EQ(png_texts(png.encode(fx.image({"mine", "fracshow 1", ""}), why)),
              (std::vector<std::string>{"Title=mine", "Software=fracshow 1"}));
    EXPECT_EQ(png_texts(png.encode(fx.image(), why)), std::vector<std::string>{});

    const ImageFormat& pcx = *image_format_of(".pcx");
    // Comparing whole files shows that the text changes no byte of a PCX, not merely that it
    // cannot be found there.
    EXPECT_EQ(pcx.encode(fx.image({"ofrac-00001", "fracshow 1", "fracshow --picture ofrac-00001"}), why),
              pcx.encode(fx.image(), why));
}

TEST(ImageFormat, EveryFormatWritesThroughTheFileService)
{
    const Fixture fx;
    for (const ImageFormat& f : image_formats()) {
        SCOPED_TRACE(f.name);
        ScratchDir dir;
        const fs::path shot = dir.path() / (std::string("shot") + f.extension);
        std::string why;
        const Bytes bytes = f.encode(fx.image(), why);
        // The size must exceed the 1024-byte limit used below, or the write under that limit would
        // have no reason to fail. An encoder that returned nothing stops here too, with its
        // reason.
        ASSERT_GT(bytes.size(), 2000u) << why;

        ASSERT_TRUE(write_image(shot.string(), fx.image(), why)) << why;
        // The file must hold exactly what encode returned, so encoding the same image twice has to
        // give the same bytes.
        EXPECT_EQ(read_text(shot), std::string(bytes.begin(), bytes.end()));

        // An exceeded file-size limit: the old file stays, nothing is left.
        const fs::path keep = dir.path() / (std::string("keep") + f.extension);
        { std::ofstream(keep) << "an older picture"; }
        EXPECT_TRUE(testing_support::under_file_size_limit(1024, [&] {
            std::string reason;
            // Both parts matter: the write has to fail, and for the file-size limit rather than
            // some other cause.
            return !write_image(keep.string(), fx.image(), reason) && reason == "write failed: File too large";
        }));
        EXPECT_EQ(read_text(keep), "an older picture");

        // A folder that is not there: nothing is made.
        EXPECT_FALSE(write_image((dir.path() / "missing" / shot.filename()).string(), fx.image(), why));
        EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
        // The listing is taken after both failures, so a temporary file left by either would show
        // up as an extra name.
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{keep.filename().string(), shot.filename().string()}));
    }
}

TEST(ImageFormat, FullColourIsAnEightBitRgbPngWithTheSameTextAndPcxRefusesIt)
{
    // Every byte value in every channel, on an odd width.
    const int width = 37, height = 23;
    Bytes rgb(static_cast<std::size_t>(3 * width * height));
    // For channel c of pixel k the value is 22k + 7c, modulo 256: pixel 1 is 22, 29, 36. The
    // channels of a pixel differ, so swapped channels would not compare equal.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 7 + i / 3);
    Image image;
    image.width = width;
    image.height = height;
    image.kind = PixelKind::rgb;
    image.pixels = rgb.data();
    image.text = {"ofrac-00001", "fracshow 1", "fracshow --picture ofrac-00001"};

    std::string why;
    const Bytes file = image_format_of(".png")->encode(image, why);
    ASSERT_FALSE(file.empty()) << why;
    EXPECT_EQ(png_texts(file), (std::vector<std::string>{"Title=ofrac-00001", "Software=fracshow 1",
                                                         "Comment=fracshow --picture ofrac-00001"}));
    png_image read{};
    // libpng's simplified reader wants a zeroed structure with its version set before the first
    // call.
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&read, file.data(), file.size())) << read.message;
    EXPECT_EQ(read.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(read.height, static_cast<png_uint_32>(height));
    EXPECT_EQ(read.format & (PNG_FORMAT_FLAG_COLORMAP | PNG_FORMAT_FLAG_ALPHA), 0u) << "no palette, no alpha";
    // The signature takes 8 bytes, the header chunk's length and type 8, width and height 4 each,
    // which puts the bit depth at 24 and the colour type at 25.
    EXPECT_EQ(file[24], 8) << "bit depth";
    EXPECT_EQ(file[25], 2) << "colour type: RGB";
    // The output format is set before the buffer is sized, because PNG_IMAGE_SIZE computes from
    // it. The file's own format was checked above, before this overwrites it.
    read.format = PNG_FORMAT_RGB;
    Bytes back(PNG_IMAGE_SIZE(read));
    // A row stride of 0 means rows packed without padding, the layout of rgb, so the two buffers
    // can be compared directly.
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, back.data(), 0, nullptr)) << read.message;
    EXPECT_EQ(back, rgb);

    ScratchDir dir;
    EXPECT_FALSE(write_image((dir.path() / "full.pcx").string(), image, why));
    EXPECT_NE(why.find("colour indices"), std::string::npos) << why;
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{});
}

} // namespace
} // namespace fracshow
