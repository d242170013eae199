// The PNG format: libpng writes the file, libdeflate compresses the image
// data, in the native build and, compiled to WebAssembly, in the web build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/image_format.h"

namespace fracshow {

// The PNG file of an image: of colour indices, a 4-bit palette PNG whose
// pixel values are the indices and whose palette holds the colours they
// show; of red, green and blue, an 8-bit RGB PNG without a palette.  The
// image's text goes in tEXt chunks.  Empty, with the reason in why, on
// failure.
std::vector<std::uint8_t> encode_png(const Image& image, std::string& why);

// The compression of the image data: a libdeflate level, 1 (fastest) to 12
// (smallest); the rows are not filtered.
struct PngCompression {
    int level;
};
// The one encode_png uses.
PngCompression png_compression();
std::vector<std::uint8_t> encode_png(const Image& image, const PngCompression& compression, std::string& why);

} // namespace fracshow
