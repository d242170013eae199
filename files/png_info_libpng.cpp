// The header and text of a PNG file, read by libpng: png_read_info reads the
// chunks up to the image data and stops there.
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

} // namespace

std::optional<PngInfo> read_png_info(const std::string& path)
{
    // Not through a link; O_NONBLOCK keeps a FIFO under the name from blocking the open.
    Reader reader{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (reader.fd < 0)
        return std::nullopt;
    struct stat st {};
    unsigned char tail[sizeof iend];
    const bool whole = ::fstat(reader.fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       st.st_size >= static_cast<off_t>(8 + sizeof iend) &&
                       ::pread(reader.fd, tail, sizeof tail, st.st_size - static_cast<off_t>(sizeof tail)) ==
                           static_cast<ssize_t>(sizeof tail) &&
                       std::memcmp(tail, iend, sizeof iend) == 0;
    std::optional<PngInfo> result;
    png_structp png = whole ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning)
                            : nullptr;
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info != nullptr) {
        png_set_read_fn(png, &reader, read_bytes);
        if (read_head(png, info)) {
            result.emplace();
            result->width = static_cast<int>(png_get_image_width(png, info));
            result->height = static_cast<int>(png_get_image_height(png, info));
            png_textp text = nullptr;
            const int n = png_get_text(png, info, &text, nullptr);
            for (int i = 0; i < n; ++i) {
                const std::string key = text[i].key;
                std::string* field = key == "Title"      ? &result->text.name
                                     : key == "Software" ? &result->text.program
                                     : key == "Comment"  ? &result->text.command
                                                         : nullptr;
                if (field != nullptr && field->empty())
                    *field = text[i].text;
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    ::close(reader.fd);
    return result;
}

} // namespace fracshow
