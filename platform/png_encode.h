// The PNG encoder behind write_png, one per target: libpng natively, the
// host's deflate (through JavaScript) in the web build.
#pragma once

#include <cstdio>
#include <string>

namespace fracshow {

class Screen;

// Writes the screen to out as an 8-bit palette PNG (pixel values the colour
// indices, the palette the 16 colours they show).  False, with the reason in
// why, on failure; out may then hold part of a file.
bool encode_png(std::FILE* out, const Screen& screen, std::string& why);

} // namespace fracshow
