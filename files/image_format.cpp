#include "files/image_format.h"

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
