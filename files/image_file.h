// Screenshots of the screen as image files.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fracshow {

class Screen;

// Text chunks of a PNG file: keyword and text, Latin-1.
using PngText = std::vector<std::pair<std::string, std::string>>;

// A 4-bit palette PNG whose pixel values are the colour indices 0..15 and
// whose palette holds the 16 colours the screen shows, with the given text
// chunks.  The file is written through the file service (platform/
// file_service.h): it appears whole or not at all.  False, with the reason
// in why, on failure.
bool write_png(const Screen& screen, const std::string& path, std::string& why, const PngText& text = {});

} // namespace fracshow
