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
    for (std::size_t i = 0; i < formats.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i].extension;
    return "the file name must end in " + names;
}

Image screen_image(const Screen& screen, ImageText text)
{
    Image image;
    image.width = screen.width();
    image.height = screen.height();
    image.pixels = screen.data();
    image.text = std::move(text);
    return image;
}

Image supersampled_image(const Screen& screen, int factor, std::vector<std::uint8_t>& pixels, ImageText text)
{
    if (factor == 1)
        return screen_image(screen, std::move(text));
    const int width = screen.width() / factor, height = screen.height() / factor;
    std::array<Rgb, 16> colours{};
    for (int i = 0; i < 16; ++i)
        colours[static_cast<std::size_t>(i)] = index_rgb(i);
    const auto n = static_cast<std::uint32_t>(factor * factor);
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    // One row of blocks at a time: the sums of its pixels' channels, added
    // row by row of the screen, so that the screen is read in order.
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * 3);
    const std::uint8_t* in = screen.data();
    std::uint8_t* out = pixels.data();
    for (int by = 0; by < height; ++by) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const std::uint8_t* row = in + (static_cast<std::size_t>(by) * factor + dy) * static_cast<std::size_t>(screen.width());
            std::uint32_t* sum = sums.data();
            for (int bx = 0; bx < width; ++bx, sum += 3)
                for (int dx = 0; dx < factor; ++dx) {
                    const Rgb c = colours[*row++ & 0x0F];
                    sum[0] += c.r;
                    sum[1] += c.g;
                    sum[2] += c.b;
                }
        }
        for (const std::uint32_t sum : sums)
            *out++ = static_cast<std::uint8_t>((sum + n / 2) / n);
    }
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
    return !bytes.empty() && write_whole_file(path, bytes.data(), bytes.size(), why);
}

} // namespace fracshow
