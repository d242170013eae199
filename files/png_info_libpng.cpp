// The header and text of a PNG file, read by libpng: png_read_info reads the
// chunks up to the image data and stops there; and a picture's file read
// whole.
#include "files/png_info.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/screen.h"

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

// What a file the program writes holds at most: a side of 8192 pixels (no
// picture is larger, supersampled or not), text chunks of a few hundred
// bytes.  Past these a file is damaged, or no picture of the program's, and
// libpng is told so before it allocates anything a header or a chunk claims.
constexpr png_uint_32 max_side = Screen::max_shown_side;
constexpr png_uint_32 max_text_chunk = 16 * 1024;
constexpr int max_kept_chunks = 32;

bool is_text_chunk(const unsigned char* type)
{
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0;
}

std::uint32_t big_endian(const unsigned char* b)
{
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// The file's bytes in order from its start, a block at a time, each byte's
// CRC-32 summed on the way where asked.
class Bytes {
public:
    explicit Bytes(int fd) : fd_(fd), block_(1 << 16) {}
    // The next n bytes into out (null: skipped), their CRC summed into crc.
    bool take(unsigned char* out, std::size_t n, std::uint32_t* crc)
    {
        while (n > 0) {
            if (pos_ == len_) {
                ssize_t got;
                do
                    got = ::pread(fd_, block_.data(), block_.size(), static_cast<off_t>(at_));
                while (got < 0 && errno == EINTR);
                if (got <= 0)
                    return false;
                at_ += static_cast<std::size_t>(got);
                pos_ = 0;
                len_ = static_cast<std::size_t>(got);
            }
            const std::size_t k = std::min(n, len_ - pos_);
            if (crc != nullptr)
                *crc = static_cast<std::uint32_t>(libdeflate_crc32(*crc, block_.data() + pos_, k));
            if (out != nullptr) {
                std::memcpy(out, block_.data() + pos_, k);
                out += k;
            }
            pos_ += k;
            n -= k;
        }
        return true;
    }
    std::size_t offset() const { return at_ - (len_ - pos_); }

private:
    int fd_;
    std::vector<unsigned char> block_;
    std::size_t at_ = 0, pos_ = 0, len_ = 0;
};

// Whether the file of size bytes is a PNG file, whole and undamaged, of a
// kind the program writes: the signature, an IHDR first, of at most
// max_side a side and not interlaced, every chunk's CRC right, no text chunk
// longer than max_text_chunk, and nothing after the IEND.  Reads the whole
// file once: a rerun tells a picture damaged in its middle from a complete
// one.
bool chunks_intact(int fd, std::size_t size)
{
    static constexpr unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes bytes(fd);
    unsigned char head[8];
    if (!bytes.take(head, sizeof head, nullptr) || std::memcmp(head, signature, sizeof signature) != 0)
        return false;
    for (bool first = true;; first = false) {
        if (!bytes.take(head, 8, nullptr))
            return false;
        const std::uint32_t length = big_endian(head);
        const unsigned char* type = head + 4;
        const bool ihdr = std::memcmp(type, "IHDR", 4) == 0;
        if (length > 0x7FFFFFFFu || ihdr != first || (ihdr && length != 13) ||
            (is_text_chunk(type) && length > max_text_chunk) || length > size - bytes.offset())
            return false;
        std::uint32_t crc = static_cast<std::uint32_t>(libdeflate_crc32(0, type, 4));
        unsigned char ihdr_data[13];
        if (!bytes.take(ihdr ? ihdr_data : nullptr, length, &crc))
            return false;
        unsigned char stored[4];
        if (!bytes.take(stored, 4, nullptr) || big_endian(stored) != crc)
            return false;
        if (ihdr) {
            const std::uint32_t w = big_endian(ihdr_data), h = big_endian(ihdr_data + 4);
            if (w == 0 || h == 0 || w > max_side || h > max_side || ihdr_data[12] != 0)
                return false;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return length == 0 && bytes.offset() == size;
    }
}

// Opens path for reading when it is a regular file, not a link, that is a
// whole, undamaged PNG file (chunks_intact); -1 otherwise.  size is the
// file's size.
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
                       std::memcmp(tail, iend, sizeof iend) == 0 &&
                       chunks_intact(fd, static_cast<std::size_t>(st.st_size));
    if (!whole) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::size_t>(st.st_size);
    return fd;
}

// libpng's own bounds, as chunks_intact's: what a header or a chunk claims
// is refused before it is allocated.
png_structp new_reader(Reader& reader)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    if (png == nullptr)
        return nullptr;
    png_set_user_limits(png, max_side, max_side);
    png_set_chunk_malloc_max(png, max_text_chunk * 4);
    png_set_chunk_cache_max(png, max_kept_chunks);
    png_set_read_fn(png, &reader, read_bytes);
    return png;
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
    // The header's size is at most max_side a side (libpng's user limits).
    if (!out.info.kind || interlace != PNG_INTERLACE_NONE ||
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
    png_structp png = new_reader(reader);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info != nullptr) {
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
    png_structp png = new_reader(reader);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        result.reset();
    } else {
        if (!read_pixels(png, info, *result))
            result.reset();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    ::close(reader.fd);
    return result;
}

} // namespace fracshow
