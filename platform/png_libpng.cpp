// The PNG encoder of the native build: libpng.
#include "platform/png_encode.h"

#include <png.h>

#include "platform/palette.h"
#include "platform/screen.h"

namespace fracshow {

bool encode_png(std::FILE* out, const Screen& screen, std::string& why)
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
        why = "cannot write the PNG data";
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width()), static_cast<png_uint_32>(screen.height()), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int i = 0; i < 16; ++i) {
        const Rgb c = index_rgb(i);
        colours[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    for (int y = 0; y < screen.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(screen.data() + static_cast<std::size_t>(y) * screen.width()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace fracshow
