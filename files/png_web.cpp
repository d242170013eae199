// The PNG encoder of the web build.  The host deflates: Node's zlib for the
// command-line build; a page saves its PNG itself (web/png.js, with the
// browser's CompressionStream), since a browser deflates only asynchronously.
// Its files carry no text chunks.
#include "files/png_encode.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "platform/palette.h"

namespace fracshow {

namespace {

// clang-format off
// The PNG file of w x h indices and the 16 RGB triples in a buffer from
// malloc, its address in *out; the length, or -1 where this host cannot
// deflate synchronously.
EM_JS(int, host_png_file, (const std::uint8_t* pixels, int w, int h, const std::uint8_t* rgb, std::uint8_t** out), {
    if (!ENVIRONMENT_IS_NODE)
        return -1;
    const file = fracshowPng.encode(HEAPU8.subarray(pixels, pixels + w * h), w, h,
                                    HEAPU8.subarray(rgb, rgb + 48), (raw) => require('zlib').deflateSync(raw));
    const p = _malloc(file.length);
    HEAPU8.set(file, p);
    HEAPU32[out >> 2] = p;
    return file.length;
});
// clang-format on

} // namespace

std::vector<std::uint8_t> encode_png(const Image& image, std::string& why)
{
    if (image.kind != PixelKind::indices) {
        why = "only images of colour indices are written as PNG";
        return {};
    }
    std::uint8_t rgb[48];
    for (std::size_t i = 0; i < 16; ++i) {
        const Rgb c = vga_rgb(image.palette[i]);
        rgb[3 * i] = c.r;
        rgb[3 * i + 1] = c.g;
        rgb[3 * i + 2] = c.b;
    }
    std::uint8_t* file = nullptr;
    const int n = host_png_file(image.pixels, image.width, image.height, rgb, &file);
    if (n < 0) {
        why = "this host has no synchronous deflate";
        return {};
    }
    std::vector<std::uint8_t> bytes(file, file + n);
    std::free(file);
    return bytes;
}

} // namespace fracshow
