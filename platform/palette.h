// The default 16-colour palette, which the system never changes: index i
// shows the 6-bit colour value default_palette[i], whose bits 5..0 are
// r g b R G B (lower case the weak, upper case the strong share).  A VGA
// shows the strong share as 0xAA and the weak one as 0x55, so each component
// is one of 0x00, 0x55, 0xAA, 0xFF.
#pragma once

#include <array>
#include <cstdint>

namespace fracshow {

inline constexpr std::array<std::uint8_t, 16> default_palette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

struct Rgb {
    std::uint8_t r, g, b;
};

constexpr Rgb vga_rgb(std::uint8_t value)
{
    auto level = [value](int strong_bit, int weak_bit) {
        return static_cast<std::uint8_t>(((value >> strong_bit) & 1) * 0xAA + ((value >> weak_bit) & 1) * 0x55);
    };
    return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

// The colour that index i shows.
constexpr Rgb index_rgb(int i) { return vga_rgb(default_palette[static_cast<std::size_t>(i & 0x0F)]); }

} // namespace fracshow
