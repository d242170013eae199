// A PNG file of a gallery's folder: read back as read_png_info and
// read_png_picture read it (from a file, as they only do), and what a
// picture read whole gives made into its thumbnail and counted, as the index
// does.  Nothing may crash, leak or take more than the file's kind allows.
// Every other input has its chunks' CRCs made right first, so that the
// mutations reach libpng's reading of the chunks and not only the CRC check.
#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/png_info.h"
#include "gallery/index.h"

namespace {

const std::string& scratch()
{
    static const std::string path = [] {
        char name[] = "/tmp/fracshow-fuzz-png-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0)
            ::close(fd);
        return std::string(name);
    }();
    return path;
}

// The CRC of every chunk that lies wholly within bytes made right.
void right_crcs(std::vector<std::uint8_t>& bytes)
{
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12)
            return;
        const uLong crc = ::crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i)
            bytes[at + 8 + length + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += length + 12;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fracshow;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size % 2 == 0)
        right_crcs(bytes);
    const int fd = ::open(scratch().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0 || ::write(fd, bytes.data(), size) != static_cast<ssize_t>(size))
        __builtin_trap();
    ::close(fd);
    if (const auto info = read_png_info(scratch()))
        if (info->width <= 0 || info->height <= 0 || info->bytes != size)
            __builtin_trap();
    if (const auto picture = read_png_picture(scratch())) {
        const PngInfo& info = picture->info;
        const std::size_t n = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
        if (picture->pixels.size() != n * (*info.kind == PixelKind::rgb ? 3 : 1))
            __builtin_trap();
        const PicturePixels pixels{picture->pixels.data(), *info.kind, picture->colours};
        if (lit_pixels(pixels, n) > n)
            __builtin_trap();
        (void)thumbnail(pixels, info.width, info.height, thumbnail_size(info.width, info.height));
    }
    return 0;
}
