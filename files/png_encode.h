// The PNG encoder behind write_png, one per target: libpng with libdeflate
// natively, the host's deflate (through JavaScript) in the web build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/image_file.h"

namespace fracshow {

class Screen;

// The PNG file of the screen: a 4-bit palette PNG (pixel values the colour
// indices, the palette the 16 colours they show) with the text chunks, which
// the web build leaves out.  Empty, with the reason in why, on failure.
std::vector<std::uint8_t> encode_png(const Screen& screen, const PngText& text, std::string& why);

// The native build's compression of the image data: a libdeflate level, 1
// (fastest) to 12 (smallest); the rows are not filtered.
struct PngCompression {
    int level;
};
// The one encode_png uses.
PngCompression png_compression();
std::vector<std::uint8_t> encode_png(const Screen& screen, const PngText& text, const PngCompression& compression,
                                     std::string& why);

} // namespace fracshow
