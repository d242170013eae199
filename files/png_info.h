// What a PNG file says of itself before its image data: its size and its
// text chunks, read without decoding the image, for checking files already
// written (a gallery's rerun looks at every one of its files).
#pragma once

#include <optional>
#include <string>

#include "files/image_format.h"

namespace fracshow {

struct PngInfo {
    int width = 0, height = 0;
    ImageText text; // from the text chunks before the image data (Title, Software, Comment)
};

// The header and text of the PNG file at path when it is a regular file
// (not a link) that starts as a PNG file and ends with its IEND chunk, as a
// file written whole does; nothing for anything else (a missing, empty,
// truncated or damaged file, a link, a folder).  Reads the chunks before the
// image data and the last 12 bytes, nothing between.
std::optional<PngInfo> read_png_info(const std::string& path);

} // namespace fracshow
