// The PCX writer shared by the capture prompt and by screenshots.
//
// The file: a 128-byte header (version 5, run-length encoding, one bit per
// pixel in each of four planes, the 16-colour map), then every screen row,
// top first, as its plane rows 0, 1, 2, 3 of 80 bytes each, each plane row
// run-length encoded by itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fracshow {

// Appends the run-length code of one plane row of `length` bytes to out.
// Two to 63 equal bytes become the count byte 0xC0 | n and the value; a
// longer run is cut into pieces of 63 and a rest; a lone byte below 0xC0 is
// written as itself, a lone byte of 0xC0 or more as 0xC1 and the byte.
void pcx_encode_row(const std::uint8_t* row, int length, std::vector<std::uint8_t>& out);

// Writes the whole screen of the installed platform as a 16-colour PCX file,
// whatever the viewport; the drawing state and the pixels are left as they
// were.  The file appears whole or not at all: it is written beside its place
// and renamed into it, so an earlier file of that name survives a failure.
// False, with the reason in why, on failure.
bool write_pcx_file(const std::string& path, std::string& why);

} // namespace fracshow
