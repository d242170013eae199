// Screenshots of the screen as image files.
#pragma once

#include <string>

namespace fracshow {

class Screen;

// An 8-bit palette PNG whose pixel values are the colour indices 0..15 and
// whose palette holds the 16 colours the screen shows.  The file appears
// whole or not at all: it is written beside its place and renamed into it.
// False, with the reason in why, on failure.
bool write_png(const Screen& screen, const std::string& path, std::string& why);

} // namespace fracshow
