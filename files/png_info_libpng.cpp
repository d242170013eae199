// The header and text of a PNG file, read by libpng: png_read_info reads the
// chunks up to the image data and stops there; and a picture's file read
// whole.
#include "files/png_info.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace fracshow {

namespace {

// The IEND chunk, which ends every PNG file: length 0, type, CRC.
constexpr unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// The start of the file, read a block at a time: a picture's header, palette
// and text take a few hundred bytes, so one read usually holds them all.
struct Reader {
    int fd;
    std::size_t pos = 0, len = 0;
    unsigned char block[1024] = {};
};

void read_bytes(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    while (n > 0) {
        if (r->pos == r->len) {
            const ssize_t got = ::read(r->fd, r->block, sizeof r->block);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                png_error(png, "the file ends early");
            r->pos = 0;
            r->len = static_cast<std::size_t>(got);
        }
        const std::size_t k = std::min(n, r->len - r->pos);
        std::memcpy(out, r->block + r->pos, k);
        r->pos += k;
        out += k;
        n -= k;
    }
}

// libpng reports an error by jumping back to read_head: nothing is printed.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// Reads the chunks before the image data.  Nothing in this frame owns
// memory, so nothing is lost when libpng jumps back to its setjmp.
bool read_head(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

// What the header says the pixels are, of the kinds the program writes.
std::optional<PixelKind> kind_of(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE && depth <= 4)
        return PixelKind::indices;
    if (type == PNG_COLOR_TYPE_RGB && depth == 8)
        return PixelKind::rgb;
    return std::nullopt;
}

// The text chunks that name the picture, the first of each key.
void read_text(png_structp png, png_infop info, ImageText& out)
{
    png_textp text = nullptr;
    const int n = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < n; ++i) {
        const std::string key = text[i].key;
        std::string* field = key == "Title"      ? &out.name
                             : key == "Software" ? &out.program
                             : key == "Comment"  ? &out.command
                             : key == "Description" ? &out.description
                                                 : nullptr;
        if (field != nullptr && field->empty())
            *field = text[i].text;
    }
}

// Opens path for reading when it is a regular file, not a link, that ends
// with an IEND chunk; -1 otherwise.  size is the file's size.
int open_whole_png(const std::string& path, std::size_t& size)
{
    // Not through a link; O_NONBLOCK keeps a FIFO under the name from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    unsigned char tail[sizeof iend];
    const bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       st.st_size >= static_cast<off_t>(8 + sizeof iend) &&
                       ::pread(fd, tail, sizeof tail, st.st_size - static_cast<off_t>(sizeof tail)) ==
                           static_cast<ssize_t>(sizeof tail) &&
                       std::memcmp(tail, iend, sizeof iend) == 0;
    if (!whole) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

// Reads the image of a palette picture of at most 16 colours into out, one
// index a byte, or of an RGB picture, three bytes a pixel.  Only out owns
// memory here, and it is the caller's.
bool read_pixels(png_structp png, png_infop info, PngPicture& out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, type = 0, interlace = 0;
    png_uint_32 width = 0, height = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    out.info.kind = kind_of(png, info);
    png_colorp palette = nullptr;
    int colours = 0;
    // A gigabyte at most, as a picture's screen: what a damaged header claims
    // is not allocated.
    const std::uint64_t bytes = std::uint64_t{width} * height * (out.info.kind == PixelKind::rgb ? 3 : 1);
    if (!out.info.kind || interlace != PNG_INTERLACE_NONE || bytes > (std::uint64_t{1} << 30) ||
        (*out.info.kind == PixelKind::indices && png_get_PLTE(png, info, &palette, &colours) == 0))
        return false;
    out.info.width = static_cast<int>(width);
    out.info.height = static_cast<int>(height);
    read_text(png, info, out.info.text);
    for (int i = 0; i < colours && i < 16; ++i)
        out.colours[static_cast<std::size_t>(i)] = Rgb{palette[i].red, palette[i].green, palette[i].blue};
    png_set_packing(png);
    png_read_update_info(png, info);
    const std::size_t row = static_cast<std::size_t>(width) * (*out.info.kind == PixelKind::rgb ? 3 : 1);
    out.pixels.resize(row * height);
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, out.pixels.data() + y * row, nullptr);
    png_read_end(png, nullptr);
    return true;
}

} // namespace

std::optional<PngInfo> read_png_info(const std::string& path)
{
    std::size_t size = 0;
    Reader reader{open_whole_png(path, size)};
    if (reader.fd < 0)
        return std::nullopt;
    std::optional<PngInfo> result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info != nullptr) {
        png_set_read_fn(png, &reader, read_bytes);
        if (read_head(png, info)) {
            result.emplace();
            result->bytes = size;
            result->width = static_cast<int>(png_get_image_width(png, info));
            result->height = static_cast<int>(png_get_image_height(png, info));
            result->kind = kind_of(png, info);
            read_text(png, info, result->text);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    ::close(reader.fd);
    return result;
}

std::optional<PngPicture> read_png_picture(const std::string& path)
{
    std::size_t size = 0;
    Reader reader{open_whole_png(path, size)};
    if (reader.fd < 0)
        return std::nullopt;
    std::optional<PngPicture> result(std::in_place);
    result->info.bytes = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        result.reset();
    } else {
        png_set_read_fn(png, &reader, read_bytes);
        if (!read_pixels(png, info, *result))
            result.reset();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    ::close(reader.fd);
    return result;
}

} // namespace fracshow
