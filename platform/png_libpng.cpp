// The PNG encoder of the native build: libpng writes the file, libdeflate
// compresses the image data.
#include "platform/png_encode.h"

#include <libdeflate.h>
#include <png.h>

#include <cstring>
#include <memory>

#include "platform/palette.h"
#include "platform/screen.h"

namespace fracshow {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush_nothing(png_structp) {}

// The file around the compressed image data: libpng writes the chunks
// before the image (signature, IHDR, PLTE, tEXt) and after it, and the image
// data goes between them as one IDAT chunk.  Nothing in this frame owns
// memory, so nothing is lost when libpng jumps back to its setjmp.
bool write_chunks(std::vector<std::uint8_t>& out, png_uint_32 width, png_uint_32 height, png_text* text, int texts,
                  const std::vector<std::uint8_t>& data)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int i = 0; i < 16; ++i) {
        const Rgb c = index_rgb(i);
        colours[i] = png_color{c.r, c.g, c.b};
    }
    png_set_PLTE(png, info, colours, 16);
    if (texts > 0)
        png_set_text(png, info, text, texts);
    png_write_info(png, info);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data.data(), data.size());
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

PngCompression png_compression()
{
    // Chosen by measurement (bench/gallery_bench.cpp, gallery/encode, the
    // random gallery's pictures: scattered points on a black ground).
    // Level 1 makes 12.9 KB of a picture in about 1.2 ms; level 3 takes
    // twice as long for 5 % less, level 6 three times for 12 % less, level 9
    // fifteen times for 17 % less.  zlib, through libpng, needs about twice
    // the instructions for the same size (its run-length strategy; level 1
    // of its default one gives 16.5 KB), and every PNG filter but none made
    // its files larger (up +12 %, adaptive +17 %, sub +28 %) and slower.
    return PngCompression{1};
}

std::vector<std::uint8_t> encode_png(const Screen& screen, const PngText& text, const PngCompression& compression,
                                     std::string& why)
{
    // The image data: every row after its filter byte, 0 for none.
    const auto width = static_cast<std::size_t>(screen.width()), height = static_cast<std::size_t>(screen.height());
    std::vector<std::uint8_t> rows((width + 1) * height);
    for (std::size_t y = 0; y < height; ++y) {
        rows[y * (width + 1)] = 0;
        std::memcpy(&rows[y * (width + 1) + 1], screen.data() + y * width, width);
    }
    const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(compression.level), libdeflate_free_compressor);
    if (!compressor) {
        why = "out of memory";
        return {};
    }
    std::vector<std::uint8_t> data(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
    data.resize(libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), data.data(), data.size()));

    std::vector<png_text> chunks(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<png_charp>(text[i].first.c_str());
        chunks[i].text = const_cast<png_charp>(text[i].second.c_str());
        chunks[i].text_length = text[i].second.size();
    }
    std::vector<std::uint8_t> out;
    if (data.empty() || !write_chunks(out, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                                      chunks.data(), static_cast<int>(chunks.size()), data)) {
        why = "cannot encode the PNG data";
        return {};
    }
    return out;
}

std::vector<std::uint8_t> encode_png(const Screen& screen, const PngText& text, std::string& why)
{
    return encode_png(screen, text, png_compression(), why);
}

} // namespace fracshow
