// The PCX format, as the capture writes it.
//
// The file: a 128-byte header (version 5, run-length encoding, one bit per
// pixel in each of four planes, the 16-colour map), then every image row,
// top first, as its plane rows 0, 1, 2, 3 of (width + 7) / 8 bytes each
// (plane p holds bit p of each index, the leftmost pixel in the high bit,
// the bits past the width 0), each plane row run-length encoded by itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/image_format.h"

namespace fracshow {

// Appends the run-length code of one plane row of `length` bytes to out.
// Two to 63 equal bytes become the count byte 0xC0 | n and the value; a
// longer run is cut into pieces of 63 and a rest; a lone byte below 0xC0 is
// written as itself, a lone byte of 0xC0 or more as 0xC1 and the byte.
void pcx_encode_row(const std::uint8_t* row, int length, std::vector<std::uint8_t>& out);

// The PCX file of an image of colour indices.  Its colour map gives each
// palette value's components the intensities 0x00, 0x40, 0xC0 and 0xFF
// (none, weak, strong, both).  Empty, with the reason in why, for an image
// of another pixel kind.
std::vector<std::uint8_t> encode_pcx(const Image& image, std::string& why);

} // namespace fracshow
