// Screenshots of the screen as image files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fracshow {

class Screen;

// Text chunks of a PNG file: keyword and text, Latin-1.
using PngText = std::vector<std::pair<std::string, std::string>>;

// An 8-bit palette PNG whose pixel values are the colour indices 0..15 and
// whose palette holds the 16 colours the screen shows, with the given text
// chunks.  The file is written through the file service (platform/
// file_service.h): it appears whole or not at all.  False, with the reason
// in why, on failure.
bool write_png(const Screen& screen, const std::string& path, std::string& why, const PngText& text = {});

// How the pixels are compressed: a libdeflate level, 1 (fastest) to 12
// (smallest).  The rows are not filtered.
struct PngCompression {
    int level;
};
// The settings write_png uses.
PngCompression png_compression();

// The bytes of that PNG file, compressed as asked; empty, with the reason in
// why, on failure.
std::vector<std::uint8_t> encode_png(const Screen& screen, const PngText& text, const PngCompression& compression,
                                     std::string& why);

} // namespace fracshow
