// The built-in 8 x 8 text font: one glyph for each printable ASCII code,
// 32 (blank) to 126 (tilde).  A glyph is eight rows, top first; in each row
// byte bit 7 is the leftmost pixel.  Ink stays within columns 0..5 of the
// cell, so the two right-hand columns always separate neighbouring glyphs.
#pragma once

#include <array>
#include <cstdint>

namespace fracshow {

using Glyph8x8 = std::array<std::uint8_t, 8>;

inline constexpr int font8x8_first = 32;
inline constexpr int font8x8_last = 126;

// The glyph of a printable code, or nullptr for any other code.
const Glyph8x8* font8x8_glyph(int code);

} // namespace fracshow
