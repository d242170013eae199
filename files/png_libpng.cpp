// The PNG format: libpng writes the file around the image data, which
// libdeflate compresses.
#include "files/png_encode.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <libdeflate.h>
#include <png.h>

#include <cstring>
#include <memory>

#include "platform/palette.h"

namespace fracshow {

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void flush_nothing(png_structp) {}

// Two pixels a byte, the left one in the high nibble: n pixels (even) of
// in to n / 2 bytes of out.  With SSE2 thirty-two at a time: each 16-bit
// lane of a pair holds the left pixel in its low byte and the right one in
// its high byte; both are moved into place and the lanes packed back to
// bytes.  Elsewhere the pairs one by one, which the compiler may vectorise.
void pack_nibbles(const std::uint8_t* in, std::size_t n, std::uint8_t* out)
{
    std::size_t x = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi16(0x00ff);
    for (; x + 32 <= n; x += 32, out += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 16));
        const __m128i pa = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, low), 4), _mm_srli_epi16(a, 8));
        const __m128i pb = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, low), 4), _mm_srli_epi16(b, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pa, pb));
    }
#endif
    for (; x < n; x += 2)
        *out++ = static_cast<std::uint8_t>(in[x] << 4 | in[x + 1]);
}

// What one encoding needs beyond its file, kept for the next one: a
// gallery encodes hundreds of pictures in each worker.
struct Buffers {
    std::vector<std::uint8_t> rows, data;
    int level = 0;
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor{nullptr,
                                                                                        libdeflate_free_compressor};
};

// The file around the compressed image data: libpng writes the chunks
// before the image (signature, IHDR, PLTE for a palette image: colours not
// null, tEXt) and after it, and the image data goes between them as one IDAT
// chunk.  Nothing in this frame owns
// memory, so nothing is lost when libpng jumps back to its setjmp.
bool write_chunks(std::vector<std::uint8_t>& out, png_uint_32 width, png_uint_32 height, const png_color* colours,
                  png_text* text, int texts, const std::uint8_t* data, std::size_t size)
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
    png_set_IHDR(png, info, width, height, colours != nullptr ? 4 : 8,
                 colours != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colours != nullptr)
        png_set_PLTE(png, info, colours, 16);
    if (texts > 0)
        png_set_text(png, info, text, texts);
    png_write_info(png, info);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), data, size);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

PngCompression png_compression()
{
    // Chosen by measurement (bench/gallery_bench.cpp, gallery/encode, the
    // random gallery's pictures: scattered points on a black ground).  With
    // two pixels a byte, level 1 makes 11.5 KB of a picture in about 0.73 ms
    // (an 8-bit file: 12.9 KB in 1.33 ms); level 3 takes 1.8 times as long
    // for 4 % less, level 6 2.7 times for 8 % less, level 9 eleven times for
    // 13 % less.  On 8-bit rows zlib, through libpng, needed about twice the
    // instructions for the same size (its run-length strategy), and every
    // PNG filter but none made the files larger and slower.  On the 4-bit
    // rows zlib level 1 with its run-length strategy, called directly, still
    // takes 1.65-1.7 times the instructions (4.8-5.1 million a picture
    // against 2.9-3.0) and 1.2 times the time, for files 2-3 % smaller of a
    // picture of complex exponentials but 6-10 % larger of the others; the
    // Sub and Up filters make the files 15-35 % larger.  Most of
    // libdeflate's work is the black ground (an all-black screen alone takes
    // 1.9 million instructions), and every row holds the border: no blank
    // row to skip.
    return PngCompression{1};
}

std::vector<std::uint8_t> encode_png(const Image& image, const PngCompression& compression, std::string& why)
{
    // The image data: every row after its filter byte, 0 for none.  Colour
    // indices two a byte, the left one in the high nibble; red, green and
    // blue as they are.
    const bool rgb = image.kind == PixelKind::rgb;
    const auto width = static_cast<std::size_t>(image.width), height = static_cast<std::size_t>(image.height);
    const std::size_t row = rgb ? width * 3 : (width + 1) / 2;
    thread_local Buffers buffers;
    std::vector<std::uint8_t>& rows = buffers.rows;
    rows.resize((row + 1) * height);
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* out = &rows[y * (row + 1)];
        out[0] = 0;
        if (rgb) {
            std::memcpy(out + 1, image.pixels + y * row, row);
            continue;
        }
        const std::uint8_t* in = image.pixels + y * width;
        pack_nibbles(in, width - width % 2, out + 1);
        if (width % 2 != 0)
            out[row] = static_cast<std::uint8_t>(in[width - 1] << 4);
    }
    if (!buffers.compressor || buffers.level != compression.level) {
        buffers.compressor.reset(libdeflate_alloc_compressor(compression.level));
        buffers.level = compression.level;
    }
    libdeflate_compressor* compressor = buffers.compressor.get();
    if (compressor == nullptr) {
        why = "out of memory";
        return {};
    }
    std::vector<std::uint8_t>& data = buffers.data;
    data.resize(libdeflate_zlib_compress_bound(compressor, rows.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), data.data(), data.size());

    png_color colours[16];
    for (std::size_t i = 0; i < 16; ++i) {
        const Rgb c = vga_rgb(image.palette[i]);
        colours[i] = png_color{c.r, c.g, c.b};
    }
    // The picture's text, Latin-1, the fields that are not empty.
    const std::pair<const char*, const std::string*> fields[] = {
        {"Title", &image.text.name},
        {"Software", &image.text.program},
        {"Comment", &image.text.command},
        {"Description", &image.text.description}};
    std::vector<png_text> chunks;
    for (const auto& [key, text] : fields)
        if (!text->empty()) {
            png_text t{};
            t.compression = PNG_TEXT_COMPRESSION_NONE;
            t.key = const_cast<png_charp>(key);
            t.text = const_cast<png_charp>(text->c_str());
            t.text_length = text->size();
            chunks.push_back(t);
        }
    std::vector<std::uint8_t> out;
    if (size == 0 || !write_chunks(out, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                                   rgb ? nullptr : colours, chunks.data(), static_cast<int>(chunks.size()),
                                   data.data(), size)) {
        why = "cannot encode the PNG data";
        return {};
    }
    return out;
}

std::vector<std::uint8_t> encode_png(const Image& image, std::string& why)
{
    return encode_png(image, png_compression(), why);
}

} // namespace fracshow
