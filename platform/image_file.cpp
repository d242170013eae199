#include "platform/image_file.h"

#include <png.h>

#include "platform/file_service.h"
#include "platform/palette.h"
#include "platform/screen.h"

namespace fracshow {

namespace {

// Measured on the shows' pictures: the pictures are mostly runs of the
// background between scattered points, which the filter "none" and a fast
// zlib level compress to within a few per cent of the best settings, at a
// fraction of their time.
constexpr int zlib_level = 1;

void write_bytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<SafeFile*>(png_get_io_ptr(png))->write(data, size);
}

void flush_bytes(png_structp) {}

bool encode_png(SafeFile& out, const Screen& screen, const PngText& text, std::string& why)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        why = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        why = "cannot encode the PNG data";
        return false;
    }
    const int width = screen.width(), height = screen.height();
    png_set_write_fn(png, &out, write_bytes, flush_bytes);
    png_set_compression_level(png, zlib_level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int i = 0; i < 16; ++i) {
        const Rgb c = index_rgb(i);
        colours[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, colours, 16);
    std::vector<png_text> chunks(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<png_charp>(text[i].first.c_str());
        chunks[i].text = const_cast<png_charp>(text[i].second.c_str());
        chunks[i].text_length = text[i].second.size();
    }
    if (!chunks.empty())
        png_set_text(png, info, chunks.data(), static_cast<int>(chunks.size()));
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(screen.data() + static_cast<std::size_t>(y) * width));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_png(const Screen& screen, const std::string& path, std::string& why, const PngText& text)
{
    SafeFile out;
    if (!out.open(path, why))
        return false;
    if (!encode_png(out, screen, text, why))
        return false;
    return out.commit(why);
}

} // namespace fracshow
