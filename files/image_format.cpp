/*
 * Picks an image format by the ending of a path and turns a screen into an image to encode. One
 * table ties each ending to its encoder; the lookup and the error text both read it. A screen
 * becomes an image either as it stands, with its colour indices, or shrunk to averaged RGB pixels.
 * The encoded bytes then go to the file service in one piece.
 */
#include "files/image_format.h"

#include <algorithm>
#include <array>

#include "files/file_service.h"
#include "files/pcx_encode.h"
#include "files/png_encode.h"
#include "platform/screen.h"

namespace fracshow {

namespace {

std::vector<std::uint8_t> png(const Image& image, std::string& why) { return encode_png(image, why); }
std::vector<std::uint8_t> pcx(const Image& image, std::string& why) { return encode_pcx(image, why); }

constexpr std::array<ImageFormat, 2> formats = {{
    {".png", "PNG", png},
    {".pcx", "PCX", pcx},
}};

// The size test comes first, as the subtraction would wrap around for a shorter s. Case counts:
// .PNG does not match .png.
bool ends_with(const std::string& s, const char* end)
{
    const std::string_view e(end);
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

} // namespace

std::span<const ImageFormat> image_formats() { return formats; }

const ImageFormat* image_format_of(const std::string& path)
{
    for (const ImageFormat& f : formats)
        if (ends_with(path, f.extension))
            return &f;
    return nullptr;
}

std::string unknown_image_format()
{
    std::string names;
    // Two formats give ".png or .pcx"; with a third, a comma would stand before the middle one.
    for (std::size_t i = 0; i < formats.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i].extension;
    return "the file name must end in " + names;
}

// The image points at the screen's own pixels, so the screen must outlive it.
Image screen_image(const Screen& screen, ImageText text)
{
    Image image;
    image.width = screen.width();
    image.height = screen.height();
    image.pixels = screen.data();
    image.text = std::move(text);
    return image;
}

namespace {

// The averaging of average_rgb over pixels of width x height, the colour of
// the pixel x of a row given by colour(row, x).
template <typename Colour>
void average(const std::uint8_t* pixels, std::size_t bytes_per_pixel, int width, int height, int out_width,
             int out_height, std::uint8_t* out, Colour colour)
{
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    const auto ow = static_cast<std::size_t>(out_width), oh = static_cast<std::size_t>(out_height);
    // Where each column falls, and how many columns fall in each pixel.
    std::vector<std::size_t> column(w);
    std::vector<std::uint32_t> columns(ow, 0);
    // Five columns into two fall as 0, 0, 0, 1, 1, so columns becomes 3 and 2: shares may be
    // uneven, and each pixel needs its own divisor.
    for (std::size_t x = 0; x < w; ++x)
        ++columns[column[x] = x * ow / w];
    // One row of output pixels at a time: the sums of the channels of the
    // rows that fall in it, which come one after another.
    std::vector<std::uint32_t> sums(ow * 3);
    // y runs on across the output rows: y * oh / h never decreases, so one pass takes each source
    // row once.
    std::size_t y = 0;
    for (std::size_t oy = 0; oy < oh; ++oy) {
        std::fill(sums.begin(), sums.end(), 0u);
        std::uint32_t rows = 0;
        for (; y < h && y * oh / h == oy; ++y, ++rows) {
            const std::uint8_t* in = pixels + y * w * bytes_per_pixel;
            for (std::size_t x = 0; x < w; ++x) {
                const Rgb c = colour(in, x);
                std::uint32_t* sum = &sums[column[x] * 3];
                sum[0] += c.r;
                sum[1] += c.g;
                sum[2] += c.b;
            }
        }
        for (std::size_t i = 0; i < sums.size(); ++i) {
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3. When
            // enlarging, some pixels get no source; n is then 0 and they come out black.
            const std::uint32_t n = rows * columns[i / 3];
            *out++ = static_cast<std::uint8_t>(n > 0 ? (sums[i] + n / 2) / n : 0);
        }
    }
}

} // namespace

void average_rgb(const std::uint8_t* pixels, int width, int height, const std::array<Rgb, 16>& colours,
                 int out_width, int out_height, std::uint8_t* out)
{
    // The mask keeps the index within the 16 colours.
    average(pixels, 1, width, height, out_width, out_height, out,
            [&](const std::uint8_t* row, std::size_t x) { return colours[row[x] & 0x0F]; });
}

void average_rgb(const std::uint8_t* rgb, int width, int height, int out_width, int out_height, std::uint8_t* out)
{
    average(rgb, 3, width, height, out_width, out_height, out, [](const std::uint8_t* row, std::size_t x) {
        const std::uint8_t* p = row + x * 3;
        return Rgb{p[0], p[1], p[2]};
    });
}

// The image borrows its pixels from the caller's buffer or, for factor 1, from the screen, leaving
// the buffer untouched; the one used must outlive it. factor must not be 0.
Image supersampled_image(const Screen& screen, int factor, std::vector<std::uint8_t>& pixels, ImageText text)
{
    if (factor == 1)
        return screen_image(screen, std::move(text));
    // A remainder is dropped, 641 / 2 = 320, yet the averaging still spreads all 641 columns over
    // the 320.
    const int width = screen.width() / factor, height = screen.height() / factor;
    std::array<Rgb, 16> colours{};
    for (int i = 0; i < 16; ++i)
        colours[static_cast<std::size_t>(i)] = index_rgb(i);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    average_rgb(screen.data(), screen.width(), screen.height(), colours, width, height, pixels.data());
    Image image;
    image.width = width;
    image.height = height;
    image.kind = PixelKind::rgb;
    image.pixels = pixels.data();
    image.text = std::move(text);
    return image;
}

bool write_image(const std::string& path, const Image& image, std::string& why)
{
    const ImageFormat* format = image_format_of(path);
    if (format == nullptr) {
        why = unknown_image_format();
        return false;
    }
    return write_image(*format, path, image, why);
}

bool write_image(const ImageFormat& format, const std::string& path, const Image& image, std::string& why)
{
    const std::vector<std::uint8_t> bytes = format.encode(image, why);
    // No bytes means no write, so a file already at path stays.
    return !bytes.empty() && write_whole_file(path, bytes.data(), bytes.size(), why);
}

} // namespace fracshow
